#include "main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "AppError.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "ProgramPaths.h"
#include "RadioGroup.h"
#include "RateListRows.h"
#include "ScheduledRun.h"
#include "StartupOptions.h"
#include "VkDialogs.h"

// White header strip with a framed outline.
class THeaderPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(palette().color(QPalette::Mid), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

namespace {
const QString kWindowCaption = QStringLiteral("Varkeno árfolyam-lekérdező 2025 v20.80 ");
const QString kProgramName = QStringLiteral("Varkeno Árfolyam-lekérdező 2025 - verziószám: 20.80");
const QString kDatabaseLabel1 =
    QStringLiteral("Csatlakozás a Varkeno Ügyviteli Rendszer 2025 adatbázisához...");
const QString kMnbItem = QStringLiteral("Magyar Nemzeti Bank (MNB)");
const QString kOtpItem = QStringLiteral("OTP Bank (OTP)");
const QString kCancel = QStringLiteral("Mégsem");
const QString kExit = QStringLiteral("Kilépés");
constexpr int kTickRole = Qt::UserRole + 1;  // tick of a review row whose check box is hidden

struct PageText {
    const char* title;
    const char* description;
};
const PageText kPageTexts[] = {
    {"Üdvözli Önt a Varkeno árfolyam-lekérdező",
     "Adja meg, melyik bank melyik árfolyam-típusát kívánja lekérdezni."},
    {"Devizák kiválasztása", "Jelölje ki a frissítendő devizanemeket és a lekérdezés intervallumát."},
    {"Aktuális árfolyamok letöltése a kiválasztott bank szerveréről",
     "A program jelenleg az árfolyamokat kérdezi le a kiválasztott bank szerveréről. Kérjük várjon..."},
    {"Devizák és árfolyamok áttekintése",
     "Ezen a képernyőn kiválaszthatja, mely devizákat kívánja importálni a Varkeno Ügyviteli Rendszer 2025 "
     "alá"},
    {"Devizanemek és árfolyamok létrehozás",
     "A program jelenleg a Varkeno Ügyviteli Rendszer 2025-t aktualizálja a kiválasztott árfolyamok "
     "létrehozásával. Kis türelmet..."},
    {"Devizanemek és árfolyamok létrehozása sikeresen megtörtént",
     "A program sikeresen frissítette a Varkeno Ügyviteli Rendszer 2025-t a kiválasztott árfolyamokkal."},
    {"Devizanemek és árfolyamok létrehozása nem sikerült",
     "A program nem tudta frissíteni a Varkeno Ügyviteli Rendszer 2025-t. Az oko(ka)t a lenti listán "
     "láthatja."},
};
const char* const kHistoryReviewDescription =
    "Ezen a képernyőn importálás előtt megtekintheti a program által generált árfolyamokat";

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& text, QWidget* parent, const QRect& geometry) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QLineEdit* MakeDateEdit(const QString& name, QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(QStringLiteral("9999.99.99;_"));
    edit->setMaxLength(10);
    edit->setGeometry(geometry);
    return edit;
}

void SetBold(QLabel* label, bool bold) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}
}  // namespace

QPixmap TCurrencyExchangeQueryMainForm::StepImage(int index) {
    return QPixmap(index == 0 ? QStringLiteral(":/wizard/step_running.png")
                              : QStringLiteral(":/wizard/step_done.png"));
}

TCurrencyExchangeQueryMainForm::TCurrencyExchangeQueryMainForm(WizardWork& work, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      work_(work),
      rateSelectionFile_(ProgramIniPath()) {
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("CurrencyExchangeQueryMainForm"));
    setFixedSize(528, 386);
    BuildControls();
    FormCreate();
}

TCurrencyExchangeQueryMainForm::~TCurrencyExchangeQueryMainForm() = default;

