#include "CatchUpImport.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

#include "BankingCalendar.h"
#include "DayRows.h"
#include "HistoryImport.h"
#include "RateChecks.h"

TDateTime LatestStoredRateDate(const ConnectionTarget& target, WorkResult& report, const QString& bankCode,
                               ProgressSink* progress) {
    BusinessDatabase business = OpenBusinessDatabase(target, report, true, progress);
    if (!business.connected) return 0;
    return ReadLatestStoredRateDate(*business.query, bankCode);
}

TDateTime ReadLatestStoredRateDate(TvkQuery& q, const QString& bankCode) {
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

namespace {

// A formed row and the rate day it comes from.
struct FormedRow {
    FormedRateRow row;
    TDateTime rateDay = 0;
};

// Two values of one rate agree to twelve significant digits: the same rate of the bank (which gives six or
// so), computed two ways (a quote per 100 units divided, a cross of two quotes) or stored by another
// program, differs at most in the last bits of a double.
bool SameValue(double a, double b) {
    return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

bool SameRates(const UnitRates& a, const UnitRates& b) {
    return SameValue(a.sell, b.sell) && SameValue(a.buy, b.buy) && SameValue(a.middle, b.middle);
}

// The bank's values of a stored bank rate when no stored row of its key holds them: the latest stored
// row's values beside the bank's.
std::optional<RateRevision> RevisionOf(const FormedRateRow& row,
                                       const QList<RateStatements::StoredRate>& stored) {
    if (row.kind != RateRowKind::Bank || stored.isEmpty()) return std::nullopt;
    for (const RateStatements::StoredRate& rate : stored)
        if (SameRates(rate.rates, row.rates)) return std::nullopt;
    const UnitRates& kept = stored.last().rates;
    return RateRevision{DateOf(row.key.dat), row.key.dkod,   kept.sell,     kept.buy,
                        kept.middle,         row.rates.sell, row.rates.buy, row.rates.middle};
}

}  // namespace

void InsertCatchUpRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CatchUpImportChoices& choices, const FixedBank& fixed) {
    const QString bankCode = choices.bankCode.isEmpty() ? fixed.code : choices.bankCode;
    const QList<FetchedRate>& fetched = choices.rates;

    RunImportTransaction(
        target, progress, report, QStringLiteral("InsertCatchUpRates"), [&](RateStatements& sql) {
            bool hufExists = false;
            const QStringList existing = sql.CurrencyCodes(hufExists);
            const QString bookCurrency = sql.BookCurrency();

            // As an unattended current run: the currencies of DEVIZA, the bank's code compared with
            // DEVIZA's in any case and written as DEVIZA holds it; never HUF against itself. Nothing is
            // created but HUF.
            auto devizaCode = [&](const QString& code) {
                for (const QString& stored : existing)
                    if (stored.compare(code, Qt::CaseInsensitive) == 0) return stored;
                return QString();
            };
            auto wanted = [&](const QString& code) { return !IsHuf(code) && !devizaCode(code).isEmpty(); };

            // Every rate that would be written is checked before the first write.
            RequireStorableBankCode(bankCode);
            for (const FetchedRate& rate : fetched)
                if (rate.rates.priced() && wanted(rate.code))
                    RequireStorableRate({rate.code, rate.day, rate.rates, rate.unitKnown(), fixed.rateName});

            // The rows the history import would leave: where the date rule moves two rate days onto one
            // stored day (a holiday's rate onto the next banking day), the later rate day's row.
            QList<FormedRow> formed;
            QHash<QString, qsizetype> placeOf;
            FormDayRows(fetched, fetched,
                        {bankCode, choices.dateOffset, bookCurrency, choices.createCrossRates,
                         choices.createReversedRates},
                        [&](const FetchedRate& rate, const FormedRateRow& formedRow) {
                            if (!wanted(rate.code)) return;
                            FormedRateRow row = formedRow;
                            const QString code = devizaCode(rate.code);
                            if (row.key.dkod == rate.code)
                                row.key.dkod = code;
                            else if (row.key.dkkod == rate.code)
                                row.key.dkkod = code;
                            const QString key =
                                RateStatements::StoredKeyOf(row.key.dat, row.key.dkod, row.key.dkkod);
                            const auto found = placeOf.constFind(key);
                            if (found == placeOf.cend()) {
                                placeOf.insert(key, formed.size());
                                formed.append({row, rate.day});
                            } else if (rate.day >= formed[*found].rateDay) {
                                formed[*found] = {row, rate.day};
                            }
                        });

            // What is stored is read once; a row of the same day, bank and currencies is never touched, and
            // a bank rate stored with other values than the bank's now is reported.
            QList<FormedRateRow> rows;
            QList<RateRevision> revisions;
            if (!formed.isEmpty()) {
                TDateTime first = formed.first().row.key.dat, last = first;
                for (const FormedRow& f : formed) {
                    first = std::min(first, f.row.key.dat);
                    last = std::max(last, f.row.key.dat);
                }
                const QHash<QString, QList<RateStatements::StoredRate>> stored =
                    sql.StoredRates(bankCode, first, last);
                for (const FormedRow& f : formed) {
                    const auto found = stored.constFind(
                        RateStatements::StoredKeyOf(f.row.key.dat, f.row.key.dkod, f.row.key.dkkod));
                    if (found == stored.cend())
                        rows.append(f.row);
                    else if (const std::optional<RateRevision> revision = RevisionOf(f.row, *found))
                        revisions.append(*revision);
                }
            }
            report.revisions = revisions;

            progress.ShowStepDone(kImportCheckCurrencies);
            progress.ShowStepRunning(kImportCreateCurrencies);
            // Nothing missing: nothing is written, not even the bank's registration.
            if (!rows.isEmpty()) {
                sql.RegisterBank(bankCode, fixed);
                if (!hufExists) sql.CreateHuf();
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
