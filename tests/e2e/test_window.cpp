// The window and the real work together, in this process: failed unattended runs must stop on the error
// page with numbered messages and leave the database as it was; interactive runs are driven through the
// controls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "E2eSupport.h"
#include "FbTestServer.h"
#include "IniFile.h"
#include "RadioGroup.h"
#include "RateSession.h"
#include "RateWork.h"
#include "RunContext.h"
#include "RunLog.h"
#include "StartupOptions.h"
#include "VkDialogs.h"
#include "main.h"
#include "vkNoDBServerSettings.h"

namespace {

// A choice of "Dátum képzés" (0 for T-2 ... 4 for T+2) and the day a rate is then stored under.
struct DateChoice {
    int choice;
    const char* date;
};

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        banks_ = new BankServers;
        banks_->ExportToThisProcess();
    }
    static void TearDownTestSuite() {
        delete banks_;
        banks_ = nullptr;
    }
    void SetUp() override { banks_->mnb.setAnswer(bankfixture::Answer::Ok); }

    // JPY is left out on purpose: the interactive test relies on it to see a missing currency
    // created. The names are the codes in lower case with two decimals, which is why the currency
    // checks expect lines such as "EUR eur 2".
    static void Prepare(const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "USD", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        // The book-keeping currency decides the target of the cross rates: with EUR here, a
        // fetched USD rate leads to a USD/EUR row besides the USD/HUF one.
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
        // The second bank gives the OTP tests an entry to find in the banks box, shown as "OTP   -
        // OTP Bank".
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'OTP Bank')");
    }

    // The run's options, as start-up would read them from the command line, on the database's server
    // settings.
    void SetOptions(const TestBusinessDatabase& db, bool silent) {
        // Starts from fresh options and replaces both members whole, so a test's own changes to
        // options_ or serverSettings_ must come after this call or they are lost.
        TStartupOptions o;
        o.DatabaseName = db.path();
        o.UserName = "SYSDBA";
        o.Password = "brovelin";
        o.Silent = silent;
        // An unattended run has nobody at the controls, so bank, rate type and the creation
        // switches must all come from the options. An interactive run gets the cross rates merely
        // enabled; the test ticks the box itself.
        if (silent) {
            o.BankCode = QStringLiteral("MNB");
            o.RateTypeIndex = 0;
            o.CreateMissingCurrencies = o.CreateCrossRates = o.CrossRatesEnabled = o.CreateReversedRates =
                true;
        } else {
            o.CrossRatesEnabled = true;  // "/crossenabled"
        }
        options_ = o;
        serverSettings_ = db.serverSettings();
    }

    // The context start-up builds for the run, with the standard texts it builds.
    RunContext Context() const { return E2eRunContext(options_, serverSettings_); }

    // An interactive run per date choice, ticking the central bank's EUR: the one row written, under the
    // choice's day at the rate given.
    void ExpectDateChoices(const TestBusinessDatabase& db, std::initializer_list<DateChoice> cases,
                           double rate);

    static BankServers* banks_;
    TStartupOptions options_;
    TvkRunServerSettings serverSettings_;
    // Texts of the message boxes in the order they came up; tests compare the whole list, so an
    // unexpected box fails them. Declared before dialogs_, whose callback appends to it, so the
    // list exists before the callback does and outlives it.
    QStringList boxes_;
    // The run's boxes: recorded and answered OK.
    TMessageDialogs dialogs_{[this](const MessageDlgCall& call) {
                                 boxes_ << call.text;
                                 return static_cast<int>(mrOk);
                             },
                             TStandardTexts::Hungarian()};
};
BankServers* WindowTest::banks_ = nullptr;

// The fixed beginning of a connection error, up to the point where the server's own text starts.
// That text varies, so callers compare with startsWith and check separately that something
// follows.
QString ConnectReport(const QString& path) {
    return QStringLiteral(
               "Hiba történt az adatbázishoz való csatlakozás közben!\n\nSzámitógép: Sajátgép\n"
               "Adatbázis: ") +
           path + QStringLiteral("\n\nHibaüzenet: ");
}

// Each case spoils one setting, the port or the password, and leaves the other as QString(). Both
// must end alike: window still open, error page shown, database unchanged.
TEST_F(WindowTest, UnattendedRunWithoutDatabaseStopsOnErrorPage) {
    struct Case {
        const char* what;
        QString port, password;
    } cases[] = {
        {"database server unreachable", QString::number(FreePort()), QString()},
        {"wrong login", QString(), "not-the-password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBusinessDatabase db(QStringLiteral("window_nodb"));
        Prepare(db);
        // Taken after the preparation and before the run, so that the comparison at the end sees
        // the run's changes alone.
        const QList<QStringList> before = db.snapshot();
        SetOptions(db, true);
        // Must stand between SetOptions, which would overwrite it with the working settings, and
        // Context(), which passes it on to the run.
        serverSettings_ = TestServerSettings(c.port, c.password);
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        EXPECT_TRUE(form.isVisible()) << "the window closed after a failed run";
        EXPECT_EQ(form.PageIndex(), pgErrorFinish);
        const QStringList entries = ErrorEntries(ErrorMemo(form));
        // The bank list at creation (its connection, then its query), and the import's connection.
        ASSERT_EQ(entries.size(), 3) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(entries[0].startsWith(ConnectReport(db.path()))) << entries[0].toStdString();
        // A longer entry than the fixed report proves that the server's message was appended. The
        // middle entry, from the bank list's query, is only counted, not compared.
        EXPECT_GT(entries[0].size(), ConnectReport(db.path()).size());
        EXPECT_TRUE(entries[2].startsWith(ConnectReport(db.path()))) << entries[2].toStdString();
        EXPECT_EQ(db.snapshot(), before);
        form.close();
    }
}

TEST_F(WindowTest, UnattendedRunWithBankServiceDownStopsOnErrorPage) {
    TestBusinessDatabase db("window_bankdown");
    Prepare(db);
    const QList<QStringList> before = db.snapshot();
    // Set before the form exists, so every call of the run meets the failure. SetUp of the next
    // test turns the answer back to Ok.
    banks_->mnb.setAnswer(bankfixture::Answer::Http500);
    SetOptions(db, true);
    const RunContext context = Context();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.PageIndex(), pgErrorFinish);
    const QStringList entries = ErrorEntries(ErrorMemo(form));
    // Exactly one entry also shows that the database side worked: the bank list was read without
    // an error and only the web service call failed.
    ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
    EXPECT_TRUE(
        entries[0].startsWith("Hiba történt az MNB árfolyam-webszolgáltatás hívása közben "
                              "(GetCurrentExchangeRates): "))
        << entries[0].toStdString();
    EXPECT_EQ(db.snapshot(), before);
    form.close();
}

