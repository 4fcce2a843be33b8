#include "CurrentRateImport.h"

#include <optional>

#include "BankingCalendar.h"
#include "RateStatements.h"

namespace {

// One fetched record, whichever bank it came from.
struct FetchedRate {
    QString code;
    TDateTime day = 0;
    UnitRates rates;
};

QList<FetchedRate> FetchedRates(const CurrentImportChoices& choices, const TCurrencyObjectList* mnbRates,
                                const TOTPCurrencyList& otpRates) {
    QList<FetchedRate> list;
    if (choices.bank == kBankMNB) {
        if (!mnbRates) return list;
        for (int i = 0; i < mnbRates->ListCount(); ++i) {
            const TCurrencyObject* rate = mnbRates->GetCurrency(i);
            list.append({rate->Code(), rate->Day(), RatesOfUnit(*rate)});
        }
    } else if (choices.bank == kBankOTP) {
        for (const TOTPCurrencyRecord& record : otpRates)
            list.append(
                {record.Code, record.DateTime, RatesOfUnit(record, choices.rateType, choices.onlyMiddle)});
    }
    return list;
}

bool IsTicked(const QList<TickedItem>& rows, const QString& code) {
    for (const TickedItem& row : rows)
        if (row.caption == code) return row.ticked;  // the first row of the code decides
    return false;
}

}  // namespace

double FindBookCurrencyRate(const QString& bookCurrency, int bank, const TCurrencyObjectList* mnbRates,
                            const TOTPCurrencyList& otpRates) {
    if (bank == kBankMNB) {
        if (!mnbRates) return 0;
        for (int i = 0; i < mnbRates->ListCount(); ++i) {
            const TCurrencyObject* rate = mnbRates->GetCurrency(i);
            if (rate->Code() == bookCurrency && rate->Middle() != 0) return rate->Middle();
        }
    } else if (bank == kBankOTP) {
        for (const TOTPCurrencyRecord& record : otpRates) {
            const double middle = RatesOfUnit(record, kRateDeviza, true).middle;
            if (record.Code == bookCurrency && middle != 0) return middle;
        }
    }
    return 0;
}

void InsertCurrentRates(const ConnectionTarget& target, WorkHost& host, const CurrentImportChoices& choices,
                        const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates) {
    const int offset = DateOffsetOfChoice(choices.dateChoice);
    const FixedBank fixed = FixedBankOf(choices.bank);
    // Unattended runs store under the bank's own code; an interactive run under the picked item's code.
    // The wizard offers Next only with an item picked, so an empty code can only mean there is none to
    // pick: the fixed code is used then too, the one the registration writes.
    const QString bankCode = choices.silent || choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate> fetched = FetchedRates(choices, mnbRates, otpRates);

    RunImportTransaction(target, host, QStringLiteral("InsertCurrentRates"), [&](RateStatements& sql) {
        bool hufExists = false;
        QStringList existing = sql.CurrencyCodes(hufExists);
        const QString bookCurrency = sql.BookCurrency();
        QStringList selected = choices.silent ? existing : QStringList();

        sql.RegisterBank(bankCode, fixed);

        for (const FetchedRate& rate : fetched) {
            if (rate.code.isEmpty() || selected.contains(rate.code)) continue;
            if (IsTicked(choices.reviewRows, rate.code)) selected << rate.code;
        }

        host.ShowStepDone(2);
        host.ShowStepRunning(3);
        if (!hufExists) sql.CreateHuf();
        if (choices.createMissingCurrencies) {
            // Whole codes are compared: EUR is missing even when EURO exists.
            for (const QString& code : selected)
                if (!existing.contains(code)) sql.CreateCurrency(code);
            existing = selected;
        }

        host.ShowStepDone(3);
        host.ShowStepRunning(4);
        const double crossBase = FindBookCurrencyRate(bookCurrency, choices.bank, mnbRates, otpRates);

        // An unattended run writes every currency of DEVIZA the bank lists; an interactive one exactly the
        // ticked codes.
        const QStringList& codes = choices.silent ? existing : selected;
        for (const QString& code : codes) {
            if (code.toUpper() == QLatin1String("HUF")) continue;
            std::optional<UnitRates> found;
            TDateTime rateDay = 0;
            for (const FetchedRate& rate : fetched) {
                rateDay = rate.day;  // the list's last record gives the day, as all carry the same
                if (rate.code.compare(code, Qt::CaseInsensitive) == 0) found = rate.rates;
            }
            if (!found || !found->priced()) continue;
            const UnitRates rates = *found;
            RequireRateDay(rateDay, code);
            const TDateTime d = FormRateDate(rateDay, offset);

            sql.WriteBankRate(d, bankCode, code, rates, true);
            if (crossBase != 0 && choices.createCrossRates && code != bookCurrency)
                sql.WriteCrossRate(d, bankCode, code, bookCurrency, rates.middle / crossBase);
            if (choices.createReversedRates && code != bookCurrency)
                sql.WriteReversedRate(d, bankCode, code, 1 / rates.middle);
        }
        sql.DeleteZeroDateRows();
    });
}