// --- controls ---------------------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::BuildControls() {
    header_ = new THeaderPanel(this);
    header_->setObjectName(QStringLiteral("HeaderPanel"));
    header_->setGeometry(0, 0, 528, 57);
    IconImage = new QLabel(header_);
    IconImage->setObjectName(QStringLiteral("IconImage"));
    IconImage->setGeometry(471, 0, 57, 57);
    IconImage->setAlignment(Qt::AlignCenter);
    IconImage->setPixmap(QPixmap(QStringLiteral(":/wizard/program_icon.png")));
    TitleLabel = MakeLabel(QStringLiteral("TitleLabel"), {}, header_, QRect(12, 5, 455, 18));
    SetBold(TitleLabel, true);
    DescriptionLabel = MakeLabel(QStringLiteral("DescriptionLabel"), {}, header_, QRect(28, 22, 439, 33));
    DescriptionLabel->setWordWrap(true);
    DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setGeometry(0, 57, 528, 288);
    Notebook->addWidget(BuildWelcomePage());
    Notebook->addWidget(BuildHistorySettingsPage());
    Notebook->addWidget(
        BuildStepPage(QStringLiteral("ProcessImage"), QStringLiteral("ProcessLabel"),
                      {QStringLiteral("Csatlakozás a bank szerveréhez..."),
                       QStringLiteral("Árfolyaminformációkat tartalmazó oldal letöltése..."),
                       QStringLiteral("Árfolyaminformációkat tartalmazó oldal elemzése...."),
                       QStringLiteral("Árfolyam-táblázat létrehozása a Varkeno Ügyviteli Rendszer "
                                      "számára..."),
                       QStringLiteral("Bank szerverével létrehozott kapcsolat bontása...")},
                      ProcessImages, ProcessLabels));
    Notebook->widget(pgConnect)->setObjectName(QStringLiteral("Connect"));
    Notebook->addWidget(BuildSettingsPage());
    Notebook->addWidget(BuildStepPage(QStringLiteral("DatabaseImage"), QStringLiteral("DatabaseLabel"),
                                      {QString(), QStringLiteral("Devizanemek ellenőrzése..."),
                                       QStringLiteral("Nemlétező devizanemek létrehozása..."),
                                       QStringLiteral("Kiválasztott árfolyamok létrehozása..."),
                                       QStringLiteral("Adatbáziskapcsolat megszüntetése...")},
                                      DatabaseImages, DatabaseLabels));
    QWidget* insertPage = Notebook->widget(pgDatabaseInsert);
    insertPage->setObjectName(QStringLiteral("DatabaseInsert"));
    pbDatabaseInsert = new QProgressBar(insertPage);
    pbDatabaseInsert->setObjectName(QStringLiteral("pbDatabaseInsert"));
    pbDatabaseInsert->setGeometry(24, 200, 480, 20);
    pbDatabaseInsert->setTextVisible(false);
    pbDatabaseInsert->hide();
    Notebook->addWidget(BuildFinishedPage());
    Notebook->addWidget(BuildErrorFinishPage());

    auto* buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel->setGeometry(0, 345, 528, 41);
    auto* rule = new QFrame(buttonPanel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 0, 528, 2);
    auto makeButton = [buttonPanel](const QString& name, const QString& text, int x) {
        auto* b = new QPushButton(text, buttonPanel);
        b->setObjectName(name);
        b->setGeometry(x, 9, 80, 25);
        b->setAutoDefault(false);
        return b;
    };
    BackButton = makeButton(QStringLiteral("BackButton"), QStringLiteral("< Vissza"), 262);
    NextButton = makeButton(QStringLiteral("NextButton"), QStringLiteral("Tovább >"), 344);
    CancelButton = makeButton(QStringLiteral("CancelButton"), kCancel, 438);

    // A click that reaches a button while a page's work runs (queued before the buttons were disabled) is
    // ignored; the page flow moves on by itself.
    connect(NextButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) NextButtonClick();
    });
    connect(BackButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) BackButtonClick();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (!PageWorkRunning()) CancelButtonClick();
    });
    connect(bank, &TRadioGroup::itemIndexChanged, this, [this] { bankClick(); });
    connect(banks, &QComboBox::activated, this, [this] { banksSelect(); });
}

QWidget* TCurrencyExchangeQueryMainForm::BuildWelcomePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Welcome"));
    Label2 = MakeLabel(QStringLiteral("Label2"),
                       QStringLiteral("Kérem, a lekérdezés indítása előtt ellenőrizze a számitógép dátumát!"),
                       page, QRect(8, 4, 512, 42));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);
    {
        QFont f = Label2->font();
        f.setPixelSize(16);
        Label2->setFont(f);
        QPalette pal = Label2->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        Label2->setPalette(pal);
    }

    bank = new TRadioGroup(QStringLiteral("Bank választás"), 2, page);
    bank->setObjectName(QStringLiteral("bank"));
    bank->setGeometry(8, 48, 512, 46);

    Label3 = MakeLabel(QStringLiteral("Label3"), QStringLiteral("Bank kódja a Varkeno rendszerében"), page,
                       QRect(12, 100, 220, 24));
    banks = new QComboBox(page);
    banks->setObjectName(QStringLiteral("banks"));
    banks->setEditable(false);
    banks->setGeometry(236, 100, 284, 24);

    tipus = new TRadioGroup(QStringLiteral("Árfolyam-típus"), 1, page);
    tipus->setObjectName(QStringLiteral("tipus"));
    tipus->setGeometry(8, 130, 130, 126);

    datum = new TRadioGroup(QStringLiteral("Dátum képzés"), 1, page);
    datum->setObjectName(QStringLiteral("datum"));
    datum->setGeometry(146, 130, 374, 126);
    datum->setItems({QStringLiteral("T-2 nap (banki árfolyamnapot megelőző nap előtti nap)"),
                     QStringLiteral("T-1 nap (banki árfolyamnapot megelőző nap)"),
                     QStringLiteral("T (banki árfolyamnappal egyező nap)"),
                     QStringLiteral("T+1 nap (banki árfolyamnapot követő nap)"),
                     QStringLiteral("T+2 nap (banki árfolyamnapot követő nap utáni nap)")});
    datum->setItemIndex(2);

    cbOnlyMiddleExchangeRate =
        MakeCheckBox(QStringLiteral("cbOnlyMiddleExchangeRate"),
                     QStringLiteral("Csak a középárfolyam használata"), page, QRect(12, 262, 250, 20));
    cbQueryExchangeHistory =
        MakeCheckBox(QStringLiteral("cbQueryExchangeHistory"), QStringLiteral("Visszamenőleges lekérdezés"),
                     page, QRect(270, 262, 250, 20));
    return page;
}

