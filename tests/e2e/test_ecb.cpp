// The European Central Bank's reference rates from its stand-in: the real program unattended (today's file
// and a range of the history, with cross and reversed rates), and the window driven through a history
// query.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>

#include "Clock.h"
#include "E2eSupport.h"
#include "EcbReader.h"
#include "RadioGroup.h"
#include "RateWork.h"
#include "VkDialogs.h"
#include "main.h"

namespace {

class EcbProgramTest : public ProgramRunTest {
  protected:
    static QStringList FilesAsked() {
        QStringList files;
        for (const bankfixture::RecordedRequest& request : banks_->ecb.requests())
            files << bankfixture::EcbFixtureServer::FileOf(request);
        return files;
    }
    static QString Day(TDateTime day) { return FormatDateTime(QStringLiteral("yyyy.mm.dd 00:00:00"), day); }
    // A scheduled run with the switches on a database of its own, against stand-ins of its own served as
    // serve asks, that must leave the database as it was.
    static ProgramRun ScheduledRunChangingNothing(const QString& database, const QStringList& switches,
                                                  const std::function<void(BankServers&)>& serve) {
        BankServers banks;
        serve(banks);
        TestBusinessDatabase db(database);
        Prepare(db);
        const QList<QStringList> before = db.snapshot();
        ProgramRun run = RunProgram(db.path(), QStringList{"/silent", "/exitcode"} + switches, banks);
        EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
        EXPECT_EQ(db.snapshot(), before);
        return run;
    }
};

TEST_F(EcbProgramTest, CurrentRatesWithCrossAndReversedRates) {
    TestBusinessDatabase db("e2e_ecb");
    Prepare(db);
    banks_->ecb.clearRequests();
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/bEKB", "/cross", "/reversed", "/createcurrency"}, *banks_);
    ExpectEndedByItself(run);
    EXPECT_EQ(FilesAsked(), QStringList({"eurofxref-daily.xml"}));
    // Forint per unit from the quotes per euro: 400 / 1.25 and 400 / 160. GBP is not in DEVIZA.
    const QString d = Day(BankServers::EcbDays()[0]);
    const double eur = 400, usd = 320, jpy = 2.5;
    // A reference rate has no buying or selling side, so one value is expected in all three rate
    // columns.
    auto all = [&](const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "EKB", dkod, dkkod, v, v, v);
    };
    // The lists are compared unsorted, so the rows must stand in the order RateLines gives: by
    // DKOD, then DKKOD. Cross rows divide by the rate of the book-keeping currency: USD 320 / 400
    // = 0.8 and JPY 2.5 / 400 = 0.00625 EUR. Unlike in the history test, no HUF to EUR row is
    // expected.
    EXPECT_EQ(RateLines(db),
              QStringList({all("EUR", "HUF", eur), all("HUF", "JPY", 1 / jpy), all("HUF", "USD", 1 / usd),
                           all("JPY", "EUR", jpy / eur), all("JPY", "HUF", jpy), all("USD", "EUR", usd / eur),
                           all("USD", "HUF", usd)}));
    // Prepare registers no bank, so this row was added by the run itself.
    EXPECT_EQ(BankLines(db), QStringList({"EKB Európai Központi Bank"}));
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
}

TEST_F(EcbProgramTest, HistoryTakesTheRangesDaysOfTheFileThatHoldsThem) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    TestBusinessDatabase db("e2e_ecb_history");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('EKB', 'Európai Központi Bank')");
    // The range is 1 January to the program's today, a Wednesday in June: more than 90 days, so the whole
    // history is read, and its day of last year is passed over, not refused. The stand-in speaks plain HTTP
    // here: the test's certificates are not valid yet on the program's day.
    const TDateTime today = EncodeDate(2026, 6, 10);
    bankfixture::EcbFixtureServer ecb(false);
    ecb.setFile(QStringLiteral("eurofxref-hist-90d.xml"), BankServers::EcbFile(true, false, today));
    ecb.setFile(QStringLiteral("eurofxref-hist.xml"), BankServers::EcbFile(true, true, today));
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/history", "/bEKB", "/cross", "/reversed"}, *banks_,
                   {{},
                    QList<QPair<QString, QString>>{{"ARFOLYAM_ECB_URL", ecb.url()}} +
                        FakeClock(QStringLiteral("2026-06-10 18:00"))});
    ExpectEndedByItself(run);
    QStringList asked;
    for (const bankfixture::RecordedRequest& request : ecb.requests())
        asked << bankfixture::EcbFixtureServer::FileOf(request);
    EXPECT_EQ(asked, QStringList({"eurofxref-hist.xml"}));

    const QList<TDateTime> days = BankServers::EcbDays(today);
    auto all = [](TDateTime day, const char* dkod, const char* dkkod, double v) {
        return RateLine(Day(day), "EKB", dkod, dkkod, v, v, v);
    };
    auto rows = [&](TDateTime day, double eur, double usd, double jpy) {
        return QStringList({all(day, "EUR", "HUF", eur), all(day, "HUF", "EUR", 1 / eur),
                            all(day, "HUF", "JPY", 1 / jpy), all(day, "HUF", "USD", 1 / usd),
                            all(day, "JPY", "EUR", jpy / eur), all(day, "JPY", "HUF", jpy),
                            all(day, "USD", "EUR", usd / eur), all(day, "USD", "HUF", usd)});
    };
    EXPECT_EQ(RateLines(db), rows(days[1], 402, 335, 402 / 160.8) + rows(days[0], 400, 320, 2.5));
    EXPECT_EQ(BankLines(db), QStringList({"EKB Európai Központi Bank"}));
}