TEST_F(WindowTest, UnattendedRunWithStatementRejectedHalfWayChangesNothing) {
    TestBusinessDatabase db("window_rejected");
    Prepare(db);
    // With the bank and HUF missing, the run has to insert into VHELY and DEVIZA as well as
    // ARFOLYAM before it reaches the refused USD row. The rollback is thereby tested over three
    // tables, not just over the rates.
    db.exec("DELETE FROM VHELY WHERE KOD = 'MNB'");
    db.exec("DELETE FROM DEVIZA WHERE KOD = 'HUF'");
    db.rejectRatesOf("USD");
    // The snapshot follows the two deletions and the rejection set-up; taken earlier, it would
    // differ from the final state even after a perfect rollback.
    const QList<QStringList> before = db.snapshot();
    SetOptions(db, true);
    const RunContext context = Context();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.PageIndex(), pgErrorFinish);
    const QStringList entries = ErrorEntries(ErrorMemo(form));
    ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
    EXPECT_TRUE(entries[0].contains(kRejectedMessage)) << entries[0].toStdString();
    // The bank row, HUF and the EUR rows written before the rejected row are gone again.
    EXPECT_EQ(db.snapshot(), before);
    form.close();
}

TEST_F(WindowTest, UnattendedOtpRunWithADownloadCutInsideARowChangesNothing) {
    TestBusinessDatabase db("window_otpcut");
    Prepare(db);
    db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('CHF', 'chf', 2)");
    const QList<QStringList> before = db.snapshot();
    // OTP's answer without a length, cut by the server's close two characters into CHF's deviza sell
    // price (CHF's is the last row; EUR, USD and JPY before it are whole).
    const QByteArray whole = BankServers::OtpCsv();
    // Finds the start of the CHF row (the +1 steps over the line break), then jumps nine times to
    // just behind the next semicolon. The first jump lands on the row's second field, the ninth on
    // its tenth, and two characters of that field are kept below. The row must exist and hold at
    // least nine semicolons: a failed search gives -1, which the +1 turns into 0, and the counting
    // would go on from the start of the text.
    qsizetype cut = whole.indexOf("\nCHF;") + 1;
    for (int k = 0; k < 9; ++k) cut = whole.indexOf(';', cut) + 1;
    banks_->otp.setCsv(whole.left(cut + 2));
    banks_->otp.setAnswer(bankfixture::Answer::CloseDelimited);
    const auto restore = qScopeGuard([] {
        banks_->otp.setCsv(BankServers::OtpCsv());
        banks_->otp.setAnswer(bankfixture::Answer::Ok);
    });
    SetOptions(db, true);
    // Replaces the MNB that SetOptions has just chosen for silent runs; the other silent options
    // stay.
    options_.BankCode = QStringLiteral("OTP");
    const RunContext context = Context();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.PageIndex(), pgErrorFinish);
    const QStringList entries = ErrorEntries(ErrorMemo(form));
    // Further entries are allowed here; the first one must name the failed page and carry the
    // reason that the download was cut short.
    ASSERT_GE(entries.size(), 1) << ErrorMemo(form).toStdString();
    EXPECT_TRUE(entries[0].startsWith("Hiba történt a weboldal megnyitása közben:"))
        << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains(RateSession::kCutShortMessage)) << entries[0].toStdString();
    EXPECT_EQ(db.snapshot(), before) << "nothing of a cut download was written";
    form.close();
}

