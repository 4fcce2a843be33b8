#pragma once
// The program's one window: a seven-page wizard that asks for the bank and the rate choices, lets the
// work fetch and import the rates, shows them for review and lists the errors of a failed run.
//
// The window only wires things together: the pages are built in pages/, the page flow's rules live in
// PageFlow, the review list keeps its own ticks, and the work is reached through WizardWork alone. The
// window is the one that changes pages, fills its lists and lets events be processed.
//
// Only the frame and Welcome are built with the window, so that it shows sooner; every other page is built
// when the window first needs it, and all that are left once the window has painted itself for the first
// time.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "PageFlow.h"
#include "RateSource.h"
#include "RunContext.h"
#include "RunInterruption.h"
#include "StartupOptions.h"
#include "VkDialogs.h"
#include "WizardWork.h"
#include "pages/ConnectPage.h"
#include "pages/DatabaseInsertPage.h"
#include "pages/ErrorFinishPage.h"
#include "pages/FinishedPage.h"
#include "pages/HistorySettingsPage.h"
#include "pages/SettingsPage.h"
#include "pages/WelcomePage.h"
#include "pages/WindowFrame.h"

class TCurrencyExchangeQueryMainForm : public QWidget {
    Q_OBJECT
  public:
    // context: the run's, with its command line as start-up read it; dialogs: the run's message boxes,
    // whose application title the window sets to its caption.
    TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context, TMessageDialogs& dialogs,
                                   QWidget* parent = nullptr);
    ~TCurrencyExchangeQueryMainForm() override;

    // Current page; setting the current index or one outside 0..6 does nothing, otherwise the page's
    // entry actions have run when this returns. While they run (the pages' work, and the pages it leads to),
    // clicks and keys aimed at the window are dropped and the buttons' clicks ignored.
    int PageIndex() const;
    void SetPageIndex(int index);
    bool PageWorkRunning() const { return pageFlowDepth_ > 0; }

    // Exit status of the program: always esFinished unless the run is a scheduled one ("/exitcode"); then
    // the status of the first listed error's kind (ScheduledRun.h), esFinished only after Finished.
    int ExitStatus() const;

    // -1 for an empty text, else the first entry that begins with the text (case-sensitive), or -1.
    static int IndexOfPrefix(const QStringList& list, const QString& text) {
        return ::IndexOfPrefix(list, text);
    }
    int CountTickedCurrencies() const;

    // Appends a numbered entry to the ErrorFinish page's list; does not change the page.
    void AddErrorMessage(const QString& text);

    // Remembered ticks of the review list; the program's INI file unless a test points elsewhere.
    void SetRateSelectionFile(const QString& path) { rateSelectionFile_ = path; }
    const QString& RateSelectionFile() const { return rateSelectionFile_; }

    // Pictures of the step marks: 0 in progress, 1 done.
    static QPixmap StepImage(int index);

    // Builds the pages not built yet.
    void BuildPages();

    // Writes the run's record when the run ends without Finished or ErrorFinish (the window closed or
    // cancelled); the destructor calls it. Does nothing without a run log or once the record is written.
    void EndRunLog();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void FormCreate();
    void FormActivate();
    void bankClick();
    void banksSelect();
    void NotebookPageChanged();
    void NextButtonClick();
    void BackButtonClick();
    void CancelButtonClick();

    FlowState Flow() const;
    bool HistoryRun() const;
    bool BankOffersHistory() const;
    // The source of the "bank" group's item; nullptr while none is chosen.
    const SourceInfo* ChosenBank() const;
    QString ChosenBankCode() const;
    QString ChosenRateType() const;  // the "tipus" item as the source names it
    QString SelectionSection() const;
    void ApplyButtons(const ButtonStates& buttons);
    void UpdateNextForChoices();
    bool ValidateHistorySettings();
    void secureSetFocus(QWidget* control);
    void ApplyUnattendedPresets();
    void ApplyUnattendedRateChoices();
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

    // Page work: each runs one call of the work and reports its errors (numbered list, ErrorFinish); an
    // error whose kind the work did not name is of the step's kind.
    bool Report(const WorkResult& result, FailureKind stepKind);
    void LoadHistoryCurrencies();
    bool RunFetch();
    void RunImport();
    void ShowFetchedRates(const FetchResult& result);
    // The run's record, completed from what the run did and written with outcome (MainRunLog.cpp).
    void FinishRunLog(RunOutcome outcome);
    FetchChoices CurrentFetchChoices() const;
    HistoryQueryChoices CurrentHistoryQueryChoices() const;
    CurrentImportChoices CurrentImportChoicesOfWindow() const;
    HistoryImportChoices CurrentHistoryImportChoices() const;
    CatchUpQueryChoices CurrentCatchUpQueryChoices() const;
    bool CrossRatesChosen() const;  // cross rates ticked and offered
    QString SelectedBankCode() const;
    QStringList BankItems() const;

    // The pages after Welcome, each built on first use with the state the window gives it at creation.
    THistorySettingsPage& HistorySettings() const;
    TConnectPage& Connect() const;
    TSettingsPage& Settings() const;
    TDatabaseInsertPage& DatabaseInsert() const;
    TFinishedPage& Finished() const;
    TErrorFinishPage& ErrorFinish() const;
    void BuildPage(int index) const;

    WizardWork& work_;
    const TStartupOptions options_;
    const std::shared_ptr<const RateSources> sources_;
    TMessageDialogs& dialogs_;
    bool FirstActivate = true;
    int pageFlowDepth_ = 0;                                // nesting of page entries now running
    FailureKind firstFailureKind_ = FailureKind::Unknown;  // of the first listed error
    QString rateSelectionFile_;
    QStringList reviewNotices_;                // the last fetch's warnings, shown on the review page
    QList<FetchedRate> fetchedRates_;          // the last fetch's rates, as the review list shows them
    QString initialFromDate_, initialToDate_;  // the history range the window opens with
    bool laterPagesScheduled_ = false;
    RunLogger* runLog_ = nullptr;  // the run's record; none in most tests
    WrittenRows written_;          // what the import wrote and committed
    QList<RateRevision> revisions_;  // stored rates the bank now gives otherwise (a catch-up)
    // The bank has published nothing of the asked range yet: the import is passed over.
    bool nothingPublished_ = false;
    TDateTime catchUpFrom_ = 0, catchUpTo_ = 0;  // the range a catch-up asked for
    QStringList listedErrors_;     // the error list's texts, in order
    bool cancelled_ = false;       // the Cancel button closed the window
    int workDepth_ = 0;                 // calls of the work now running
    bool errorsWritten_ = false;        // a scheduled run's error list is on standard error
    bool interruptionHandled_ = false;  // EndIfInterrupted has ended the run

    TWindowFrame frame_;
    TWelcomePage welcome_;
    // Built on first use (see the accessors above); a page's `page` is null until then.
    mutable THistorySettingsPage historySettings_;
    mutable TConnectPage connect_;
    mutable TSettingsPage settings_;
    mutable TDatabaseInsertPage databaseInsert_;
    mutable TFinishedPage finished_;
    mutable TErrorFinishPage errorFinish_;
    InterruptionHook interruptionHook_{[this] { OnInterruption(); }};
};
