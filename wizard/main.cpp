#include "main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "Banks.h"
#include "FormatSettings.h"
#include "PageProgress.h"
#include "ProgramPaths.h"
#include "RadioGroup.h"
#include "RateListRows.h"
#include "RateReviewList.h"
#include "RateSource.h"
#include "RunLog.h"
#include "ScheduledRun.h"
#include "VkDialogs.h"
#include "pages/PageControls.h"

namespace {
const QString kWindowCaption = QStringLiteral("Varkeno árfolyam-lekérdező 2025 v20.80 ");
const QString kProgramName = QStringLiteral("Varkeno Árfolyam-lekérdező 2025 - verziószám: 20.80");
const QString kDatabaseLabel1 =
    QStringLiteral("Csatlakozás a Varkeno Ügyviteli Rendszer 2025 adatbázisához...");
const QString kExit = QStringLiteral("Kilépés");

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

template <typename Call>
auto TCurrencyExchangeQueryMainForm::CallWork(Call&& call) {
    ++workDepth_;
    auto result = call();
    --workDepth_;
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
      sources_(SourcesOf(context)),
      dialogs_(dialogs),
      rateSelectionFile_(ProgramIniPath()),
      runLog_(context.runLog) {
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("CurrencyExchangeQueryMainForm"));
    setFixedSize(528, 386);

    frame_ = TWindowFrame::Build(this);
    // One empty widget per page; a page's controls are built onto it when the page is first needed.
    for (int index = pgWelcome; index <= pgErrorFinish; ++index) frame_.Notebook->addWidget(new QWidget);
    welcome_ = TWelcomePage::Build(frame_.Notebook->widget(pgWelcome));

    // A click that reaches a button while a page's work runs (queued before the buttons were disabled) is
    // ignored; the page flow moves on by itself.
    connect(frame_.NextButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) NextButtonClick();
    });
    connect(frame_.BackButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) BackButtonClick();
    });
    connect(frame_.CancelButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) CancelButtonClick();
    });
    connect(welcome_.bank, &TRadioGroup::itemIndexChanged, this, [this] { bankClick(); });
    connect(welcome_.banks, &QComboBox::activated, this, [this] { banksSelect(); });
    FormCreate();
}

TCurrencyExchangeQueryMainForm::~TCurrencyExchangeQueryMainForm() {
    EndRunLog();
}

