#include "RateRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <variant>

#include "ScheduledRun.h"

namespace {
// How long a run that ends by itself stays on its last page.
constexpr int kClosingPauseMs = 2500;

}  // namespace

RateRun::RateRun(WizardWork& work, const RunContext& context, RunObserver& observer)
    : work_(work),
      options_(context.options),
      sources_(work.Sources()),
      observer_(observer),
      runLog_(context.runLog),
      plan_(PlanOfOptions(context.options, sources_, Today())) {}

RateRun::~RateRun() {
    EndRunLog();
}

template <typename Call>
auto RateRun::CallWork(Call&& call) {
    workRunning_ = true;
    auto result = call();
    workRunning_ = false;
    // The run's outcome is reported first (the signal is then its error); ending it waits for the current
    // step to unwind.
    if (InterruptionRequested()) QTimer::singleShot(0, &queue_, [this] { EndIfInterrupted(); });
    return result;
}

FlowState RateRun::Flow() const {
    return {page_, plan_.silent, plan_.historyRun(), plan_.datesChosen()};
}

int RateRun::ExitStatus() const {
    if (!options_.ExitCodes) return esFinished;
    if (!listedErrors_.isEmpty()) return ExitStatusOf(firstFailureKind_);
    // Ended before Finished without an error (a termination signal): not a success either.
    return page_ == pgFinished ? esFinished : esOther;
}

QString RateRun::ErrorListText() const {
    QStringList lines;
    for (int k = 0; k < listedErrors_.size(); ++k)
        lines << QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(k + 1) << listedErrors_[k]
              << QStringLiteral(" ");
    return lines.join(QLatin1Char('\n'));
}

void RateRun::WaitHandlingEvents(int milliseconds, const bool* stop) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !(stop && *stop)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// --- the walk ---------------------------------------------------------------------------------------------

void RateRun::Open() {
    Enter(pgWelcome);
    const BankListResult banks = CallWork([&] { return work_.LoadBankList(*observer_.Progress(pgWelcome)); });
    // An error skips the rest of the opening; the run shows ErrorFinish.
    if (!Report(banks, FailureKind::Database)) {
        Enter(pgErrorFinish);
        return;
    }
    ChooseListedBankCode(plan_, sources_, banks.items, banks.codes);
    observer_.BankListLoaded(banks);
    if ((options_.QueryHistory || options_.CatchUp) && !LoadHistoryCurrencies()) Enter(pgErrorFinish);
}

void RateRun::Execute() {
    if (ended_ || walkStarted_) return;
    walkStarted_ = true;
    // A signal while the run opened: it ends before it walks.
    if (InterruptionRequested()) {
        EndIfInterrupted();
        return;
    }
    Walk(pgConnect);
    if (options_.ExitCodes && page_ == pgErrorFinish) EndScheduledRunOnError();
}

void RateRun::Walk(int page) {
    if (page == page_ || page < pgWelcome || page > pgErrorFinish) return;
    observer_.Walking(true);
    for (;;) {
        const Entered entered = Enter(page);
        if (entered == Entered::Failed && page_ != pgErrorFinish) Enter(pgErrorFinish);
        if (entered != Entered::GoesOn) break;
        page = NextPage(Flow());
        if (page == page_ || page > pgErrorFinish) break;
    }
    observer_.Walking(false);
}

RateRun::Entered RateRun::Enter(int page) {
    page_ = page;
    observer_.PageBegun(page);
    const FlowState state = Flow();
    const SourceInfo* source = ChosenSource();
    // A catch-up always asks; a bank that answers no range makes it fail with a reason.
    const PageEntry entry =
        PageEntryOf(state, plan_.kind == RunKind::CatchUp || (source && source->offersHistory));
    // The run's outcome is known: its record is written now, so that a log that cannot be written is
    // still named on the error list.
    if (page == pgFinished) FinishRunLog(RunOutcome::Finished);
    // An error while an unattended run opens does not end it: its walk is still to come.
    if (page == pgErrorFinish && !(options_.Silent && !walkStarted_)) FinishRunLog(RunOutcome::Error);
    observer_.PageShown(page, state, entry);
    // The new page is painted before any work starts.
    QCoreApplication::processEvents();
    // A termination signal has ended the run meanwhile.
    if (page_ != page) return Entered::Stays;
    observer_.PageReady(page, state, entry);

    switch (page) {
        case pgHistorySettings:
            return LoadHistoryCurrencies() ? Entered::Stays : Entered::Failed;
        case pgConnect:
            return EnterConnect(entry);
        case pgDatabaseInsert:
            return RunImport() ? Entered::GoesOn : Entered::Failed;
        case pgFinished:
            if (entry.closeAfterWait) {
                observer_.Closing();
                WaitHandlingEvents(kClosingPauseMs, &ended_);
                End();
            }
            return Entered::Stays;
        default:
            return Entered::Stays;
    }
}

