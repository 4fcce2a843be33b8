/*
 * Drives the wizard's window from page to page as a user would and checks what it shows, which
 * buttons it allows and what it hands to the work. The work is scripted: a test sets its data,
 * outcomes and callbacks, and reads back the recorded calls and choices. Data, options and
 * start-up outcomes have to be set before Create(), because the window loads the bank list while
 * it is being created. Next() returns after the work of the page has run, so one step from Welcome
 * can end on the review page. Tests that create several windows clear the recorded calls or
 * message boxes themselves where they count them.
 */
#include <QKeyEvent>
#include <QMouseEvent>

#include "FormatSettings.h"
#include "WizardFixture.h"

namespace {

const QString kMessageNoCurrency = QStringLiteral("Legalább egy pénznemet ki kell választania!");

// The starting state other tests build on: no bank, no rate type and no bank code chosen, so Next
// is off and Cancel is the one way on.
TEST_F(WizardTest, FreshStartShowsWelcomeWithNothingChosen) {
    Create();
    EXPECT_EQ(form->PageIndex(), pgWelcome);
    EXPECT_EQ(Title(), QStringLiteral("Üdvözli Önt a Varkeno árfolyam-lekérdező"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Varkeno árfolyam-lekérdező 2025 v20.80 "));
    EXPECT_EQ(dialogs.ApplicationTitle(), form->windowTitle());
    EXPECT_EQ(form->size(), QSize(528, 386));
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(Bank()->items(),
              (QStringList{"Magyar Nemzeti Bank (MNB)", "OTP Bank (OTP)", "Európai Központi Bank (EKB)"}));
    EXPECT_EQ(Bank()->itemIndex(), -1);
    EXPECT_EQ(Tipus()->count(), 0);
    // The date items are centred on this one. Item 4 gives an offset of 2 and item 1 gives -1 in
    // the runs below, that is the index minus two, so item 2 means no shift.
    EXPECT_EQ(Find<TRadioGroup>("datum")->itemIndex(), 2);
    EXPECT_EQ(Banks()->count(), 3);
    EXPECT_EQ(Banks()->currentIndex(), -1);
    // The values stand for Back, Next and Cancel being enabled, followed by the caption of the
    // Cancel button, which changes to "Kilépés" on the closing pages.
    EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Mégsem"}));
    // The range starts on 1 January of this year, whatever the year.
    EXPECT_EQ(Edit("meFromDate")->text(), DateOf(Today()).toString(QStringLiteral("yyyy.01.01")));
    EXPECT_EQ(Edit("meToDate")->text(), DateToStr(Today()));
    EXPECT_TRUE(Find<QLabel>("DateTimeLabel")->text().isEmpty());
    EXPECT_TRUE(Memo().isEmpty());
    EXPECT_EQ(Find<QLabel>("ProgramNameLabel")->text(),
              QStringLiteral("Varkeno Árfolyam-lekérdező 2025 - verziószám: 20.80"));
    EXPECT_EQ(Find<QLabel>("ConnectDatabaseLabel")->text(), Find<QLabel>("DatabaseLabel1")->text());
    EXPECT_EQ(Find<QLabel>("DatabaseLabel1")->text(),
              QStringLiteral("Csatlakozás a Varkeno Ügyviteli Rendszer 2025 adatbázisához..."));
    // isVisibleTo asks whether the widget would appear if the form were shown. Plain isVisible
    // would be false for any control here, because the form has not been shown.
    EXPECT_FALSE(Find<QWidget>("pbDatabaseInsert")->isVisibleTo(form.get()));
    // Creating the window loads the banks and nothing else; the currencies and rates wait until
    // their pages are entered.
    EXPECT_EQ(work.calls, QStringList{"LoadBankList"});
    EXPECT_TRUE(boxes.isEmpty());
}

// Only Welcome is built with the window; a page the flow moves to is built before it is shown, with the
// state the window opened with, and the rest are built once the window has painted itself.
TEST_F(WizardTest, LaterPagesAreBuiltWhenFirstNeededAndAfterTheFirstPaint) {
    Create();
    // Asks the form directly, because a null result is what tells that a page has not been built
    // yet.
    const auto built = [this](const char* name) { return form->findChild<QWidget*>(name) != nullptr; };
    EXPECT_TRUE(built("bank"));
    for (const char* control :
         {"meFromDate", "ProcessLabel1", "ListView", "DatabaseLabel1", "ProgramNameLabel", "ErrorMemo"})
        EXPECT_FALSE(built(control)) << control;

    // History has to be ticked after the bank is chosen, since choosing a bank can clear the box,
    // as OTP does. With it ticked, Next leads to the history settings instead of the download.
    ChooseBank("MNB");
    Check("cbQueryExchangeHistory")->setChecked(true);
    Next();
    ASSERT_EQ(form->PageIndex(), pgHistorySettings);
    EXPECT_TRUE(form->findChild<QWidget*>("lvConnectDatabase")->isVisibleTo(form.get()));
    EXPECT_EQ(form->findChild<QLineEdit*>("meFromDate")->text(),
              DateOf(Today()).toString(QStringLiteral("yyyy.01.01")));
    EXPECT_EQ(form->findChild<QLabel*>("ConnectDatabaseLabel")->text(),
              QStringLiteral("Csatlakozás a Varkeno Ügyviteli Rendszer 2025 adatbázisához..."));
    // Moving to a page builds what that page needs and leaves the error page alone.
    EXPECT_FALSE(built("ErrorMemo"));

    form->show();
    // Building the rest is started by the first paint, which comes through the event loop, so the
    // test waits for the last control to appear, for up to ten seconds.
    EXPECT_TRUE(WaitUntil([&] { return built("ErrorMemo"); }, 10000))
        << "pages not built after the first paint";
    for (const char* control : {"ProcessLabel1", "ListView", "DatabaseLabel1", "ProgramNameLabel"})
        EXPECT_TRUE(built(control)) << control;
    // Building the other pages in the background must not move the user away from the page in
    // view.
    EXPECT_EQ(form->PageIndex(), pgHistorySettings);
    form->close();
}

// OTP is chosen first so that MNB has something to undo: three rate types become one, and the
// enabled boxes become locked. Starting from MNB would not show that the state is replaced.
TEST_F(WizardTest, ChoosingTheCentralBankLocksMiddleRatesAndSingleRateType) {
    Create();
    ChooseBank("OTP");
    ChooseBank("MNB");
    EXPECT_EQ(Tipus()->items(), QStringList{"Deviza"});
    EXPECT_EQ(Tipus()->itemIndex(), 0);
    EXPECT_FALSE(Tipus()->isEnabled());
    EXPECT_TRUE(Check("cbOnlyMiddleExchangeRate")->isChecked());
    EXPECT_FALSE(Check("cbOnlyMiddleExchangeRate")->isEnabled());
    EXPECT_TRUE(Check("cbQueryExchangeHistory")->isEnabled());
    EXPECT_FALSE(Check("cbQueryExchangeHistory")->isChecked());  // OTP had cleared it; MNB leaves it
    EXPECT_EQ(Banks()->currentText(), QStringLiteral("MNB   - Magyar Nemzeti Bank"));
    EXPECT_TRUE(Button("NextButton")->isEnabled());
}

// The reverse direction: MNB's locked state and a ticked history box are left behind, and OTP has
// to unlock the first and both clear and disable the second.
TEST_F(WizardTest, ChoosingOtpOffersThreeRateTypesAndDisablesHistory) {
    Create();
    ChooseBank("MNB");
    Check("cbQueryExchangeHistory")->setChecked(true);
    ChooseBank("OTP");
    EXPECT_EQ(Tipus()->items(), (QStringList{"Deviza", "Valuta", "Csekk"}));
    EXPECT_EQ(Tipus()->itemIndex(), 0);
    EXPECT_TRUE(Tipus()->isEnabled());
    EXPECT_FALSE(Check("cbOnlyMiddleExchangeRate")->isChecked());
    EXPECT_TRUE(Check("cbOnlyMiddleExchangeRate")->isEnabled());
    EXPECT_FALSE(Check("cbQueryExchangeHistory")->isChecked());
    EXPECT_FALSE(Check("cbQueryExchangeHistory")->isEnabled());
    // The code list follows the bank by the prefix of its items, so the name after the code may
    // differ from the caption of the bank: "OTP Bank Nyrt." here, "OTP Bank (OTP)" there.
    EXPECT_EQ(Banks()->currentText(), QStringLiteral("OTP   - OTP Bank Nyrt."));
    EXPECT_TRUE(Button("NextButton")->isEnabled());
}

TEST_F(WizardTest, BankMissingFromBusinessSystemClearsCodeAndKeepsNextDisabled) {
    // The list holds MNB but not OTP, so the second choice has to drop the code that the first one
    // selected. If the old index stayed, OTP's rates would be written under MNB.
    work.bankList = {QStringLiteral("MNB   - Magyar Nemzeti Bank"), QStringLiteral("KHB   - K&H Bank")};
    Create();
    ChooseBank("MNB");
    ASSERT_EQ(Banks()->currentIndex(), 0);
    ChooseBank("OTP");
    EXPECT_EQ(Banks()->currentIndex(), -1);
    EXPECT_FALSE(Button("NextButton")->isEnabled());
    // Picking a code by hand enables Next and changes nothing else.
    Banks()->setCurrentIndex(1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is sent by
    // hand; without it the form would not learn of the pick.
    emit Banks()->activated(1);
    EXPECT_TRUE(Button("NextButton")->isEnabled());
    EXPECT_EQ(Bank()->itemIndex(), 1);  // OTP
    EXPECT_EQ(Tipus()->itemIndex(), 0);
}

TEST_F(WizardTest, EmptyBankListKeepsNextDisabled) {
    // With no codes there is nothing to select automatically. A chosen bank is not enough for
    // Next, which also needs a bank code.
    work.bankList.clear();
    Create();
    ChooseBank("MNB");
    EXPECT_FALSE(Button("NextButton")->isEnabled());
}

// The first item that starts with the text wins, even over a later exact match: "OT" gives 1, the
// OTP item, and not 4. An empty text gives -1 although it is a prefix of anything, and so does a
// text longer than the item it resembles.
TEST(IndexOfPrefixTest, FindsFirstCaseSensitivePrefix) {
    const QStringList list = {"MNB   - Magyar Nemzeti Bank", "OTP   - OTP", "OTPX  - mas", "mnb   - kicsi",
                              "OT"};
    const struct {
        const char* text;
        int index;
    } cases[] = {{"MNB", 0},  {"OTP", 1},  {"mnb", 3}, {"", -1},
                 {"KHB", -1}, {"OTPX", 2}, {"OT", 1},  {"MNB   - Magyar Nemzeti Bank!", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TCurrencyExchangeQueryMainForm::IndexOfPrefix(list, QString::fromUtf8(c.text)), c.index)
            << c.text;
    EXPECT_EQ(TCurrencyExchangeQueryMainForm::IndexOfPrefix({}, QStringLiteral("MNB")), -1);
}

// The whole path of a run for today's rates. The user stops at two pages, Welcome and the review;
// the download and import pages do their work and move on by themselves.
TEST_F(WizardTest, InteractiveCurrentRunWalksEveryPage) {
    Create();
    ChooseBank("MNB");
    // Filled in by the callbacks, because these states exist just while the work runs and are gone
    // when Next() returns.
    Buttons whileFetching{}, whileImporting{};
    bool runningMarkBold = false, runningMarkHasPicture = false;
    // Has to be set before Next(), which runs the fetch before it returns.
    work.duringFetch = [&] {
        whileFetching = ButtonState();
        runningMarkBold = Find<QLabel>("ProcessLabel1")->font().bold();
        runningMarkHasPicture = !Find<QLabel>("ProcessImage1")->pixmap().isNull();
        EXPECT_EQ(form->PageIndex(), pgConnect);
        EXPECT_EQ(Title(), QStringLiteral("Aktuális árfolyamok letöltése a kiválasztott bank szerveréről"));
    };
    work.duringImport = [&] {
        whileImporting = ButtonState();
        EXPECT_EQ(form->PageIndex(), pgDatabaseInsert);
        EXPECT_TRUE(Find<QLabel>("DatabaseLabel1")->font().bold());
    };
    Next();
    // With the three buttons off, the user can neither leave nor start a page again while it is
    // working.
    EXPECT_EQ(whileFetching, (Buttons{false, false, false, "Mégsem"}));
    EXPECT_TRUE(runningMarkBold);
    EXPECT_TRUE(runningMarkHasPicture);
    EXPECT_EQ(form->PageIndex(), pgSettings);
    EXPECT_EQ(ButtonState(), (Buttons{false, true, true, "Mégsem"}));
    // After the download each of the five steps carries the finished picture and has lost the bold
    // type that marked it while it ran.
    for (int k = 1; k <= 5; ++k) {
        const QString n = QString::number(k);
        EXPECT_FALSE(form->findChild<QLabel*>("ProcessLabel" + n)->font().bold()) << k;
        // Compared as images because QPixmap has no comparison of its own.
        EXPECT_EQ(form->findChild<QLabel*>("ProcessImage" + n)->pixmap().toImage(),
                  TCurrencyExchangeQueryMainForm::StepImage(1).toImage())
            << k;
    }
    EXPECT_EQ(work.fetchChoices.bank, QStringLiteral("MNB"));
    EXPECT_TRUE(work.fetchChoices.onlyMiddle);
    EXPECT_TRUE(Find<QWidget>("SettingsInfoLabel")->isVisibleTo(form.get()));
    EXPECT_TRUE(Find<QWidget>("cbCreateNonExistsCurrencies")->isVisibleTo(form.get()));
    EXPECT_EQ(List("ListView")->model()->rowCount(), 4);
    EXPECT_EQ(Ticks("ListView"), (QList<bool>{false, false, false, false}));  // first run: nothing stored

    // Ticks the first and last of the four rows, so that a shifted or reversed copy of the ticks
    // is noticed in the checks of reviewRows below.
    SetTicks("ListView", {true, false, false, true});
    Check("cbCreateNonExistsCurrencies")->setChecked(true);
    Check("cbCreateReversedExchanges")->setChecked(true);
    Find<TRadioGroup>("datum")->setItemIndex(4);
    Next();
    EXPECT_EQ(whileImporting, (Buttons{false, false, false, "Mégsem"}));
    EXPECT_EQ(form->PageIndex(), pgFinished);
    EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Kilépés"}));
    EXPECT_EQ(work.calls, (QStringList{"LoadBankList", "FetchCurrentRates", "InsertCurrentRates"}));
    const CurrentImportChoices& c = work.importChoices;
    EXPECT_EQ(c.bank, QStringLiteral("MNB"));
    EXPECT_EQ(c.bankCode, QStringLiteral("MNB"));
    EXPECT_EQ(c.dateOffset, 2);  // the item T+2
    EXPECT_EQ(work.fetchChoices.rateType, QStringLiteral("Deviza"));
    // The import is handed the very records the review list showed.
    ASSERT_EQ(c.rates.size(), 4);
    // The four rates are handed over although two are ticked. The selection travels separately in
    // reviewRows, so both lists have to keep the same order and length.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.rates[k].code, Cell(List("ListView"), k, 0)) << k;
    EXPECT_TRUE(c.createMissingCurrencies);
    EXPECT_TRUE(c.createReversedRates);
    EXPECT_FALSE(c.createCrossRates);
    EXPECT_FALSE(c.silent);
    ASSERT_EQ(c.reviewRows.size(), 4);
    EXPECT_EQ(c.reviewRows[0].caption, QStringLiteral("EUR"));
    EXPECT_TRUE(c.reviewRows[0].ticked);
    EXPECT_FALSE(c.reviewRows[1].ticked);
    EXPECT_TRUE(c.reviewRows[3].ticked);
    EXPECT_TRUE(boxes.isEmpty());
}

// Being enabled and being ticked are independent, and both are needed. The second row is the
// telling one: the box shows its tick but is disabled, so no cross rates are created.
TEST_F(WizardTest, CrossRatesAreImportedOnlyWhenEnabledAndTicked) {
    const struct {
        bool enabled, ticked, expected;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        // The options are read when the window is created, so they are set before Create() in each
        // round.
        options.CrossRatesEnabled = c.enabled;
        options.CreateCrossRates = c.ticked;
        work.calls.clear();
        Create();
        EXPECT_EQ(Check("cbCreateCrossExchanges")->isEnabled(), c.enabled);
        EXPECT_EQ(Check("cbCreateCrossExchanges")->isChecked(), c.ticked);
        ChooseBank("MNB");
        // The first Next fetches and stops at the review; the second imports.
        Next();
        Next();
        ASSERT_EQ(form->PageIndex(), pgFinished);
        EXPECT_EQ(work.importChoices.createCrossRates, c.expected) << c.enabled << c.ticked;
    }
}

// The path of a history run, which stops once more than a current run, at the range and currency
// page. Its review is a plain list, without ticks and without the option to create missing
// currencies.
TEST_F(WizardTest, InteractiveHistoryRunWalksEveryPage) {
    // Puts two known rates in place of the fixture's data. They are dated 2025 although the query
    // below asks for February 2024: the range is checked in the choices handed over, not in the
    // rows that come back.
    work.mnb.reset();
    work.AddMnb(QStringLiteral("EUR"), 1, 400.5, EncodeDate(2025, 3, 3));
    work.AddMnb(QStringLiteral("USD"), 1, 360.5, EncodeDate(2025, 3, 3));
    Create();
    ChooseBank("MNB");
    Check("cbQueryExchangeHistory")->setChecked(true);
    Next();
    ASSERT_EQ(form->PageIndex(), pgHistorySettings);
    EXPECT_EQ(Title(), QStringLiteral("Devizák kiválasztása"));
    // Back works on this page. On the review it is off again, so the range can no longer be
    // changed once the query has run.
    EXPECT_EQ(ButtonState(), (Buttons{true, true, true, "Mégsem"}));
    EXPECT_EQ(Ticks("lvConnectDatabase"), (QList<bool>{true, true, true}));
    EXPECT_EQ(Find<QLabel>("ConnectDatabaseImage")->pixmap().toImage(),
              TCurrencyExchangeQueryMainForm::StepImage(1).toImage());

    // Unticks the middle one of three, which shows that the query is given the ticked names and
    // not just the first two.
    SetTicks("lvConnectDatabase", {true, false, true});
    Edit("meFromDate")->setText(QStringLiteral("2024.02.01"));
    // 2024 is a leap year, so 29 February is a valid last day; the 30th is among the refused dates
    // in the validation test.
    Edit("meToDate")->setText(QStringLiteral("2024.02.29"));
    Next();
    ASSERT_EQ(form->PageIndex(), pgSettings);
    EXPECT_TRUE(boxes.isEmpty());
    const HistoryQueryChoices& q = work.historyChoices;
    EXPECT_EQ(q.from, EncodeDate(2024, 2, 1));
    EXPECT_EQ(q.to, EncodeDate(2024, 2, 29));
    EXPECT_EQ(q.currencies, (QStringList{"EUR", "CHF"}));  // the ticked ones only

    EXPECT_EQ(Find<QLabel>("DescriptionLabel")->text(),
              QStringLiteral(
                  "Ezen a képernyőn importálás előtt megtekintheti a program által generált árfolyamokat"));
    EXPECT_FALSE(Find<QWidget>("SettingsInfoLabel")->isVisibleTo(form.get()));
    EXPECT_FALSE(Find<QWidget>("cbCreateNonExistsCurrencies")->isVisibleTo(form.get()));
    // This depends on the number of currencies ticked, two here. With one ticked the box is
    // disabled, as the next test shows.
    EXPECT_TRUE(Check("cbCreateCrossExchanges")->isEnabled());  // two currencies ticked
    QTreeView* list = List("ListView");
    ASSERT_EQ(list->model()->columnCount(), 4);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(Cell(list, 0, 0), QStringLiteral("2025.03.03"));
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::CheckStateRole).isValid());  // no check boxes
    EXPECT_EQ(ButtonState(), (Buttons{false, true, true, "Mégsem"}));

    // The history import takes its shift from the same date group as the current one: item 1 gives
    // -1.
    Find<TRadioGroup>("datum")->setItemIndex(1);
    Next();
    EXPECT_EQ(form->PageIndex(), pgFinished);
    EXPECT_EQ(work.calls,
              (QStringList{"LoadBankList", "LoadHistoryCurrencyList", "QueryHistory", "InsertHistoryRates"}));
    EXPECT_EQ(work.historyImportChoices.bankCode, QStringLiteral("MNB"));
    EXPECT_EQ(work.historyImportChoices.dateOffset, -1);  // the item T-1
    EXPECT_EQ(work.historyImportChoices.rates.size(), 2);
    // isHidden looks at the bar's own flag. Its page is no longer the current one by now, so a
    // check of visibility would be false even though the bar had been revealed.
    EXPECT_FALSE(Find<QWidget>("pbDatabaseInsert")->isHidden());
    EXPECT_FALSE(QFile::exists(IniPath()));  // history runs leave the stored selection alone
}

TEST_F(WizardTest, HistoryCrossRatesNeedMoreThanOneTickedCurrency) {
    // Allowed by the options on purpose, so that the single ticked currency is what disables the
    // box.
    options.CrossRatesEnabled = true;
    Create();
    ChooseBank("MNB");
    Check("cbQueryExchangeHistory")->setChecked(true);
    Next();
    SetTicks("lvConnectDatabase", {false, true, false});
    SetThisYearsRange();
    Next();
    ASSERT_EQ(form->PageIndex(), pgSettings);
    EXPECT_FALSE(Check("cbCreateCrossExchanges")->isEnabled());
}

// Entering the page again loads the list anew. The user's ticks are not kept: after Back and Next
// the three old currencies and the added one are ticked.
TEST_F(WizardTest, BackFromHistorySettingsReloadsTheCurrencyList) {
    Create();
    ChooseBank("MNB");
    Check("cbQueryExchangeHistory")->setChecked(true);
    Next();
    SetTicks("lvConnectDatabase", {false, false, true});
    Back();
    EXPECT_EQ(form->PageIndex(), pgWelcome);
    EXPECT_EQ(ButtonState(), (Buttons{false, true, true, "Mégsem"}));
    // Added between the two visits, so that a list kept from the first visit would be one row
    // short.
    work.historyCurrencies << QStringLiteral("GBP");
    Next();
    EXPECT_EQ(form->PageIndex(), pgHistorySettings);
    EXPECT_EQ(Ticks("lvConnectDatabase"), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(work.calls.count(QStringLiteral("LoadHistoryCurrencyList")), 2);
}

// One attempt at a history query. Either message and focus are both set, for a refusal, or both
// are empty and the query has to go through.
struct ValidationCase {
    const char* name;
    // One value for each currency in the list, in the order of its rows.
    QList<bool> ticks;
    QString from, to;
    QString message;  // empty: accepted
    const char* focus;
};

// Each refusal gives one error box, leaves the page as it is, starts no query and puts the focus
// on the control to correct. The dates go in as text, so a month 13, a 30 February and an empty
// field can all reach the checks.
TEST_F(WizardTest, HistoryChecksRefuseBadQueriesInOrder) {
    const QDate today = DateOf(Today());
    // Used for both ends of the range: on 31 December tomorrow is in another year, and a range
    // from today to tomorrow would be refused for spanning two years instead of for lying in the
    // future.
    const QString tomorrow = today.addDays(1).toString(QStringLiteral("yyyy.MM.dd"));
    // Last year's dates are in the past whatever the day the test runs on, so the reversed range
    // from 10 to 1 May meets no other rule. It is accepted: the order of the days within one year
    // is not checked here.
    const QString lastYear = QString::number(today.year() - 1);
    const ValidationCase cases[] = {
        {"nothing ticked",
         {false, false, false},
         "2024.01.01",
         "2024.01.31",
         kMessageNoCurrency,
         "lvConnectDatabase"},
        {"first day bad",
         {true, false, false},
         "2024.13.01",
         "2024.01.31",
         "A Lekérdezés kezdőnapja mező érvénytelen dátumot tartalmaz!",
         "meFromDate"},
        {"first day empty",
         {true, true, true},
         "",
         "2024.01.31",
         "A Lekérdezés kezdőnapja mező érvénytelen dátumot tartalmaz!",
         "meFromDate"},
        {"last day bad",
         {true, true, true},
         "2024.01.01",
         "2024.02.30",
         "A Lekérdezés zárónapja mező érvénytelen dátumot tartalmaz!",
         "meToDate"},
        {"two years",
         {true, true, true},
         "2023.12.30",
         "2024.01.02",
         "A lekérdezés kezdő és záróéve nem térhet el egymástól!",
         "meFromDate"},
        {"before 2000",
         {true, true, true},
         "1999.01.01",
         "1999.12.31",
         "A Lekérdezés kezdőnapja nem lehet 2000. évinél kisebb!",
         "meFromDate"},
        {"future",
         {true, true, true},
         tomorrow,
         tomorrow,
         "A lekérdezés kezdő- és végnapja nem lehet a mai napnál későbbi!",
         "meFromDate"},
        {"first after last within a year",
         {true, true, true},
         lastYear + ".05.10",
         lastYear + ".05.01",
         {},
         nullptr},
        {"today", {false, true, false}, DateToStr(Today()), DateToStr(Today()), {}, nullptr},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes and calls outlive the window, so what the previous row left would spoil the counts
        // below.
        boxes.clear();
        work.calls.clear();
        Create();
        form->show();
        // Qt reports a focus widget just for an active window, so without this wait the focus
        // checks would depend on the speed of the window system.
        ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }, 5000));
        ChooseBank("MNB");
        Check("cbQueryExchangeHistory")->setChecked(true);
        Next();
        ASSERT_EQ(form->PageIndex(), pgHistorySettings);
        SetTicks("lvConnectDatabase", c.ticks);
        Edit("meFromDate")->setText(c.from);
        Edit("meToDate")->setText(c.to);
        // Moves the focus away from the fields first; finding it on the expected control
        // afterwards then proves that the refusal put it there.
        Button("NextButton")->setFocus();
        Next();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(form->PageIndex(), pgSettings);
            EXPECT_TRUE(work.calls.contains(QStringLiteral("QueryHistory")));
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].kind, mtError);
            EXPECT_EQ(boxes[0].buttons, mbOKOnly);
            EXPECT_EQ(form->PageIndex(), pgHistorySettings);
            EXPECT_FALSE(work.calls.contains(QStringLiteral("QueryHistory")));
            // Guards the access to objectName: focusWidget returns null when nothing in the
            // application has the focus.
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        }
    }
}