// --- creation and activation ------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::FormCreate() {
    FirstActivate = true;
    QStringList bankCaptions;
    for (const auto& source : sources_->All()) bankCaptions << source->Info().caption;
    // The banks stand in one row, however many there are.
    welcome_.bank->setColumns(qMax(2, static_cast<int>(bankCaptions.size())));
    welcome_.bank->setItems(bankCaptions);
    welcome_.cbQueryExchangeHistory->setVisible(true);
    welcome_.tipus->setItems({});

    setWindowTitle(kWindowCaption);
    dialogs_.SetApplicationTitle(kWindowCaption);
    initialFromDate_ = DateToStr(FirstDayOfHistoryRange(Today()));
    initialToDate_ = DateToStr(Today());

    if (options_.Silent) ApplyUnattendedPresets();

    frame_.Notebook->setCurrentIndex(pgWelcome);
    NotebookPageChanged();
    bankClick();
    // The rate type and middle-rate presets go over the bank's defaults, so that the command line wins.
    if (options_.Silent) ApplyUnattendedRateChoices();

    welcome_.banks->clear();
    TPageProgress progress(nullptr, nullptr, dialogs_);
    const ListResult bankList = CallWork([&] { return work_.LoadBankList(progress); });
    // An error skips the rest of the creation; the window opens on ErrorFinish.
    if (!Report(bankList, FailureKind::Database)) return;
    welcome_.banks->addItems(bankList.items);
    welcome_.banks->setCurrentIndex(-1);

    if (options_.QueryHistory || options_.CatchUp) {
        // A code that names another bank served by a source's download presets no item.
        const RateSource* preset = sources_->ForSwitch(options_.BankCode);
        if (preset && !preset->Info().otherSwitchCodes.contains(options_.BankCode, Qt::CaseInsensitive))
            welcome_.banks->setCurrentIndex(IndexOfPrefix(bankList.items, preset->Info().code));
        LoadHistoryCurrencies();
    }
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedPresets() {
    const RateSource* preset = sources_->ForSwitch(options_.BankCode);
    for (int k = 0; k < sources_->All().size(); ++k)
        if (sources_->All()[k].get() == preset) welcome_.bank->setItemIndex(k);
    ApplyUnattendedRateChoices();
    // The import's boxes are set when the Settings page is built; the history range is the default one.
    if (options_.QueryHistory) welcome_.cbQueryExchangeHistory->setChecked(true);
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedRateChoices() {
    if (options_.RateTypeIndex >= 0 && welcome_.tipus->count() > 0)
        welcome_.tipus->setItemIndex(qMin(options_.RateTypeIndex, welcome_.tipus->count() - 1));
    // The central bank has middle rates only: its box stays ticked and locked.
    if (welcome_.cbOnlyMiddleExchangeRate->isEnabled())
        welcome_.cbOnlyMiddleExchangeRate->setChecked(options_.OnlyMiddleRate);
}

// --- pages built on first use -----------------------------------------------------------------------------

THistorySettingsPage& TCurrencyExchangeQueryMainForm::HistorySettings() const {
    if (!historySettings_.page) {
        historySettings_ = THistorySettingsPage::Build(frame_.Notebook->widget(pgHistorySettings));
        historySettings_.ConnectDatabaseLabel->setText(kDatabaseLabel1);
        historySettings_.meFromDate->setText(initialFromDate_);
        historySettings_.meToDate->setText(initialToDate_);
    }
    return historySettings_;
}

TConnectPage& TCurrencyExchangeQueryMainForm::Connect() const {
    if (!connect_.page) connect_ = TConnectPage::Build(frame_.Notebook->widget(pgConnect));
    return connect_;
}

TSettingsPage& TCurrencyExchangeQueryMainForm::Settings() const {
    if (!settings_.page) {
        settings_ = TSettingsPage::Build(frame_.Notebook->widget(pgSettings));
        if (options_.Silent) {
            settings_.cbCreateNonExistsCurrencies->setChecked(options_.CreateMissingCurrencies);
            settings_.cbCreateReversedExchanges->setChecked(options_.CreateReversedRates);
        }
        settings_.cbCreateCrossExchanges->setEnabled(options_.CrossRatesEnabled);
        settings_.cbCreateCrossExchanges->setChecked(options_.CreateCrossRates);
    }
    return settings_;
}

TDatabaseInsertPage& TCurrencyExchangeQueryMainForm::DatabaseInsert() const {
    if (!databaseInsert_.page) {
        databaseInsert_ = TDatabaseInsertPage::Build(frame_.Notebook->widget(pgDatabaseInsert));
        databaseInsert_.steps.Label(1)->setText(kDatabaseLabel1);
    }
    return databaseInsert_;
}

TFinishedPage& TCurrencyExchangeQueryMainForm::Finished() const {
    if (!finished_.page) {
        finished_ = TFinishedPage::Build(frame_.Notebook->widget(pgFinished));
        finished_.ProgramNameLabel->setText(kProgramName);
    }
    return finished_;
}

TErrorFinishPage& TCurrencyExchangeQueryMainForm::ErrorFinish() const {
    if (!errorFinish_.page) errorFinish_ = TErrorFinishPage::Build(frame_.Notebook->widget(pgErrorFinish));
    return errorFinish_;
}

void TCurrencyExchangeQueryMainForm::BuildPage(int index) const {
    // A page is built before it is shown: controls made on a visible page would stay hidden.
    switch (index) {
        case pgHistorySettings:
            HistorySettings();
            break;
        case pgConnect:
            Connect();
            break;
        case pgSettings:
            Settings();
            break;
        case pgDatabaseInsert:
            DatabaseInsert();
            break;
        case pgFinished:
            Finished();
            break;
        case pgErrorFinish:
            ErrorFinish();
            break;
        default:
            break;
    }
}

void TCurrencyExchangeQueryMainForm::BuildPages() {
    for (int index = pgWelcome; index <= pgErrorFinish; ++index) BuildPage(index);
}

bool TCurrencyExchangeQueryMainForm::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && FirstActivate) FormActivate();
    // The window is on the screen: the pages still missing are built when the events of now are handled.
    if (e->type() == QEvent::Paint && !laterPagesScheduled_) {
        laterPagesScheduled_ = true;
        QTimer::singleShot(0, this, [this] { BuildPages(); });
    }
    return handled;
}

void TCurrencyExchangeQueryMainForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!FirstActivate) return;
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Without a window manager a shown window is never activated unless asked to be.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) activateWindow();
    });
}

void TCurrencyExchangeQueryMainForm::FormActivate() {
    FirstActivate = false;
    if (!options_.Silent) return;
    // The whole unattended run happens here; a finished one has closed the window already.
    SetPageIndex(pgConnect);
    if (options_.ExitCodes && PageIndex() == pgErrorFinish) EndScheduledRunOnError();
}

void TCurrencyExchangeQueryMainForm::EndScheduledRunOnError() {
    if (errorsWritten_) return;  // a termination signal has ended the run already
    errorsWritten_ = true;
    WriteToStandardError(ErrorFinish().ErrorMemo->toPlainText());
    frame_.CancelButton->setEnabled(false);
    WaitProcessingEvents(2500);
    close();
}

int TCurrencyExchangeQueryMainForm::ExitStatus() const {
    if (!options_.ExitCodes) return esFinished;
    if (errorFinish_.errorCount > 0) return ExitStatusOf(firstFailureKind_);
    // Ended before Finished without an error (a termination signal): not a success either.
    return PageIndex() == pgFinished ? esFinished : esOther;
}

// --- choices on the Welcome page --------------------------------------------------------------------------

QStringList TCurrencyExchangeQueryMainForm::BankItems() const {
    QStringList items;
    for (int k = 0; k < welcome_.banks->count(); ++k) items << welcome_.banks->itemText(k);
    return items;
}

const SourceInfo* TCurrencyExchangeQueryMainForm::ChosenBank() const {
    const int index = welcome_.bank->itemIndex();
    const auto& all = sources_->All();
    return index >= 0 && index < all.size() ? &all[index]->Info() : nullptr;
}

QString TCurrencyExchangeQueryMainForm::SelectionSection() const {
    const SourceInfo* info = ChosenBank();
    return info ? info->selectionSection : QString();
}

void TCurrencyExchangeQueryMainForm::bankClick() {
    if (const SourceInfo* info = ChosenBank()) {
        welcome_.tipus->setItems(info->rateTypes);
        welcome_.tipus->setItemIndex(0);
        welcome_.tipus->setEnabled(info->rateTypes.size() > 1);
        welcome_.cbOnlyMiddleExchangeRate->setChecked(info->middleRatesOnly);
        welcome_.cbOnlyMiddleExchangeRate->setEnabled(!info->middleRatesOnly);
        if (info->offersHistory) {
            welcome_.cbQueryExchangeHistory->setEnabled(true);
        } else {
            welcome_.cbQueryExchangeHistory->setChecked(false);
            welcome_.cbQueryExchangeHistory->setEnabled(false);
        }
        welcome_.banks->setCurrentIndex(IndexOfPrefix(BankItems(), info->code));
    }
    UpdateNextForChoices();
}

void TCurrencyExchangeQueryMainForm::banksSelect() {
    UpdateNextForChoices();
}

