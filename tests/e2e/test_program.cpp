// The real program, unattended, against the private Firebird server and the bank stand-ins: it must
// write exactly the expected rows and end by itself with status 0.

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "BankingCalendar.h"
#include "E2eSupport.h"
#include "FbClientLoader.h"
#include "FbTestServer.h"

namespace {

class ProgramTest : public ProgramRunTest {};

const QStringList kCurrencies = {"EUR eur 2", "HUF huf 2", "JPY jpy 2", "USD usd 2"};

TEST_F(ProgramTest, UnattendedCentralBankRun) {
    TestBusinessDatabase db("e2e_mnb");
    Prepare(db);
    const ProgramRun run = RunProgram(
        db.path(), {"/silent", "/bMNB", "/ct0", "/middle", "/cross", "/reversed", "/createcurrency"},
        *banks_);
    ExpectEndedByItself(run);
    const QString d = "2025.03.14 00:00:00";
    const double eur = 400.12, usd = 360.5, jpy = 254.12345 / 100;
    // GBP is served but not in DEVIZA: neither written nor created, as nothing was ticked.
    EXPECT_EQ(RateLines(db), QStringList({RateLine(d, "MNB", "EUR", "HUF", eur, eur, eur),
                                          RateLine(d, "MNB", "HUF", "JPY", 1 / jpy, 1 / jpy, 1 / jpy),
                                          RateLine(d, "MNB", "HUF", "USD", 1 / usd, 1 / usd, 1 / usd),
                                          RateLine(d, "MNB", "JPY", "EUR", jpy / eur, jpy / eur, jpy / eur),
                                          RateLine(d, "MNB", "JPY", "HUF", jpy, jpy, jpy),
                                          RateLine(d, "MNB", "USD", "EUR", usd / eur, usd / eur, usd / eur),
                                          RateLine(d, "MNB", "USD", "HUF", usd, usd, usd)}));
    EXPECT_EQ(CurrencyLines(db), kCurrencies);
    EXPECT_EQ(BankLines(db), QStringList({"MNB Magyar Nemzeti Bank"}));
    ExpectNoConnectionLeft(db);
}

struct OtpRun {
    const char* name;
    QStringList switches;
    // sell and buy of EUR, USD and JPY (per 100) in the download; 0: the column is empty
    double eur[2], usd[2], jpy[2];
};

TEST_F(ProgramTest, UnattendedOtpRunForEachRateType) {
    const OtpRun runs[] = {
        {"Deviza", {"/ct0"}, {409.28, 393.22}, {392.29, 376.91}, {263.47, 253.13}},
        {"Valuta", {"/ct1"}, {418.50, 384.00}, {400.70, 368.50}, {271.60, 245.00}},
        {"Csekk", {"/ct2"}, {412.40, 390.10}, {0, 0}, {266.60, 250.00}},
        {"only middle", {"/ct2", "/middle"}, {401.25, 401.25}, {384.60, 384.60}, {258.30, 258.30}},
    };
    const double eurMiddle = 401.25, usdMiddle = 384.60, jpyMiddle = 258.30 / 100;
    int n = 0;
    for (const OtpRun& r : runs) {
        SCOPED_TRACE(r.name);
        TestBusinessDatabase db(QStringLiteral("e2e_otp%1").arg(++n));
        Prepare(db);
        const ProgramRun run = RunProgram(
            db.path(), QStringList{"/silent", "/bOTP", "/cross", "/reversed", "/createcurrency"} + r.switches,
            *banks_);
        ExpectEndedByItself(run);
        const QString d = OtpRateDate();
        QStringList expected = {RateLine(d, "OTP", "EUR", "HUF", r.eur[0], r.eur[1], eurMiddle)};
        auto all = [&](const char* dkod, const char* dkkod, double v) {
            return RateLine(d, "OTP", dkod, dkkod, v, v, v);
        };
        expected << all("HUF", "JPY", 1 / jpyMiddle);
        if (r.usd[0] != 0) expected << all("HUF", "USD", 1 / usdMiddle);
        expected << all("JPY", "EUR", jpyMiddle / eurMiddle)
                 << RateLine(d, "OTP", "JPY", "HUF", r.jpy[0] / 100, r.jpy[1] / 100, jpyMiddle);
        if (r.usd[0] != 0)
            expected << all("USD", "EUR", usdMiddle / eurMiddle)
                     << RateLine(d, "OTP", "USD", "HUF", r.usd[0], r.usd[1], usdMiddle);
        EXPECT_EQ(RateLines(db), expected);
        EXPECT_EQ(CurrencyLines(db), kCurrencies);
        EXPECT_EQ(BankLines(db), QStringList({"OTP Országos TakarékPénztár"}));
        ExpectNoConnectionLeft(db);
    }
}

TEST_F(ProgramTest, UnattendedHistoryRun) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    TestBusinessDatabase db("e2e_history");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    // An unattended history run asks for the year up to today: the program's today is fixed on the
    // stand-in's current day, and the stand-in answers the year's first two banking days (a day outside the
    // asked range would be refused).
    TDateTime first = EncodeDate(2025, 1, 2);
    while (!IsBankingDay(first)) first += 1;
    TDateTime second = first + 1;
    while (!IsBankingDay(second)) second += 1;
    const QString iso2 = FormatDateTime("yyyy-mm-dd", first), iso3 = FormatDateTime("yyyy-mm-dd", second);
    banks_->mnb.setDocument(
        QStringLiteral("GetExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument(
            {{iso2, "EUR", "1", "410,5"}, {iso2, "USD", "1", "395,1"}, {iso3, "USD", "1", "396"}}, true,
            QStringLiteral("MNBExchangeRates")));
    const auto restore = qScopeGuard([] {
        banks_->mnb.setDocument(QStringLiteral("GetExchangeRates"), BankServers::HistoryRatesDocument());
    });
    banks_->mnb.clearRequests();
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/history", "/bMNB", "/cross", "/reversed"},
                                      *banks_, {{}, FakeClock(kMnbCurrentDay + QStringLiteral(" 12:00"))});
    ExpectEndedByItself(run);
    // JPY was asked for and did not arrive: said where an unattended run says things, the run goes on.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nem érkezett árfolyam: JPY")))
        << run.errors.toStdString();

    // The currencies asked for are those of DEVIZA: three letters, HUF left out.
    QStringList asked;
    for (const bankfixture::RecordedRequest& request : banks_->mnb.requests()) {
        if (bankfixture::MnbFixtureServer::OperationOf(request) != "GetExchangeRates") continue;
        const auto m = QRegularExpression("currencyNames>([^<]*)<").match(QString::fromUtf8(request.body));
        if (m.hasMatch()) asked = m.captured(1).split(',', Qt::SkipEmptyParts);
    }
    asked.sort();
    EXPECT_EQ(asked, QStringList({"EUR", "JPY", "USD"}));

    const QString d2 = FormatDateTime("yyyy.mm.dd hh:nn:ss", first),
                  d3 = FormatDateTime("yyyy.mm.dd hh:nn:ss", second);
    auto all = [](const QString& d, const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "MNB", dkod, dkkod, v, v, v);
    };
    EXPECT_EQ(RateLines(db), QStringList({all(d2, "EUR", "HUF", 410.5), all(d2, "HUF", "EUR", 1 / 410.5),
                                          all(d2, "HUF", "USD", 1 / 395.1),
                                          all(d2, "USD", "EUR", 395.1 / 410.5), all(d2, "USD", "HUF", 395.1),
                                          all(d3, "HUF", "USD", 1 / 396.0), all(d3, "USD", "HUF", 396)}));
    EXPECT_EQ(CurrencyLines(db), kCurrencies);
    EXPECT_EQ(BankLines(db), QStringList({"MNB Magyar Nemzeti Bank"}));
    ExpectNoConnectionLeft(db);
}