TEST_F(EcbProgramTest, DayWithoutForintIsAnErrorAndNothingIsWritten) {
    TestBusinessDatabase db("e2e_ecb_nohuf");
    Prepare(db);
    BankServers banks;
    const TDateTime day = BankServers::EcbDays()[0];
    // A valid day with a dollar quote but no HUF: without forint per euro, the 1.25 cannot be
    // turned into a forint rate.
    banks.ecb.setFile(QStringLiteral("eurofxref-daily.xml"),
                      bankfixture::EcbFixtureServer::BuildFile(
                          {{FormatDateTime(QStringLiteral("yyyy-mm-dd"), day), {{"USD", "1.2500"}}}}));
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/exitcode", "/bEKB"}, banks);
    EXPECT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    // The expected text comes from the reader's own function, so the message must name this day,
    // while its wording can change without touching the test.
    EXPECT_TRUE(run.output.contains(EcbReader::NoForintText(day))) << run.output.toStdString();
    EXPECT_TRUE(RateLines(db).isEmpty());
}

// The exit status tells the kind of the fault whichever bank it came from: an answer that arrived but
// cannot be stored as it came is data (5), one that could not be fetched is the bank's (3). The European
// Central Bank's refusals once left the fetch step as bank faults. Nothing is written in any case.
TEST_F(EcbProgramTest, ExitStatusTellsTheKindOfTheFaultForEveryBank) {
    using bankfixture::Answer;
    using bankfixture::EcbFixtureServer;
    using bankfixture::MnbFixtureServer;
    const QString today = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today());
    const QString lastYear = QStringLiteral("%1-12-30").arg(DateOf(Today()).year() - 1);
    auto ecbDay = [&](const char* usd) {
        return EcbFixtureServer::BuildFile({{today, {{"USD", QString::fromLatin1(usd)}, {"HUF", "400.00"}}}});
    };
    auto mnbDocument = [](const QString& day, const char* eur, const char* root) {
        return MnbFixtureServer::BuildRatesDocument({{day, "EUR", "1", QString::fromLatin1(eur)}}, true,
                                                    QString::fromLatin1(root));
    };
    const struct {
        const char* name;
        QStringList switches;
        std::function<void(BankServers&)> serve;
        const char* what;  // a piece of the first error
        int status;
    } cases[] = {
        {"EKB: a rate that is no number",
         {"/bEKB"},
         [&](BankServers& b) { b.ecb.setFile("eurofxref-daily.xml", ecbDay("NaN")); },
         "\"NaN\"",
         5},
        {"MNB: a rate that is no number",
         {"/bMNB"},
         [&](BankServers& b) {
             b.mnb.setDocument("GetCurrentExchangeRates",
                               mnbDocument(kMnbCurrentDay, "NaN", "MNBCurrentExchangeRates"));
         },
         "„NaN”",
         5},
        {"EKB: a day without a forint rate",
         {"/bEKB"},
         [&](BankServers& b) {
             b.ecb.setFile("eurofxref-daily.xml", EcbFixtureServer::BuildFile({{today, {{"USD", "1.25"}}}}));
         },
         "Nincs forintárfolyam",
         5},
        {"EKB: a day's file of thousands of days",
         {"/bEKB"},
         [&](BankServers& b) {
             b.ecb.setFile("eurofxref-daily.xml",
                           EcbFixtureServer::SyntheticHistory(DateOf(Today()), 5000, 31));
         },
         "egynél több napot",
         5},
        {"EKB: a history file nested wrongly",
         {"/bEKB", "/history"},
         [&](BankServers& b) { b.ecb.setAnswer(Answer::MalformedXml); },
         "Az Európai Központi Bank árfolyamfájlja",  // malformed, not a day that is no date
         5},
        {"MNB: today's rates dated after today",
         {"/bMNB"},
         [&](BankServers& b) {
             b.mnb.setDocument("GetCurrentExchangeRates",
                               mnbDocument(FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today() + 3), "400,5",
                                           "MNBCurrentExchangeRates"));
         },
         "a mai nap",
         5},
        {"EKB: today's rates dated after today",
         {"/bEKB"},
         [&](BankServers& b) {
             b.ecb.setFile(
                 "eurofxref-daily.xml",
                 EcbFixtureServer::BuildFile({{FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today() + 3),
                                               {{"USD", "1.25"}, {"HUF", "400.00"}}}}));
         },
         "a mai nap",
         5},
        {"MNB: a history day outside the range",
         {"/bMNB", "/history"},
         [&](BankServers& b) {
             b.mnb.setDocument("GetExchangeRates", mnbDocument(lastYear, "400,5", "MNBExchangeRates"));
         },
         "kívül esik a lekérdezett időszakon",
         5},
        {"EKB: the bank cannot be reached",
         {"/bEKB"},
         [&](BankServers& b) { b.ecb.setAnswer(Answer::Http500); },
         "HTTP/1.1 500",
         3},
        {"MNB: the service cannot be reached",
         {"/bMNB"},
         [&](BankServers& b) { b.mnb.setAnswer(Answer::Http500); },
         "HTTP 500",
         3},
        // A body cut short did not arrive, with or without a length: the server's close ending the day's
        // file without a length before its end once read as a malformed file (5).
        {"EKB: the day's file cut short, no length",
         {"/bEKB"},
         [&](BankServers& b) { b.ecb.setAnswer(Answer::CloseDelimitedCut); },
         "a fájl vége előtt bontotta a kapcsolatot",
         3},
        {"EKB: the day's file cut short before its length",
         {"/bEKB"},
         [&](BankServers& b) { b.ecb.setAnswer(Answer::CloseMidBody); },
         "Hiba történt a weboldal megnyitása közben",
         3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run =
            ScheduledRunChangingNothing(QStringLiteral("e2e_kind%1").arg(++n), c.switches, c.serve);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        const QStringList entries = ErrorEntries(run.errors);
        EXPECT_TRUE(entries.value(0).contains(QString::fromUtf8(c.what))) << run.errors.toStdString();
    }
}