void TCurrencyExchangeQueryMainForm::UpdateNextForChoices() {
    frame_.NextButton->setEnabled(
        NextEnabledForChoices(welcome_.bank->itemIndex() >= 0, welcome_.banks->currentIndex() >= 0));
}

bool TCurrencyExchangeQueryMainForm::HistoryRun() const {
    // A catch-up goes the way of an unattended history run, whatever the history box says.
    return options_.CatchUp || welcome_.cbQueryExchangeHistory->isChecked();
}

bool TCurrencyExchangeQueryMainForm::BankOffersHistory() const {
    // A catch-up always asks; a bank that answers no range makes it fail with a reason.
    if (options_.CatchUp) return true;
    const SourceInfo* info = ChosenBank();
    return info && info->offersHistory;
}

FlowState TCurrencyExchangeQueryMainForm::Flow() const {
    FlowState s;
    s.page = PageIndex();
    s.silent = options_.Silent;
    s.historyRun = HistoryRun();
    TDateTime from = 0, to = 0;
    // Until HistorySettings is built its fields hold the range the window opened with.
    const bool built = historySettings_.page != nullptr;
    s.datesParse = TryStrToDate(built ? historySettings_.meFromDate->text() : initialFromDate_, from) &&
                   TryStrToDate(built ? historySettings_.meToDate->text() : initialToDate_, to);
    return s;
}

// --- page flow --------------------------------------------------------------------------------------------

int TCurrencyExchangeQueryMainForm::PageIndex() const {
    return frame_.Notebook->currentIndex();
}

void TCurrencyExchangeQueryMainForm::SetPageIndex(int index) {
    if (index == PageIndex() || index < pgWelcome || index > pgErrorFinish) return;
    struct EntryRunning {
        TCurrencyExchangeQueryMainForm& form;
        explicit EntryRunning(TCurrencyExchangeQueryMainForm& f) : form(f) {
            if (form.pageFlowDepth_++ == 0) qApp->installEventFilter(&form);
        }
        ~EntryRunning() {
            if (--form.pageFlowDepth_ == 0) qApp->removeEventFilter(&form);
        }
    } running(*this);
    BuildPage(index);
    frame_.Notebook->setCurrentIndex(index);
    NotebookPageChanged();
}

bool TCurrencyExchangeQueryMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the application while pages' entry actions run. The window processes pending events
    // to repaint during the work; a click or key queued meanwhile is dropped rather than kept, so that it
    // cannot act on a page the work has not finished with, or on the page the work leads to. Message boxes
    // are windows of their own and still get theirs.
    if (PageWorkRunning() && IsUserInput(e->type())) {
        if (watched == windowHandle()) return true;
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TCurrencyExchangeQueryMainForm::ApplyButtons(const ButtonStates& buttons) {
    frame_.BackButton->setEnabled(buttons.back);
    frame_.NextButton->setEnabled(buttons.next);
    frame_.CancelButton->setEnabled(buttons.cancel);
    if (buttons.exitCaption) frame_.CancelButton->setText(kExit);
}

void TCurrencyExchangeQueryMainForm::NotebookPageChanged() {
    const FlowState state = Flow();
    const int page = state.page;
    const PageEntry entry = PageEntryOf(state, BankOffersHistory());
    // The run's outcome is known: its record is written now, so that a log that cannot be written is
    // still named on the error list.
    if (page == pgFinished) FinishRunLog(RunOutcome::Finished);
    if (page == pgErrorFinish) FinishRunLog(RunOutcome::Error);
    // The new page is painted before any work starts.
    ApplyButtons(ButtonsOnEntry(page, state.silent, frame_.CancelButton->isEnabled()));
    QCoreApplication::processEvents();
    // The ticks are stored before the import starts, whatever becomes of it.
    if (entry.saveSelection && !Settings().ListView->SaveSelection(rateSelectionFile_, SelectionSection()))
        dialogs_.MessageDlg(QStringLiteral("A kiválasztott devizák nem menthetők: %1")
                                .arg(QDir::toNativeSeparators(rateSelectionFile_)),
                            mtWarning, mbOKOnly, 0);
    const PageTexts texts = PageTextsOf(page, state.historyRun);
    frame_.TitleLabel->setText(texts.title);
    frame_.DescriptionLabel->setText(texts.description);

    switch (entry.work) {
        case PageWork::LoadHistoryCurrencies:
            LoadHistoryCurrencies();
            break;
        case PageWork::FetchCurrentRates:
        case PageWork::QueryHistory:
        case PageWork::None:
            if (page == pgConnect) {
                const bool reviewable = entry.work != PageWork::None && RunFetch();
                // A failed fetch has moved to ErrorFinish, whose buttons stay as it set them.
                if (PageIndex() == pgConnect) ApplyButtons(ButtonsAfterFetch(reviewable));
            }
            break;
        case PageWork::ImportCurrent:
        case PageWork::ImportHistory:
            RunImport();
            break;
    }

    if (page == pgSettings) {
        Settings().ShowCurrentRateControls(entry.currentRateControls);
        if (entry.crossRatesByTicks)
            Settings().cbCreateCrossExchanges->setEnabled(CountTickedCurrencies() > 1);
        if (entry.loadSelection) Settings().ListView->LoadSelection(rateSelectionFile_, SelectionSection());
        if (entry.showNotices)
            for (const QString& notice : reviewNotices_) dialogs_.MessageDlg(notice, mtWarning, mbOKOnly, 0);
    }
    if (entry.nextAfterWork) NextButtonClick();
    if (entry.closeAfterWait) {
        WaitProcessingEvents(2500);
        close();
    }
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
    if (PageIndex() == pgHistorySettings && !ValidateHistorySettings()) return;
    SetPageIndex(NextPage(Flow()));
}

void TCurrencyExchangeQueryMainForm::BackButtonClick() {
    SetPageIndex(PageIndex() - 1);
}

void TCurrencyExchangeQueryMainForm::CancelButtonClick() {
    cancelled_ = true;
    close();
}

bool TCurrencyExchangeQueryMainForm::ValidateHistorySettings() {
    const Validation v = ValidateHistoryQuery({CountTickedCurrencies(), HistorySettings().meFromDate->text(),
                                               HistorySettings().meToDate->text(), DatePart(Today())});
    if (v.ok()) return true;
    dialogs_.MessageDlg(v.message, mtError, mbOKOnly, 0);
    switch (v.focus) {
        case FocusControl::CurrencyList:
            secureSetFocus(HistorySettings().lvConnectDatabase);
            break;
        case FocusControl::FromDate:
            secureSetFocus(HistorySettings().meFromDate);
            break;
        case FocusControl::ToDate:
            secureSetFocus(HistorySettings().meToDate);
            break;
        case FocusControl::None:
            break;
    }
    return false;
}

void TCurrencyExchangeQueryMainForm::secureSetFocus(QWidget* control) {
    if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

// --- work -------------------------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::OnInterruption() {
    if (workDepth_ > 0) return;
    EndIfInterrupted();
}

void TCurrencyExchangeQueryMainForm::EndIfInterrupted() {
    if (!InterruptionRequested() || interruptionHandled_) return;
    interruptionHandled_ = true;
    // A run that finished or failed before the signal keeps its outcome.
    if (PageIndex() != pgFinished && !(PageIndex() == pgErrorFinish && errorFinish_.errorCount > 0)) {
        WorkResult stopped;
        stopped.errors << InterruptionMessage();
        stopped.firstErrorKind = FailureKind::Interrupted;
        Report(stopped, FailureKind::Interrupted);
    }
    if (PageIndex() == pgErrorFinish) {
        if (options_.ExitCodes) {
            if (!errorsWritten_) WriteToStandardError(ErrorFinish().ErrorMemo->toPlainText());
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
    if (!result.ok() && errorFinish_.errorCount == 0)
        firstFailureKind_ = result.firstErrorKind != FailureKind::Unknown ? result.firstErrorKind : stepKind;
    for (const QString& text : result.errors) AddErrorMessage(text);
    if (result.ok()) return true;
    SetPageIndex(pgErrorFinish);
    return false;
}

void TCurrencyExchangeQueryMainForm::LoadHistoryCurrencies() {
    HistorySettings().SetCurrencies({});
    TPageProgress progress(&HistorySettings().steps, nullptr, dialogs_);
    const ListResult currencies = CallWork([&] { return work_.LoadHistoryCurrencyList(progress); });
    if (Report(currencies, FailureKind::Database)) HistorySettings().SetCurrencies(currencies.items);
}

bool TCurrencyExchangeQueryMainForm::RunFetch() {
    TPageProgress progress(&Connect().steps, nullptr, dialogs_);
    const FetchResult result = CallWork([&] {
        return options_.CatchUp ? work_.QueryCatchUp(progress, CurrentCatchUpQueryChoices())
               : HistoryRun()   ? work_.QueryHistory(progress, CurrentHistoryQueryChoices())
                                : work_.FetchCurrentRates(progress, CurrentFetchChoices());
    });
    nothingPublished_ = result.nothingPublished;
    catchUpFrom_ = result.from;
    catchUpTo_ = result.to;
    ShowFetchedRates(result);
    reviewNotices_ = result.notices;
    return Report(result, FailureKind::Bank);
}

void TCurrencyExchangeQueryMainForm::ShowFetchedRates(const FetchResult& result) {
    if (!result.dateTimeCaption.isEmpty()) Settings().DateTimeLabel->setText(result.dateTimeCaption);
    // What the list shows is what the import is handed back.
    fetchedRates_ = result.rates;
    const SourceInfo* info = ChosenBank();
    const bool pairs = info && !info->middleRatesOnly && !welcome_.cbOnlyMiddleExchangeRate->isChecked();
    // An unattended run shows no list and takes no ticks from one: it builds none.
    if (options_.Silent)
        Settings().ListView->Clear();
    else if (result.review != ReviewRates::None)
        Settings().ListView->Fill(fetchedRates_, result.review, pairs, !HistoryRun());
    Settings().SetReviewNote(result.reviewNote);
    // An unattended run shows no page: the note goes where its errors would.
    if (options_.Silent && !result.reviewNote.isEmpty()) WriteToStandardError(result.reviewNote);
}

void TCurrencyExchangeQueryMainForm::RunImport() {
    TPageProgress progress(&DatabaseInsert().steps, DatabaseInsert().pbDatabaseInsert, dialogs_);
    // The bank has published nothing yet: there is nothing to write, and nothing is.
    if (nothingPublished_) return;
    CatchUpImportChoices catchUp;
    if (options_.CatchUp) static_cast<HistoryImportChoices&>(catchUp) = CurrentHistoryImportChoices();
    const WorkResult result = CallWork([&] {
        return options_.CatchUp ? work_.InsertCatchUpRates(progress, catchUp)
               : HistoryRun()   ? work_.InsertHistoryRates(progress, CurrentHistoryImportChoices())
                                : work_.InsertCurrentRates(progress, CurrentImportChoicesOfWindow());
    });
    written_ = result.written;
    revisions_ = result.revisions;
    if (options_.Silent)
        for (const RateRevision& revision : revisions_) WriteToStandardError(RevisionLine(revision));
    Report(result, FailureKind::Database);
}

int TCurrencyExchangeQueryMainForm::CountTickedCurrencies() const {
    return HistorySettings().CountTickedCurrencies();
}

QString TCurrencyExchangeQueryMainForm::SelectedBankCode() const {
    if (welcome_.banks->currentIndex() < 0) return {};
    return BankCodeOfItem(welcome_.banks->currentText());
}

QString TCurrencyExchangeQueryMainForm::ChosenBankCode() const {
    const SourceInfo* info = ChosenBank();
    return info ? info->code : QString();
}

QString TCurrencyExchangeQueryMainForm::ChosenRateType() const {
    const SourceInfo* info = ChosenBank();
    return info ? info->rateTypes.value(welcome_.tipus->itemIndex()) : QString();
}

FetchChoices TCurrencyExchangeQueryMainForm::CurrentFetchChoices() const {
    FetchChoices choices;
    choices.bank = ChosenBankCode();
    choices.rateType = ChosenRateType();
    choices.onlyMiddle = welcome_.cbOnlyMiddleExchangeRate->isChecked();
    return choices;
}

HistoryQueryChoices TCurrencyExchangeQueryMainForm::CurrentHistoryQueryChoices() const {
    HistoryQueryChoices choices;
    choices.bank = ChosenBankCode();
    // The checks of HistorySettings let only dates through; an unattended run passes over them with the
    // range it was given. A field that still holds no date stands for the range's first or last day.
    if (!TryStrToDate(HistorySettings().meFromDate->text(), choices.from))
        choices.from = FirstDayOfHistoryRange(Today());
    if (!TryStrToDate(HistorySettings().meToDate->text(), choices.to)) choices.to = Today();
    // History asked for on the command line takes every currency of the list, ticked or not.
    choices.currencies =
        options_.QueryHistory ? HistorySettings().AllCurrencies() : HistorySettings().TickedCurrencies();
    choices.rateType = ChosenRateType();
    choices.onlyMiddle = welcome_.cbOnlyMiddleExchangeRate->isChecked();
    choices.acceptNothingPublished = options_.Silent;
    return choices;
}

CatchUpQueryChoices TCurrencyExchangeQueryMainForm::CurrentCatchUpQueryChoices() const {
    CatchUpQueryChoices choices;
    choices.bank = ChosenBankCode();
    choices.bankCode = SelectedBankCode();
    // The currencies of DEVIZA, as an unattended current run writes them (with /createcurrency too).
    choices.currencies = HistorySettings().AllCurrencies();
    choices.rateType = ChosenRateType();
    choices.onlyMiddle = welcome_.cbOnlyMiddleExchangeRate->isChecked();
    choices.today = Today();
    return choices;
}

bool TCurrencyExchangeQueryMainForm::CrossRatesChosen() const {
    // A box disabled (not offered, or too few currencies ticked) counts as not ticked.
    const QCheckBox* box = Settings().cbCreateCrossExchanges;
    return box->isChecked() && box->isEnabled();
}

CurrentImportChoices TCurrencyExchangeQueryMainForm::CurrentImportChoicesOfWindow() const {
    CurrentImportChoices choices;
    choices.bank = ChosenBankCode();
    choices.bankCode = SelectedBankCode();
    choices.dateOffset = DateOffsetOfChoice(welcome_.datum->itemIndex());
    choices.rates = fetchedRates_;
    choices.createMissingCurrencies = Settings().cbCreateNonExistsCurrencies->isChecked();
    choices.createCrossRates = CrossRatesChosen();
    choices.createReversedRates = Settings().cbCreateReversedExchanges->isChecked();
    choices.silent = options_.Silent;
    choices.reviewRows = Settings().ListView->Rows();
    return choices;
}

HistoryImportChoices TCurrencyExchangeQueryMainForm::CurrentHistoryImportChoices() const {
    HistoryImportChoices choices;
    choices.bank = ChosenBankCode();
    choices.bankCode = SelectedBankCode();
    choices.dateOffset = DateOffsetOfChoice(welcome_.datum->itemIndex());
    choices.rates = fetchedRates_;
    choices.createCrossRates = CrossRatesChosen();
    choices.createReversedRates = Settings().cbCreateReversedExchanges->isChecked();
    return choices;
}

void TCurrencyExchangeQueryMainForm::AddErrorMessage(const QString& text) {
    listedErrors_ << text;
    ErrorFinish().AddErrorMessage(text);
}
