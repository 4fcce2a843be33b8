#pragma once
// One run of the program, without any widget: it executes a plan (the bank list, the fetch, the review's
// decisions as the plan holds them, the import), keeps what the run did and met (the numbered error list,
// the exit status, the run log's record), reacts to termination signals and makes the run's pauses.
//
// Whoever shows the run observes it (RunObserver): the window draws its pages and turns the user's choices
// into the plan; a scheduled run has nothing to draw and builds no window at all.
//
// A run goes through the wizard's pages (PageFlow) whether or not anything shows them: entering a page runs
// its work, and while the flow goes on by itself (after a fetch or an import) the next page is entered, in
// one flat loop; a failed step ends the walk on ErrorFinish. An unattended run is one walk from Connect.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "PageFlow.h"
#include "RunContext.h"
#include "RunInterruption.h"
#include "RunPlan.h"
#include "WizardWork.h"

// What a run tells whoever shows it, in the order it happens. Every call but Progress has a default that
// shows nothing.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // A walk over pages begins or ends (the window takes no input meanwhile).
    virtual void Walking(bool walking) { (void)walking; }
    // A page is entered: it becomes the current one.
    virtual void PageBegun(int page) { (void)page; }
    // The page's record is written and its buttons are to be set, before anything is painted.
    virtual void PageShown(int page, const FlowState& state, const PageEntry& entry) {
        (void)page, (void)state, (void)entry;
    }
    // The page is painted; what the page does before its work (the review list's ticks stored, the
    // header's texts, the review page's controls and notices).
    virtual void PageReady(int page, const FlowState& state, const PageEntry& entry) {
        (void)page, (void)state, (void)entry;
    }
    // Where the work of a page reports its step marks, its progress and its boxes.
    virtual std::unique_ptr<ProgressSink> Progress(int page) = 0;
    // Results as they arrive.
    virtual void BankListLoaded(const BankListResult& banks) { (void)banks; }
    virtual void CurrenciesLoaded(const QStringList& codes) { (void)codes; }
    virtual void Fetched(const FetchResult& result) { (void)result; }
    // After the Connect page's work: whether the bank was asked (its rates can be reviewed).
    virtual void FetchDone(bool asked) { (void)asked; }
    // An entry of the numbered error list, with the kind of failure the run now reports.
    virtual void ErrorListed(const QString& text, FailureKind firstKind) { (void)text, (void)firstKind; }
    // The run will end by itself after a pause: nothing is left to cancel.
    virtual void Closing() {}
    // Whether the run can end now; a window not shown yet cannot close for good (the run ends once shown).
    virtual bool CanEnd() const { return true; }
    // The run is over, with its exit status.
    virtual void Ended(int exitStatus) { (void)exitStatus; }
};

class RateRun {
  public:
    // context: the run's, with its command line as start-up read it (the run's record too, when it has
    // one). The plan starts as the command line makes it.
    RateRun(WizardWork& work, const RunContext& context, RunObserver& observer);
    // Writes the record of a run that ended without Finished or ErrorFinish.
    ~RateRun();
    RateRun(const RateRun&) = delete;
    RateRun& operator=(const RateRun&) = delete;

    const QList<SourceInfo>& Sources() const { return sources_; }
    const TStartupOptions& Options() const { return options_; }
    // The plan; an interactive run's window writes the user's choices into it before each step.
    const RunPlan& Plan() const { return plan_; }
    RunPlan& Plan() { return plan_; }
    const SourceInfo* ChosenSource() const { return ::ChosenSource(plan_, sources_); }
    FlowState Flow() const;

    // The current page (-1 before the first).
    int Page() const { return page_; }

    // Opens the run: Welcome, then the business system's banks and, for a history or catch-up run, its
    // currencies. An error shows ErrorFinish (an unattended run still walks: its errors get the next
    // numbers).
    void Open();
    // The whole unattended run, one walk from Connect. A scheduled run that failed writes its error list
    // to standard error and ends after the pause a finished run makes too.
    void Execute();
    // Walks from page (nothing for the current page or one outside 0..6).
    void Walk(int page);
    // The user cancelled: the run ends.
    void Cancel();
    bool Ended() const { return ended_; }
    bool WorkRunning() const { return workRunning_; }

    // Exit status of the program: always esFinished unless the run is a scheduled one ("/exitcode"); then
    // the status of the first listed error's kind, esFinished only after Finished.
    int ExitStatus() const;
    // Appends a numbered entry to the error list.
    void AddErrorMessage(const QString& text);
    const QStringList& Errors() const { return listedErrors_; }
    // The error list as ErrorFinish shows it and a scheduled run writes it ("[Hibaüzenet sorszáma: 1]" ...).
    QString ErrorListText() const;
    // What the last fetch and the import gave.
    const FetchResult& FetchedResult() const { return fetched_; }
    const WorkResult& Imported() const { return imported_; }

    // Ends the run after a termination signal: one that has not finished or failed yet ends on ErrorFinish
    // with the signal as its error ("A futás megszakadt (SIGTERM).", also on standard error). Nothing
    // without a request, once done, or while the observer cannot end the run yet.
    void EndIfInterrupted();
    // Writes the run's record when the run ends without Finished or ErrorFinish (the window closed, the
    // user cancelled); nothing without a run log or once the record is written.
    void EndRunLog();

    // Waits for milliseconds while handling events (the window repaints, a termination signal is heard);
    // returns at once when the run ends meanwhile.
    static void WaitHandlingEvents(int milliseconds, const bool* stop = nullptr);

  private:
    enum class Entered { Stays, GoesOn, Failed };

    Entered Enter(int page);
    Entered EnterConnect(const PageEntry& entry);
    void End();
    void OnInterruption();
    template <typename Call>
    auto CallWork(Call&& call);
    bool Report(const WorkResult& result, FailureKind stepKind);
    bool LoadHistoryCurrencies();
    bool RunFetch();
    bool RunImport();
    void EndScheduledRunOnError();
    // The run's record, completed from what the run did and written with outcome.
    void FinishRunLog(RunOutcome outcome);

    WizardWork& work_;
    const TStartupOptions options_;
    const QList<SourceInfo> sources_;
    RunObserver& observer_;
    RunLogger* runLog_;
    RunPlan plan_;
    int page_ = -1;

    // What the run did and met.
    FetchResult fetched_;       // the last fetch's answer: its notices, its range, nothing published
    WorkResult imported_;       // the import's: what it wrote and committed, stored rates it found changed
    QStringList listedErrors_;  // the error list's texts, in order
    FailureKind firstFailureKind_ = FailureKind::Unknown;  // of the first listed error
    bool cancelled_ = false;

    bool walkStarted_ = false;          // the unattended walk has begun
    bool workRunning_ = false;          // a call of the work is running
    bool errorsWritten_ = false;        // a scheduled run's error list is on standard error
    bool interruptionHandled_ = false;  // EndIfInterrupted has ended the run
    bool ended_ = false;
    QObject queue_;  // the context of what the run leaves to the event loop; goes with the run
    InterruptionHook interruptionHook_{[this] { OnInterruption(); }};
};
