// Dates and numbers in the Hungarian formats: parsing of any text with any separator, and formatting of
// any value with any pattern.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    const QChar separator = text.isEmpty() ? QLatin1Char('.') : text.back();

    TDateTime date = 0, time = 0;
    if (TryStrToDate(text, date)) FUZZ_CHECK(DateOf(date).isValid());
    if (TryStrToDate(text, date, separator)) FUZZ_CHECK(DateOf(date).isValid());
    if (TryStrToTime(text, time)) FUZZ_CHECK(time >= 0 && time < 1);
    (void)TryStrToTime(text, time, separator);
    int i = 0;
    if (TryStrToInt(text, i)) FUZZ_CHECK(QString::number(i) == QString::number(text.toLongLong()));
    double d = 0;
    for (QChar sep : {QChar(u'.'), QChar(u','), separator})
        if (TryStrToFloat(text, d, sep)) FUZZ_CHECK(std::isfinite(d));

    // The first eight bytes as a date-time value, the text as a pattern.
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const QString pattern = QString::fromUtf8(bytes.mid(sizeof value, 64));
        (void)FormatDateTime(pattern, value);
        (void)DateOf(value);
        (void)ToQDateTime(value);
        (void)DatePart(value);
        (void)FormatGrouped2(value);
        (void)RoundToSignificant(value, int(data[0] % 20));
        (void)DateToStr(value);
    }
    (void)UpperAscii(text);
    return 0;
}
