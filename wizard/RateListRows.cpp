#include "RateListRows.h"

#include "Banks.h"
#include "FormatSettings.h"
#include "IniFile.h"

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

}  // namespace

RateListContent BuildCurrentRateList(int bank, int rateType, bool onlyMiddle, const TCurrencyObjectList* mnb,
                                     const TOTPCurrencyList& otp) {
    RateListContent list;
    const bool pairs = bank == kBankOTP && !onlyMiddle;
    list.columns = {kCurrency, kUnit, kMiddle};
    if (pairs) list.columns << kSelling << kBuying;

    if (bank == kBankMNB && mnb) {
        for (int k = 0; k < mnb->ListCount(); ++k) {
            const TCurrencyObject* rate = mnb->GetCurrency(k);
            list.rows.append(
                {{rate->Code(), QString::number(rate->CurrencyUnit()), FormatRateCell(rate->Middle())},
                 false});
        }
    } else if (bank == kBankOTP) {
        for (const TOTPCurrencyRecord& r : otp) {
            RateListRow row{{r.Code, QString::number(r.PriceQty), FormatRateCell(r.Middle)}, false};
            if (pairs) {
                const QuotedPair pair = QuotedPairOf(r, rateType);  // selling first
                row.cells << FormatRateCell(pair.sell) << FormatRateCell(pair.buy);
            }
            list.rows.append(row);
        }
    }
    return list;
}

RateListContent BuildHistoryRateList(const TCurrencyObjectList* mnb) {
    RateListContent list;
    list.columns = {kDate, kCurrency, kUnit, kMiddle};
    if (!mnb) return list;
    for (int k = 0; k < mnb->ListCount(); ++k) {
        const TCurrencyObject* rate = mnb->GetCurrency(k);
        list.rows.append({{DateToStr(rate->Day()), rate->Code(), QString::number(rate->CurrencyUnit()),
                           FormatRateCell(rate->Middle())},
                          true});
    }
    return list;
}

QString RateSelectionSection(int bank) {
    const BankInfo* info = FindBank(bank);
    return info ? info->selectionSection : QString();
}

QList<bool> ReadRateSelection(const IniFile& ini, int bank, const QStringList& captions) {
    const QString section = RateSelectionSection(bank);
    QList<bool> ticks;
    for (const QString& caption : captions)
        ticks << (!section.isEmpty() && ini.readInteger(section, caption, 0) != 0);
    return ticks;
}

void WriteRateSelection(IniFile& ini, int bank, const QList<TickedItem>& rows) {
    const QString section = RateSelectionSection(bank);
    if (section.isEmpty()) return;
    ini.eraseSection(section);
    for (const TickedItem& row : rows)
        ini.writeString(section, row.caption, row.ticked ? QStringLiteral("1") : QStringLiteral("0"));
}
