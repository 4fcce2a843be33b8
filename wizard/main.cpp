#include "main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "FormatSettings.h"
#include "PageProgress.h"
#include "ProgramPaths.h"
#include "pages/PageControls.h"

namespace {
const QString kWindowCaption = QStringLiteral("Varkeno árfolyam-lekérdező 2025 v20.80 ");

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}
}  // namespace

QPixmap TCurrencyExchangeQueryMainForm::StepImage(int index) {
    return ::StepImage(index);
}

QString TCurrencyExchangeQueryMainForm::Caption() {
    return kWindowCaption;
}

TCurrencyExchangeQueryMainForm::TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context,
                                                               TMessageDialogs& dialogs, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      run_(new RateRun(work, context, static_cast<RunObserver&>(*this))),
      frame_(this),
      pages_(frame_, run_->Sources(), run_->Plan()),
      rateSelectionFile_(ProgramIniPath()) {
    setObjectName(QStringLiteral("CurrencyExchangeQueryMainForm"));
    setFixedSize(528, 386);
    connect(&frame_, &TWindowFrame::nextClicked, this, [this] { NextButtonClick(); });
    connect(&frame_, &TWindowFrame::backClicked, this, [this] { run_->Walk(PageIndex() - 1); });
    connect(&frame_, &TWindowFrame::cancelClicked, this, [this] { run_->Cancel(); });
    connect(&pages_.Welcome(), &TWelcomePage::choicesChanged, this,
            [this] { frame_.SetNextEnabled(pages_.Welcome().ChoicesComplete()); });
    FormCreate();
}

TCurrencyExchangeQueryMainForm::~TCurrencyExchangeQueryMainForm() {
    EndRunLog();
}

void TCurrencyExchangeQueryMainForm::EndRunLog() {
    // What the user chose on the pages so far.
    CollectPlan();
    run_->EndRunLog();
}

// --- creation and activation ------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::FormCreate() {
    setWindowTitle(kWindowCaption);
    dialogs_.SetApplicationTitle(kWindowCaption);
    pages_.Welcome().Fill(run_->Plan());
    opening_ = true;
    run_->Open();
    opening_ = false;
}

bool TCurrencyExchangeQueryMainForm::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && firstActivate_) FormActivate();
    // The window is on the screen: the pages still missing are built when the events of now are handled.
    if (e->type() == QEvent::Paint && !laterPagesScheduled_) {
        laterPagesScheduled_ = true;
        QTimer::singleShot(0, this, [this] { BuildPages(); });
    }
    return handled;
}

void TCurrencyExchangeQueryMainForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A termination signal came before the window showed: the run ends now that it can.
    if (InterruptionRequested()) QTimer::singleShot(0, this, [this] { run_->EndIfInterrupted(); });
    if (!firstActivate_) return;
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Without a window manager a shown window is never activated unless asked to be.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) activateWindow();
    });
}

void TCurrencyExchangeQueryMainForm::FormActivate() {
    firstActivate_ = false;
    // The whole unattended run is one walk, shown as it goes; a finished one has closed the window already.
    if (run_->Plan().silent) run_->Execute();
}

QString TCurrencyExchangeQueryMainForm::SelectionSection() const {
    const SourceInfo* source = run_->ChosenSource();
    return source ? source->selectionSection : QString();
}

void TCurrencyExchangeQueryMainForm::CollectPlan() {
    RunPlan& plan = run_->Plan();
    if (plan.silent) return;
    pages_.Welcome().WriteTo(plan);
    if (plan.historyRun() && pages_.Built(pgHistorySettings)) pages_.HistorySettings().WriteTo(plan);
    if (pages_.Built(pgSettings)) pages_.Settings().WriteTo(plan);
}

void TCurrencyExchangeQueryMainForm::NextButtonClick() {
    if (PageIndex() == pgHistorySettings && !pages_.HistorySettings().Validate(dialogs_, DatePart(Today())))
        return;
    CollectPlan();
    run_->Walk(NextPage(run_->Flow()));
}

bool TCurrencyExchangeQueryMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the application while the run walks. The run processes pending events to repaint during
    // the work; a click or key queued meanwhile is dropped rather than kept, so that it cannot act on a page
    // the work has not finished with, or on the page the work leads to. Message boxes are windows of their
    // own and still get theirs.
    if (IsUserInput(e->type())) {
        if (watched == windowHandle()) return true;
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) return true;
    }
    return QWidget::eventFilter(watched, e);
}

