#include "HistoryImport.h"

#include <QHash>

#include "BankingCalendar.h"
#include "RateChecks.h"
#include "RateStatements.h"

double FindBookCurrencyRate(const QString& bookCurrency, const TCurrencyObjectList* mnbRates,
                            TDateTime rateDay) {
    if (!mnbRates) return 0;
    for (int i = 0; i < mnbRates->ListCount(); ++i) {
        const TCurrencyObject* rate = mnbRates->GetCurrency(i);
        if (rate->Code() == bookCurrency && rate->Day() == rateDay && rate->Middle() != 0)
            return rate->Middle();
    }
    return 0;
}

void InsertHistoryRates(const ConnectionTarget& target, WorkHost& host, const HistoryImportChoices& choices,
                        const TCurrencyObjectList* mnbRates) {
    const int offset = DateOffsetOfChoice(choices.dateChoice);
    const FixedBank fixed = FixedBankOf(choices.bank);
    // An unattended history run picks the bank item by the prefix "MNB"; a database without such a bank
    // gives no item. The rates then go under the code that the registration writes, so that every rate row
    // has its VHELY row.
    const QString bankCode = choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const int count = mnbRates ? mnbRates->ListCount() : 0;

    RunImportTransaction(target, host, QStringLiteral("InsertHistoryRates"), [&](RateStatements& sql) {
        bool hufExists = false;
        sql.CurrencyCodes(hufExists);
        const QString bookCurrency = sql.BookCurrency();

        // Every rate that would be written is checked before the first write.
        RequireStorableBankCode(bankCode);
        for (int i = 0; i < count; ++i) {
            const TCurrencyObject& rate = *mnbRates->GetCurrency(i);
            const UnitRates rates = RatesOfUnit(rate);
            if (rates.priced())
                RequireStorableRate({rate.Code(), rate.Day(), rates, rate.CurrencyUnit() != 0});
        }

        sql.RegisterBank(bankCode, fixed);

        host.ShowStepDone(2);
        host.ShowStepRunning(3);
        if (!hufExists) sql.CreateHuf();

        host.ShowStepDone(3);
        host.ShowStepRunning(4);
        host.SetProgressRange(count);
        host.ProcessMessages();

        // The book currency's middle rate of each day, looked up once per day rather than once per rate.
        QHash<TDateTime, double> crossBaseOfDay;
        ProgressPump pump(host);
        for (int i = 0; i < count; ++i) {
            const TCurrencyObject& rate = *mnbRates->GetCurrency(i);
            const QString& code = rate.Code();
            const UnitRates rates = RatesOfUnit(rate);
            if (rates.priced()) {
                const TDateTime d = FormRateDate(rate.Day(), offset);
                if (!crossBaseOfDay.contains(rate.Day()))
                    crossBaseOfDay.insert(
                        rate.Day(),
                        IsHuf(bookCurrency) ? 0 : FindBookCurrencyRate(bookCurrency, mnbRates, rate.Day()));
                const double crossBase = crossBaseOfDay.value(rate.Day());
                sql.WriteBankRate(d, bankCode, code, rates, false);
                if (crossBase != 0 && choices.createCrossRates && code != bookCurrency)
                    sql.WriteCrossRate(d, bankCode, code, bookCurrency, rates.middle / crossBase);
                if (choices.createReversedRates) sql.WriteReversedRate(d, bankCode, code, 1 / rates.middle);
            }
            pump.Step();
        }
        sql.DeleteZeroDateRows();
    });
}
