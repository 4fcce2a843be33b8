#include "CurrentRateImport.h"

#include "BankingCalendar.h"
#include "DayRows.h"
#include "FetchedRates.h"
#include "RateChecks.h"
#include "RateStatements.h"

namespace {

bool IsTicked(const QList<TickedItem>& rows, const QString& code) {
    for (const TickedItem& row : rows)
        if (row.caption == code) return row.ticked;  // the first row of the code decides
    return false;
}

// The bank rates of codes, in their order, each checked before anything is written. A code the bank did
// not price (not listed, or a rate type without a column) is passed over; HUF is never priced against
// itself.
QList<FetchedRate> PlanRates(const QStringList& codes, const QList<FetchedRate>& fetched,
                             const QString& rateName) {
    QList<FetchedRate> planned;
    for (const QString& code : codes) {
        if (IsHuf(code)) continue;
        // One record per currency: the one the review list showed.
        const FetchedRate* found = nullptr;
        for (const FetchedRate& rate : fetched)
            if (rate.code.compare(code, Qt::CaseInsensitive) == 0) found = &rate;
        if (!found || !found->rates.priced()) continue;
        RequireStorableRate({code, found->day, found->rates, found->unitKnown(), rateName});
        FetchedRate rate = *found;
        rate.code = code;
        planned.append(rate);
    }
    return planned;
}

}  // namespace

void InsertCurrentRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CurrentImportChoices& choices, const FixedBank& fixed) {
    const int offset = choices.dateOffset;
    // Unattended runs store under the bank's own code; an interactive run under the picked item's code.
    // The wizard offers Next only with an item picked, so an empty code can only mean there is none to
    // pick: the fixed code is used then too, the one the registration writes.
    const QString bankCode = choices.silent || choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate>& fetched = choices.rates;

    RunImportTransaction(
        target, progress, report, QStringLiteral("InsertCurrentRates"), [&](RateStatements& sql) {
            bool hufExists = false;
            const QStringList existing = sql.CurrencyCodes(hufExists);
            const QString bookCurrency = sql.BookCurrency();

            QStringList selected = choices.silent ? existing : QStringList();
            for (const FetchedRate& rate : fetched) {
                if (selected.contains(rate.code)) continue;
                if (IsTicked(choices.reviewRows, rate.code)) selected << rate.code;
            }
            // Whole codes are compared: EUR is missing even when EURO exists.
            QStringList missing;
            if (choices.createMissingCurrencies)
                for (const QString& code : selected)
                    if (!existing.contains(code)) missing << code;
            // An unattended run writes every currency of DEVIZA the bank lists (the created ones included);
            // an interactive one exactly the ticked codes.
            const QStringList& codes =
                choices.silent && !choices.createMissingCurrencies ? existing : selected;

            // Everything the run would write is checked before the first write.
            RequireStorableBankCode(bankCode);
            for (const QString& code : missing) RequireCreatableCurrency(code);
            const QList<FetchedRate> planned = PlanRates(codes, fetched, fixed.rateName);
            // The rate cross rates are divided by is the book-keeping currency's first one with a middle
            // rate.
            if (choices.createCrossRates && !IsHuf(bookCurrency))
                for (const FetchedRate& rate : fetched)
                    if (rate.code == bookCurrency && rate.rates.middle != 0) {
                        RequireStorableRate({rate.code,
                                             rate.day,
                                             {rate.rates.middle, rate.rates.middle, rate.rates.middle},
                                             rate.unitKnown(),
                                             fixed.rateName});
                        break;
                    }

            sql.RegisterBank(bankCode, fixed);
            progress.ShowStepDone(kImportCheckCurrencies);
            progress.ShowStepRunning(kImportCreateCurrencies);
            if (!hufExists) sql.CreateHuf();
            for (const QString& code : missing) sql.CreateCurrency(code);

            progress.ShowStepDone(kImportCreateCurrencies);
            progress.ShowStepRunning(kImportWriteRates);
            // The rows every import forms; the book-keeping currency gets no reversed row here. A bank row
            // replaces the row of its key unless one of its day holds the same rates.
            FormDayRows(planned, fetched,
                        {bankCode, offset, bookCurrency, choices.createCrossRates,
                         choices.createReversedRates, false},
                        [&](const FetchedRate&, const FormedRateRow& row) {
                            const RateRowKey& key = row.key;
                            switch (row.kind) {
                                case RateRowKind::Bank:
                                    sql.WriteBankRate(key.dat, key.bank, key.dkod, row.rates, true);
                                    break;
                                case RateRowKind::Cross:
                                    sql.WriteCrossRate(key.dat, key.bank, key.dkod, key.dkkod,
                                                       row.rates.middle);
                                    break;
                                case RateRowKind::Reversed:
                                    sql.WriteReversedRate(key.dat, key.bank, key.dkkod, row.rates.middle);
                                    break;
                            }
                        });
            sql.DeleteZeroDateRows();
        });
}
