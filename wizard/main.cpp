#include "main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <variant>

#include "FormatSettings.h"
#include "PageProgress.h"
#include "ProgramPaths.h"
#include "RunLog.h"
#include "ScheduledRun.h"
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

// The work's call for the plan's query and for its import.
FetchResult Ask(WizardWork& work, ProgressSink& progress, const QueryChoices& query) {
    struct {
        WizardWork& work;
        ProgressSink& progress;
        FetchResult operator()(const FetchChoices& c) const { return work.FetchCurrentRates(progress, c); }
        FetchResult operator()(const HistoryQueryChoices& c) const { return work.QueryHistory(progress, c); }
        FetchResult operator()(const CatchUpQueryChoices& c) const { return work.QueryCatchUp(progress, c); }
    } ask{work, progress};
    return std::visit(ask, query);
}

WorkResult Write(WizardWork& work, ProgressSink& progress, const ImportChoices& import) {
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
}  // namespace

template <typename Call>
auto TCurrencyExchangeQueryMainForm::CallWork(Call&& call) {
    workRunning_ = true;
    auto result = call();
    workRunning_ = false;
    // The run's outcome is reported first (the signal is then its error); ending it waits for the window's
    // current step to unwind.
    if (InterruptionRequested()) QTimer::singleShot(0, this, [this] { EndIfInterrupted(); });
    return result;
}

QPixmap TCurrencyExchangeQueryMainForm::StepImage(int index) {
    return ::StepImage(index);
}

TCurrencyExchangeQueryMainForm::TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context,
                                                               TMessageDialogs& dialogs, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      work_(work),
      options_(context.options),
      sources_(work.Sources()),
      dialogs_(dialogs),
      plan_(PlanOfOptions(context.options, sources_, Today())),
      frame_(this),
      pages_(frame_, sources_, plan_),
      rateSelectionFile_(ProgramIniPath()),
      runLog_(context.runLog) {
    setObjectName(QStringLiteral("CurrencyExchangeQueryMainForm"));
    setFixedSize(528, 386);
    connect(&frame_, &TWindowFrame::nextClicked, this, [this] { NextButtonClick(); });
    connect(&frame_, &TWindowFrame::backClicked, this, [this] { Walk(PageIndex() - 1); });
    connect(&frame_, &TWindowFrame::cancelClicked, this, [this] { CancelButtonClick(); });
    connect(&pages_.Welcome(), &TWelcomePage::choicesChanged, this,
            [this] { frame_.SetNextEnabled(pages_.Welcome().ChoicesComplete()); });
    FormCreate();
}

TCurrencyExchangeQueryMainForm::~TCurrencyExchangeQueryMainForm() {
    EndRunLog();
}

// --- creation and activation ------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::FormCreate() {
    setWindowTitle(kWindowCaption);
    dialogs_.SetApplicationTitle(kWindowCaption);
    pages_.Welcome().Fill(plan_);
    Enter(pgWelcome);
    frame_.SetNextEnabled(pages_.Welcome().ChoicesComplete());

    TPageProgress progress(nullptr, nullptr, dialogs_);
    const BankListResult banks = CallWork([&] { return work_.LoadBankList(progress); });
    // An error skips the rest of the creation; the window opens on ErrorFinish.
    if (!Report(banks, FailureKind::Database)) {
        Enter(pgErrorFinish);
        return;
    }
    pages_.Welcome().SetBankCodes(banks.items, banks.codes);
    ChooseListedBankCode(plan_, sources_, banks.items, banks.codes);
    pages_.Welcome().Fill(plan_);
    if ((options_.QueryHistory || options_.CatchUp) && !LoadHistoryCurrencies()) Enter(pgErrorFinish);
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
    if (InterruptionRequested()) QTimer::singleShot(0, this, [this] { EndIfInterrupted(); });
    if (!firstActivate_) return;
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Without a window manager a shown window is never activated unless asked to be.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) activateWindow();
    });
}

void TCurrencyExchangeQueryMainForm::FormActivate() {
    firstActivate_ = false;
    if (!options_.Silent) return;
    // The whole unattended run is one walk; a finished one has closed the window already.
    Walk(pgConnect);
    if (options_.ExitCodes && PageIndex() == pgErrorFinish) EndScheduledRunOnError();
}

void TCurrencyExchangeQueryMainForm::EndScheduledRunOnError() {
    if (errorsWritten_) return;  // a termination signal has ended the run already
    errorsWritten_ = true;
    WriteToStandardError(pages_.ErrorFinish().Text());
    frame_.SetCancelEnabled(false);
    WaitProcessingEvents(2500);
    close();
}

int TCurrencyExchangeQueryMainForm::ExitStatus() const {
    if (!options_.ExitCodes) return esFinished;
    if (!listedErrors_.isEmpty()) return ExitStatusOf(firstFailureKind_);
    // Ended before Finished without an error (a termination signal): not a success either.
    return PageIndex() == pgFinished ? esFinished : esOther;
}