// The setter is tried with the page already shown and with indexes below and above the valid ones.
// Each must leave the page alone and must not repeat its entry work, which would show as a second
// LoadBankList.
TEST_F(WizardTest, PageSetterIgnoresSameAndOutOfRangeIndexes) {
    Create();
    for (int index : {int(pgWelcome), -1, 7, 100}) {
        form->SetPageIndex(index);
        EXPECT_EQ(form->PageIndex(), pgWelcome);
    }
    EXPECT_FALSE(Button("NextButton")->isEnabled());  // Welcome's entry actions did not run again
    EXPECT_EQ(work.calls, QStringList{"LoadBankList"});
}

TEST_F(WizardTest, CancelClosesWithoutAQuestion) {
    // The three pages on which the window waits for the user with "Mégsem" on the button. The
    // others either work with their buttons disabled or are closing pages.
    for (int page : {pgWelcome, pgHistorySettings, pgSettings}) {
        Create();
        form->show();
        ChooseBank("MNB");
        // Decides where the single Next below ends: on the history settings when ticked, otherwise
        // on the review.
        if (page == pgHistorySettings) Check("cbQueryExchangeHistory")->setChecked(true);
        if (page != pgWelcome) Next();
        ASSERT_EQ(form->PageIndex(), page);
        EXPECT_EQ(Button("CancelButton")->text(), QStringLiteral("Mégsem"));
        Button("CancelButton")->click();
        EXPECT_FALSE(form->isVisible()) << page;
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// The closing pages use the same button as Cancel, under another caption, and it closes the window
// after a success as well as after a failure.
TEST_F(WizardTest, KilepesClosesFinishedAndErrorPages) {
    for (Outcome fetch : {Outcome::Success, Outcome::ReportError}) {
        work.fetch = fetch;
        Create();
        form->show();
        ChooseBank("MNB");
        Next();
        // A successful fetch stops at the review and needs another step to finish, whereas a
        // reported error has already led to the error page.
        if (fetch == Outcome::Success) Next();
        ASSERT_EQ(form->PageIndex(), fetch == Outcome::Success ? pgFinished : pgErrorFinish);
        EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Kilépés"}));
        Button("CancelButton")->click();
        EXPECT_FALSE(form->isVisible());
    }
}

// Stale rates are a warning and not an error: one box appears, the review opens all the same and
// the import can still be run.
TEST_F(WizardTest, StaleBankDataWarnsOnReview) {
    work.ratesCurrent = false;
    Create();
    ChooseBank("OTP");
    Next();
    ASSERT_EQ(form->PageIndex(), pgSettings);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, mtWarning);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Figyelem"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Lehetséges, hogy a bank honlapján található árfolyam-információk nem "
                             "naprakészek. Kérem ellenőrizze!"));
    Next();
    EXPECT_EQ(form->PageIndex(), pgFinished);
}

