/*
 * Picks the reference rate file that covers a query and streams its XML into forint rates per unit
 * of currency. Read and ReadDaily both go through ReadFile, which follows the nesting depth of the
 * elements, gathers one day's quotes at a time and converts them when that day's element closes,
 * because the forint quote may stand anywhere among them. Bad values, wrong nesting and broken XML
 * leave as an AppError, so a caller gets no partial result; a day without a forint quote only adds
 * a text to errors. The small readers at the top decide which dates, numbers and codes are
 * accepted.
 */
#include "EcbReader.h"

#include <QDate>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "AppError.h"
#include "XmlReasonText.h"

namespace {

const QString kDefaultFolder = QStringLiteral("https://www.ecb.europa.eu/stats/eurofxref/");
const QString kDataPrefix = QStringLiteral("Hibás adat az Európai Központi Bank árfolyamai között: ");

[[noreturn]] void Refuse(const QString& detail) {
    throw AppError(kDataPrefix + detail, FailureKind::Data);
}

// "yyyy-mm-dd" and nothing else, a real day of the calendar.
bool ReadDay(QStringView text, TDateTime& day) {
    // The length is tested before the dashes, so the fixed positions used here and in the loop
    // exist. "2024-03-15" is then cut into 2024, 3 and 15.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') return false;
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    // Digits in the right places are not enough: "2023-02-29" gets this far and is turned down
    // here.
    if (!QDate::isValid(parts[0], parts[1], parts[2])) return false;
    day = EncodeDate(parts[0], parts[1], parts[2]);
    return true;
}

// Decimal digits with at most one point between digits, a positive finite value: the way the bank writes
// its rates. Signs, exponents, blanks, commas and the names of infinities and NaN are no rates.
bool ReadRate(QStringView text, double& rate) {
    // from_chars reads char, not UTF-16, so the accepted characters are copied here as they are
    // checked. Texts of 32 characters or more are refused, as is an empty one.
    char buffer[32];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof buffer)) return false;
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.') {
            if (point || i == 0 || i == n - 1) return false;
            point = true;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
        buffer[i] = static_cast<char>(c);
    }
    // from_chars takes a point as the decimal sign whatever the locale. It has to consume the
    // whole text, and the last test turns down zero, so "0.00" is no rate although its form is
    // right.
    const auto [end, error] = std::from_chars(buffer, buffer + n, rate);
    return error == std::errc() && end == buffer + n && std::isfinite(rate) && rate > 0;
}

bool IsCode(QStringView code) {
    if (code.size() != 3) return false;
    for (const QChar c : code)
        if (c.unicode() < u'A' || c.unicode() > u'Z') return false;
    return true;
}

struct Quoted {
    QString code;
    QString text;  // as the file writes it, for the error texts
    double perEuro = 0;
};

// The stretch of result.rates that one day fills. A day's rates stand next to each other, so days
// can be reordered by moving whole stretches.
struct DayBlock {
    TDateTime day;
    qsizetype first;
    qsizetype count;
};

}  // namespace