QString TCurrencyExchangeQueryMainForm::SelectionSection() const {
    const SourceInfo* source = ChosenSource();
    return source ? source->selectionSection : QString();
}

FlowState TCurrencyExchangeQueryMainForm::Flow() const {
    return {PageIndex(), plan_.silent, plan_.historyRun(), plan_.datesChosen()};
}

void TCurrencyExchangeQueryMainForm::CollectPlan() {
    if (plan_.silent) return;
    pages_.Welcome().WriteTo(plan_);
    if (plan_.historyRun() && pages_.Built(pgHistorySettings)) pages_.HistorySettings().WriteTo(plan_);
    if (pages_.Built(pgSettings)) pages_.Settings().WriteTo(plan_);
}

// --- page flow --------------------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::Walk(int page) {
    if (page == PageIndex() || page < pgWelcome || page > pgErrorFinish) return;
    frame_.SetBusy(true);
    qApp->installEventFilter(this);
    for (;;) {
        const Entered entered = Enter(page);
        if (entered == Entered::Failed && PageIndex() != pgErrorFinish) Enter(pgErrorFinish);
        if (entered != Entered::GoesOn) break;
        page = NextPage(Flow());
        if (page == PageIndex() || page > pgErrorFinish) break;
    }
    qApp->removeEventFilter(this);
    frame_.SetBusy(false);
}

bool TCurrencyExchangeQueryMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the application while the window walks. The window processes pending events to repaint
    // during the work; a click or key queued meanwhile is dropped rather than kept, so that it cannot act on
    // a page the work has not finished with, or on the page the work leads to. Message boxes are windows of
    // their own and still get theirs.
    if (IsUserInput(e->type())) {
        if (watched == windowHandle()) return true;
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) return true;
    }
    return QWidget::eventFilter(watched, e);
}

TCurrencyExchangeQueryMainForm::Entered TCurrencyExchangeQueryMainForm::Enter(int page) {
    pages_.Build(page);
    frame_.ShowPage(page);
    const FlowState state = Flow();
    const SourceInfo* source = ChosenSource();
    // A catch-up always asks; a bank that answers no range makes it fail with a reason.
    const PageEntry entry =
        PageEntryOf(state, plan_.kind == RunKind::CatchUp || (source && source->offersHistory));
    // The run's outcome is known: its record is written now, so that a log that cannot be written is
    // still named on the error list.
    if (page == pgFinished) FinishRunLog(RunOutcome::Finished);
    // An error of the window's creation does not end an unattended run: its walk starts at activation.
    if (page == pgErrorFinish && !(options_.Silent && firstActivate_)) FinishRunLog(RunOutcome::Error);
    // The new page is painted before any work starts.
    frame_.ApplyButtons(ButtonsOnEntry(page, state.silent, frame_.CancelEnabled()));
    QCoreApplication::processEvents();
    // A termination signal has ended the run meanwhile.
    if (PageIndex() != page) return Entered::Stays;
    // The ticks are stored before the import starts, whatever becomes of it.
    if (entry.saveSelection && !pages_.Settings().SaveSelection(rateSelectionFile_, SelectionSection()))
        dialogs_.MessageDlg(QStringLiteral("A kiválasztott devizák nem menthetők: %1")
                                .arg(QDir::toNativeSeparators(rateSelectionFile_)),
                            mtWarning, mbOKOnly, 0);
    frame_.SetTexts(PageTextsOf(page, state.historyRun));

    switch (page) {
        case pgHistorySettings:
            return LoadHistoryCurrencies() ? Entered::Stays : Entered::Failed;
        case pgConnect:
            return EnterConnect(entry);
        case pgSettings:
            EnterSettings(entry);
            return Entered::Stays;
        case pgDatabaseInsert:
            return RunImport() ? Entered::GoesOn : Entered::Failed;
        case pgFinished:
            if (entry.closeAfterWait) {
                WaitProcessingEvents(2500);
                close();
            }
            return Entered::Stays;
        default:
            return Entered::Stays;
    }
}

TCurrencyExchangeQueryMainForm::Entered TCurrencyExchangeQueryMainForm::EnterConnect(const PageEntry& entry) {
    // A history run of a bank without history asks nothing and has nothing to review.
    const bool asks = entry.work != PageWork::None;
    if (asks && !RunFetch()) return Entered::Failed;
    frame_.ApplyButtons(ButtonsAfterFetch(asks));
    return Entered::GoesOn;
}

void TCurrencyExchangeQueryMainForm::EnterSettings(const PageEntry& entry) {
    TSettingsPage& settings = pages_.Settings();
    settings.ShowCurrentRateControls(entry.currentRateControls);
    if (entry.crossRatesByTicks)
        settings.OfferCrossRates(pages_.HistorySettings().CountTickedCurrencies() > 1);
    if (entry.loadSelection) settings.LoadSelection(rateSelectionFile_, SelectionSection());
    if (entry.showNotices)
        for (const QString& notice : fetched_.notices) dialogs_.MessageDlg(notice, mtWarning, mbOKOnly, 0);
}

