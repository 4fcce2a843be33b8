#include "CatchUpImport.h"

#include <QSet>

#include "BankingCalendar.h"
#include "HistoryImport.h"
#include "RateChecks.h"

TDateTime LatestStoredRateDate(const ConnectionTarget& target, WorkResult& report, const QString& bankCode) {
    BusinessDatabase business = OpenBusinessDatabase(target, report, true);
    if (!business.connected) return 0;
    TvkQuery& q = *business.query;
    q.setSQL(QStringLiteral("SELECT MAX(DAT) AS LATEST FROM ARFOLYAM WHERE BANK = :bank"));
    q.ParamByName(QStringLiteral("bank")).setAsString(bankCode);
    q.open();
    q.First();
    TDateTime latest = 0;
    if (!q.Eof() && !q.FieldByName(QStringLiteral("LATEST")).IsNull())
        latest = q.FieldByName(QStringLiteral("LATEST")).AsDateTime();
    q.Close();
    q.clearSQL();
    return latest;
}

void InsertCatchUpRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CatchUpImportChoices& choices, const FixedBank& fixed) {
    const QString bankCode = choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate>& fetched = choices.rates;

    RunImportTransaction(
        target, progress, report, QStringLiteral("InsertCatchUpRates"), [&](RateStatements& sql) {
            bool hufExists = false;
            const QStringList existing = sql.CurrencyCodes(hufExists);
            const QString bookCurrency = sql.BookCurrency();

            // As an unattended current run: the currencies of DEVIZA, and with creation asked for, every
            // currency the bank priced; never HUF against itself.
            auto wanted = [&](const QString& code) {
                return !IsHuf(code) && (choices.createMissingCurrencies || existing.contains(code));
            };

            // Every rate that would be written is checked before the first write.
            RequireStorableBankCode(bankCode);
            TDateTime first = 0, last = 0;
            for (const FetchedRate& rate : fetched) {
                if (!rate.rates.priced() || !wanted(rate.code)) continue;
                RequireStorableRate({rate.code, rate.day, rate.rates, rate.unitKnown(), fixed.rateName});
                const TDateTime day = DatePart(FormRateDate(rate.day, choices.dateOffset));
                if (first == 0 || day < first) first = day;
                if (day > last) last = day;
            }

            QList<FormedRateRow> rows;
            QStringList missing;
            if (first != 0) {
                // What is stored is read once; a row of the same day, bank and currencies is never touched.
                QSet<QString> stored = sql.StoredKeys(bankCode, first, last);
                FormHistoryRows(fetched,
                                {bankCode, choices.dateOffset, bookCurrency, choices.createCrossRates,
                                 choices.createReversedRates},
                                [&](const FetchedRate& rate, const FormedRateRow& row) {
                                    if (!wanted(rate.code)) return;
                                    const QString key =
                                        RateStatements::StoredKeyOf(row.key.dat, row.key.dkod, row.key.dkkod);
                                    if (stored.contains(key)) return;
                                    stored.insert(key);  // the same key twice in the answer: the first wins
                                    rows.append(row);
                                    if (!existing.contains(rate.code) && !missing.contains(rate.code))
                                        missing << rate.code;
                                });
            }
            for (const QString& code : missing) RequireCreatableCurrency(code);

            progress.ShowStepDone(kImportCheckCurrencies);
            progress.ShowStepRunning(kImportCreateCurrencies);
            // Nothing missing: nothing is written, not even the bank's registration.
            if (!rows.isEmpty()) {
                sql.RegisterBank(bankCode, fixed);
                if (!hufExists) sql.CreateHuf();
                for (const QString& code : missing) sql.CreateCurrency(code);
            }
            progress.ShowStepDone(kImportCreateCurrencies);
            progress.ShowStepRunning(kImportWriteRates);
            progress.SetProgressRange(static_cast<int>(rows.size()));
            for (const FormedRateRow& row : rows) {
                sql.InsertNewRow(row);
                progress.StepProgress();
            }
        });
}