// Good Friday is a holiday since 2017: a rate the central bank's answer gives for Good Friday 2026 (3 April)
// is stored under the next banking day, Tuesday 7 April, past Easter Monday; Maundy Thursday's stays.
TEST_F(ProgramTest, UnattendedHistoryStoresNoRateOnGoodFriday) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    BankServers banks;
    banks.mnb.setDocument(QStringLiteral("GetExchangeRates"),
                          bankfixture::MnbFixtureServer::BuildRatesDocument(
                              {{"2026-04-02", "EUR", "1", "399,5"}, {"2026-04-03", "EUR", "1", "401,25"}},
                              true, QStringLiteral("MNBExchangeRates")));
    TestBusinessDatabase db("e2e_good_friday");
    Prepare(db);
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/history", "/bMNB", "/exitcode"}, banks,
                                      {nullptr, FakeClock(QStringLiteral("2026-04-10 10:00"))});
    ExpectEndedByItself(run);
    EXPECT_EQ(RateLines(db),
              QStringList({RateLine("2026.04.02 00:00:00", "MNB", "EUR", "HUF", 399.5, 399.5, 399.5),
                           RateLine("2026.04.07 00:00:00", "MNB", "EUR", "HUF", 401.25, 401.25, 401.25)}));
    ExpectNoConnectionLeft(db);
}