// Drives an interactive current-rate run on the central bank's rates up to the review page.
struct Interactive {
    Interactive(const RunContext& context, TMessageDialogs& dialogs, const QString& selectionFile,
                int dateChoice)
        : work(context), form(work, context, dialogs) {
        form.SetRateSelectionFile(selectionFile);
        form.show();
        QApplication::processEvents();
        form.findChild<TRadioGroup*>("bank")->setItemIndex(0);
        form.findChild<TRadioGroup*>("datum")->setItemIndex(dateChoice);
    }
    // The review list's row whose first cell is text; invalid when none.
    QModelIndex Row(const QString& text) {
        const QAbstractItemModel* model = form.findChild<QTreeView*>("ListView")->model();
        for (int k = 0; k < model->rowCount(); ++k)
            if (model->index(k, 0).data().toString() == text) return model->index(k, 0);
        return {};
    }
    void Tick(const QStringList& codes) {
        QAbstractItemModel* model = form.findChild<QTreeView*>("ListView")->model();
        for (int k = 0; k < model->rowCount(); ++k) {
            const QModelIndex item = model->index(k, 0);
            ASSERT_TRUE(model->setData(item,
                                       codes.contains(item.data().toString()) ? Qt::Checked : Qt::Unchecked,
                                       Qt::CheckStateRole));
        }
    }
    QStringList Ticked() {
        QStringList codes;
        const QAbstractItemModel* model = form.findChild<QTreeView*>("ListView")->model();
        for (int k = 0; k < model->rowCount(); ++k)
            if (model->index(k, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                codes << model->index(k, 0).data().toString();
        return codes;
    }
    void Check(const char* name, bool on) { form.findChild<QCheckBox*>(name)->setChecked(on); }
    void Next() { form.findChild<QPushButton*>("NextButton")->click(); }

    // work must stay declared before form: members are built in this order and the form is given
    // work in its constructor; destruction goes the other way round, so the form never outlives
    // it.
    RateWork work;
    TCurrencyExchangeQueryMainForm form;
};

void WindowTest::ExpectDateChoices(const TestBusinessDatabase& db, std::initializer_list<DateChoice> cases,
                                   double rate) {
    SetOptions(db, false);
    QTemporaryDir dir;
    for (const DateChoice& c : cases) {
        SCOPED_TRACE(c.choice);
        db.exec("DELETE FROM ARFOLYAM");
        Interactive run(Context(), dialogs_, dir.filePath("arfolyam.ini"), c.choice);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
        run.Tick({"EUR"});
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
        EXPECT_EQ(
            RateLines(db),
            QStringList({RateLine(QString(c.date) + " 00:00:00", "MNB", "EUR", "HUF", rate, rate, rate)}));
    }
}

TEST_F(WindowTest, InteractiveRunWritesTickedRatesAndRemembersTheTicks) {
    TestBusinessDatabase db("window_interactive");
    Prepare(db);
    SetOptions(db, false);
    QTemporaryDir dir;
    const QString selection = dir.filePath("arfolyam.ini");
    {
        // The inner block destroys the window before the rows and the selection file are examined,
        // and before the second run opens the same file.
        Interactive run(Context(), dialogs_, selection, 2);
        ASSERT_TRUE(run.form.findChild<QPushButton*>("NextButton")->isEnabled());
        EXPECT_EQ(run.form.findChild<QComboBox*>("banks")->currentText(), "MNB   - Magyar Nemzeti Bank");
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
        EXPECT_TRUE(run.Ticked().isEmpty()) << "nothing is remembered yet";
        run.Tick({"USD", "JPY"});
        run.Check("cbCreateNonExistsCurrencies", true);
        run.Check("cbCreateCrossExchanges", true);
        run.Check("cbCreateReversedExchanges", true);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
    }
    const QString d = "2025.03.14 00:00:00";
    // The bank quotes JPY per 100, the database holds rates per single unit: 254.12345 / 100 =
    // 2.5412345 HUF for one yen. From these values the expected cross rate USD/EUR is 360.5 /
    // 400.12, about 0.901, and the reversed HUF/JPY rate is 1 / 2.5412345, about 0.3935.
    const double eur = 400.12, usd = 360.5, jpy = 254.12345 / 100;
    auto all = [&](const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "MNB", dkod, dkkod, v, v, v);
    };
    // EUR was not ticked: no EUR row; JPY was missing from DEVIZA and is created.
    EXPECT_EQ(RateLines(db), QStringList({all("HUF", "JPY", 1 / jpy), all("HUF", "USD", 1 / usd),
                                          all("JPY", "EUR", jpy / eur), all("JPY", "HUF", jpy),
                                          all("USD", "EUR", usd / eur), all("USD", "HUF", usd)}));
    EXPECT_EQ(CurrencyLines(db), QStringList({"EUR eur 2", "HUF huf 2", "JPY jpy 2", "USD usd 2"}));

    IniFile ini(selection, IniFile::Encoding::Utf8);
    ASSERT_TRUE(ini.load());
    // The section is the bank's name, not its code. An unticked currency is stored too, as "0",
    // not left out.
    EXPECT_EQ(ini.readString("Magyar Nemzeti Bank", "USD", ""), "1");
    EXPECT_EQ(ini.readString("Magyar Nemzeti Bank", "JPY", ""), "1");
    EXPECT_EQ(ini.readString("Magyar Nemzeti Bank", "EUR", ""), "0");

    // A second run finds the ticks again and, unchanged, writes the same rows.
    db.exec("DELETE FROM ARFOLYAM");
    {
        // Nothing but the ticks is carried over: this run sets none of the three creation boxes,
        // and the check below accepts the two direct HUF rows alone, without cross or reversed
        // rates.
        Interactive run(Context(), dialogs_, selection, 2);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings);
        QStringList ticked = run.Ticked();
        ticked.sort();
        EXPECT_EQ(ticked, QStringList({"JPY", "USD"}));
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
    }
    EXPECT_EQ(RateLines(db), QStringList({RateLine(d, "MNB", "JPY", "HUF", jpy, jpy, jpy),
                                          RateLine(d, "MNB", "USD", "HUF", usd, usd, usd)}));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// A company whose VHELY holds the central bank under a longer code (MNB01): choosing the bank chooses that
// row, as the first item the bank's code begins, and the rates go under it; no new row is offered or
// registered.
TEST_F(WindowTest, BankChosenByTheItemItsCodeBegins) {
    TestBusinessDatabase db("window_prefix_code");
    Prepare(db);
    db.exec("UPDATE VHELY SET KOD = 'MNB01' WHERE KOD = 'MNB'");
    SetOptions(db, false);
    QTemporaryDir dir;
    {
        Interactive run(Context(), dialogs_, dir.filePath("arfolyam.ini"), 2);
        auto* banks = run.form.findChild<QComboBox*>("banks");
        EXPECT_EQ(banks->currentText(), QStringLiteral("MNB01 - Magyar Nemzeti Bank"));
        for (int k = 0; k < banks->count(); ++k)
            EXPECT_FALSE(banks->itemText(k).endsWith(QStringLiteral("(új)")))
                << banks->itemText(k).toStdString();
        ASSERT_TRUE(run.form.findChild<QPushButton*>("NextButton")->isEnabled());
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
        run.Tick({"EUR"});
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
    }
    EXPECT_EQ(RateLines(db),
              QStringList({RateLine("2025.03.14 00:00:00", "MNB01", "EUR", "HUF", 400.12, 400.12, 400.12)}));
    EXPECT_EQ(BankLines(db), QStringList({"MNB01 Magyar Nemzeti Bank", "OTP OTP Bank"}));
}

// No other run is writing: a bank code whose registration collides with a row stored long before (the
// chosen item's code, cut at the separator from a longer one, is not registered, and the fixed row it
// then inserts is) fails at once, not after a minute of attempts as if another run were writing. The
// entry says in Hungarian which code was chosen and which row met a stored one; the server's text follows.
TEST_F(WindowTest, InteractiveRunWhoseRegistrationMeetsAStoredRowFailsAtOnce) {
    TestBusinessDatabase db("window_stored_key");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('KH - B', 'K&H Bank')");
    const QList<QStringList> before = db.snapshot();
    SetOptions(db, false);
    QTemporaryDir dir;
    Interactive run(Context(), dialogs_, dir.filePath("arfolyam.ini"), 2);
    auto* banks = run.form.findChild<QComboBox*>("banks");
    const int item = banks->findText(QStringLiteral("KH - B - K&H Bank"));
    ASSERT_GE(item, 0);
    banks->setCurrentIndex(item);
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
    run.Tick({"EUR"});
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgErrorFinish);
    const QStringList entries = ErrorEntries(ErrorMemo(run.form));
    ASSERT_EQ(entries.size(), 1) << ErrorMemo(run.form).toStdString();
    EXPECT_TRUE(entries[0].startsWith(
        QStringLiteral("A kiválasztott „KH” bankkód nem szerepel a VHELY táblában, ezért a program a bankot "
                       "„MNB” kóddal (Magyar Nemzeti Bank) venné fel, de a VHELY táblában már van „MNB” "
                       "kódú sor.")))
        << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains(QStringLiteral("Az adatbázis nem változott. A szerver üzenete: ")))
        << entries[0].toStdString();
    EXPECT_TRUE(
        entries[0].contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_VHELY\"")))
        << entries[0].toStdString();
    EXPECT_FALSE(entries[0].contains(QStringLiteral("Egy másik futás"))) << entries[0].toStdString();
    EXPECT_EQ(db.snapshot(), before);
}

