#pragma once
// The program's one window: a seven-page wizard that asks for the bank and the rate choices, lets the
// work fetch and import the rates, shows them for review and lists the errors of a failed run.
// The window implements WorkHost for the work it is given, and reaches the work only through WizardWork.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "AppError.h"
#include "WizardInterfaces.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TRadioGroup;
class THeaderPanel;

// Pages by index, as the page flow counts them.
enum WizardPage {
    pgWelcome = 0,
    pgHistorySettings = 1,
    pgConnect = 2,
    pgSettings = 3,
    pgDatabaseInsert = 4,
    pgFinished = 5,
    pgErrorFinish = 6
};

class TCurrencyExchangeQueryMainForm : public QWidget, public WorkHost {
    Q_OBJECT
  public:
    explicit TCurrencyExchangeQueryMainForm(WizardWork& work, QWidget* parent = nullptr);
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
    static int IndexOfPrefix(const QStringList& list, const QString& text);
    int CountTickedCurrencies() const;

    // Step marks: image 0 of the image list and a bold label, or image 1 and a regular label.
    void ShowStepRunning(QLabel* image, QLabel* label);
    void ShowStepDone(QLabel* image, QLabel* label);

    // Remembered ticks of the review list; the program's INI file unless a test points elsewhere.
    void LoadRateSelection();
    void SaveRateSelection();
    void SetRateSelectionFile(const QString& path) { rateSelectionFile_ = path; }
    const QString& RateSelectionFile() const { return rateSelectionFile_; }

    // The work's view of the window.
    void ShowStepRunning(int step) override;
    void ShowStepDone(int step) override;
    void ProcessMessages() override;
    void AddErrorMessage(const QString& text) override;
    void ShowErrorPage() override;
    void MessageDlg(const QString& text, MessageKind kind) override;
    void FillCurrentRateList() override;
    void FillHistoryRateList() override;
    void SetDateTimeLabel(const QString& text) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;

    // Pictures of the step marks: 0 in progress, 1 done.
    static QPixmap StepImage(int index);

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void BuildControls();
    QWidget* BuildWelcomePage();
    QWidget* BuildHistorySettingsPage();
    QWidget* BuildStepPage(const QString& prefixImage, const QString& prefixLabel, const QStringList& texts,
                           QList<QLabel*>& images, QList<QLabel*>& labels);
    QWidget* BuildSettingsPage();
    QWidget* BuildFinishedPage();
    QWidget* BuildErrorFinishPage();

    void FormCreate();
    void FormActivate();
    void bankClick();
    void banksSelect();
    void NotebookPageChanged();
    void NextButtonClick();
    void BackButtonClick();
    void CancelButtonClick();

    bool HistoryRun() const;
    bool Silent() const;
    void SetTitle(const QString& title, const QString& description);
    void UpdateNextForChoices();
    bool ValidateHistorySettings();
    void secureSetFocus(QWidget* control);
    void ApplyUnattendedPresets();
    void ApplyUnattendedRateChoices();
    void WaitProcessingEvents(int milliseconds);

    // Runs one piece of the work; an exception it lets out is reported like any failed step.
    template <typename F>
    bool RunWork(FailureKind kind, F&& work);
    // A scheduled run that ended on ErrorFinish: the error list to standard error, then closed like a
    // finished unattended run.
    void EndScheduledRunOnError();
    void ReportFailure(const QString& message);

    void FillHistoryCurrencyList();
    void FillRateList(const struct RateListContent& content, bool checkBoxes);
    void ShowReviewCheckBoxes(bool show);
    QList<TickedItem> ReviewRows() const;
    QString SelectedBankCode() const;
    FetchChoices CurrentFetchChoices() const;

    WizardWork& work_;
    bool FirstActivate = true;
    int pageFlowDepth_ = 0;  // nesting of page entries now running
    int errorCount_ = 0;
    FailureKind stepKind_ = FailureKind::Unknown;
    FailureKind firstFailureKind_ = FailureKind::Unknown;
    QString rateSelectionFile_;

    THeaderPanel* header_ = nullptr;
    QLabel* IconImage = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QStackedWidget* Notebook = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Welcome
    QLabel* Label2 = nullptr;
    TRadioGroup* bank = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* banks = nullptr;
    TRadioGroup* tipus = nullptr;
    TRadioGroup* datum = nullptr;
    QCheckBox* cbOnlyMiddleExchangeRate = nullptr;
    QCheckBox* cbQueryExchangeHistory = nullptr;

    // HistorySettings
    QLabel* ConnectDatabaseImage = nullptr;
    QLabel* ConnectDatabaseLabel = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* lvConnectDatabase = nullptr;
    QLabel* HistoryQueryLabel1 = nullptr;
    QLineEdit* meFromDate = nullptr;
    QLabel* HistoryQueryLabel2 = nullptr;
    QLineEdit* meToDate = nullptr;

    // Connect, DatabaseInsert
    QList<QLabel*> ProcessImages, ProcessLabels;
    QList<QLabel*> DatabaseImages, DatabaseLabels;
    QProgressBar* pbDatabaseInsert = nullptr;

    // Settings
    QLabel* SettingsInfoLabel = nullptr;
    QLabel* DateTimeLabel = nullptr;
    QTreeWidget* ListView = nullptr;
    QCheckBox* cbCreateNonExistsCurrencies = nullptr;
    QCheckBox* cbCreateReversedExchanges = nullptr;
    QCheckBox* cbCreateCrossExchanges = nullptr;

    // Finished, ErrorFinish
    QLabel* ProgramNameLabel = nullptr;
    QPlainTextEdit* ErrorMemo = nullptr;
};