// What a Hungarian user reads: numbers with a decimal comma, the euro reference rate by its own name (it
// is no selling rate), a garbled file as malformed (not as a day that is no date), and an answer the
// central bank's server cut short in Hungarian words, not the transport's "Connection closed".
TEST_F(EcbProgramTest, ScheduledRunsTellNumbersAndCausesInHungarian) {
    using bankfixture::Answer;
    using bankfixture::EcbFixtureServer;
    using bankfixture::MnbFixtureServer;
    const QString today = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today());
    QByteArray nested = EcbFixtureServer::BuildFile(
        {{today, {{"USD", "1.25"}, {"HUF", "400.00"}}}, {today, {{"USD", "1.20"}, {"HUF", "402.00"}}}});
    nested.remove(nested.indexOf("</Cube>", nested.indexOf("time=")), 7);  // the first day is never closed
    const struct {
        const char* name;
        QStringList switches;
        std::function<void(BankServers&)> serve;
        QStringList says;   // pieces of the first error
        QStringList never;  // what it must not say
        int status;
    } cases[] = {
        {"MNB: EUR twice at two rates",
         {"/bMNB"},
         [](BankServers& b) {
             b.mnb.setDocument("GetCurrentExchangeRates", MnbFixtureServer::BuildRatesDocument(
                                                              {{kMnbCurrentDay, "EUR", "1", "399,99"},
                                                               {kMnbCurrentDay, "EUR", "1", "400,12"}}));
         },
         {"(399,99 és 400,12)"},
         {"399.99"},
         5},
        {"EKB: a reference rate beyond the plausible",
         {"/bEKB"},
         [&](BankServers& b) {
             b.ecb.setFile("eurofxref-daily.xml",
                           EcbFixtureServer::BuildFile({{today, {{"USD", "0.0000001"}, {"HUF", "400.00"}}}}));
         },
         {"A(z) USD referencia-árfolyama (", "nem elfogadható: ", "kisebb, mint 1000000000"},
         {"eladási", "e+09"},
         5},
        {"EKB: a day's file with a day inside a day",
         {"/bEKB"},
         [&](BankServers& b) { b.ecb.setFile("eurofxref-daily.xml", nested); },
         {"Az Európai Központi Bank árfolyamfájlja hibás szerkezetű (", ". sor"},
         {"dátum"},
         5},
        {"MNB: the server closes in the middle of the answer",
         {"/bMNB"},
         [](BankServers& b) { b.mnb.setAnswer(Answer::CloseMidBody); },
         {"(GetCurrentExchangeRates): a szerver idő előtt bontotta a kapcsolatot"},
         {"Connection", "closed"},
         3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run =
            ScheduledRunChangingNothing(QStringLiteral("e2e_words%1").arg(++n), c.switches, c.serve);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        const QString first = ErrorEntries(run.errors).value(0);
        for (const QString& piece : c.says) EXPECT_TRUE(first.contains(piece)) << first.toStdString();
        for (const QString& piece : c.never) EXPECT_FALSE(first.contains(piece)) << first.toStdString();
    }
}

