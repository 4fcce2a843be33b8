// The window's part of the run log: what the run asked for and what it did, put into the run's record
// when the run ends.

#include "ScheduledRun.h"
#include "main.h"

void TCurrencyExchangeQueryMainForm::FinishRunLog(RunOutcome outcome) {
    if (!runLog_ || runLog_->written()) return;
    RunRecord& record = runLog_->record();
    record.kind = plan_.kind;
    if (const SourceInfo* source = ChosenSource()) {
        record.bank = source->code;
        record.rateType = plan_.rateType;
    }
    if (plan_.kind == RunKind::CatchUp) {
        // The range found in the database, once the query has run; the codes whose bank rates were written.
        if (fetched_.from != 0 && fetched_.to != 0) {
            record.from = DateOf(fetched_.from);
            record.to = DateOf(fetched_.to);
        }
        record.currencies = imported_.written.currencies;
    } else if (plan_.historyRun()) {
        // The range and codes the query was given, or is to be given.
        if (plan_.datesChosen()) {
            record.from = DateOf(plan_.from);
            record.to = DateOf(plan_.to);
        }
        record.currencies = plan_.currencies;
    } else {
        record.currencies = imported_.written.currencies;
    }
    record.written = imported_.written;
    record.revisions = imported_.revisions;
    record.errors = listedErrors_;

    const std::optional<int> status = options_.ExitCodes ? std::optional<int>(ExitStatus()) : std::nullopt;
    const QString failure = runLog_->Finish(outcome, status, options_.ExitCodes);
    if (failure.isEmpty()) return;
    // The run goes on; a failed run lists this too (a scheduled run's list goes to standard error as well).
    if (outcome == RunOutcome::Error && PageIndex() == pgErrorFinish) {
        AddErrorMessage(failure);
        if (options_.ExitCodes) return;
    }
    WriteToStandardError(failure);
}

void TCurrencyExchangeQueryMainForm::EndRunLog() {
    if (!runLog_ || runLog_->written()) return;
    // What the user chose on the pages so far.
    CollectPlan();
    FinishRunLog(!listedErrors_.isEmpty() ? RunOutcome::Error
                 : cancelled_             ? RunOutcome::Cancelled
                                          : RunOutcome::Closed);
}
