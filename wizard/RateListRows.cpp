/*
 * Turns fetched rates into the columns and text cells of the review list, and keeps its ticks in
 * an INI section keyed by caption. Cells are appended in the order of the columns, as nothing else
 * ties the two together. The first cell serves as caption: the currency code in a current list,
 * the day in a history list.
 */
#include "RateListRows.h"

#include "FormatSettings.h"
#include "IniFile.h"

QString FormatRateCell(double rate) {
    // Rounding comes before formatting: 1234567.891 becomes 1234567.9 and shows as "1,234,567.90".
    return FormatGrouped2(RoundToSignificant(rate, 8));
}

namespace {
const RateListColumn kCurrency{QStringLiteral("Pénznem"), 75, false};
const RateListColumn kUnit{QStringLiteral("Egység"), 50, true};
const RateListColumn kMiddle{QStringLiteral("Közép"), 80, true};
const RateListColumn kSelling{QStringLiteral("Eladási"), 80, true};
const RateListColumn kBuying{QStringLiteral("Vételi"), 80, true};
const RateListColumn kDate{QStringLiteral("Dátum"), 100, false};

}  // namespace

RateListContent BuildCurrentRateList(const QList<FetchedRate>& rates, bool pairs) {
    RateListContent list;
    list.columns = {kCurrency, kUnit, kMiddle};
    if (pairs) list.columns << kSelling << kBuying;
    for (const FetchedRate& rate : rates) {
        RateListRow row{{rate.code, QString::number(rate.unit), FormatRateCell(rate.shown.middle)}, false};
        // Must keep the condition and order of the column list above, or the figures would stand
        // under the wrong headings.
        if (pairs) row.cells << FormatRateCell(rate.shown.sell) << FormatRateCell(rate.shown.buy);
        list.rows.append(row);
    }
    return list;
}

RateListContent BuildHistoryRateList(const QList<FetchedRate>& rates) {
    RateListContent list;
    list.columns = {kDate, kCurrency, kUnit, kMiddle};
    for (const FetchedRate& rate : rates)
        list.rows.append(
            {{DateToStr(rate.day), rate.code, QString::number(rate.unit), FormatRateCell(rate.shown.middle)},
             true});
    return list;
}

QList<bool> ReadRateSelection(const IniFile& ini, const QString& section, const QStringList& captions) {
    // One tick per caption, in the order given, so that the caller can apply them by row number.
    QList<bool> ticks;
    for (const QString& caption : captions)
        ticks << (!section.isEmpty() && ini.readInteger(section, caption, 0) != 0);
    return ticks;
}

void WriteRateSelection(IniFile& ini, const QString& section, const QList<TickedItem>& rows) {
    if (section.isEmpty()) return;
    // Erased first so that keys of captions no longer listed do not stay behind.
    ini.eraseSection(section);
    for (const TickedItem& row : rows)
        ini.writeString(section, row.caption, row.ticked ? QStringLiteral("1") : QStringLiteral("0"));
}