// A key taken that no transaction holds where the import looks (the business system keeps bank names unique
// too, and the name of the row the import registers is another code's) would be met by every attempt: it
// is reported at once with the server's text, not after a round of attempts as another run's.
TEST_F(WindowTest, KeyTakenThatNoOtherTransactionHoldsFailsAtOnce) {
    TestBusinessDatabase db("window_unheld_key");
    Prepare(db);
    db.exec("DELETE FROM VHELY WHERE KOD = 'MNB'");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('XMNB', 'Magyar Nemzeti Bank')");
    db.exec("CREATE UNIQUE INDEX UQ_VHELY_NEV ON VHELY (NEV)");
    const QList<QStringList> before = db.snapshot();
    SetOptions(db, true);
    qputenv("ARFOLYAM_WRITE_ATTEMPTS", "3");
    const auto restore = qScopeGuard([] { qunsetenv("ARFOLYAM_WRITE_ATTEMPTS"); });
    const RunContext context = Context();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    ASSERT_EQ(form.PageIndex(), pgErrorFinish);
    const QStringList entries = ErrorEntries(ErrorMemo(form));
    ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
    EXPECT_TRUE(entries[0].contains(QStringLiteral("UQ_VHELY_NEV"))) << entries[0].toStdString();
    EXPECT_FALSE(entries[0].contains(QStringLiteral("Egy másik futás"))) << entries[0].toStdString();
    EXPECT_EQ(db.snapshot(), before);
    form.close();
}