QWidget* TCurrencyExchangeQueryMainForm::BuildHistorySettingsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("HistorySettings"));
    ConnectDatabaseImage = MakeLabel(QStringLiteral("ConnectDatabaseImage"), {}, page, QRect(24, 14, 16, 16));
    ConnectDatabaseLabel =
        MakeLabel(QStringLiteral("ConnectDatabaseLabel"), {}, page, QRect(48, 12, 460, 20));
    Image1 = MakeLabel(QStringLiteral("Image1"), {}, page, QRect(24, 40, 16, 16));
    Image1->setPixmap(StepImage(1));
    Label1 = MakeLabel(QStringLiteral("Label1"),
                       QStringLiteral("Csatlakozás a kiválasztott bank szerveréhez, alapadatok letöltése..."),
                       page, QRect(48, 38, 460, 20));

    lvConnectDatabase = new QTreeWidget(page);
    lvConnectDatabase->setObjectName(QStringLiteral("lvConnectDatabase"));
    lvConnectDatabase->setGeometry(24, 68, 160, 210);
    lvConnectDatabase->setRootIsDecorated(false);
    lvConnectDatabase->setHeaderLabels({QStringLiteral("Pénznem")});
    lvConnectDatabase->setColumnWidth(0, 75);

    HistoryQueryLabel1 = MakeLabel(QStringLiteral("HistoryQueryLabel1"),
                                   QStringLiteral("Lekérdezés kezdőnapja"), page, QRect(208, 70, 200, 20));
    meFromDate = MakeDateEdit(QStringLiteral("meFromDate"), page, QRect(208, 92, 100, 24));
    HistoryQueryLabel2 = MakeLabel(QStringLiteral("HistoryQueryLabel2"),
                                   QStringLiteral("Lekérdezés zárónapja"), page, QRect(208, 128, 200, 20));
    meToDate = MakeDateEdit(QStringLiteral("meToDate"), page, QRect(208, 150, 100, 24));
    return page;
}

QWidget* TCurrencyExchangeQueryMainForm::BuildStepPage(const QString& prefixImage, const QString& prefixLabel,
                                                       const QStringList& texts, QList<QLabel*>& images,
                                                       QList<QLabel*>& labels) {
    auto* page = new QWidget;
    for (int k = 0; k < texts.size(); ++k) {
        const int y = 24 + 32 * k;
        images << MakeLabel(prefixImage + QString::number(k + 1), {}, page, QRect(32, y + 2, 16, 16));
        labels << MakeLabel(prefixLabel + QString::number(k + 1), texts[k], page, QRect(58, y, 450, 20));
    }
    return page;
}

QWidget* TCurrencyExchangeQueryMainForm::BuildSettingsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Settings"));
    SettingsInfoLabel = MakeLabel(
        QStringLiteral("SettingsInfoLabel"),
        QStringLiteral(
            "A pénznem előtti jelölőnégyzet segítségével kiválaszthatja, mely árfolyamokat kivánja "
            "importálni. A program ezt a beállítást tárolja, a későbbiekben csak a változtatásokat kell "
            "majd átvezetnie."),
        page, QRect(8, 2, 512, 44));
    SettingsInfoLabel->setWordWrap(true);
    DateTimeLabel = MakeLabel(QStringLiteral("DateTimeLabel"), {}, page, QRect(8, 46, 512, 18));

    ListView = new QTreeWidget(page);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setGeometry(8, 66, 512, 156);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->header()->setStretchLastSection(false);

    cbCreateNonExistsCurrencies = MakeCheckBox(
        QStringLiteral("cbCreateNonExistsCurrencies"),
        QStringLiteral("Nemlétező devizanemek automatikus létrehozása"), page, QRect(8, 225, 512, 20));
    cbCreateReversedExchanges =
        MakeCheckBox(QStringLiteral("cbCreateReversedExchanges"),
                     QStringLiteral("Fordított árfolyamok létrehozása"), page, QRect(8, 245, 512, 20));
    cbCreateCrossExchanges =
        MakeCheckBox(QStringLiteral("cbCreateCrossExchanges"),
                     QStringLiteral("Keresztárfolyamok létrehozása (nem forint könyvvezetésű cégek esetén)"),
                     page, QRect(8, 265, 512, 20));
    return page;
}

