#include "HistoryImport.h"

#include "BankingCalendar.h"
#include "DayRows.h"
#include "FetchedRates.h"
#include "RateChecks.h"
#include "RateStatements.h"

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

            FormDayRows(
                fetched, fetched,
                {bankCode, offset, bookCurrency, choices.createCrossRates, choices.createReversedRates},
                [&](const FetchedRate&, const FormedRateRow& row) { sql.WriteFormedRow(row); },
                [&] { progress.StepProgress(); });
            sql.DeleteZeroDateRows();
        });
}