// While the import waits for another run's writes to be committed, the window goes on handling its
// events: here a timer of the window's thread ends the other writer, and the run then finishes. A wait
// that blocked the thread would fire the timer only after the run had given up.
TEST_F(WindowTest, PausesBetweenAttemptsLetTheWindowWork) {
    struct Case {
        const char* name;
        // Holds the other writer's work after the window is made (its bank list has connected already).
        std::function<std::unique_ptr<fbtest::HeldTransaction>(TestBusinessDatabase&)> hold;
    };
    const Case cases[] = {
        {"another run's uncommitted update of a rate the import replaces",
         [](TestBusinessDatabase& db) {
             db.exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
                                    "VALUES ('%1', 'MNB', 'EUR', 'HUF', 1, 1, 1)")
                         .arg(kMnbCurrentDay));
             auto holder = std::make_unique<fbtest::HeldTransaction>(db.path());
             holder->exec(QStringLiteral("UPDATE ARFOLYAM SET KOZEP = 2 WHERE DAT = '%1' AND DKOD = 'EUR'")
                              .arg(kMnbCurrentDay));
             return holder;
         }},
        {"another program creating the lock tables",
         [](TestBusinessDatabase& db) { return LockTablesBeingCreated(db); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("window_pauses%1").arg(++n));
        Prepare(db);
        SetOptions(db, true);
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        std::unique_ptr<fbtest::HeldTransaction> holder = c.hold(db);
        int pageAtRelease = -1;
        QTimer::singleShot(1500, &form, [&] {
            pageAtRelease = form.PageIndex();
            holder->commit();
        });
        RunUnattended(form);
        EXPECT_EQ(pageAtRelease, pgDatabaseInsert) << "the timer did not run while the import waited";
        EXPECT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(RateLines(db).contains(
            RateLine("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 400.12, 400.12, 400.12)))
            << RateLines(db).join('\n').toStdString();
        EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
    }
}

// The connections that come before any import wait for the lock tables another program is creating as the
// import's do, with the window handling its events: the bank list read while the window is made, and the
// catch-up's look at the latest stored day. A timer of the window's thread ends the other program's
// creation; a wait that blocked the thread would fire it only after the connection had given up.
TEST_F(WindowTest, PausesOfTheFirstConnectionsLetTheWindowWork) {
    {
        SCOPED_TRACE("the bank list, while the window is made");
        TestBusinessDatabase db("window_pause_bank_list");
        Prepare(db);
        SetOptions(db, false);
        std::unique_ptr<fbtest::HeldTransaction> holder = LockTablesBeingCreated(db);
        bool released = false;
        QObject timerOwner;  // gone before the holder
        QTimer::singleShot(1500, &timerOwner, [&] {
            released = true;
            holder->commit();
        });
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        EXPECT_TRUE(released) << "the timer did not run while the bank list waited";
        EXPECT_EQ(form.PageIndex(), pgWelcome) << ErrorMemo(form).toStdString();
        EXPECT_EQ(form.findChild<QComboBox*>("banks")->count(), 2);
    }
    {
        SCOPED_TRACE("the catch-up's first connection");
        TestBusinessDatabase db("window_pause_catchup");
        Prepare(db);
        SetOptions(db, true);
        options_.CatchUp = true;
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        std::unique_ptr<fbtest::HeldTransaction> holder = LockTablesBeingCreated(db);
        int pageAtRelease = -1;
        QTimer::singleShot(1500, &form, [&] {
            pageAtRelease = form.PageIndex();
            holder->commit();
        });
        RunUnattended(form);
        EXPECT_EQ(pageAtRelease, pgConnect) << "the timer did not run while the catch-up waited";
        EXPECT_FALSE(ErrorMemo(form).contains(QStringLiteral("csatlakozás közben")))
            << ErrorMemo(form).toStdString();
        form.close();
    }
}

// An interactive run leaves one record however it ends: finished, cancelled with the Cancel button, or the
// window closed; nobody asked for an exit status.
TEST_F(WindowTest, InteractiveRunsWriteOneRecordHoweverTheyEnd) {
    TestBusinessDatabase db("window_run_log");
    Prepare(db);
    SetOptions(db, false);
    QTemporaryDir dir;
    const QString selection = dir.filePath("arfolyam.ini");
    const QString log = dir.filePath("runs.jsonl");
    // Makes a new record and logger for each run, all on the same file, so the records must pile
    // up one after the other instead of replacing each other. The user in the record comes from
    // the "/u" argument.
    auto runLogOf = [&] {
        return std::make_unique<RunLogger>(BeginRunRecord({"arfolyam", "/d" + db.path(), "/uANNA"}), log);
    };
    {
        // The context holds a bare pointer to the logger. Declaring the logger first in the block
        // makes it outlive the context and the window, which may still write its record while
        // closing.
        const auto runLog = runLogOf();
        RunContext context = Context();
        context.runLog = runLog.get();
        Interactive run(context, dialogs_, selection, 2);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
        run.Tick({"USD"});
        run.Check("cbCreateReversedExchanges", true);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
        EXPECT_TRUE(runLog->written()) << "written as soon as the run finished";
    }
    {
        const auto runLog = runLogOf();
        RunContext context = Context();
        context.runLog = runLog.get();
        Interactive run(context, dialogs_, selection, 2);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings);
        // Cancelled on the review page, after the rates were fetched but before any was written;
        // the record must therefore show zero rows.
        run.form.findChild<QPushButton*>("CancelButton")->click();
    }
    {
        const auto runLog = runLogOf();
        RunContext context = Context();
        context.runLog = runLog.get();
        Interactive run(context, dialogs_, selection, 2);
        // Closed without a single step taken, the earliest end a run can have.
        run.form.close();
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> records;
    // Each record is one line of JSON; splitting at the line breaks leaves an empty last piece
    // after the final one, which is skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) records << QJsonDocument::fromJson(line).object();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject& finished = records[0];
    EXPECT_EQ(finished.value("outcome").toString(), "finished");
    // The default of true makes a missing key fail the check instead of passing for false. The -1
    // given to toInt further down does the same for a missing row count.
    EXPECT_FALSE(finished.value("unattended").toBool(true));
    EXPECT_EQ(finished.value("user").toString(), "ANNA");
    EXPECT_EQ(finished.value("kind").toString(), "current");
    EXPECT_EQ(finished.value("bank").toString(), "MNB");
    EXPECT_EQ(finished.value("currencies").toArray(), QJsonArray({"USD"}));
    EXPECT_EQ(finished.value("rows").toObject().value("bank").toInt(), 1);
    EXPECT_EQ(finished.value("rows").toObject().value("reversed").toInt(), 1);
    EXPECT_EQ(finished.value("firstDay").toString(), kMnbCurrentDay);
    // The key must be present with an explicit null: an absent key gives an undefined value, for
    // which isNull() is false.
    EXPECT_TRUE(finished.value("exitStatus").isNull());
    EXPECT_EQ(records[1].value("outcome").toString(), "cancelled");
    EXPECT_EQ(records[2].value("outcome").toString(), "closed");
    for (const QJsonObject& r : records.mid(1)) {
        EXPECT_EQ(r.value("rows").toObject().value("bank").toInt(-1), 0);
        EXPECT_EQ(r.value("errors").toArray(), QJsonArray());
    }
}

// The program's INI file cannot be written (its folder is a file, which stops root too): the user is
// warned, and the rates are written all the same.
TEST_F(WindowTest, InteractiveRunWithAnUnwritableProgramIniStillWritesTheRates) {
    TestBusinessDatabase db("window_unwritable_ini");
    Prepare(db);
    SetOptions(db, false);
    QTemporaryDir dir;
    // An ordinary file stands where the folder should be, so no path below it can be opened,
    // whatever rights the user has.
    const QString notAFolder = dir.filePath("not-a-folder");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Looks like a remembered tick for USD. The review page must still come up with nothing
        // ticked, and the file must hold these very bytes at the end.
        f.write("[Magyar Nemzeti Bank]\nUSD=1\n");
    }
    const QString selection = notAFolder + "/arfolyam.ini";
    {
        Interactive run(Context(), dialogs_, selection, 2);
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
        EXPECT_TRUE(run.Ticked().isEmpty());
        run.Tick({"USD"});
        run.Next();
        ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
    }
    // Exactly one warning, naming the path with the platform's separators; an extra box at reading
    // time would fail the comparison too.
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("A kiválasztott devizák nem menthetők: %1")
                                      .arg(QDir::toNativeSeparators(selection))});
    const double usd = 360.5;
    EXPECT_EQ(RateLines(db),
              QStringList({RateLine("2025.03.14 00:00:00", "MNB", "USD", "HUF", usd, usd, usd)}));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Magyar Nemzeti Bank]\nUSD=1\n"));
}

