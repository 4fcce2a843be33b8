/*
 * Turns fetched rates into column headings, cell texts and a caption, and keeps ticks as INI keys
 * named by the row captions. The column list and the cell function share one numbering, so they
 * must be changed together and called with the same review, pairs and times. Whether a time column
 * appears follows from comparing the rows' times of day.
 */
#include "RateListRows.h"

#include "FormatSettings.h"
#include "IniFile.h"

// Rounding comes before formatting and can show in large values: 1234567.89 has nine digits,
// becomes 1234567.9 and is shown as "1,234,567.90".
QString FormatRateCell(double rate) {
    return FormatGrouped2(RoundToSignificant(rate, 8));
}

namespace {
const RateListColumn kCurrency{QStringLiteral("Pénznem"), 75, false};
const RateListColumn kUnit{QStringLiteral("Egység"), 50, true};
const RateListColumn kMiddle{QStringLiteral("Közép"), 80, true};
const RateListColumn kSelling{QStringLiteral("Eladási"), 80, true};
const RateListColumn kBuying{QStringLiteral("Vételi"), 80, true};
const RateListColumn kDate{QStringLiteral("Dátum"), 100, false};
const RateListColumn kTime{QStringLiteral("Időpont"), 60, false};

// The validity times of the rows, where they carry one (a time of day other than midnight).
QList<TDateTime> RowTimes(const QList<FetchedRate>& rates) {
    // The time is the fraction of the day value: 45000.5 gives 0.5, noon. Rows without a time are
    // skipped, so positions here need not match those in rates.
    QList<TDateTime> times;
    for (const FetchedRate& rate : rates)
        if (rate.day != 0 && rate.day != DatePart(rate.day)) times << rate.day - DatePart(rate.day);
    return times;
}

}  // namespace

QList<RateListColumn> RateListColumns(ReviewRates review, bool pairs, bool times) {
    // History has a fixed set of columns; pairs and times have no effect on it.
    if (review == ReviewRates::History) return {kDate, kCurrency, kUnit, kMiddle};
    QList<RateListColumn> columns{kCurrency, kUnit, kMiddle};
    if (pairs) columns << kSelling << kBuying;
    if (times) columns << kTime;
    return columns;
}

bool ShowsRowTimes(const QList<FetchedRate>& rates, ReviewRates review) {
    if (review != ReviewRates::Current) return false;
    const QList<TDateTime> times = RowTimes(rates);
    // Times are compared as text to the second, so smaller differences do not count. 10:00 and
    // 14:00 give true; 10:00 beside a row at midnight gives false, as midnight is not in the list.
    for (TDateTime time : times)
        if (FormatDateTime(QStringLiteral("hh:nn:ss"), time) !=
            FormatDateTime(QStringLiteral("hh:nn:ss"), times.first()))
            return true;
    return false;
}

QString ReviewCaption(const QList<FetchedRate>& rates, ReviewRates review, const QString& bankCaption) {
    if (review != ReviewRates::Current || RowTimes(rates).isEmpty()) return bankCaption;
    // Zero stands for a record without a day; the first other value supplies the caption.
    TDateTime day = 0;
    for (const FetchedRate& rate : rates)
        if (day == 0) day = rate.day;
    return ShowsRowTimes(rates, review) ? RateDayCaption(day) : DateTimeCaption(day);
}

QString RateListCell(const FetchedRate& rate, ReviewRates review, bool pairs, int column, bool times) {
    // The time column follows the pair at 5, or the middle rate at 3. This must come before the
    // switch, where column 3 without pairs is an empty text.
    if (times && review == ReviewRates::Current && column == (pairs ? 5 : 3))
        return FormatDateTime(QStringLiteral("hh:nn"), rate.day);
    // History column 0 becomes -1, the day, and column 3 becomes 2, the middle rate.
    if (review == ReviewRates::History) --column;  // the day comes first
    switch (column) {
        case -1:
            return DateToStr(rate.day);
        case 0:
            return rate.code;
        case 1:
            return QString::number(rate.unit);
        case 2:
            return FormatRateCell(rate.shown.middle);
        case 3:
            return pairs ? FormatRateCell(rate.shown.sell) : QString();
        case 4:
            return pairs ? FormatRateCell(rate.shown.buy) : QString();
        default:
            return {};
    }
}

// Gives one tick per caption in the same order, so callers can match them by position.
QList<bool> ReadRateSelection(const IniFile& ini, const QString& section, const QStringList& captions) {
    QList<bool> ticks;
    for (const QString& caption : captions)
        ticks << (!section.isEmpty() && ini.readInteger(section, caption, 0) != 0);
    return ticks;
}

void WriteRateSelection(IniFile& ini, const QString& section, const QList<TickedItem>& rows) {
    if (section.isEmpty()) return;
    // Erasing first drops the keys of currencies that are not among these rows.
    ini.eraseSection(section);
    for (const TickedItem& row : rows)
        ini.writeString(section, row.caption, row.ticked ? QStringLiteral("1") : QStringLiteral("0"));
}
