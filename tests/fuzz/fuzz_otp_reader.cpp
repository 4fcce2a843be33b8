// OTP's download as the reader gets it: lines of text, read for the header, the rate date and the rows,
// every cell checked and converted by the field samples.

#include <QStringList>
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "OtpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));

    const TCurrencySampleList samples = OtpReader::SampleList();
    OtpReader reader;
    const OtpReader::DateResult date = reader.ReadDate(lines, EncodeDate(2025, 3, 14));
    for (const QStringList& row : reader.Table()) FUZZ_CHECK(row.size() == reader.ColumnCount());
    TOTPCurrencyList list;
    reader.ReadRows(samples, date.dateTime, list);
    for (const TOTPCurrencyRecord& r : list) {
        (void)FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn:ss"), r.DateTime);
        (void)RatesOfUnit(r, 0, false);
        (void)RatesOfUnit(r, 2, true);
    }

    // Every cell through every descriptor, as the reader might meet it.
    for (const QString& line : lines)
        for (const QString& cell : line.split(QLatin1Char(';')))
            for (const TCurrencySampleProperies& s : samples) {
                if (CheckCurrencySample(s.FieldName, cell, samples))
                    (void)ConvertCurrencySample(s.FieldName, cell, samples);
            }
    return 0;
}
