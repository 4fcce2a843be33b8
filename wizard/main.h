#pragma once
// The program's one window: a seven-page wizard that shows a run (RateRun) and turns the user's choices into
// its plan. It asks for the bank and the rate choices, shows the fetched rates for review and lists the
// errors of a failed run.
//
// The run owns everything of the run itself: the plan, the walk over the pages, the work, the error list,
// the exit status, the run log's record, the reaction to signals and the pauses. The window observes it:
// it shows the page the run enters and what its steps report, and before each step of an interactive run
// its pages write what the user chose into the plan. The pages own their controls (pages/). While the run
// walks the window takes no input.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "PageFlow.h"
#include "RateRun.h"
#include "RunContext.h"
#include "RunPlan.h"
#include "VkDialogs.h"
#include "WizardWork.h"
#include "pages/WizardPages.h"

class TCurrencyExchangeQueryMainForm : public QWidget, private RunObserver {
    Q_OBJECT
  public:
    // context: the run's, with its command line as start-up read it; dialogs: the run's message boxes,
    // whose application title the window sets to its caption. The window makes the run and shows it.
    TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context, TMessageDialogs& dialogs,
                                   QWidget* parent = nullptr);
    ~TCurrencyExchangeQueryMainForm() override;

    // Current page; making the current index or one outside 0..6 current does nothing, otherwise the
    // walk from that page has ended when this returns.
    int PageIndex() const { return frame_.PageIndex(); }
    void SetPageIndex(int index) { run_->Walk(index); }
    bool PageWorkRunning() const { return frame_.Busy(); }

    // Exit status of the program (the run's).
    int ExitStatus() const { return run_->ExitStatus(); }

    // -1 for an empty text, else the first entry that begins with the text (case-sensitive), or -1.
    static int IndexOfPrefix(const QStringList& list, const QString& text) {
        return ::IndexOfPrefix(list, text);
    }

    // Appends a numbered entry to the run's error list; does not change the page.
    void AddErrorMessage(const QString& text) { run_->AddErrorMessage(text); }

    // Remembered ticks of the review list; the program's INI file unless a test points elsewhere.
    void SetRateSelectionFile(const QString& path) { rateSelectionFile_ = path; }
    const QString& RateSelectionFile() const { return rateSelectionFile_; }

    // The run's plan as it stands.
    const RunPlan& Plan() const { return run_->Plan(); }

    // Pictures of the step marks: 0 in progress, 1 done.
    static QPixmap StepImage(int index);
    // The window's caption, also the title of the run's message boxes.
    static QString Caption();

    // Builds the pages not built yet.
    void BuildPages() { pages_.BuildAll(); }

    // Writes the run's record when the run ends without Finished or ErrorFinish (the window closed or
    // cancelled), with what the user chose on the pages so far; the destructor calls it.
    void EndRunLog();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    // What the window shows of the run.
    void Walking(bool walking) override;
    void PageBegun(int page) override;
    void PageShown(int page, const FlowState& state, const PageEntry& entry) override;
    void PageReady(int page, const FlowState& state, const PageEntry& entry) override;
    std::unique_ptr<ProgressSink> Progress(int page) override;
    void BankListLoaded(const BankListResult& banks) override;
    void CurrenciesLoaded(const QStringList& codes) override;
    void Fetched(const FetchResult& result) override;
    void FetchDone(bool asked) override;
    void ErrorListed(const QString& text, FailureKind firstKind) override;
    void Closing() override;
    bool CanEnd() const override { return isVisible(); }
    void Ended(int exitStatus) override;

    void FormCreate();
    void FormActivate();
    void NextButtonClick();
    void EnterSettings(const PageEntry& entry);
    QString SelectionSection() const;
    // An interactive run: the pages write what the user chose into the plan.
    void CollectPlan();

    TMessageDialogs& dialogs_;
    std::unique_ptr<RateRun> run_;
    TWindowFrame frame_;
    TWizardPages pages_;
    QString rateSelectionFile_;

    bool opening_ = false;
    bool firstActivate_ = true;
    bool laterPagesScheduled_ = false;
};