QWidget* TCurrencyExchangeQueryMainForm::BuildFinishedPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Finished"));
    ProgramNameLabel = MakeLabel(QStringLiteral("ProgramNameLabel"), {}, page, QRect(24, 16, 480, 20));
    SetBold(ProgramNameLabel, true);
    const QStringList captions = {QStringLiteral("Kizárólagos forgalmazó:"), QStringLiteral("Telefon, fax:"),
                                  QStringLiteral("Email:"), QStringLiteral("Honlap:")};
    const QStringList values = {QStringLiteral("Varkeno Szoftverház Kft."), QStringLiteral("+36 1 555 0100"),
                                QStringLiteral("ugyfelszolgalat@varkeno.example"),
                                QStringLiteral("www.varkeno.example")};
    for (int k = 0; k < captions.size(); ++k) {
        MakeLabel(QStringLiteral("DistributorCaption%1").arg(k + 1), captions[k], page,
                  QRect(24, 50 + 20 * k, 160, 18));
        MakeLabel(QStringLiteral("DistributorValue%1").arg(k + 1), values[k], page,
                  QRect(190, 50 + 20 * k, 320, 18));
    }
    auto* creditsTitle =
        MakeLabel(QStringLiteral("CreditsTitleLabel"), QStringLiteral("Felhasznált programrészek"), page,
                  QRect(24, 148, 480, 18));
    SetBold(creditsTitle, true);
    auto* credits =
        MakeLabel(QStringLiteral("CreditsLabel"),
                  QStringLiteral("Qt Network - hálózati és HTTPS kommunikáció (The Qt Company, LGPL v3); "
                                 "OpenSSL - titkosított kapcsolat (Apache License 2.0)."),
                  page, QRect(24, 168, 480, 40));
    credits->setWordWrap(true);
    return page;
}

QWidget* TCurrencyExchangeQueryMainForm::BuildErrorFinishPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ErrorFinish"));
    ErrorMemo = new QPlainTextEdit(page);
    ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    ErrorMemo->setReadOnly(true);
    ErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ErrorMemo->setGeometry(8, 8, 512, 272);
    QPalette pal = ErrorMemo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    ErrorMemo->setPalette(pal);
    return page;
}

// --- creation and activation ------------------------------------------------------------------------------