// --- scheduled runs ("/silent /exitcode") ------------------------------------------------------------------

// A scheduled run must end by itself, failed or not, with the status of the kind of its first error and
// its numbered error list on standard error; the database stays as it was.
TEST_F(ProgramTest, ScheduledRunsReportEachKindOfFailureInTheExitStatus) {
    // A central bank whose answer has a rate without its day: the import refuses it before writing.
    bankfixture::MnbFixtureServer undated;
    undated.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                        bankfixture::MnbFixtureServer::BuildRatesDocument({{"", "EUR", "1", "400,12"}}));
    // And one whose rate is negative: refused as implausible, also a fault of the data.
    bankfixture::MnbFixtureServer negative;
    negative.setDocument(
        QStringLiteral("GetCurrentExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument({{kMnbCurrentDay, "EUR", "1", "-5,25"}}));
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/arfolyamok.asmx").arg(FreePort());

    const struct {
        const char* name;
        ProgramSetup setup;
        bool garbageDatabase;
        int status;
        const char* firstError;  // a piece of the first entry of the list
    } cases[] = {
        {"bank unreachable",
         {nullptr, {{"ARFOLYAM_MNB_URL", closedPort}}},
         false,
         3,
         "[Hibaüzenet sorszáma: 1]"},
        {"rate without a day", {nullptr, {{"ARFOLYAM_MNB_URL", undated.url()}}}, false, 5, "EUR"},
        {"implausible rate", {nullptr, {{"ARFOLYAM_MNB_URL", negative.url()}}}, false, 5, "-5,25"},
        // A local file is opened by the client's embedded engine inside the program; in the sanitizer build
        // LeakSanitizer's own tracer crashes on that engine's threads at exit, so the leak check is left
        // out of this one run (the other checks of the sanitizers stay on).
        {"not a database",
         {nullptr,
          {{"ASAN_OPTIONS",
            QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0")}}},
         true,
         4,
         "Hiba történt az adatbázishoz való csatlakozás közben!"},
        {"no settings file",
         {[](const QString& folder) { QFile::remove(folder + QStringLiteral("/zwin2025.ini")); }, {}},
         false,
         2,
         "zwin2025.ini"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_scheduled%1").arg(++n));
        Prepare(db);
        QTemporaryDir garbageDir;
        QString database = db.path();
        if (c.garbageDatabase) {
            database = garbageDir.filePath(QStringLiteral("CEG.FDB"));
            QFile f(database);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a database at all");
        }
        // On the central bank's current day, which the rates above carry.
        ProgramSetup setup = c.setup;
        setup.environment += FakeClock(kMnbCurrentDay + QStringLiteral(" 12:00"));
        const ProgramRun run = RunProgram(
            database, {"/silent", "/bMNB", "/reversed", "/createcurrency", "/exitcode"}, *banks_, setup);
        EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.firstError))) << run.errors.toStdString();
        if (c.status != 2) {
            // The window's list, as the ErrorFinish page shows it.
            EXPECT_TRUE(run.errors.contains(QStringLiteral("[Hibaüzenet sorszáma: 1]\n")))
                << run.errors.toStdString();
        }
        EXPECT_TRUE(RateLines(db).isEmpty());
        EXPECT_EQ(BankLines(db), QStringList());
        ExpectNoConnectionLeft(db);
    }
}

// An answer that contradicts itself or cannot be read is refused as a whole: a fault of the data (status 5)
// naming the currency and the day, nothing written. It is never shortened by the currency in question.
TEST_F(ProgramTest, ScheduledRunsRefuseAnAnswerThatContradictsItselfOrCannotBeRead) {
    using bankfixture::MnbFixtureServer;
    const QString d = kMnbCurrentDay;
    auto current = [&](const QString& eurText, const QList<bankfixture::RateEntry>& more = {}) {
        return MnbFixtureServer::BuildRatesDocument(QList<bankfixture::RateEntry>{{d, "EUR", "1", eurText}} +
                                                    more +
                                                    QList<bankfixture::RateEntry>{{d, "USD", "1", "360,5"}});
    };
    // Today's date is inside the unattended history range whatever the day.
    const QString today = DateOf(Today()).toString(QStringLiteral("yyyy-MM-dd"));
    const QString todayText = DateOf(Today()).toString(QStringLiteral("yyyy.MM.dd"));
    auto history = [&](const char* code) {
        return MnbFixtureServer::BuildRatesDocument(
            {{today, "EUR", "1", "410,5"}, {today, QString::fromUtf8(code), "1", "395,1"}}, true,
            QStringLiteral("MNBExchangeRates"));
    };
    // OTP's download with EUR's row changed.
    auto otpWithEur = [](const char* eurRow) {
        QByteArray csv = BankServers::OtpCsv();
        const qsizetype from = csv.indexOf("EUR;"), to = csv.indexOf('\n', from) + 1;
        return csv.replace(from, to - from, QByteArray(eurRow) + "\r\n");
    };
    const struct {
        const char* name;
        QStringList switches;
        QString mnbOperation, mnbDocument;
        QByteArray otpCsv;
        QString day;       // as the message names it
        const char* what;  // a piece of the message
        int status;        // 0: the run writes its rates
    } cases[] = {
        {"EUR twice at different rates",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("400,12", {{d, "EUR", "1", "401,5"}}),
         {},
         "2025.03.14",
         "két különböző",
         5},
        {"EUR twice at the same rate is one rate",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("400,12", {{d, "EUR", "1", "400,12"}}),
         {},
         {},
         nullptr,
         0},
        {"rate NaN", {"/bMNB"}, "GetCurrentExchangeRates", current("NaN"), {}, "2025.03.14", "„NaN”", 5},
        {"rate Infinity",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("Infinity"),
         {},
         "2025.03.14",
         "„Infinity”",
         5},
        {"rate -Infinity",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("-Infinity"),
         {},
         "2025.03.14",
         "„-Infinity”",
         5},
        {"rate 1,2,3",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("1,2,3"),
         {},
         "2025.03.14",
         "„1,2,3”",
         5},
        {"rate beyond a double",
         {"/bMNB"},
         "GetCurrentExchangeRates",
         current("1e999"),
         {},
         "2025.03.14",
         "„1e999”",
         5},
        {"OTP: EUR's selling price is no number",
         {"/bOTP", "/ct0"},
         {},
         {},
         otpWithEur("EUR;###TODAY### 07:00;1;401,25;384,00;418,50;390,10;412,40;393,22;4O9,28;1"),
         todayText,
         "EUR árfolyama",
         5},
        {"OTP: EUR's middle price has three decimals",
         {"/bOTP", "/ct0"},
         {},
         {},
         otpWithEur("EUR;###TODAY### 07:00;1;401,255;384,00;418,50;390,10;412,40;393,22;409,28;1"),
         todayText,
         "EUR árfolyama",
         5},
        {"OTP: EUR's unit is no number",
         {"/bOTP", "/ct0"},
         {},
         {},
         otpWithEur("EUR;###TODAY### 07:00;x;401,25;384,00;418,50;390,10;412,40;393,22;409,28;1"),
         todayText,
         "EUR árfolyama",
         5},
        // A price of another rate type than the one asked for does not matter.
        {"OTP: EUR's cheque price unreadable, Deviza asked for",
         {"/bOTP", "/ct0"},
         {},
         {},
         otpWithEur("EUR;###TODAY### 07:00;1;401,25;384,00;418,50;3x0,10;412,40;393,22;409,28;1"),
         {},
         nullptr,
         0},
        {"history: a code that is not three letters",
         {"/bMNB", "/history"},
         "GetExchangeRates",
         history("E€R"),
         {},
         todayText,
         "„E€R”",
         5},
        {"history: a code not asked for",
         {"/bMNB", "/history"},
         "GetExchangeRates",
         history("CHF"),
         {},
         todayText,
         "CHF",
         5},
    };
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), BankServers::CurrentRatesDocument());
    mnb.setDocument(QStringLiteral("GetExchangeRates"), BankServers::HistoryRatesDocument());
    bankfixture::OtpFixtureServer otp;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.mnbOperation.isEmpty()) mnb.setDocument(c.mnbOperation, c.mnbDocument);
        otp.setCsv(c.otpCsv.isEmpty() ? BankServers::OtpCsv() : c.otpCsv);
        TestBusinessDatabase db(QStringLiteral("e2e_refused%1").arg(++n));
        Prepare(db);
        const ProgramRun run =
            RunProgram(db.path(), QStringList{"/silent", "/exitcode"} + c.switches, *banks_,
                       {nullptr,
                        {{"ARFOLYAM_MNB_URL", mnb.url()},
                         {"ARFOLYAM_OTP_URL", otp.url()},
                         {"ARFOLYAM_CA_FILE", otp.caFile()}}});
        EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        if (c.status == 0) {
            EXPECT_FALSE(RateLines(db).isEmpty());
            EXPECT_FALSE(run.errors.contains(QStringLiteral("Hibaüzenet"))) << run.errors.toStdString();
            continue;
        }
        const QStringList entries = ErrorEntries(run.errors);
        EXPECT_EQ(entries.size(), 1) << run.errors.toStdString();
        const QString first = entries.value(0);
        EXPECT_TRUE(first.contains(QString::fromUtf8(c.what))) << first.toStdString();
        EXPECT_TRUE(first.contains(c.day)) << first.toStdString();
        EXPECT_TRUE(RateLines(db).isEmpty());
        EXPECT_EQ(BankLines(db), QStringList());
        ExpectNoConnectionLeft(db);
    }
}

