// The window's part of the run log: what the run asked for and what it did, put into the run's record
// when the run ends.

#include "RateSource.h"
#include "RadioGroup.h"
#include "ScheduledRun.h"
#include "main.h"

void TCurrencyExchangeQueryMainForm::FinishRunLog(RunOutcome outcome) {
    if (!runLog_ || runLog_->written()) return;
    RunRecord& record = runLog_->record();
    record.kind = options_.CatchUp ? RunKind::CatchUp : HistoryRun() ? RunKind::History : RunKind::Current;
    if (const SourceInfo* bank = ChosenBank()) {
        record.bank = bank->code;
        record.rateType = ChosenRateType();
    }
    if (options_.CatchUp) {
        // The range found in the database, once the query has run; the codes whose bank rates were written.
        if (catchUpFrom_ != 0 && catchUpTo_ != 0) {
            record.from = DateOf(catchUpFrom_);
            record.to = DateOf(catchUpTo_);
        }
        record.currencies = written_.currencies;
    } else if (HistoryRun()) {
        // The range and codes the query was given; the window's opening range until its page is built.
        TDateTime from = 0, to = 0;
        if (historySettings_.page) {
            const HistoryQueryChoices asked = CurrentHistoryQueryChoices();
            from = asked.from;
            to = asked.to;
            record.currencies = asked.currencies;
        } else if (!TryStrToDate(initialFromDate_, from) || !TryStrToDate(initialToDate_, to)) {
            from = to = 0;
        }
        if (from != 0 && to != 0) {
            record.from = DateOf(from);
            record.to = DateOf(to);
        }
    } else {
        record.currencies = written_.currencies;
    }
    record.written = written_;
    record.revisions = revisions_;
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
    FinishRunLog(errorFinish_.errorCount > 0 ? RunOutcome::Error
                 : cancelled_                ? RunOutcome::Cancelled
                                             : RunOutcome::Closed);
}