void TCurrencyExchangeQueryMainForm::FormCreate() {
    FirstActivate = true;
    bank->setItems({kMnbItem, kOtpItem});
    cbQueryExchangeHistory->setVisible(true);
    tipus->setItems({});

    setWindowTitle(kWindowCaption);
    SetApplicationTitle(kWindowCaption);
    ProgramNameLabel->setText(kProgramName);
    DatabaseLabels[0]->setText(kDatabaseLabel1);
    ConnectDatabaseLabel->setText(DatabaseLabels[0]->text());

    if (Silent()) ApplyUnattendedPresets();

    Notebook->setCurrentIndex(pgWelcome);
    NotebookPageChanged();
    bankClick();
    // The rate type and middle-rate presets go over the bank's defaults, so that the command line wins.
    if (Silent()) ApplyUnattendedRateChoices();

    ErrorMemo->clear();
    errorCount_ = 0;
    meFromDate->setText(DateToStr(FirstDayOfHistoryRange(Today())));
    meToDate->setText(DateToStr(Today()));
    DateTimeLabel->clear();
    const TStartupOptions& options = StartupOptions();
    cbCreateCrossExchanges->setEnabled(options.CrossRatesEnabled);
    cbCreateCrossExchanges->setChecked(options.CreateCrossRates);

    banks->clear();
    QStringList bankItems;
    if (!RunWork(FailureKind::Database, [&] { bankItems = work_.LoadBankList(*this); })) return;
    banks->addItems(bankItems);
    banks->setCurrentIndex(-1);

    if (options.QueryHistory) {
        if (options.BankIndex == kBankMNB)
            banks->setCurrentIndex(IndexOfPrefix(bankItems, QStringLiteral("MNB")));
        if (options.BankIndex == kBankOTP)
            banks->setCurrentIndex(IndexOfPrefix(bankItems, QStringLiteral("OTP")));
        FillHistoryCurrencyList();
    }
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedPresets() {
    const TStartupOptions& options = StartupOptions();
    if (options.BankIndex >= 0) bank->setItemIndex(qMin(options.BankIndex, bank->count() - 1));
    ApplyUnattendedRateChoices();
    cbCreateNonExistsCurrencies->setChecked(options.CreateMissingCurrencies);
    cbCreateReversedExchanges->setChecked(options.CreateReversedRates);
    if (options.QueryHistory) {
        cbQueryExchangeHistory->setChecked(true);
        meFromDate->setText(DateToStr(FirstDayOfHistoryRange(Today())));
        meToDate->setText(DateToStr(Today()));
    }
}

void TCurrencyExchangeQueryMainForm::ApplyUnattendedRateChoices() {
    const TStartupOptions& options = StartupOptions();
    if (options.RateTypeIndex >= 0 && tipus->count() > 0)
        tipus->setItemIndex(qMin(options.RateTypeIndex, tipus->count() - 1));
    // The central bank has middle rates only: its box stays ticked and locked.
    if (cbOnlyMiddleExchangeRate->isEnabled()) cbOnlyMiddleExchangeRate->setChecked(options.OnlyMiddleRate);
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
    if (!Silent()) return;
    // The whole unattended run happens here; a finished one has closed the window already.
    SetPageIndex(pgConnect);
    if (StartupOptions().ExitCodes && PageIndex() == pgErrorFinish) EndScheduledRunOnError();
}

void TCurrencyExchangeQueryMainForm::EndScheduledRunOnError() {
    WriteToStandardError(ErrorMemo->toPlainText());
    CancelButton->setEnabled(false);
    WaitProcessingEvents(2500);
    close();
}

int TCurrencyExchangeQueryMainForm::ExitStatus() const {
    if (!StartupOptions().ExitCodes) return esFinished;
    if (errorCount_ > 0) return ExitStatusOf(firstFailureKind_);
    // Ended before Finished without an error (a termination signal): not a success either.
    return PageIndex() == pgFinished ? esFinished : esOther;
}

// --- choices on the Welcome page --------------------------------------------------------------------------

int TCurrencyExchangeQueryMainForm::IndexOfPrefix(const QStringList& list, const QString& text) {
    if (text.isEmpty()) return -1;
    for (int k = 0; k < list.size(); ++k)
        if (list[k].startsWith(text, Qt::CaseSensitive)) return k;
    return -1;
}

void TCurrencyExchangeQueryMainForm::bankClick() {
    QStringList bankItems;
    for (int k = 0; k < banks->count(); ++k) bankItems << banks->itemText(k);
    switch (bank->itemIndex()) {
        case kBankMNB:
            tipus->setItems({QStringLiteral("Deviza")});
            tipus->setItemIndex(0);
            tipus->setEnabled(false);
            cbOnlyMiddleExchangeRate->setChecked(true);
            cbOnlyMiddleExchangeRate->setEnabled(false);
            cbQueryExchangeHistory->setEnabled(true);
            banks->setCurrentIndex(IndexOfPrefix(bankItems, QStringLiteral("MNB")));
            break;
        case kBankOTP:
            tipus->setItems({QStringLiteral("Deviza"), QStringLiteral("Valuta"), QStringLiteral("Csekk")});
            tipus->setItemIndex(0);
            tipus->setEnabled(true);
            cbOnlyMiddleExchangeRate->setChecked(false);
            cbOnlyMiddleExchangeRate->setEnabled(true);
            cbQueryExchangeHistory->setChecked(false);
            cbQueryExchangeHistory->setEnabled(false);
            banks->setCurrentIndex(IndexOfPrefix(bankItems, QStringLiteral("OTP")));
            break;
        default:
            break;
    }
    UpdateNextForChoices();
}

void TCurrencyExchangeQueryMainForm::banksSelect() {
    UpdateNextForChoices();
}

void TCurrencyExchangeQueryMainForm::UpdateNextForChoices() {
    NextButton->setEnabled(bank->itemIndex() >= 0 && banks->currentIndex() >= 0);
}

bool TCurrencyExchangeQueryMainForm::HistoryRun() const {
    return cbQueryExchangeHistory->isChecked();
}
bool TCurrencyExchangeQueryMainForm::Silent() const {
    return StartupOptions().Silent;
}

// --- page flow --------------------------------------------------------------------------------------------

int TCurrencyExchangeQueryMainForm::PageIndex() const {
    return Notebook->currentIndex();
}

void TCurrencyExchangeQueryMainForm::SetPageIndex(int index) {
    if (index == PageIndex() || index < pgWelcome || index > pgErrorFinish) return;
    struct PageFlow {
        TCurrencyExchangeQueryMainForm& form;
        explicit PageFlow(TCurrencyExchangeQueryMainForm& f) : form(f) {
            if (form.pageFlowDepth_++ == 0) qApp->installEventFilter(&form);
        }
        ~PageFlow() {
            if (--form.pageFlowDepth_ == 0) qApp->removeEventFilter(&form);
        }
    } flow(*this);
    Notebook->setCurrentIndex(index);
    NotebookPageChanged();
}

namespace {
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

void TCurrencyExchangeQueryMainForm::SetTitle(const QString& title, const QString& description) {
    TitleLabel->setText(title);
    DescriptionLabel->setText(description);
}

void TCurrencyExchangeQueryMainForm::NotebookPageChanged() {
    const int page = PageIndex();
    BackButton->setEnabled(page > pgWelcome);
    NextButton->setEnabled(page < pgErrorFinish);
    ProcessMessages();
    const PageText& text = kPageTexts[page];
    const QString title = QString::fromUtf8(text.title);
    const QString description = QString::fromUtf8(text.description);

    switch (page) {
        case pgWelcome:
            SetTitle(title, description);
            break;
        case pgHistorySettings:
            SetTitle(title, description);
            FillHistoryCurrencyList();
            break;
        case pgConnect: {
            BackButton->setEnabled(false);
            NextButton->setEnabled(false);
            CancelButton->setEnabled(false);
            SetTitle(title, description);
            bool ok = false;
            if (HistoryRun()) {
                if (bank->itemIndex() == kBankMNB) {
                    HistoryQueryChoices choices;
                    choices.bank = bank->itemIndex();
                    choices.fromText = meFromDate->text();
                    choices.toText = meToDate->text();
                    for (int k = 0; k < lvConnectDatabase->topLevelItemCount(); ++k) {
                        const QTreeWidgetItem* item = lvConnectDatabase->topLevelItem(k);
                        choices.currencies.append({item->text(0), item->checkState(0) == Qt::Checked});
                    }
                    choices.allCurrencies = StartupOptions().QueryHistory;
                    RunWork(FailureKind::Bank, [&] { ok = work_.QueryHistory(*this, choices); });
                }
            } else {
                RunWork(FailureKind::Bank,
                        [&] { ok = work_.FetchCurrentRates(*this, CurrentFetchChoices()); });
            }
            // A failed step may already have moved to ErrorFinish, whose buttons stay as it set them.
            if (ok && PageIndex() == pgConnect) {
                BackButton->setEnabled(true);
                NextButton->setEnabled(true);
            }
            if (PageIndex() == pgConnect) CancelButton->setEnabled(true);
            NextButtonClick();
            break;
        }
        case pgSettings: {
            const bool history = HistoryRun();
            SetTitle(title, history ? QString::fromUtf8(kHistoryReviewDescription) : description);
            cbCreateNonExistsCurrencies->setVisible(!history);
            SettingsInfoLabel->setVisible(!history);
            ShowReviewCheckBoxes(!history);
            if (history) cbCreateCrossExchanges->setEnabled(CountTickedCurrencies() > 1);
            BackButton->setEnabled(false);
            if (!Silent() && !history) LoadRateSelection();
            if (!work_.CurrencyRatesCurrent())
                ::MessageDlg(
                    QStringLiteral("Lehetséges, hogy a bank honlapján található árfolyam-információk nem "
                                   "naprakészek. Kérem ellenőrizze!"),
                    mtWarning, mbOKOnly, 0);
            break;
        }
        case pgDatabaseInsert: {
            BackButton->setEnabled(false);
            NextButton->setEnabled(false);
            CancelButton->setEnabled(false);
            const bool history = HistoryRun();
            if (!Silent() && !history) SaveRateSelection();
            SetTitle(title, description);
            if (history) {
                HistoryImportChoices choices;
                choices.bank = bank->itemIndex();
                choices.bankCode = SelectedBankCode();
                choices.dateChoice = datum->itemIndex();
                choices.createCrossRates =
                    cbCreateCrossExchanges->isChecked() && cbCreateCrossExchanges->isEnabled();
                choices.createReversedRates = cbCreateReversedExchanges->isChecked();
                RunWork(FailureKind::Database, [&] { work_.InsertHistoryRates(*this, choices); });
            } else {
                CurrentImportChoices choices;
                choices.bank = bank->itemIndex();
                choices.bankCode = SelectedBankCode();
                choices.dateChoice = datum->itemIndex();
                choices.rateType = tipus->itemIndex();
                choices.onlyMiddle = cbOnlyMiddleExchangeRate->isChecked();
                choices.createMissingCurrencies = cbCreateNonExistsCurrencies->isChecked();
                choices.createCrossRates =
                    cbCreateCrossExchanges->isChecked() && cbCreateCrossExchanges->isEnabled();
                choices.createReversedRates = cbCreateReversedExchanges->isChecked();
                choices.silent = Silent();
                choices.reviewRows = ReviewRows();
                RunWork(FailureKind::Database, [&] { work_.InsertCurrentRates(*this, choices); });
            }
            NextButtonClick();
            break;
        }
        case pgFinished:
            SetTitle(title, description);
            NextButton->setEnabled(false);
            BackButton->setEnabled(false);
            CancelButton->setText(kExit);
            if (Silent()) {
                CancelButton->setEnabled(false);
                WaitProcessingEvents(2500);
                close();
            } else {
                CancelButton->setEnabled(true);
            }
            break;
        case pgErrorFinish:
            SetTitle(title, description);
            NextButton->setEnabled(false);
            BackButton->setEnabled(false);
            CancelButton->setText(kExit);
            CancelButton->setEnabled(true);
            break;
        default:
            break;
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
    int next = PageIndex() + 1;
    if (Silent()) {
        TDateTime from = 0, to = 0;
        if (next == pgHistorySettings && TryStrToDate(meFromDate->text(), from) &&
            TryStrToDate(meToDate->text(), to))
            next = pgConnect;
        if (next == pgSettings) next = pgDatabaseInsert;
    }
    if (!HistoryRun() && next == pgHistorySettings) next = pgConnect;
    SetPageIndex(next);
}

void TCurrencyExchangeQueryMainForm::BackButtonClick() {
    SetPageIndex(PageIndex() - 1);
}

void TCurrencyExchangeQueryMainForm::CancelButtonClick() {
    close();
}

bool TCurrencyExchangeQueryMainForm::ValidateHistorySettings() {
    auto fail = [this](const char* message, QWidget* focus) {
        ::MessageDlg(QString::fromUtf8(message), mtError, mbOKOnly, 0);
        secureSetFocus(focus);
        return false;
    };
    if (CountTickedCurrencies() == 0)
        return fail("Legalább egy pénznemet ki kell választania!", lvConnectDatabase);
    TDateTime from = 0, to = 0;
    if (!TryStrToDate(meFromDate->text(), from))
        return fail("A Lekérdezés kezdőnapja mező érvénytelen dátumot tartalmaz!", meFromDate);
    if (!TryStrToDate(meToDate->text(), to))
        return fail("A Lekérdezés zárónapja mező érvénytelen dátumot tartalmaz!", meToDate);
    const int year = DateOf(from).year();
    if (year != DateOf(to).year())
        return fail("A lekérdezés kezdő és záróéve nem térhet el egymástól!", meFromDate);
    if (year < 2000) return fail("A Lekérdezés kezdőnapja nem lehet 2000. évinél kisebb!", meFromDate);
    const TDateTime today = DatePart(Today());
    if (DatePart(from) > today || DatePart(to) > today)
        return fail("A lekérdezés kezdő- és végnapja nem lehet a mai napnál későbbi!", meFromDate);
    return true;
}

void TCurrencyExchangeQueryMainForm::secureSetFocus(QWidget* control) {
    if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

// --- work -------------------------------------------------------------------------------------------------

template <typename F>
bool TCurrencyExchangeQueryMainForm::RunWork(FailureKind kind, F&& work) {
    // Errors the work adds itself are of the step's kind; an exception may name a kind of its own.
    stepKind_ = kind;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        if (ExceptionKind(e) != FailureKind::Unknown) stepKind_ = ExceptionKind(e);
        ReportFailure(ExceptionMessage(e));
    } catch (...) {
        ReportFailure(QStringLiteral("Ismeretlen hiba történt."));
    }
    return false;
}

void TCurrencyExchangeQueryMainForm::ReportFailure(const QString& message) {
    AddErrorMessage(message);
    ShowErrorPage();
}

void TCurrencyExchangeQueryMainForm::FillHistoryCurrencyList() {
    lvConnectDatabase->clear();
    QStringList currencies;
    if (!RunWork(FailureKind::Database, [&] { currencies = work_.LoadHistoryCurrencyList(*this); })) return;
    for (const QString& code : currencies) {
        auto* item = new QTreeWidgetItem(lvConnectDatabase, QStringList{code});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
}

int TCurrencyExchangeQueryMainForm::CountTickedCurrencies() const {
    int count = 0;
    for (int k = 0; k < lvConnectDatabase->topLevelItemCount(); ++k)
        if (lvConnectDatabase->topLevelItem(k)->checkState(0) == Qt::Checked) ++count;
    return count;
}

QString TCurrencyExchangeQueryMainForm::SelectedBankCode() const {
    if (banks->currentIndex() < 0) return {};
    return BankCodeOfItem(banks->currentText());
}

FetchChoices TCurrencyExchangeQueryMainForm::CurrentFetchChoices() const {
    FetchChoices choices;
    choices.bank = bank->itemIndex();
    choices.rateType = tipus->itemIndex();
    choices.onlyMiddle = cbOnlyMiddleExchangeRate->isChecked();
    return choices;
}

// --- step marks, error list, review list: the work's view of the window ------------------------------------

void TCurrencyExchangeQueryMainForm::ShowStepRunning(QLabel* image, QLabel* label) {
    image->setPixmap(StepImage(0));
    SetBold(label, true);
}

void TCurrencyExchangeQueryMainForm::ShowStepDone(QLabel* image, QLabel* label) {
    image->clear();
    image->setPixmap(StepImage(1));
    SetBold(label, false);
}

namespace {
// The indicator row of a step on the current page; nulls when the page has none.
std::pair<QLabel*, QLabel*> StepRow(int page, int step, QLabel* connectImage, QLabel* connectLabel,
                                    const QList<QLabel*>& processImages, const QList<QLabel*>& processLabels,
                                    const QList<QLabel*>& databaseImages,
                                    const QList<QLabel*>& databaseLabels) {
    if (page == pgHistorySettings && step == 1) return {connectImage, connectLabel};
    if (page == pgConnect && step >= 1 && step <= processImages.size())
        return {processImages[step - 1], processLabels[step - 1]};
    if (page == pgDatabaseInsert && step >= 1 && step <= databaseImages.size())
        return {databaseImages[step - 1], databaseLabels[step - 1]};
    return {nullptr, nullptr};
}
}  // namespace

void TCurrencyExchangeQueryMainForm::ShowStepRunning(int step) {
    auto [image, label] = StepRow(PageIndex(), step, ConnectDatabaseImage, ConnectDatabaseLabel,
                                  ProcessImages, ProcessLabels, DatabaseImages, DatabaseLabels);
    if (image) ShowStepRunning(image, label);
    ProcessMessages();
}

void TCurrencyExchangeQueryMainForm::ShowStepDone(int step) {
    auto [image, label] = StepRow(PageIndex(), step, ConnectDatabaseImage, ConnectDatabaseLabel,
                                  ProcessImages, ProcessLabels, DatabaseImages, DatabaseLabels);
    if (image) ShowStepDone(image, label);
    ProcessMessages();
}

void TCurrencyExchangeQueryMainForm::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TCurrencyExchangeQueryMainForm::AddErrorMessage(const QString& text) {
    if (errorCount_ == 0) firstFailureKind_ = stepKind_;
    ++errorCount_;
    ErrorMemo->appendPlainText(QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(errorCount_));
    ErrorMemo->appendPlainText(text);
    ErrorMemo->appendPlainText(QStringLiteral(" "));
}

void TCurrencyExchangeQueryMainForm::ShowErrorPage() {
    SetPageIndex(pgErrorFinish);
}

void TCurrencyExchangeQueryMainForm::MessageDlg(const QString& text, MessageKind kind) {
    ::MessageDlg(text, kind, mbOKOnly, 0);
}

void TCurrencyExchangeQueryMainForm::SetDateTimeLabel(const QString& text) {
    DateTimeLabel->setText(text);
}

void TCurrencyExchangeQueryMainForm::SetProgressRange(int maximum) {
    pbDatabaseInsert->setRange(0, maximum);
    pbDatabaseInsert->setValue(0);
    pbDatabaseInsert->show();
}

void TCurrencyExchangeQueryMainForm::StepProgress() {
    pbDatabaseInsert->setValue(pbDatabaseInsert->value() + 1);
}

void TCurrencyExchangeQueryMainForm::FillCurrentRateList() {
    FillRateList(
        BuildCurrentRateList(bank->itemIndex(), tipus->itemIndex(), cbOnlyMiddleExchangeRate->isChecked(),
                             work_.CurrencyObjectList(), work_.CurrencyList()),
        !HistoryRun());
}

void TCurrencyExchangeQueryMainForm::FillHistoryRateList() {
    FillRateList(BuildHistoryRateList(work_.CurrencyObjectList()), !HistoryRun());
}

void TCurrencyExchangeQueryMainForm::FillRateList(const RateListContent& content, bool checkBoxes) {
    ListView->clear();
    ListView->setColumnCount(static_cast<int>(content.columns.size()));
    QStringList captions;
    for (const RateListColumn& c : content.columns) captions << c.caption;
    ListView->setHeaderLabels(captions);
    for (int col = 0; col < content.columns.size(); ++col) {
        const Qt::Alignment align =
            (content.columns[col].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        ListView->headerItem()->setTextAlignment(col, align);
        ListView->setColumnWidth(col, content.columns[col].width);
    }
    for (const RateListRow& row : content.rows) {
        auto* item = new QTreeWidgetItem(ListView, row.cells);
        for (int col = 0; col < content.columns.size(); ++col)
            item->setTextAlignment(
                col, (content.columns[col].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        item->setData(0, kTickRole, row.ticked);
    }
    ShowReviewCheckBoxes(checkBoxes);
}

void TCurrencyExchangeQueryMainForm::ShowReviewCheckBoxes(bool show) {
    for (int k = 0; k < ListView->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = ListView->topLevelItem(k);
        const QVariant state = item->data(0, Qt::CheckStateRole);
        if (show && !state.isValid()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, item->data(0, kTickRole).toBool() ? Qt::Checked : Qt::Unchecked);
        } else if (!show && state.isValid()) {
            item->setData(0, kTickRole, item->checkState(0) == Qt::Checked);
            item->setData(0, Qt::CheckStateRole, QVariant());
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
}

QList<TickedItem> TCurrencyExchangeQueryMainForm::ReviewRows() const {
    QList<TickedItem> rows;
    for (int k = 0; k < ListView->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = ListView->topLevelItem(k);
        const QVariant state = item->data(0, Qt::CheckStateRole);
        const bool ticked =
            state.isValid() ? item->checkState(0) == Qt::Checked : item->data(0, kTickRole).toBool();
        rows.append({item->text(0), ticked});
    }
    return rows;
}

void TCurrencyExchangeQueryMainForm::LoadRateSelection() {
    IniFile ini(rateSelectionFile_, IniFile::Encoding::Utf8);
    ini.load();  // an unreadable file reads as empty: every row unticked
    QStringList captions;
    for (int k = 0; k < ListView->topLevelItemCount(); ++k) captions << ListView->topLevelItem(k)->text(0);
    const QList<bool> ticks = ReadRateSelection(ini, bank->itemIndex(), captions);
    for (int k = 0; k < ticks.size(); ++k) {
        QTreeWidgetItem* item = ListView->topLevelItem(k);
        item->setData(0, kTickRole, ticks[k]);
        if (item->data(0, Qt::CheckStateRole).isValid())
            item->setCheckState(0, ticks[k] ? Qt::Checked : Qt::Unchecked);
    }
}

void TCurrencyExchangeQueryMainForm::SaveRateSelection() {
    IniFile ini(rateSelectionFile_, IniFile::Encoding::Utf8);
    // A file that cannot be read is not rewritten: its other sections (the proxy settings) would be lost.
    bool saved = ini.load();
    if (saved) {
        WriteRateSelection(ini, bank->itemIndex(), ReviewRows());
        saved = ini.save();
    }
    if (!saved)
        ::MessageDlg(QStringLiteral("A kiválasztott devizák nem menthetők: %1")
                         .arg(QDir::toNativeSeparators(rateSelectionFile_)),
                     mtWarning, mbOKOnly, 0);
}