TEST(EcbWindowTest, ThirdBankOnWelcomeAnswersAHistoryQueryThroughTheWindow) {
    // The range asked is the last two banking days, which must fall in one year.
    const ClockSetting clock(QDateTime(QDate(2026, 6, 10), QTime(18, 0)));
    BankServers banks;
    banks.ExportToThisProcess();
    TestBusinessDatabase db("window_ecb");
    for (const char* code : {"EUR", "USD", "HUF"})
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                    .arg(code, QString::fromLatin1(code).toLower()));
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('EKB', 'Európai Központi Bank')");
    TStartupOptions options;
    options.DatabaseName = db.path();
    options.UserName = "SYSDBA";
    options.Password = "brovelin";
    const RunContext context = E2eRunContext(options, db.serverSettings());
    QStringList boxes;
    TMessageDialogs dialogs(
        [&](const MessageDlgCall& call) {
            boxes << call.text;
            return static_cast<int>(mrOk);
        },
        TStandardTexts::Hungarian());
    QTemporaryDir dir;
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs);
    form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
    form.show();
    QApplication::processEvents();

    auto* bank = form.findChild<TRadioGroup*>("bank");
    ASSERT_EQ(bank->items(),
              QStringList({"Magyar Nemzeti Bank (MNB)", "OTP Bank (OTP)", "Európai Központi Bank (EKB)"}));
    // One bank a line, each caption whole.
    for (int k = 0; k < bank->count(); ++k) {
        EXPECT_GE(bank->button(k)->width(), bank->button(k)->sizeHint().width()) << k;
        if (k > 0) EXPECT_GT(bank->button(k)->y(), bank->button(k - 1)->y()) << k;
    }
    bank->setItemIndex(2);
    EXPECT_EQ(form.findChild<TRadioGroup*>("tipus")->items(), QStringList({"Referencia"}));
    auto* middle = form.findChild<QCheckBox*>("cbOnlyMiddleExchangeRate");
    EXPECT_TRUE(middle->isChecked());
    EXPECT_FALSE(middle->isEnabled());
    auto* history = form.findChild<QCheckBox*>("cbQueryExchangeHistory");
    ASSERT_TRUE(history->isEnabled());
    history->setChecked(true);
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgHistorySettings) << ErrorMemo(form).toStdString();

    const QList<TDateTime> days = BankServers::EcbDays();
    form.findChild<QLineEdit*>("meFromDate")->setText(DateToStr(days[1]));
    form.findChild<QLineEdit*>("meToDate")->setText(DateToStr(days[0]));
    banks.ecb.clearRequests();
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();
    ASSERT_EQ(banks.ecb.requestCount(), 1);
    EXPECT_EQ(bankfixture::EcbFixtureServer::FileOf(banks.ecb.requests().first()), "eurofxref-hist-90d.xml");

    // EUR and USD of both days, the older first; the review list shows what will be written.
    auto* view = form.findChild<QTreeView*>("ListView");
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* list = view->model();
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->index(0, 0).data().toString(), DateToStr(days[1]));
    EXPECT_EQ(list->index(0, 1).data().toString(), "EUR");
    EXPECT_EQ(list->index(0, 3).data().toString(), "402.00");
    form.findChild<QPushButton*>("NextButton")->click();
    ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();

    auto row = [](TDateTime day, const char* dkod, double v) {
        return RateLine(FormatDateTime(QStringLiteral("yyyy.mm.dd 00:00:00"), day), "EKB", dkod, "HUF", v, v,
                        v);
    };
    EXPECT_EQ(RateLines(db), QStringList({row(days[1], "EUR", 402), row(days[1], "USD", 335),
                                          row(days[0], "EUR", 400), row(days[0], "USD", 320)}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    form.close();
}

}  // namespace
