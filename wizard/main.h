#pragma once
// The program's one window: a seven-page wizard that asks for the bank and the rate choices, lets the
// work fetch and import the rates, shows them for review and lists the errors of a failed run.
//
// The window only wires things together. A run is a plan of values (RunPlan): an unattended run's is made
// from the command line before anything shows, an interactive run's is filled by the pages as the user
// leaves them. The pages own their controls (pages/), the page flow's rules live in PageFlow, and the work
// is reached through WizardWork alone, with the choices made from the plan. The window changes pages, calls
// the work and reports what it returned.
//
// A page change walks: the page is entered, its work runs, and while the flow goes on by itself (after a
// fetch or an import) the next page is entered, in one flat loop; a failed step ends the walk on
// ErrorFinish. While the window walks it takes no input.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "PageFlow.h"
#include "RunContext.h"
#include "RunInterruption.h"
#include "RunPlan.h"
#include "VkDialogs.h"
#include "WizardWork.h"
#include "pages/WizardPages.h"

class TCurrencyExchangeQueryMainForm : public QWidget {
    Q_OBJECT
  public:
    // context: the run's, with its command line as start-up read it; dialogs: the run's message boxes,
    // whose application title the window sets to its caption.
    TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context, TMessageDialogs& dialogs,
                                   QWidget* parent = nullptr);
    ~TCurrencyExchangeQueryMainForm() override;

    // Current page; making the current index or one outside 0..6 current does nothing, otherwise the
    // walk from that page has ended when this returns.
    int PageIndex() const { return frame_.PageIndex(); }
    void SetPageIndex(int index) { Walk(index); }
    bool PageWorkRunning() const { return frame_.Busy(); }

    // Exit status of the program: always esFinished unless the run is a scheduled one ("/exitcode"); then
    // the status of the first listed error's kind (ScheduledRun.h), esFinished only after Finished.
    int ExitStatus() const;

    // -1 for an empty text, else the first entry that begins with the text (case-sensitive), or -1.
    static int IndexOfPrefix(const QStringList& list, const QString& text) {
        return ::IndexOfPrefix(list, text);
    }

    // Appends a numbered entry to the ErrorFinish page's list; does not change the page.
    void AddErrorMessage(const QString& text);

    // Remembered ticks of the review list; the program's INI file unless a test points elsewhere.
    void SetRateSelectionFile(const QString& path) { rateSelectionFile_ = path; }
    const QString& RateSelectionFile() const { return rateSelectionFile_; }

    // The run's plan as it stands.
    const RunPlan& Plan() const { return plan_; }

    // Pictures of the step marks: 0 in progress, 1 done.
    static QPixmap StepImage(int index);

    // Builds the pages not built yet.
    void BuildPages() { pages_.BuildAll(); }

    // Writes the run's record when the run ends without Finished or ErrorFinish (the window closed or
    // cancelled); the destructor calls it. Does nothing without a run log or once the record is written.
    void EndRunLog();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    // What entering a page came to.
    enum class Entered { Stays, GoesOn, Failed };

    void FormCreate();
    void FormActivate();
    void NextButtonClick();
    void CancelButtonClick();
    void Walk(int page);
    Entered Enter(int page);
    Entered EnterConnect(const PageEntry& entry);
    void EnterSettings(const PageEntry& entry);
    FlowState Flow() const;
    const SourceInfo* ChosenSource() const { return ::ChosenSource(plan_, sources_); }
    QString SelectionSection() const;
    // An interactive run: the pages write what the user chose into the plan.
    void CollectPlan();
    void WaitProcessingEvents(int milliseconds);

    // A scheduled run that ended on ErrorFinish: the error list to standard error, then closed like a
    // finished unattended run.
    void EndScheduledRunOnError();
    // A termination signal: work in progress stops at its own next safe point and returns the signal as its
    // error; otherwise the run ends at once.
    void OnInterruption();
    // Ends the run after a termination signal: one that has not finished or failed yet ends on ErrorFinish
    // with the signal as its error ("A futás megszakadt (SIGTERM).", also on standard error); then the
    // window closes.
    void EndIfInterrupted();
    // Runs one call of the work, marked as running for OnInterruption.
    template <typename Call>
    auto CallWork(Call&& call);

    // Page work: each runs one call of the work and reports its errors (numbered list); an error whose kind
    // the work did not name is of the step's kind. False when the call failed.
    bool Report(const WorkResult& result, FailureKind stepKind);
    bool LoadHistoryCurrencies();
    bool RunFetch();
    bool RunImport();
    // The run's record, completed from what the run did and written with outcome (MainRunLog.cpp).
    void FinishRunLog(RunOutcome outcome);

    WizardWork& work_;
    const TStartupOptions options_;
    const QList<SourceInfo> sources_;
    TMessageDialogs& dialogs_;
    RunPlan plan_;
    TWindowFrame frame_;
    TWizardPages pages_;
    QString rateSelectionFile_;
    RunLogger* runLog_ = nullptr;  // the run's record; none in most tests

    // What the run did and met.
    FetchResult fetched_;       // the last fetch's answer: its notices, its range, nothing published
    WorkResult imported_;       // the import's: what it wrote and committed, stored rates it found changed
    QStringList listedErrors_;  // the error list's texts, in order
    FailureKind firstFailureKind_ = FailureKind::Unknown;  // of the first listed error
    bool cancelled_ = false;                               // the Cancel button closed the window

    bool firstActivate_ = true;
    bool laterPagesScheduled_ = false;
    bool workRunning_ = false;          // a call of the work is running
    bool errorsWritten_ = false;        // a scheduled run's error list is on standard error
    bool interruptionHandled_ = false;  // EndIfInterrupted has ended the run
    InterruptionHook interruptionHook_{[this] { OnInterruption(); }};
};
