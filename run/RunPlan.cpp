/*
 * Turns start-up options into a plan of plain values, and that plan into the typed choices of one
 * query and one import. The plan's kind selects the variant alternative on both sides, and the
 * visitors at the end map each alternative to its own call of the work. ChooseListedBankCode
 * belongs between the two steps, once the bank list is read, since it may replace the code the
 * import writes under. Nothing here keeps state: the caller owns the plan and passes it in each
 * time.
 */
#include "RunPlan.h"

#include "PageFlow.h"

RunPlan PlanOfOptions(const TStartupOptions& o, const QList<SourceInfo>& sources, TDateTime today) {
    RunPlan plan;
    plan.silent = o.Silent;
    plan.from = FirstDayOfHistoryRange(today);
    plan.to = DatePart(today);
    plan.crossRatesOffered = o.CrossRatesEnabled;
    plan.createCrossRates = o.CreateCrossRates;
    // Interactive runs leave here with no bank and kind Current, but with the range and cross-rate
    // fields already set. The empty-list check also keeps the indexing below in range.
    if (!o.Silent || sources.isEmpty()) return plan;

    const SourceInfo& source = sources[IndexOfSwitch(sources, o.BankCode)];
    plan.bank = source.code;
    const int last = static_cast<int>(source.rateTypes.size()) - 1;
    // With three rate types, index 5 gives the third and -1 the first. With none, value() gets an
    // index outside the list and returns an empty string instead of failing.
    plan.rateType = source.rateTypes.value(o.RateTypeIndex < 0 ? 0 : qMin(o.RateTypeIndex, last));
    // The central bank has middle rates only, whatever the command line says.
    plan.onlyMiddle = source.middleRatesOnly || o.OnlyMiddleRate;
    plan.historyTicked = o.QueryHistory && source.offersHistory;
    // Catch-up wins when both options are given. A history request to a bank that offers none
    // becomes a current run.
    plan.kind = o.CatchUp ? RunKind::CatchUp : plan.historyTicked ? RunKind::History : RunKind::Current;
    // A code that names another bank served by the source's download leaves the rows to the source's own
    // code, as does a current run (its import writes under that code anyway).
    const bool ownCode = !source.otherSwitchCodes.contains(o.BankCode, Qt::CaseInsensitive);
    if ((o.QueryHistory || o.CatchUp) && ownCode) plan.bankCode = source.code;
    plan.createMissingCurrencies = o.CreateMissingCurrencies;
    plan.createReversedRates = o.CreateReversedRates;
    return plan;
}

void ChooseListedBankCode(RunPlan& plan, const QList<SourceInfo>& sources, const QStringList& items,
                          const QStringList& codes) {
    if (!plan.silent || plan.bankCode.isEmpty()) return;
    const SourceInfo* source = ChosenSource(plan, sources);
    // Only the bank's own code is replaced: once MNB has become MNB01, a second call changes
    // nothing.
    if (!source || plan.bankCode != source->code) return;
    const QString listed = BankCodeOfPrefix(items, codes, source->code);
    if (!listed.isEmpty()) plan.bankCode = listed;
}

const SourceInfo* ChosenSource(const RunPlan& plan, const QList<SourceInfo>& sources) {
    return plan.bank.isEmpty() ? nullptr : FindSource(sources, plan.bank);
}

namespace {

// What every query and every import of the plan shares, made here once.
RateQuery RateQueryOf(const RunPlan& plan) {
    return {plan.bank, plan.rateType, plan.onlyMiddle};
}

RateImport RateImportOf(const RunPlan& plan) {
    // The values are positional, so their order must follow the fields of RateImport. A cross-rate
    // tick counts only while the option is offered.
    return {plan.bank,
            plan.bankCode,
            plan.dateOffset,
            plan.rates,
            plan.createCrossRates && plan.crossRatesOffered,
            plan.createReversedRates};
}

QueryChoices QueryOf(const RunPlan& plan, TDateTime today) {
    switch (plan.kind) {
        case RunKind::CatchUp: {
            CatchUpQueryChoices choices{RateQueryOf(plan)};
            choices.bankCode = plan.bankCode;
            // The currencies of DEVIZA, as an unattended current run writes them (with /createcurrency too).
            choices.currencies = plan.currencies;
            choices.today = today;
            return choices;
        }
        case RunKind::History: {
            HistoryQueryChoices choices{RateQueryOf(plan)};
            choices.from = plan.from;
            choices.to = plan.to;
            choices.currencies = plan.currencies;
            choices.acceptNothingPublished = plan.silent;
            return choices;
        }
        case RunKind::Current:
            break;
    }
    // Current leaves the switch to return here. Without a default label, compilers can warn when a
    // new RunKind is not handled.
    return FetchChoices{RateQueryOf(plan)};
}

ImportChoices ImportOf(const RunPlan& plan) {
    switch (plan.kind) {
        case RunKind::CatchUp:
            return CatchUpImportChoices{{RateImportOf(plan)}};
        case RunKind::History:
            return HistoryImportChoices{RateImportOf(plan)};
        case RunKind::Current:
            break;
    }
    CurrentImportChoices choices{RateImportOf(plan)};
    // Only a current import carries these three; the other kinds drop them even when the plan has
    // them set.
    choices.createMissingCurrencies = plan.createMissingCurrencies;
    choices.silent = plan.silent;
    choices.reviewRows = plan.reviewRows;
    return choices;
}

}  // namespace

PlanChoices ChoicesOf(const RunPlan& plan, TDateTime today) {
    // Both halves are built on each call, though a caller may use just one. The import half copies
    // the plan's rates as they stand, so it has to be made after the fetch has stored them;
    // RunImport therefore calls this anew.
    return {QueryOf(plan, today), ImportOf(plan)};
}

FetchResult AskTheWork(WizardWork& work, ProgressSink& progress, const QueryChoices& query) {
    // One overload per alternative: a new kind of query without its overload does not compile.
    // References suffice because the visit finishes before this function returns.
    struct {
        WizardWork& work;
        ProgressSink& progress;
        FetchResult operator()(const FetchChoices& c) const { return work.FetchCurrentRates(progress, c); }
        FetchResult operator()(const HistoryQueryChoices& c) const { return work.QueryHistory(progress, c); }
        FetchResult operator()(const CatchUpQueryChoices& c) const { return work.QueryCatchUp(progress, c); }
    } ask{work, progress};
    return std::visit(ask, query);
}

WorkResult WriteThroughTheWork(WizardWork& work, ProgressSink& progress, const ImportChoices& import) {
    struct {
        WizardWork& work;
        ProgressSink& progress;
        WorkResult operator()(const CurrentImportChoices& c) const {
            return work.InsertCurrentRates(progress, c);
        }
        WorkResult operator()(const HistoryImportChoices& c) const {
            return work.InsertHistoryRates(progress, c);
        }
        WorkResult operator()(const CatchUpImportChoices& c) const {
            return work.InsertCatchUpRates(progress, c);
        }
    } write{work, progress};
    return std::visit(write, import);
}
