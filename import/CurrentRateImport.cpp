#include "CurrentRateImport.h"

#include <optional>

#include "BankingCalendar.h"
#include "FetchedRates.h"
#include "RateStatements.h"

namespace {

bool IsTicked(const QList<TickedItem>& rows, const QString& code) {
    for (const TickedItem& row : rows)
        if (row.caption == code) return row.ticked;  // the first row of the code decides
    return false;
}

}  // namespace

void InsertCurrentRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CurrentImportChoices& choices, const TCurrencyObjectList* mnbRates,
                        const TOTPCurrencyList& otpRates) {
    const int offset = DateOffsetOfChoice(choices.dateChoice);
    const FixedBank fixed = FixedBankOf(choices.bank);
    // Unattended runs store under the bank's own code; an interactive run under the picked item's code.
    // The wizard offers Next only with an item picked, so an empty code can only mean there is none to
    // pick: the fixed code is used then too, the one the registration writes.
    const QString bankCode = choices.silent || choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate> fetched =
        FetchedRatesOf(choices.bank, choices.rateType, choices.onlyMiddle, mnbRates, otpRates);

    RunImportTransaction(
        target, progress, report, QStringLiteral("InsertCurrentRates"), [&](RateStatements& sql) {
            bool hufExists = false;
            QStringList existing = sql.CurrencyCodes(hufExists);
            const QString bookCurrency = sql.BookCurrency();
            QStringList selected = choices.silent ? existing : QStringList();

            sql.RegisterBank(bankCode, fixed);

            for (const FetchedRate& rate : fetched) {
                if (rate.code.isEmpty() || selected.contains(rate.code)) continue;
                if (IsTicked(choices.reviewRows, rate.code)) selected << rate.code;
            }

            progress.ShowStepDone(2);
            progress.ShowStepRunning(3);
            if (!hufExists) sql.CreateHuf();
            if (choices.createMissingCurrencies) {
                // Whole codes are compared: EUR is missing even when EURO exists.
                for (const QString& code : selected)
                    if (!existing.contains(code)) sql.CreateCurrency(code);
                existing = selected;
            }

            progress.ShowStepDone(3);
            progress.ShowStepRunning(4);
            const double crossBase = FindBookCurrencyRate(bookCurrency, fetched);

            // An unattended run writes every currency of DEVIZA the bank lists; an interactive one exactly
            // the ticked codes.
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
