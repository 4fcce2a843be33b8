#include "HistoryImport.h"

#include <QHash>

#include "BankingCalendar.h"
#include "FetchedRates.h"
#include "RateChecks.h"
#include "RateStatements.h"

void FormHistoryRows(const QList<FetchedRate>& fetched, const HistoryRowChoices& choices,
                     const std::function<void(const FetchedRate& rate, const FormedRateRow& row)>& row,
                     const std::function<void()>& rateDone) {
    const QString& bookCurrency = choices.bookCurrency;
    const QString huf = QStringLiteral("HUF");
    // The book currency's middle rate of each day, looked up once per day rather than once per rate.
    QHash<TDateTime, double> crossBaseOfDay;
    for (const FetchedRate& rate : fetched) {
        const QString& code = rate.code;
        const UnitRates& rates = rate.rates;
        if (rates.priced()) {
            const TDateTime d = FormRateDate(rate.day, choices.dateOffset);
            const TDateTime day = DatePart(rate.day);
            if (!crossBaseOfDay.contains(day))
                crossBaseOfDay.insert(
                    day, IsHuf(bookCurrency) ? 0 : FindBookCurrencyRate(bookCurrency, fetched, rate.day));
            const double crossBase = crossBaseOfDay.value(day);
            // All three rows of a rate under one date-time: the formed date, with the time of day of a
            // bank that dates its rates by the hour (OTP's validity), midnight for the others.
            row(rate, {RateRowKind::Bank, {d, choices.bankCode, code, huf}, rates});
            if (crossBase != 0 && choices.createCrossRates && code != bookCurrency) {
                const double middle = rates.middle / crossBase;
                row(rate, {RateRowKind::Cross,
                           {d, choices.bankCode, code, bookCurrency},
                           {middle, middle, middle}});
            }
            if (choices.createReversedRates) {
                const double middle = 1 / rates.middle;
                row(rate,
                    {RateRowKind::Reversed, {d, choices.bankCode, huf, code}, {middle, middle, middle}});
            }
        }
        if (rateDone) rateDone();
    }
}

void InsertHistoryRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const HistoryImportChoices& choices, const FixedBank& fixed) {
    const int offset = choices.dateOffset;
    // An unattended history run picks the bank item by the source's code; a database without such a bank
    // gives no item. The rates then go under the code that the registration writes, so that every rate row
    // has its VHELY row.
    const QString bankCode = choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate>& fetched = choices.rates;
    const int count = static_cast<int>(fetched.size());

    RunImportTransaction(
        target, progress, report, QStringLiteral("InsertHistoryRates"), [&](RateStatements& sql) {
            bool hufExists = false;
            sql.CurrencyCodes(hufExists);
            const QString bookCurrency = sql.BookCurrency();

            // Every rate that would be written is checked before the first write.
            RequireStorableBankCode(bankCode);
            for (const FetchedRate& rate : fetched)
                if (rate.rates.priced())
                    RequireStorableRate({rate.code, rate.day, rate.rates, rate.unitKnown(), fixed.rateName});

            sql.RegisterBank(bankCode, fixed);

            progress.ShowStepDone(kImportCheckCurrencies);
            progress.ShowStepRunning(kImportCreateCurrencies);
            if (!hufExists) sql.CreateHuf();

            progress.ShowStepDone(kImportCreateCurrencies);
            progress.ShowStepRunning(kImportWriteRates);
            progress.SetProgressRange(count);

            FormHistoryRows(
                fetched,
                {bankCode, offset, bookCurrency, choices.createCrossRates, choices.createReversedRates},
                [&](const FetchedRate&, const FormedRateRow& row) { sql.WriteFormedRow(row); },
                [&] { progress.StepProgress(); });
            sql.DeleteZeroDateRows();
        });
}