void TCurrencyExchangeQueryMainForm::WaitProcessingEvents(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void TCurrencyExchangeQueryMainForm::NextButtonClick() {
    if (PageIndex() == pgHistorySettings && !pages_.HistorySettings().Validate(dialogs_, DatePart(Today())))
        return;
    CollectPlan();
    Walk(NextPage(Flow()));
}

void TCurrencyExchangeQueryMainForm::CancelButtonClick() {
    cancelled_ = true;
    close();
}

// --- work -------------------------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::OnInterruption() {
    if (!workRunning_) EndIfInterrupted();
}

void TCurrencyExchangeQueryMainForm::EndIfInterrupted() {
    // A window not shown yet cannot be closed for good: the run ends once it is shown (showEvent).
    if (!InterruptionRequested() || interruptionHandled_ || !isVisible()) return;
    interruptionHandled_ = true;
    // A run that finished or failed before the signal keeps its outcome.
    if (PageIndex() != pgFinished && !(PageIndex() == pgErrorFinish && !listedErrors_.isEmpty())) {
        WorkResult stopped;
        stopped.errors << InterruptionMessage();
        stopped.firstErrorKind = FailureKind::Interrupted;
        Report(stopped, FailureKind::Interrupted);
        if (PageIndex() != pgErrorFinish) Enter(pgErrorFinish);
    }
    if (PageIndex() == pgErrorFinish) {
        if (options_.ExitCodes) {
            if (!errorsWritten_) WriteToStandardError(pages_.ErrorFinish().Text());
            errorsWritten_ = true;
        } else if (firstFailureKind_ == FailureKind::Interrupted) {
            WriteToStandardError(InterruptionMessage());
        }
    }
    // A box still waiting for an answer would keep the run from ending.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isModal() && widget->isVisible()) widget->close();
    close();
}

bool TCurrencyExchangeQueryMainForm::Report(const WorkResult& result, FailureKind stepKind) {
    if (!result.ok() && listedErrors_.isEmpty())
        firstFailureKind_ = result.firstErrorKind != FailureKind::Unknown ? result.firstErrorKind : stepKind;
    for (const QString& text : result.errors) AddErrorMessage(text);
    return result.ok();
}

bool TCurrencyExchangeQueryMainForm::LoadHistoryCurrencies() {
    THistorySettingsPage& page = pages_.HistorySettings();
    page.SetCurrencies({});
    TPageProgress progress = page.Progress(dialogs_);
    const ListResult currencies = CallWork([&] { return work_.LoadHistoryCurrencyList(progress); });
    if (!Report(currencies, FailureKind::Database)) return false;
    page.SetCurrencies(currencies.items);
    // Every one ticked: what an unattended run asks for; an interactive run's page says which.
    plan_.currencies = currencies.items;
    return true;
}

bool TCurrencyExchangeQueryMainForm::RunFetch() {
    TPageProgress progress = pages_.Connect().Progress(dialogs_);
    fetched_ = CallWork([&] { return Ask(work_, progress, ChoicesOf(plan_, Today()).query); });
    const FetchResult& result = fetched_;
    // What the list shows is what the import is handed back.
    plan_.rates = result.rates;
    const SourceInfo* source = ChosenSource();
    const bool pairs = source && !source->middleRatesOnly && !plan_.onlyMiddle;
    // An unattended run shows no list and takes no ticks from one: it builds none.
    pages_.Settings().ShowFetched(result, !plan_.silent, pairs, !plan_.historyRun());
    // An unattended run shows no page: the note goes where its errors would.
    if (plan_.silent && !result.reviewNote.isEmpty()) WriteToStandardError(result.reviewNote);
    return Report(result, FailureKind::Bank);
}

bool TCurrencyExchangeQueryMainForm::RunImport() {
    TPageProgress progress = pages_.DatabaseInsert().Progress(dialogs_);
    // The bank has published nothing yet: there is nothing to write, and nothing is.
    if (fetched_.nothingPublished) return true;
    const WorkResult result =
        CallWork([&] { return Write(work_, progress, ChoicesOf(plan_, Today()).import); });
    imported_ = result;
    // An unattended run shows no page: what the bank now gives otherwise goes where its errors would.
    if (plan_.silent)
        for (const RateRevision& revision : result.revisions) WriteToStandardError(RevisionLine(revision));
    return Report(result, FailureKind::Database);
}

void TCurrencyExchangeQueryMainForm::AddErrorMessage(const QString& text) {
    listedErrors_ << text;
    pages_.ErrorFinish().AddErrorMessage(text);
}