// The program's boxes read the standard texts start-up built: a scheduled run writes its warning box to
// standard error under the Hungarian caption, not the English one.
TEST_F(ProgramTest, ScheduledRunWritesItsWarningBoxUnderTheHungarianCaption) {
    // OTP's download of today without a single cheque price: the run warns that there are no rates yet.
    QByteArray csv = BankServers::OtpCsv();
    csv.truncate(csv.indexOf("EUR;"));
    csv +=
        "EUR;###TODAY### 07:00;1;401,25;384,00;418,50;;;393,22;409,28;1\r\n"
        "USD;###TODAY### 07:00;1;384,60;368,50;400,70;;;376,91;392,29;1\r\n";
    bankfixture::OtpFixtureServer otp;
    otp.setCsv(csv);
    TestBusinessDatabase db("e2e_scheduled_texts");
    Prepare(db);
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/bOTP", "/ct2", "/exitcode"}, *banks_,
                   {nullptr, {{"ARFOLYAM_OTP_URL", otp.url()}, {"ARFOLYAM_CA_FILE", otp.caFile()}}});
    EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    const QString noRatesYet = QStringLiteral(
        "A kiválasztott bank honlapján (még) nem elérhetőek a napi árfolyamok. Kérjük próbálja újra később!");
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Figyelem: ") + noRatesYet)) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("Warning: "))) << run.errors.toStdString();
    EXPECT_TRUE(RateLines(db).isEmpty());
    ExpectNoConnectionLeft(db);
}