QString EcbReader::Folder() {
    QString folder = qEnvironmentVariable("ARFOLYAM_ECB_URL");
    if (folder.isEmpty()) folder = kDefaultFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Compares whole days, so the time of day does not matter. With today at 45000, a range starting
// on 44911 takes the 90 days' file and one starting on 44910 the full history. A start after today
// also takes the 90 days' file.
EcbReader::File EcbReader::FileFor(std::optional<TDateTime> rangeStart, TDateTime today) {
    if (!rangeStart) return File::Daily;
    // The 90 days up to today are today and the 89 before it.
    return DatePart(*rangeStart) > DatePart(today) - 90 ? File::Last90Days : File::Full;
}

QString EcbReader::FileName(File file) {
    switch (file) {
        case File::Daily:
            return QStringLiteral("eurofxref-daily.xml");
        case File::Last90Days:
            return QStringLiteral("eurofxref-hist-90d.xml");
        case File::Full:
            break;
    }
    return QStringLiteral("eurofxref-hist.xml");
}

QString EcbReader::NoForintText(TDateTime day) {
    return QStringLiteral(
               "Nincs forintárfolyam (HUF) az Európai Központi Bank árfolyamai között ezen a napon: %1. "
               "Erre a napra nem számolható forintárfolyam.")
        .arg(DateToStr(day));
}

QString EcbReader::DailyFileOfManyDaysText(TDateTime first, TDateTime second) {
    return QStringLiteral(
               "Az Európai Központi Bank napi árfolyamfájlja egynél több napot tartalmaz (%1 és %2): ez nem "
               "a "
               "napi árfolyamok fájlja, ezért az árfolyamok nem írhatók be.")
        .arg(DateToStr(first), DateToStr(second));
}

EcbRates EcbReader::Read(QIODevice& device, std::optional<EcbDays> days) {
    return ReadFile(device, days, false);
}

EcbRates EcbReader::ReadDaily(QIODevice& device) {
    return ReadFile(device, std::nullopt, true);
}

QString EcbReader::MalformedText(qint64 line, qint64 column, const QString& what) {
    return QStringLiteral(
               "Az Európai Központi Bank árfolyamfájlja hibás szerkezetű (%1. sor, %2. oszlop): %3")
        .arg(line)
        .arg(column)
        .arg(what);
}

EcbRates EcbReader::ReadFile(QIODevice& device, std::optional<EcbDays> days, bool daily) {
    EcbRates result;
    QXmlStreamReader reader(&device);
    const QString cube = QStringLiteral("Cube");
    const QString timeName = QStringLiteral("time");
    const QString currencyName = QStringLiteral("currency");
    const QString rateName = QStringLiteral("rate");
    const QString forint = QStringLiteral("HUF");
    const QString euro = QStringLiteral("EUR");

    std::vector<DayBlock> blocks;
    // Holds the days outside the wanted range too, so a day that comes twice is refused even when
    // nobody asked for it.
    QSet<TDateTime> seen;
    std::vector<Quoted> quoted;  // the rates of the day being read
    bool inDay = false;
    TDateTime day = 0;
    int depth = 0;
    int dayDepth = 0;  // of the day element being read
    // A file cut or garbled in the middle can nest a day in a day or a rate in a rate: that is no date or
    // rate of the bank's, but a file that is not the bank's shape.
    auto malformed = [&](const QString& what) {
        throw AppError(MalformedText(reader.lineNumber(), reader.columnNumber(), what), FailureKind::Data);
    };

    // Converts the gathered quotes once the day is complete. With 400 forints and 1.25 dollars to
    // the euro, it appends EUR 400 and then USD 400 / 1.25 = 320. The forint itself gets no rate.
    // Without a forint quote nothing can be converted: the day leaves only its error text and no
    // block.
    auto finishDay = [&] {
        const Quoted* huf = nullptr;
        for (const Quoted& q : quoted)
            if (q.code == forint) huf = &q;
        if (!huf) {
            result.errors << NoForintText(day);
            return;
        }
        const double hufPerEuro = huf->perEuro;
        DayBlock block{day, result.rates.size(), 0};
        result.rates.append({day, euro, hufPerEuro});
        for (const Quoted& q : quoted)
            if (&q != huf) result.rates.append({day, q.code, hufPerEuro / q.perEuro});
        block.count = result.rates.size() - block.first;
        blocks.push_back(block);
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            // depth has already been lowered for the element that just closed. With a day element
            // at depth 3, closing a rate brings depth from 4 to 3 and changes nothing; closing the
            // day brings it to 2 and ends the day.
            if (inDay && depth == dayDepth - 1) {
                finishDay();
                inDay = false;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth == 1) {
            if (reader.name() != QLatin1String("Envelope"))
                throw AppError(QStringLiteral("Az Európai Központi Bank címéről nem árfolyamfájl érkezett "
                                              "(a dokumentum gyökéreleme: %1).")
                                   .arg(reader.qualifiedName()),
                               FailureKind::Data);
            continue;
        }
        // Other elements are passed over only after depth has counted them, since their end
        // elements lower it again.
        if (reader.name() != cube) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.hasAttribute(timeName)) {
            const QStringView time = attributes.value(timeName);
            if (inDay)
                malformed(QStringLiteral("a(z) \"%1\" nap a(z) %2 nap árfolyamai között kezdődik.")
                              .arg(time, DateToStr(day)));
            if (!ReadDay(time, day))
                Refuse(QStringLiteral("a nap nem érvényes éééé-hh-nn alakú dátum: \"%1\".").arg(time));
            if (seen.contains(day))
                Refuse(QStringLiteral("a(z) %1 nap kétszer szerepel.").arg(DateToStr(day)));
            // The day's file holds one day: one of many days is a history, not today's rates.
            if (daily && !seen.isEmpty())
                throw AppError(DailyFileOfManyDaysText(*seen.cbegin(), day), FailureKind::Data);
            seen.insert(day);
            // Taken before the range filter, because EcbSource compares oldestDay with the start
            // of the range to see whether the file reaches back far enough.
            if (result.newestDay == 0 || day > result.newestDay) result.newestDay = day;
            if (result.oldestDay == 0 || day < result.oldestDay) result.oldestDay = day;
            if (days && (day < DatePart(days->from) || day > DatePart(days->to))) {
                // A day not asked for: its rates are not even looked at.
                reader.skipCurrentElement();
                // skipCurrentElement also consumes the day's end element, so the loop does not see
                // it and depth has to be lowered here. Otherwise the days that follow would seem
                // nested one level deeper.
                --depth;
                continue;
            }
            inDay = true;
            dayDepth = depth;
            quoted.clear();
        } else if (attributes.hasAttribute(currencyName)) {
            const QStringView code = attributes.value(currencyName);
            const QStringView text = attributes.value(rateName);
            if (!inDay) Refuse(QStringLiteral("árfolyam nap nélkül (deviza: %1).").arg(code));
            // A rate has to be a direct child of its day: with the day at depth 3, rates belong at
            // depth 4, and one at 5 sits inside another rate.
            if (depth != dayDepth + 1)
                malformed(QStringLiteral("a(z) %1 árfolyama (nap: %2) egy másik árfolyam elemén belül áll.")
                              .arg(code, DateToStr(day)));
            // The euro is the base of the quotes, and finishDay adds its rate itself; a quoted EUR
            // would give the day two.
            if (!IsCode(code) || code == euro)
                Refuse(
                    QStringLiteral("a devizakód nem három nagybetű vagy az euró maga (nap: %1, kód: \"%2\").")
                        .arg(DateToStr(day), code));
            double perEuro = 0;
            // A missing rate attribute gives an empty text, which ReadRate turns down as well.
            if (!ReadRate(text, perEuro))
                Refuse(QStringLiteral("az árfolyam nem pozitív szám (nap: %1, deviza: %2, érték: \"%3\").")
                           .arg(DateToStr(day), code, text));
            bool repeated = false;
            // The values are compared, not the texts: a currency given as "1.5" and again as
            // "1.50" counts once, and the first is kept. Two different values refuse the file.
            for (const Quoted& q : quoted) {
                if (q.code != code) continue;
                if (q.perEuro != perEuro)
                    Refuse(QStringLiteral(
                               "a(z) %1 két különböző árfolyammal szerepel (nap: %2, \"%3\" és \"%4\").")
                               .arg(code, DateToStr(day), q.text, text));
                repeated = true;
            }
            // The texts are copied because the views belong to this element's attributes, while
            // the quotes are needed until the day closes.
            if (!repeated) quoted.push_back({code.toString(), text.toString(), perEuro});
        }
    }
    // The loop also ends on an XML error, so this has to be tested before result is used: days
    // read before the error may already be in it.
    if (reader.hasError()) {
        const QString text = QStringLiteral(
                                 "Az Európai Központi Bank árfolyamfájlja nem jól formált XML (%1. sor, %2. "
                                 "oszlop: %3).")
                                 .arg(reader.lineNumber())
                                 .arg(reader.columnNumber())
                                 .arg(XmlReasonText(reader));
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw EcbFileEndsEarly(text, FailureKind::Data);
        throw AppError(text, FailureKind::Data);
    }

    // The history files run newest first; the rates go out oldest first, as the central bank's do.
    const bool ascending = std::is_sorted(blocks.begin(), blocks.end(),
                                          [](const DayBlock& a, const DayBlock& b) { return a.day < b.day; });
    // seen lets each day in once, so no two blocks compare equal. A file already running oldest
    // first, or with a single day, skips the copying.
    if (!ascending) {
        std::sort(blocks.begin(), blocks.end(),
                  [](const DayBlock& a, const DayBlock& b) { return a.day < b.day; });
        QList<EcbRate> ordered;
        ordered.reserve(result.rates.size());
        // Only the order of the days changes. If the newer day fills places 0 to 2 and the older
        // one 3 to 5, the new list takes 3, 4, 5, 0, 1, 2, and EUR still leads each day.
        for (const DayBlock& b : blocks)
            for (qsizetype i = b.first; i < b.first + b.count; ++i)
                ordered.append(std::move(result.rates[i]));
        result.rates = std::move(ordered);
    }
    return result;
}