RateRun::Entered RateRun::EnterConnect(const PageEntry& entry) {
    // A history run of a bank without history asks nothing and has nothing to review.
    const bool asks = entry.work != PageWork::None;
    if (asks && !RunFetch()) return Entered::Failed;
    observer_.FetchDone(asks);
    return Entered::GoesOn;
}

void RateRun::End() {
    if (ended_) return;
    ended_ = true;
    observer_.Ended(ExitStatus());
}

void RateRun::Cancel() {
    cancelled_ = true;
    End();
}

void RateRun::EndScheduledRunOnError() {
    if (errorsWritten_) return;  // a termination signal has ended the run already
    errorsWritten_ = true;
    WriteToStandardError(ErrorListText());
    observer_.Closing();
    WaitHandlingEvents(kClosingPauseMs, &ended_);
    End();
}

// --- signals ----------------------------------------------------------------------------------------------

void RateRun::OnInterruption() {
    // Work in progress stops at its own next safe point and returns the signal as its error.
    if (!workRunning_) EndIfInterrupted();
}

void RateRun::EndIfInterrupted() {
    if (!InterruptionRequested() || interruptionHandled_ || !observer_.CanEnd()) return;
    interruptionHandled_ = true;
    // A run that finished or failed before the signal keeps its outcome.
    if (page_ != pgFinished && !(page_ == pgErrorFinish && !listedErrors_.isEmpty())) {
        WorkResult stopped;
        stopped.errors << InterruptionMessage();
        stopped.firstErrorKind = FailureKind::Interrupted;
        Report(stopped, FailureKind::Interrupted);
        if (page_ != pgErrorFinish) Enter(pgErrorFinish);
    }
    if (page_ == pgErrorFinish) {
        if (options_.ExitCodes) {
            if (!errorsWritten_) WriteToStandardError(ErrorListText());
            errorsWritten_ = true;
        } else if (firstFailureKind_ == FailureKind::Interrupted) {
            WriteToStandardError(InterruptionMessage());
        }
    }
    End();
}

// --- work -------------------------------------------------------------------------------------------------

bool RateRun::Report(const WorkResult& result, FailureKind stepKind) {
    if (!result.ok() && listedErrors_.isEmpty())
        firstFailureKind_ = result.firstErrorKind != FailureKind::Unknown ? result.firstErrorKind : stepKind;
    for (const QString& text : result.errors) AddErrorMessage(text);
    return result.ok();
}

void RateRun::AddErrorMessage(const QString& text) {
    listedErrors_ << text;
    observer_.ErrorListed(text, firstFailureKind_);
}

bool RateRun::LoadHistoryCurrencies() {
    observer_.CurrenciesLoaded({});
    const ListResult currencies =
        CallWork([&] { return work_.LoadHistoryCurrencyList(*observer_.Progress(pgHistorySettings)); });
    if (!Report(currencies, FailureKind::Database)) return false;
    observer_.CurrenciesLoaded(currencies.items);
    // Every one ticked: what an unattended run asks for; an interactive run's page says which.
    plan_.currencies = currencies.items;
    return true;
}

bool RateRun::RunFetch() {
    const auto progress = observer_.Progress(pgConnect);
    fetched_ = CallWork([&] { return AskTheWork(work_, *progress, ChoicesOf(plan_, Today()).query); });
    // What the list shows is what the import is handed back.
    plan_.rates = fetched_.rates;
    observer_.Fetched(fetched_);
    // An unattended run shows no page: the note goes where its errors would.
    if (plan_.silent && !fetched_.reviewNote.isEmpty()) WriteToStandardError(fetched_.reviewNote);
    return Report(fetched_, FailureKind::Bank);
}

bool RateRun::RunImport() {
    const auto progress = observer_.Progress(pgDatabaseInsert);
    // The bank has published nothing yet: there is nothing to write, and nothing is.
    if (fetched_.nothingPublished) return true;
    const WorkResult result =
        CallWork([&] { return WriteThroughTheWork(work_, *progress, ChoicesOf(plan_, Today()).import); });
    imported_ = result;
    // An unattended run shows no page: what the bank now gives otherwise goes where its errors would.
    if (plan_.silent)
        for (const RateRevision& revision : result.revisions) WriteToStandardError(RevisionLine(revision));
    return Report(result, FailureKind::Database);
}

// --- the run log ------------------------------------------------------------------------------------------

void RateRun::FinishRunLog(RunOutcome outcome) {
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
    if (outcome == RunOutcome::Error && page_ == pgErrorFinish) {
        AddErrorMessage(failure);
        if (options_.ExitCodes) return;
    }
    WriteToStandardError(failure);
}

void RateRun::EndRunLog() {
    if (!runLog_ || runLog_->written()) return;
    FinishRunLog(!listedErrors_.isEmpty() ? RunOutcome::Error
                 : cancelled_             ? RunOutcome::Cancelled
                                          : RunOutcome::Closed);
}