TEST_F(WindowTest, InteractiveDateChoicesMoveFridaysRatesOntoBankingDays) {
    TestBusinessDatabase db("window_dates");
    Prepare(db);
    ExpectDateChoices(
        db, {{0, "2025.03.12"}, {1, "2025.03.13"}, {2, "2025.03.14"}, {3, "2025.03.17"}, {4, "2025.03.17"}},
        400.12);
}

// Good Friday is a holiday since 2017: the central bank's rates of Maundy Thursday 2026 (2 April) taken
// for the next day or the one after go past Good Friday and Easter Monday to Tuesday 7 April.
TEST_F(WindowTest, InteractiveDateChoicesStepOverGoodFriday) {
    TestBusinessDatabase db("window_good_friday");
    Prepare(db);
    banks_->mnb.setDocument(
        QStringLiteral("GetCurrentExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument({{"2026-04-02", "EUR", "1", "399,99"}}));
    const auto restore = qScopeGuard([] {
        banks_->mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                                BankServers::CurrentRatesDocument());
    });
    ExpectDateChoices(
        db, {{0, "2026.03.31"}, {1, "2026.04.01"}, {2, "2026.04.02"}, {3, "2026.04.07"}, {4, "2026.04.07"}},
        399.99);
}

TEST_F(WindowTest, OtpRatesReachTheReviewPageByRateType) {
    TestBusinessDatabase db("window_otp_review");
    Prepare(db);
    SetOptions(db, false);
    QTemporaryDir dir;
    // EUR of the download: middle 401,25; cash 384,00/418,50; cheque 390,10/412,40; account 393,22/409,28.
    const struct {
        int rateType;
        bool onlyMiddle;
        QStringList header;
        QStringList eur;
    } cases[] = {
        {0,
         false,
         {"Pénznem", "Egység", "Közép", "Eladási", "Vételi"},
         {"EUR", "1", "401.25", "409.28", "393.22"}},
        {1,
         false,
         {"Pénznem", "Egység", "Közép", "Eladási", "Vételi"},
         {"EUR", "1", "401.25", "418.50", "384.00"}},
        {2,
         false,
         {"Pénznem", "Egység", "Közép", "Eladási", "Vételi"},
         {"EUR", "1", "401.25", "412.40", "390.10"}},
        {0, true, {"Pénznem", "Egység", "Közép"}, {"EUR", "1", "401.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateType);
        SCOPED_TRACE(c.onlyMiddle);
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
        form.show();
        QApplication::processEvents();
        form.findChild<TRadioGroup*>("bank")->setItemIndex(1);
        EXPECT_EQ(form.findChild<QComboBox*>("banks")->currentText(), "OTP   - OTP Bank");
        form.findChild<TRadioGroup*>("tipus")->setItemIndex(c.rateType);
        form.findChild<QCheckBox*>("cbOnlyMiddleExchangeRate")->setChecked(c.onlyMiddle);
        form.findChild<QPushButton*>("NextButton")->click();
        ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();

        const QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
        QStringList header;
        for (int k = 0; k < list->columnCount(); ++k)
            header << list->headerData(k, Qt::Horizontal).toString();
        EXPECT_EQ(header, c.header);
        ASSERT_EQ(list->rowCount(), 4);
        QStringList eur, jpy;
        for (int k = 0; k < list->columnCount(); ++k) {
            eur << list->index(0, k).data().toString();
            jpy << list->index(2, k).data().toString();
        }
        EXPECT_EQ(eur, c.eur);
        // The bank's prices stay per its unit on the review page.
        EXPECT_EQ(jpy.mid(0, 3), QStringList({"JPY", "100", "258.30"}));
        EXPECT_FALSE(form.findChild<QLabel*>("DateTimeLabel")->text().isEmpty());
        form.close();
    }
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// Serves other documents of the central bank for one test and puts the suite's own back afterwards.
struct ServedDocuments {
    // Create it before setting a document: it saves nothing, and its destructor puts the suite's
    // two standard documents back, also when an ASSERT ends the test. The server is held by
    // reference and must outlive it.
    explicit ServedDocuments(bankfixture::MnbFixtureServer& server) : mnb(server) {}
    ~ServedDocuments() {
        mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), BankServers::CurrentRatesDocument());
        mnb.setDocument(QStringLiteral("GetExchangeRates"), BankServers::HistoryRatesDocument());
    }
    bankfixture::MnbFixtureServer& mnb;
};

TEST_F(WindowTest, InteractiveHistoryRunAsksForTheTickedCurrenciesAndWritesEveryFetchedRate) {
    TestBusinessDatabase db("window_history");
    Prepare(db);
    SetOptions(db, false);
    QTemporaryDir dir;
    banks_->mnb.clearRequests();
    const RunContext context = Context();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
    form.show();
    QApplication::processEvents();
    form.findChild<TRadioGroup*>("bank")->setItemIndex(0);
    form.findChild<QCheckBox*>("cbQueryExchangeHistory")->setChecked(true);
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgHistorySettings) << ErrorMemo(form).toStdString();

    auto* currencies = form.findChild<QTreeWidget*>("lvConnectDatabase");
    ASSERT_EQ(currencies->topLevelItemCount(), 2);
    EXPECT_EQ(currencies->topLevelItem(0)->text(0), "EUR");
    EXPECT_EQ(currencies->topLevelItem(1)->text(0), "USD");
    currencies->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // The answer holds the one currency asked for (one that named USD too would be refused).
    ServedDocuments served(banks_->mnb);
    banks_->mnb.setDocument(QStringLiteral("GetExchangeRates"),
                            bankfixture::MnbFixtureServer::BuildRatesDocument(
                                {{"2025-01-02", "EUR", "1", "410,5"}, {"2025-01-03", "EUR", "1", "411"}},
                                true, QStringLiteral("MNBExchangeRates")));
    form.findChild<QLineEdit*>("meFromDate")->setText("2025.01.02");
    form.findChild<QLineEdit*>("meToDate")->setText("2025.01.03");
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();

    QString body;
    for (const bankfixture::RecordedRequest& request : banks_->mnb.requests())
        if (bankfixture::MnbFixtureServer::OperationOf(request) == "GetExchangeRates")
            body = QString::fromUtf8(request.body);
    EXPECT_TRUE(body.contains(QRegularExpression("startDate>2025-01-02<"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QRegularExpression("endDate>2025-01-03<"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QRegularExpression("currencyNames>EUR<"))) << body.toStdString();

    // The review list shows every fetched rate, ticked; with one currency asked for, no cross rates.
    const QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(0, 0).data().toString(), "2025.01.02");
    EXPECT_EQ(list->index(0, 1).data().toString(), "EUR");
    EXPECT_EQ(list->index(0, 3).data().toString(), "410.50");
    EXPECT_EQ(list->index(1, 0).data().toString(), "2025.01.03");
    auto* cross = form.findChild<QCheckBox*>("cbCreateCrossExchanges");
    EXPECT_FALSE(cross->isEnabled());
    cross->setChecked(true);
    form.findChild<QCheckBox*>("cbCreateReversedExchanges")->setChecked(true);
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();

    const QString d2 = "2025.01.02 00:00:00", d3 = "2025.01.03 00:00:00";
    auto all = [](const QString& d, const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "MNB", dkod, dkkod, v, v, v);
    };
    EXPECT_EQ(RateLines(db), QStringList({all(d2, "EUR", "HUF", 410.5), all(d2, "HUF", "EUR", 1 / 410.5),
                                          all(d3, "EUR", "HUF", 411), all(d3, "HUF", "EUR", 1 / 411.0)}));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    form.close();
}

// A current fetch after a history query in the same window: the history's USD (CHF once) used to stay in the
// client's list, show on the review page of the current rates and, ticked, be written under the current
// rate date with its January value.
TEST_F(WindowTest, CurrentFetchAfterAHistoryQueryReviewsAndWritesItsOwnRatesAlone) {
    TestBusinessDatabase db("window_second_query");
    Prepare(db);
    SetOptions(db, false);
    ServedDocuments served(banks_->mnb);
    banks_->mnb.setDocument(QStringLiteral("GetExchangeRates"),
                            bankfixture::MnbFixtureServer::BuildRatesDocument(
                                {{"2025-01-02", "USD", "1", "440,5"}, {"2025-01-02", "EUR", "1", "410,5"}},
                                true, QStringLiteral("MNBExchangeRates")));
    // Today's rates without USD: a USD on their review page could only be the history's.
    banks_->mnb.setDocument(
        QStringLiteral("GetCurrentExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument({{kMnbCurrentDay, "EUR", "1", "400,12"},
                                                           {kMnbCurrentDay, "JPY", "100", "254,12345"},
                                                           {kMnbCurrentDay, "GBP", "1", "470,1"}}));
    QTemporaryDir dir;
    Interactive run(Context(), dialogs_, dir.filePath("arfolyam.ini"), 2);
    run.Check("cbQueryExchangeHistory", true);
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgHistorySettings) << ErrorMemo(run.form).toStdString();
    run.form.findChild<QLineEdit*>("meFromDate")->setText("2025.01.02");
    run.form.findChild<QLineEdit*>("meToDate")->setText("2025.01.02");
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
    ASSERT_TRUE(run.Row("2025.01.02").isValid());

    // Back to the start (the review page offers no Back; the page is set as a queued click once did),
    // and the current rates instead.
    run.form.SetPageIndex(pgWelcome);
    run.Check("cbQueryExchangeHistory", false);
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgSettings) << ErrorMemo(run.form).toStdString();
    const QAbstractItemModel* list = run.form.findChild<QTreeView*>("ListView")->model();
    QStringList reviewed;
    for (int k = 0; k < list->rowCount(); ++k) reviewed << list->index(k, 0).data().toString();
    EXPECT_EQ(reviewed, QStringList({"EUR", "JPY", "GBP"}));
    run.Tick({"USD", "EUR"});
    run.Check("cbCreateNonExistsCurrencies", true);
    run.Next();
    ASSERT_EQ(run.form.PageIndex(), pgFinished) << ErrorMemo(run.form).toStdString();
    EXPECT_EQ(RateLines(db),
              QStringList({RateLine("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 400.12, 400.12, 400.12)}));
    EXPECT_EQ(CurrencyLines(db), QStringList({"EUR eur 2", "HUF huf 2", "USD usd 2"}));
}

// Unattended runs as the business system starts them: a history run asks for 1 January of this year to
// today; an answer without a rate, a rate of unknown unit and an implausible rate each stop the run on the
// error page with the database as it was.
TEST_F(WindowTest, UnattendedRunsRefuseAnswersThatWouldStoreNothingOrWrongRates) {
    using bankfixture::MnbFixtureServer;
    const QString d = kMnbCurrentDay;
    const struct Case {
        const char* what;
        bool history;
        QString document;
        QString entryStart;
    } cases[] = {
        {"history answer without a rate", true,
         MnbFixtureServer::BuildRatesDocument({}, true, "MNBExchangeRates"),
         QStringLiteral("Az MNB nem küldött árfolyamot a lekérdezett időszakra: %1 - %2")
             .arg(DateOf(Today()).toString("yyyy.01.01"), DateOf(Today()).toString("yyyy.MM.dd"))},
        {"blank history result", true, QStringLiteral(" "),
         QStringLiteral("Az MNB nem küldött árfolyamot a lekérdezett időszakra: ")},
        {"current JPY without a unit", false,
         MnbFixtureServer::BuildRatesDocument({{d, "EUR", "1", "400,12"}, {d, "JPY", "", "254,12345"}}),
         QStringLiteral("A(z) JPY árfolyamának egysége ismeretlen")},
        {"history JPY of unit 0", true,
         MnbFixtureServer::BuildRatesDocument({{DateOf(Today()).toString("yyyy-01-01"), "EUR", "1", "410,5"},
                                               {DateOf(Today()).toString("yyyy-01-01"), "JPY", "0", "2,5"}},
                                              true, "MNBExchangeRates"),
         QStringLiteral("A(z) JPY árfolyamának egysége ismeretlen")},
        {"current negative rate", false, MnbFixtureServer::BuildRatesDocument({{d, "EUR", "1", "-5,25"}}),
         QStringLiteral("A(z) EUR eladási árfolyama (2025.03.14) nem elfogadható: -5,25")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBusinessDatabase db(QStringLiteral("window_refused"));
        Prepare(db);
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('JPY', 'jpy', 2)");
        const QList<QStringList> before = db.snapshot();
        SetOptions(db, true);
        options_.QueryHistory = c.history;
        ServedDocuments served(banks_->mnb);
        banks_->mnb.setDocument(
            c.history ? QStringLiteral("GetExchangeRates") : QStringLiteral("GetCurrentExchangeRates"),
            c.document);
        banks_->mnb.clearRequests();
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.PageIndex(), pgErrorFinish);
        const QStringList entries = ErrorEntries(ErrorMemo(form));
        ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(entries[0].startsWith(c.entryStart)) << entries[0].toStdString();
        EXPECT_EQ(db.snapshot(), before);
        if (c.history) {
            QString body;
            for (const bankfixture::RecordedRequest& request : banks_->mnb.requests())
                if (MnbFixtureServer::OperationOf(request) == "GetExchangeRates")
                    body = QString::fromUtf8(request.body);
            EXPECT_TRUE(body.contains(DateOf(Today()).toString("'startDate>'yyyy-01-01'<'")))
                << body.toStdString();
            EXPECT_TRUE(body.contains(DateOf(Today()).toString("'endDate>'yyyy-MM-dd'<'")))
                << body.toStdString();
        }
        form.close();
    }
}

}  // namespace