// "/?" anywhere on the command line: the switches on standard output in Hungarian, status 0, and nothing
// else done (no start-up error for what else is given, no run-log record).
TEST_F(ProgramTest, QuestionMarkPrintsTheSwitchesAndDoesNothingElse) {
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
    for (const QStringList& switches : {QStringList{"/?"}, QStringList{"/silent", "/?", "/exitcode"}}) {
        SCOPED_TRACE(switches.join(' ').toStdString());
        const ProgramRun run = RunProgram(QStringLiteral("/nonexistent/CEG.FDB"), switches, *banks_,
                                          {{}, {{"ARFOLYAM_RUN_LOG", log}}});
        ExpectEndedByItself(run);
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        const QString usage = QString(run.output).remove(QLatin1Char('\r'));
        EXPECT_TRUE(usage.contains(QStringLiteral("Használat: arfolyam /d<adatbázis> [kapcsolók]\n")))
            << usage.toStdString();
        for (const char* name :
             {"/d<", "/server<", "/u<", "/p<", "/crossenabled", "/silent", "/b<", "/ct<", "/middle",
              "/cross ", "/reversed", "/createcurrency", "/history", "/catchup", "/exitcode", "/?"})
            EXPECT_TRUE(usage.contains(QStringLiteral("\n  ") + QLatin1String(name)) ||
                        usage.contains(QStringLiteral("\n    ") + QLatin1String(name)))
                << name;
        EXPECT_FALSE(QFileInfo::exists(log));
    }
}