TEST_F(WizardTest, ErrorListNumbersEveryEntry) {
    Create();
    form->AddErrorMessage(QStringLiteral("első hiba"));
    form->AddErrorMessage(QStringLiteral("második\nhiba"));
    EXPECT_EQ(form->PageIndex(), pgWelcome);  // adding does not change the page
    // An entry is a numbered heading, the message with its own line breaks, and a line holding one
    // space that separates it from the next.
    EXPECT_EQ(Memo(), QStringLiteral("[Hibaüzenet sorszáma: 1]\nelső hiba\n \n"
                                     "[Hibaüzenet sorszáma: 2]\nmásodik\nhiba\n "));
    EXPECT_TRUE(Find<QPlainTextEdit>("ErrorMemo")->isReadOnly());
}

// A failure the work reports ends the run at once: after a failed fetch the import is not called,
// and the error page shows a single entry.
TEST_F(WizardTest, ReportedFailuresEndOnErrorFinish) {
    const struct {
        const char* name;
        Outcome fetch, import;
        QStringList calls;
        const char* message;
    } cases[] = {
        {"fetch",
         Outcome::ReportError,
         Outcome::Success,
         {"LoadBankList", "FetchCurrentRates"},
         "A bank szervere nem válaszol"},
        {"import",
         Outcome::Success,
         Outcome::ReportError,
         {"LoadBankList", "FetchCurrentRates", "InsertCurrentRates"},
         "Az árfolyamok írása nem sikerült"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        work.calls.clear();
        work.fetch = c.fetch;
        work.import = c.import;
        Create();
        ChooseBank("MNB");
        Next();
        // Goes on to the import when the fetch succeeded; in the other case the window is already
        // on the error page.
        if (c.fetch == Outcome::Success) Next();
        EXPECT_EQ(form->PageIndex(), pgErrorFinish);
        EXPECT_EQ(Title(), QStringLiteral("Devizanemek és árfolyamok létrehozása nem sikerült"));
        EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Kilépés"}));
        EXPECT_EQ(work.calls, c.calls);
        EXPECT_EQ(Memo(),
                  QStringLiteral("[Hibaüzenet sorszáma: 1]\n%1\n ").arg(QString::fromUtf8(c.message)));
        // Next on ErrorFinish changes nothing.
        form->SetPageIndex(form->PageIndex() + 1);
        EXPECT_EQ(form->PageIndex(), pgErrorFinish);
    }
}

// Exceptions end in the same state as reported errors: the message becomes one entry of the error
// list and no box opens. Both AppError and standard exceptions are tried, in either kind of run.
TEST_F(WizardTest, ExceptionsFromTheWorkEndOnErrorFinishNotFinished) {
    const struct {
        const char* name;
        bool history;
        // Points at the fixture's own setting, so a row names the step that fails and the loop can
        // set it without a switch.
        Outcome* step;
        Outcome kind;
        const char* message;
    } cases[] = {
        {"fetch AppError", false, &work.fetch, Outcome::ThrowAppError, "A bank szervere nem válaszol"},
        {"fetch std", false, &work.fetch, Outcome::ThrowStdException, "A bank szervere nem válaszol"},
        {"import AppError", false, &work.import, Outcome::ThrowAppError, "Az árfolyamok írása nem sikerült"},
        {"history query", true, &work.history, Outcome::ThrowAppError, "A történeti lekérdezés nem sikerült"},
        {"history import", true, &work.import, Outcome::ThrowStdException,
         "Az árfolyamok írása nem sikerült"},
        {"currency list", true, &work.currencyLoad, Outcome::ThrowAppError,
         "Az adatbázis nem érhető el (devizák)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The four outcomes are set back first, because the step that failed in the previous row
        // would otherwise fail again, perhaps before the one under test.
        work.fetch = work.import = work.history = work.currencyLoad = Outcome::Success;
        *c.step = c.kind;
        Create();
        ChooseBank("MNB");
        Check("cbQueryExchangeHistory")->setChecked(c.history);
        Next();
        // The walk depends on how far the run gets. When the currency list fails the window skips
        // the history settings and is on the error page already, so neither this step nor the next
        // is taken.
        if (form->PageIndex() == pgHistorySettings) {
            SetThisYearsRange();
            Next();
        }
        if (form->PageIndex() == pgSettings) Next();
        EXPECT_EQ(form->PageIndex(), pgErrorFinish);
        EXPECT_EQ(Memo(),
                  QStringLiteral("[Hibaüzenet sorszáma: 1]\n%1\n ").arg(QString::fromUtf8(c.message)));
        EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Kilépés"}));
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// The bank list is loaded during creation, so its failure leaves no Welcome page to return to. The
// second window starts its list again at number 1, as the numbering belongs to the window.
TEST_F(WizardTest, BankListFailureAtCreationShowsErrorFinishFromTheStart) {
    for (Outcome outcome : {Outcome::ReportError, Outcome::ThrowAppError}) {
        work.bankLoad = outcome;
        Create();
        EXPECT_EQ(form->PageIndex(), pgErrorFinish);
        EXPECT_EQ(Memo(), QStringLiteral("[Hibaüzenet sorszáma: 1]\nAz adatbázis nem érhető el (bankok)\n "));
        EXPECT_EQ(Banks()->count(), 0);
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// A click the user made while the window was busy, still waiting in the queue: the mouse press and
// release of a real click, and a click delivered through the event loop.
void QueueClick(QPushButton* button) {
    // A mouse event needs the position both within the button and on the screen; the centre is
    // certain to hit it.
    const QPointF local = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(local);
    // The event is created with new because postEvent takes ownership of it and deletes it after
    // delivery.
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // A queued call waits for the event loop; a direct one would click at once and test nothing
    // about waiting input.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// The space bar on the review list's current row, waiting in the queue: it flips the row's tick.
void QueueSpace(QTreeView* list) {
    // Press and release are both posted, as a real key sends them, and go to the list itself
    // whether or not it has the focus.
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// "Tovább >" pressed twice: the second click, queued, used to be taken while the page's work processed
// events, so that the window entered the next page before the work had run (the review skipped, the
// import run from the Finished page), and a key queued on the review list changed the ticks being
// imported. While a page works, such input is dropped.
TEST_F(WizardTest, InputQueuedWhileAPageWorksIsDropped) {
    Create();
    form->show();
    ChooseBank("MNB");
    ASSERT_EQ(form->PageIndex(), pgWelcome);

    // Welcome: the double click's second click waits when the fetch's page begins.
    QueueClick(Button("NextButton"));
    // Back and Cancel are queued as well as Next: a Cancel that got through would close the
    // window, which the visibility check below would notice.
    QueueClick(Button("BackButton"));
    QueueClick(Button("CancelButton"));
    // This step is made directly, so the three queued clicks are still waiting when the work of
    // the next page begins.
    Next();
    // Delivers whatever is still queued. Without it a click that had merely been delayed, and not
    // dropped, would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PageIndex(), pgSettings);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(work.calls, (QStringList{"LoadBankList", "FetchCurrentRates"}));
    // The mark has to be cleared when the work ends, or the review page would go on ignoring the
    // user.
    EXPECT_FALSE(form->PageWorkRunning());

    // On an idle page the queued key does reach the list: it flips the first row's tick and back.
    QTreeView* list = List("ListView");
    SetTicks("ListView", {true, false, false, true});
    // The space bar acts on the current row, so one has to be made current before the key is sent.
    list->setCurrentIndex(list->model()->index(0, 0));
    QueueSpace(list);
    QCoreApplication::processEvents();
    // Shows that the posted key does work on an idle page. Otherwise unchanged ticks after the
    // import would prove nothing.
    ASSERT_EQ(Ticks("ListView"), (QList<bool>{false, false, false, true}));
    QueueSpace(list);
    QCoreApplication::processEvents();
    ASSERT_EQ(Ticks("ListView"), (QList<bool>{true, false, false, true}));

    // Settings: a second click and a key on the list wait when the import's page begins.
    QueueSpace(list);
    QueueClick(Button("NextButton"));
    QueueClick(Button("CancelButton"));
    Next();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PageIndex(), pgFinished);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(work.calls, (QStringList{"LoadBankList", "FetchCurrentRates", "InsertCurrentRates"}));
    QList<bool> imported;
    // Reads the ticks from what the import received and not from the list on the page, since the
    // import is what a late key must not change.
    for (const TickedItem& row : work.importChoices.reviewRows) imported << row.ticked;
    EXPECT_EQ(imported, (QList<bool>{true, false, false, true}));
    EXPECT_TRUE(Memo().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// The bank code given to the import is the one the list's item was made from, also when it is longer
// than the five characters the item pads codes to.
TEST_F(WizardTest, ImportGetsTheWholeCodeOfTheSelectedBank) {
    // Codes of three, six and ten characters lie on both sides of the padding width. The last name
    // contains " - " itself, so the code has to end at the first separator and not at the last.
    work.bankList = {BankListItem("MNB", "Magyar Nemzeti Bank"), BankListItem("KHBANK", "K&H Bank"),
                     BankListItem("ABCDEFGHIJ", "Tíz betűs - bank")};
    for (int item = 0; item < work.bankList.size(); ++item) {
        SCOPED_TRACE(work.bankList[item].toStdString());
        Create();
        ChooseBank("MNB");
        // No activated signal is needed here: choosing MNB has already selected a code and enabled
        // Next, and the code is taken from the current item when the run goes on.
        Banks()->setCurrentIndex(item);
        Next();
        ASSERT_EQ(form->PageIndex(), pgSettings);
        Next();
        ASSERT_EQ(form->PageIndex(), pgFinished);
        EXPECT_EQ(work.importChoices.bankCode, BankCodeOfItem(work.bankList[item]));
        // The literal codes are checked too, because the form and BankCodeOfItem could agree on
        // the same wrong code.
        EXPECT_EQ(work.importChoices.bankCode, QStringList({"MNB", "KHBANK", "ABCDEFGHIJ"})[item]);
    }
}

// With three banks the captions were cut ("Magyar Nemzeti Bank (MN"): each stands whole inside the page,
// for three banks one a line, and for up to six two a line, clear of the controls around them.
TEST_F(WizardTest, BankCaptionsStandWholeForAnyNumberOfBanks) {
    // A copy of the fixture's sources, from which each round starts again; otherwise the extra
    // banks would add up from one round to the next.
    const QList<SourceInfo> standard = work.sources;
    for (int extra : {0, 1, 3}) {  // three, four and six banks
        SCOPED_TRACE(extra);
        work.sources = standard;
        for (int k = 0; k < extra; ++k) {
            // Copied from the first source so that the new bank is complete, then given a code and
            // a long caption of its own.
            SourceInfo more = standard.first();
            more.code = QStringLiteral("XB%1").arg(k);
            more.caption = QStringLiteral("Kereskedelmi és Hitelbank (XB%1)").arg(k);
            work.sources << more;
        }
        Create();
        // Shown and processed first, because positions and sizes are not final before the window
        // has been laid out.
        form->show();
        QCoreApplication::processEvents();
        TRadioGroup* group = Bank();
        ASSERT_EQ(group->count(), work.sources.size());
        const QRect page = group->parentWidget()->rect();
        // The smallest rectangle around the rate type and date groups. Any overlap with it counts,
        // even in a gap between the two.
        const QRect below = Tipus()->geometry().united(Find<QWidget>("datum")->geometry());
        for (int k = 0; k < group->count(); ++k) {
            QRadioButton* button = group->button(k);
            EXPECT_GE(button->width(), button->sizeHint().width()) << k;
            // A button's own position is relative to its group, so it is mapped to the page before
            // it is compared with the page and the controls on it.
            const QRect onPage(button->mapTo(group->parentWidget(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(page.contains(onPage)) << k;
            EXPECT_FALSE(onPage.intersects(below)) << k;
            EXPECT_FALSE(onPage.intersects(Banks()->geometry())) << k;
        }
        // With three banks each button has to stand lower than the one before, which rules out two
        // on a line.
        if (extra == 0)
            for (int k = 1; k < group->count(); ++k)
                EXPECT_GT(group->button(k)->y(), group->button(k - 1)->y());
    }
}

// A bank whose code the business system lacks could only be chosen under another bank's code: its own is
// offered, marked as new and not chosen by itself; chosen, the import writes under it (and registers it).
TEST_F(WizardTest, BankCodeTheBusinessSystemLacksIsOfferedAsNew) {
    // The business system's list holds three banks and lacks EKB, so choosing that one adds a
    // fourth item at index 3.
    Create();
    ChooseBank("EKB");
    ASSERT_EQ(Banks()->count(), 4);
    EXPECT_EQ(Banks()->itemText(3), QStringLiteral("EKB   - Európai Központi Bank (új)"));
    // The offer must be picked deliberately: nothing is selected and Next stays off, so a new bank
    // cannot be registered just by going on.
    EXPECT_EQ(Banks()->currentIndex(), -1);
    EXPECT_FALSE(Button("NextButton")->isEnabled());
    // Another bank of the business system drops the offer again.
    ChooseBank("MNB");
    EXPECT_EQ(Banks()->count(), 3);
    ChooseBank("EKB");
    Banks()->setCurrentIndex(3);
    // Sent by hand, as setCurrentIndex alone does not raise it and Next would stay disabled.
    emit Banks()->activated(3);
    ASSERT_TRUE(Button("NextButton")->isEnabled());
    Next();
    ASSERT_EQ(form->PageIndex(), pgSettings);
    Next();
    ASSERT_EQ(form->PageIndex(), pgFinished);
    EXPECT_EQ(work.importChoices.bank, QStringLiteral("EKB"));
    // The mark "(új)" and the padding belong to the item's text; the import receives the bare
    // code.
    EXPECT_EQ(work.importChoices.bankCode, QStringLiteral("EKB"));
}

}  // namespace