// --- what the window shows of the run ---------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::Walking(bool walking) {
    if (walking) {
        frame_.SetBusy(true);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        frame_.SetBusy(false);
    }
}

void TCurrencyExchangeQueryMainForm::PageBegun(int page) {
    pages_.Build(page);
    frame_.ShowPage(page);
}

void TCurrencyExchangeQueryMainForm::PageShown(int page, const FlowState& state, const PageEntry&) {
    frame_.ApplyButtons(ButtonsOnEntry(page, state.silent, frame_.CancelEnabled()));
}

void TCurrencyExchangeQueryMainForm::PageReady(int page, const FlowState& state, const PageEntry& entry) {
    // The ticks are stored before the import starts, whatever becomes of it.
    if (entry.saveSelection && !pages_.Settings().SaveSelection(rateSelectionFile_, SelectionSection()))
        dialogs_.MessageDlg(QStringLiteral("A kiválasztott devizák nem menthetők: %1")
                                .arg(QDir::toNativeSeparators(rateSelectionFile_)),
                            mtWarning, mbOKOnly, 0);
    frame_.SetTexts(PageTextsOf(page, state.historyRun));
    if (page == pgWelcome && opening_) frame_.SetNextEnabled(pages_.Welcome().ChoicesComplete());
    if (page == pgSettings) EnterSettings(entry);
}

void TCurrencyExchangeQueryMainForm::EnterSettings(const PageEntry& entry) {
    TSettingsPage& settings = pages_.Settings();
    settings.ShowCurrentRateControls(entry.currentRateControls);
    if (entry.crossRatesByTicks)
        settings.OfferCrossRates(pages_.HistorySettings().CountTickedCurrencies() > 1);
    if (entry.loadSelection) settings.LoadSelection(rateSelectionFile_, SelectionSection());
    if (entry.showNotices)
        for (const QString& notice : run_->FetchedResult().notices)
            dialogs_.MessageDlg(notice, mtWarning, mbOKOnly, 0);
}

std::unique_ptr<ProgressSink> TCurrencyExchangeQueryMainForm::Progress(int page) {
    switch (page) {
        case pgHistorySettings:
            return std::make_unique<TPageProgress>(pages_.HistorySettings().Progress(dialogs_));
        case pgConnect:
            return std::make_unique<TPageProgress>(pages_.Connect().Progress(dialogs_));
        case pgDatabaseInsert:
            return std::make_unique<TPageProgress>(pages_.DatabaseInsert().Progress(dialogs_));
        default:
            return std::make_unique<TPageProgress>(nullptr, nullptr, dialogs_);
    }
}

void TCurrencyExchangeQueryMainForm::BankListLoaded(const BankListResult& banks) {
    pages_.Welcome().SetBankCodes(banks.items, banks.codes);
    pages_.Welcome().Fill(run_->Plan());
}

void TCurrencyExchangeQueryMainForm::CurrenciesLoaded(const QStringList& codes) {
    pages_.HistorySettings().SetCurrencies(codes);
}

void TCurrencyExchangeQueryMainForm::Fetched(const FetchResult& result) {
    const RunPlan& plan = run_->Plan();
    const SourceInfo* source = run_->ChosenSource();
    const bool pairs = source && !source->middleRatesOnly && !plan.onlyMiddle;
    // An unattended run shows no list and takes no ticks from one: it builds none.
    pages_.Settings().ShowFetched(result, !plan.silent, pairs, !plan.historyRun());
}

void TCurrencyExchangeQueryMainForm::FetchDone(bool asked) {
    frame_.ApplyButtons(ButtonsAfterFetch(asked));
}

void TCurrencyExchangeQueryMainForm::ErrorListed(const QString& text, FailureKind) {
    pages_.ErrorFinish().AddErrorMessage(text);
}

void TCurrencyExchangeQueryMainForm::Closing() {
    frame_.SetCancelEnabled(false);
}

void TCurrencyExchangeQueryMainForm::Ended(int) {
    // A box still waiting for an answer would keep the window from closing.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isModal() && widget->isVisible()) widget->close();
    close();
}