TEST_F(ProgramTest, ScheduledRunThatFinishesEndsWithZeroAndSaysNothing) {
    TestBusinessDatabase db("e2e_scheduled_ok");
    Prepare(db);
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_);
    ExpectEndedByItself(run);
    EXPECT_FALSE(run.errors.contains(QStringLiteral("Hibaüzenet"))) << run.errors.toStdString();
    EXPECT_EQ(RateLines(db).size(), 3);  // EUR, JPY and USD of DEVIZA
}

// The database client is loaded at run time, here from the file ARFOLYAM_FBCLIENT names: a missing file
// and a client without the OO API (as a Firebird 2.5 client is) end start-up with the settings status and
// the Hungarian text naming the file, why it failed and what to install, and nothing is written; the real
// client loaded from its own path runs the job.
TEST_F(ProgramTest, ScheduledRunLoadsTheDatabaseClientTheVariableNames) {
    // The file of the client this test process loaded.
#ifdef _WIN32
    HMODULE module = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(fbtest::Client()->sqlState)), &module));
    wchar_t name[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(module, name, MAX_PATH), 0u);
    const QString realClient = QFileInfo(QString::fromWCharArray(name)).canonicalFilePath();
#else
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(fbtest::Client()->sqlState), &info), 0);
    const QString realClient = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
#endif
    ASSERT_FALSE(realClient.isEmpty());
    const QString missing = QStringLiteral("/nonexistent/firebird/libfbclient.so.2");
    const QString install = QStringLiteral("Telepítse a Firebird 3.0-s vagy újabb kliensét");
    // Files of the client's name that are no library: empty, and text. The loader's own words are English.
    QTemporaryDir files;
    const QString empty = files.filePath(QStringLiteral("empty/libfbclient.so.2"));
    const QString text = files.filePath(QStringLiteral("text/libfbclient.so.2"));
    for (const auto& [path, bytes] :
         {std::pair{empty, QByteArray()}, std::pair{text, QByteArray(256, 'x')}}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    auto notLoadable = [&](const QString& file, const char* why) {
        return QStringList{
            QStringLiteral("Nem tölthető be a Firebird adatbázis-kliens (libfbclient.so.2)"),
            file + QStringLiteral(" (az ARFOLYAM_FBCLIENT környezeti változó): ") + QString::fromUtf8(why),
            install};
    };
    const struct {
        const char* name;
        QString file;
        int status;
        QStringList errors;  // pieces of standard error
        int rows;
    } cases[] = {
        {"missing",
         missing,
         2,
         {QStringLiteral("Nem tölthető be a Firebird adatbázis-kliens (libfbclient.so.2)"),
          missing + QStringLiteral(" (az ARFOLYAM_FBCLIENT környezeti változó): nincs ilyen fájl"), install},
         0},
        {"without the OO API",
         fbtest::NotAClientLibrary(),
         2,
         {QStringLiteral("A megtalált Firebird adatbázis-kliens (%1) nem használható")
              .arg(fbtest::NotAClientLibrary()),
          QStringLiteral("hiányzik belőle: fb_get_master_interface"), install},
         0},
        {"an empty file", empty, 2, notLoadable(empty, "nem programkönyvtár (a fájl túl rövid)\n"), 0},
        {"a text file", text, 2, notLoadable(text, "nem programkönyvtár\n"), 0},
        {"the real client from its path", realClient, 0, {}, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_client%1").arg(++n));
        Prepare(db);
        const ProgramRun run = RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                                          {nullptr, {{QString::fromLatin1(kFbClientVariable), c.file}}});
        EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        for (const QString& piece : c.errors)
            EXPECT_TRUE(run.errors.contains(piece)) << run.errors.toStdString();
        for (const char* english : {"file too short", "invalid ELF header", "No such file"})
            EXPECT_FALSE(run.errors.contains(QLatin1String(english))) << run.errors.toStdString();
        if (c.status != 0)
            EXPECT_TRUE(run.output.contains(QStringLiteral("-: hiba, 0 nap, 0 sor")))
                << run.output.toStdString();
        EXPECT_EQ(RateLines(db).size(), c.rows);
        ExpectNoConnectionLeft(db);
    }
}

}  // namespace
