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

QPixmap TCurrencyExchangeQueryMainForm::StepImage(int index) {
    return ::StepImage(index);
}

TCurrencyExchangeQueryMainForm::TCurrencyExchangeQueryMainForm(WizardWork& work, const RunContext& context,
                                                               TMessageDialogs& dialogs, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      work_(work),
      options_(context.options),
      dialogs_(dialogs),
      rateSelectionFile_(ProgramIniPath()) {
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("CurrencyExchangeQueryMainForm"));
    setFixedSize(528, 386);

    frame_ = TWindowFrame::Build(this);
    welcome_ = TWelcomePage::Build();
    historySettings_ = THistorySettingsPage::Build();
    connect_ = TConnectPage::Build();
    settings_ = TSettingsPage::Build();
    databaseInsert_ = TDatabaseInsertPage::Build();
    finished_ = TFinishedPage::Build();
    errorFinish_ = TErrorFinishPage::Build();
    for (QWidget* page : {welcome_.page, historySettings_.page, connect_.page, settings_.page,
                          databaseInsert_.page, finished_.page, errorFinish_.page})
        frame_.Notebook->addWidget(page);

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

TCurrencyExchangeQueryMainForm::~TCurrencyExchangeQueryMainForm() = default;

// --- creation and activation ------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::FormCreate() {
    FirstActivate = true;
    QStringList bankCaptions;
    for (const BankInfo& info : Banks()) bankCaptions << info.caption;
    welcome_.bank->setItems(bankCaptions);
    welcome_.cbQueryExchangeHistory->setVisible(true);
    welcome_.tipus->setItems({});

    setWindowTitle(kWindowCaption);
    dialogs_.SetApplicationTitle(kWindowCaption);
    finished_.ProgramNameLabel->setText(kProgramName);
    databaseInsert_.steps.Label(1)->setText(kDatabaseLabel1);
    historySettings_.ConnectDatabaseLabel->setText(databaseInsert_.steps.Label(1)->text());

    if (options_.Silent) ApplyUnattendedPresets();

    frame_.Notebook->setCurrentIndex(pgWelcome);
    NotebookPageChanged();
    bankClick();
    // The rate type and middle-rate presets go over the bank's defaults, so that the command line wins.
    if (options_.Silent) ApplyUnattendedRateChoices();

    errorFinish_.Clear();
    historySettings_.meFromDate->setText(DateToStr(FirstDayOfHistoryRange(Today())));
    historySettings_.meToDate->setText(DateToStr(Today()));
    settings_.DateTimeLabel->clear();
    settings_.cbCreateCrossExchanges->setEnabled(options_.CrossRatesEnabled);
    settings_.cbCreateCrossExchanges->setChecked(options_.CreateCrossRates);

    welcome_.banks->clear();
    TPageProgress progress(nullptr, nullptr, dialogs_);
    const ListResult bankList = work_.LoadBankList(progress);
    // An error skips the rest of the creation; the window opens on ErrorFinish.
    if (!Report(bankList, FailureKind::Database)) return;
    welcome_.banks->addItems(bankList.items);
    welcome_.banks->setCurrentIndex(-1);

    if (options_.QueryHistory) {
        if (const BankInfo* preset = FindBank(options_.BankIndex))
            welcome_.banks->setCurrentIndex(IndexOfPrefix(bankList.items, preset->code));
        LoadHistoryCurrencies();
    }
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedPresets() {
    if (options_.BankIndex >= 0)
        welcome_.bank->setItemIndex(qMin(options_.BankIndex, welcome_.bank->count() - 1));
    ApplyUnattendedRateChoices();
    settings_.cbCreateNonExistsCurrencies->setChecked(options_.CreateMissingCurrencies);
    settings_.cbCreateReversedExchanges->setChecked(options_.CreateReversedRates);
    if (options_.QueryHistory) {
        welcome_.cbQueryExchangeHistory->setChecked(true);
        historySettings_.meFromDate->setText(DateToStr(FirstDayOfHistoryRange(Today())));
        historySettings_.meToDate->setText(DateToStr(Today()));
    }
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedRateChoices() {
    if (options_.RateTypeIndex >= 0 && welcome_.tipus->count() > 0)
        welcome_.tipus->setItemIndex(qMin(options_.RateTypeIndex, welcome_.tipus->count() - 1));
    // The central bank has middle rates only: its box stays ticked and locked.
    if (welcome_.cbOnlyMiddleExchangeRate->isEnabled())
        welcome_.cbOnlyMiddleExchangeRate->setChecked(options_.OnlyMiddleRate);
}

bool TCurrencyExchangeQueryMainForm::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && FirstActivate) FormActivate();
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
    WriteToStandardError(errorFinish_.ErrorMemo->toPlainText());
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

void TCurrencyExchangeQueryMainForm::bankClick() {
    if (const BankInfo* info = FindBank(welcome_.bank->itemIndex())) {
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
    return welcome_.cbQueryExchangeHistory->isChecked();
}

bool TCurrencyExchangeQueryMainForm::BankOffersHistory() const {
    const BankInfo* info = FindBank(welcome_.bank->itemIndex());
    return info && info->offersHistory;
}

FlowState TCurrencyExchangeQueryMainForm::Flow() const {
    FlowState s;
    s.page = PageIndex();
    s.silent = options_.Silent;
    s.historyRun = HistoryRun();
    TDateTime from = 0, to = 0;
    s.datesParse = TryStrToDate(historySettings_.meFromDate->text(), from) &&
                   TryStrToDate(historySettings_.meToDate->text(), to);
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
    // The new page is painted before any work starts.
    ApplyButtons(ButtonsOnEntry(page, state.silent, frame_.CancelButton->isEnabled()));
    QCoreApplication::processEvents();
    // The ticks are stored before the import starts, whatever becomes of it.
    if (entry.saveSelection &&
        !settings_.ListView->SaveSelection(rateSelectionFile_, welcome_.bank->itemIndex()))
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
        settings_.ShowCurrentRateControls(entry.currentRateControls);
        if (entry.crossRatesByTicks)
            settings_.cbCreateCrossExchanges->setEnabled(CountTickedCurrencies() > 1);
        if (entry.loadSelection)
            settings_.ListView->LoadSelection(rateSelectionFile_, welcome_.bank->itemIndex());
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
    close();
}

bool TCurrencyExchangeQueryMainForm::ValidateHistorySettings() {
    const Validation v = ValidateHistoryQuery({CountTickedCurrencies(), historySettings_.meFromDate->text(),
                                               historySettings_.meToDate->text(), DatePart(Today())});
    if (v.ok()) return true;
    dialogs_.MessageDlg(v.message, mtError, mbOKOnly, 0);
    switch (v.focus) {
        case FocusControl::CurrencyList:
            secureSetFocus(historySettings_.lvConnectDatabase);
            break;
        case FocusControl::FromDate:
            secureSetFocus(historySettings_.meFromDate);
            break;
        case FocusControl::ToDate:
            secureSetFocus(historySettings_.meToDate);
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

bool TCurrencyExchangeQueryMainForm::Report(const WorkResult& result, FailureKind stepKind) {
    if (!result.ok() && errorFinish_.errorCount == 0)
        firstFailureKind_ = result.firstErrorKind != FailureKind::Unknown ? result.firstErrorKind : stepKind;
    for (const QString& text : result.errors) AddErrorMessage(text);
    if (result.ok()) return true;
    SetPageIndex(pgErrorFinish);
    return false;
}

void TCurrencyExchangeQueryMainForm::LoadHistoryCurrencies() {
    historySettings_.SetCurrencies({});
    TPageProgress progress(&historySettings_.steps, nullptr, dialogs_);
    const ListResult currencies = work_.LoadHistoryCurrencyList(progress);
    if (Report(currencies, FailureKind::Database)) historySettings_.SetCurrencies(currencies.items);
}

bool TCurrencyExchangeQueryMainForm::RunFetch() {
    TPageProgress progress(&connect_.steps, nullptr, dialogs_);
    const FetchResult result = HistoryRun() ? work_.QueryHistory(progress, CurrentHistoryQueryChoices())
                                            : work_.FetchCurrentRates(progress, CurrentFetchChoices());
    ShowFetchedRates(result);
    reviewNotices_ = result.notices;
    return Report(result, FailureKind::Bank);
}

void TCurrencyExchangeQueryMainForm::ShowFetchedRates(const FetchResult& result) {
    if (!result.dateTimeCaption.isEmpty()) settings_.DateTimeLabel->setText(result.dateTimeCaption);
    switch (result.review) {
        case ReviewRates::Current:
            settings_.ListView->Fill(
                BuildCurrentRateList(welcome_.bank->itemIndex(), welcome_.tipus->itemIndex(),
                                     welcome_.cbOnlyMiddleExchangeRate->isChecked(),
                                     work_.CurrencyObjectList(), work_.CurrencyList()),
                !HistoryRun());
            break;
        case ReviewRates::History:
            settings_.ListView->Fill(BuildHistoryRateList(work_.CurrencyObjectList()), !HistoryRun());
            break;
        case ReviewRates::None:
            break;
    }
}

void TCurrencyExchangeQueryMainForm::RunImport() {
    TPageProgress progress(&databaseInsert_.steps, databaseInsert_.pbDatabaseInsert, dialogs_);
    Report(HistoryRun() ? work_.InsertHistoryRates(progress, CurrentHistoryImportChoices())
                        : work_.InsertCurrentRates(progress, CurrentImportChoicesOfWindow()),
           FailureKind::Database);
}

int TCurrencyExchangeQueryMainForm::CountTickedCurrencies() const {
    return historySettings_.CountTickedCurrencies();
}

QString TCurrencyExchangeQueryMainForm::SelectedBankCode() const {
    if (welcome_.banks->currentIndex() < 0) return {};
    return BankCodeOfItem(welcome_.banks->currentText());
}

FetchChoices TCurrencyExchangeQueryMainForm::CurrentFetchChoices() const {
    FetchChoices choices;
    choices.bank = welcome_.bank->itemIndex();
    choices.rateType = welcome_.tipus->itemIndex();
    choices.onlyMiddle = welcome_.cbOnlyMiddleExchangeRate->isChecked();
    return choices;
}

HistoryQueryChoices TCurrencyExchangeQueryMainForm::CurrentHistoryQueryChoices() const {
    HistoryQueryChoices choices;
    choices.bank = welcome_.bank->itemIndex();
    // The checks of HistorySettings let only dates through; an unattended run passes over them with the
    // range it was given. A field that still holds no date stands for the range's first or last day.
    if (!TryStrToDate(historySettings_.meFromDate->text(), choices.from))
        choices.from = FirstDayOfHistoryRange(Today());
    if (!TryStrToDate(historySettings_.meToDate->text(), choices.to)) choices.to = Today();
    // History asked for on the command line takes every currency of the list, ticked or not.
    choices.currencies =
        options_.QueryHistory ? historySettings_.AllCurrencies() : historySettings_.TickedCurrencies();
    return choices;
}

CurrentImportChoices TCurrencyExchangeQueryMainForm::CurrentImportChoicesOfWindow() const {
    CurrentImportChoices choices;
    choices.bank = welcome_.bank->itemIndex();
    choices.bankCode = SelectedBankCode();
    choices.dateChoice = welcome_.datum->itemIndex();
    choices.rateType = welcome_.tipus->itemIndex();
    choices.onlyMiddle = welcome_.cbOnlyMiddleExchangeRate->isChecked();
    choices.createMissingCurrencies = settings_.cbCreateNonExistsCurrencies->isChecked();
    choices.createCrossRates =
        settings_.cbCreateCrossExchanges->isChecked() && settings_.cbCreateCrossExchanges->isEnabled();
    choices.createReversedRates = settings_.cbCreateReversedExchanges->isChecked();
    choices.silent = options_.Silent;
    choices.reviewRows = settings_.ListView->Rows();
    return choices;
}

HistoryImportChoices TCurrencyExchangeQueryMainForm::CurrentHistoryImportChoices() const {
    HistoryImportChoices choices;
    choices.bank = welcome_.bank->itemIndex();
    choices.bankCode = SelectedBankCode();
    choices.dateChoice = welcome_.datum->itemIndex();
    choices.createCrossRates =
        settings_.cbCreateCrossExchanges->isChecked() && settings_.cbCreateCrossExchanges->isEnabled();
    choices.createReversedRates = settings_.cbCreateReversedExchanges->isChecked();
    return choices;
}

void TCurrencyExchangeQueryMainForm::AddErrorMessage(const QString& text) {
    errorFinish_.AddErrorMessage(text);
}
