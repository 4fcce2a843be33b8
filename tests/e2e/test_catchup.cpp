// The catch-up of missed days and the first days of a year, through the real program as a scheduler starts
// it. "Today" is fixed for the program alone with libfaketime, which the tests preload into the process
// they start; the program itself has no way of being told another date.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "E2eSupport.h"
#include "FbTestServer.h"

namespace {

// The program's environment for a run whose clock starts at the given local date-time ("yyyy-MM-dd hh:mm"),
// writing its run log to log.
QList<QPair<QString, QString>> FixedToday(const QString& dateTime, const QString& log) {
    return FakeClock(dateTime) << QPair<QString, QString>{"ARFOLYAM_RUN_LOG", log};
}

// The stored-interval document of the central bank: its first and last published day.
QString DateIntervalDocument(const QString& lastDay) {
    return QStringLiteral(
               "<MNBStoredInterval><DateInterval startdate=\"1949-01-03\" enddate=\"%1\" />"
               "</MNBStoredInterval>")
        .arg(lastDay);
}

// The last line of the run log, as JSON.
QJsonObject LastRecord(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

// The range of the last GetExchangeRates request: "startDate endDate currencyNames".
QString AskedRange(const bankfixture::MnbFixtureServer& mnb) {
    QString asked;
    for (const bankfixture::RecordedRequest& request : mnb.requests()) {
        if (bankfixture::MnbFixtureServer::OperationOf(request) != "GetExchangeRates") continue;
        const QString body = QString::fromUtf8(request.body);
        auto field = [&](const char* name) {
            return QRegularExpression(QStringLiteral("%1>([^<]*)<").arg(QLatin1String(name)))
                .match(body)
                .captured(1);
        };
        asked = field("startDate") + " " + field("endDate") + " " + field("currencyNames");
    }
    return asked;
}

class CatchUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ARFOLYAM_NEEDS_FAKE_CLOCK();
        ASSERT_TRUE(logDir_.isValid());
        log_ = logDir_.filePath(QStringLiteral("runs.jsonl"));
    }
    // DEVIZA EUR, USD, JPY, HUF; book-keeping currency EUR; MNB and OTP registered.
    static void Prepare(const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "USD", "JPY", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'Országos TakarékPénztár')");
    }
    static void InsertRate(const TestBusinessDatabase& db, const QString& dat, const QString& bank,
                           const QString& dkod, const QString& dkkod, double value) {
        db.exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
                               "('%1', '%2', '%3', '%4', %5, %5, %5)")
                    .arg(dat, bank, dkod, dkkod, QString::number(value, 'g', 17)));
    }
    QTemporaryDir logDir_;
    QString log_;
};

double Eur(int n) {
    return 400 + n + 0.5;
}
double Usd(int n) {
    return 360 + n + 0.25;
}
double Jpy(int n) {
    return (250 + n + 0.1) / 100;
}

QString Day(const QString& day) {
    return "2026.10." + day + " 00:00:00";
}

TEST_F(CatchUpTest, GapWithAHolidayIsFilledAndNothingElseChanges) {
    BankServers banks;
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 28));
    TestBusinessDatabase db("e2e_catchup_gap");
    Prepare(db);
    // Stored: the central bank's rates up to Tuesday the 20th, one of them different from what the bank
    // says now; a row of September; a row of another bank inside the gap.
    for (const QString& day : kOctoberDays.mid(0, 6)) {
        const int n = day.toInt();
        InsertRate(db, "2026-10-" + day, "MNB", "EUR", "HUF", Eur(n));
        InsertRate(db, "2026-10-" + day, "MNB", "USD", "HUF", day == "19" ? 999.0 : Usd(n));
        InsertRate(db, "2026-10-" + day, "MNB", "JPY", "HUF", Jpy(n));
    }
    InsertRate(db, "2026-09-30", "MNB", "EUR", "HUF", 390);
    InsertRate(db, "2026-10-22 11:45", "OTP", "EUR", "HUF", 405);
    const QStringList before = RateLines(db);
    const QStringList currenciesBefore = CurrencyLines(db);

    // Wednesday 28 October, in the morning.
    const QStringList switches = {"/silent", "/catchup", "/bMNB", "/exitcode"};
    const ProgramRun run =
        RunProgram(db.path(), switches, banks, {nullptr, FixedToday("2026-10-28 09:30", log_)});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Asked from a week before the latest stored day to today, for the currencies of DEVIZA.
    const QString asked = AskedRange(banks.mnb);
    EXPECT_TRUE(asked.startsWith("2026-10-13 2026-10-28 ")) << asked.toStdString();

    // Every stored row is as it was (the differing USD of the 19th too); the banking days after the 20th
    // are filled, and nothing is written for the holiday.
    QStringList expected = before;
    for (const QString& day : {"21", "22", "26", "27", "28"}) {
        const int n = QString(day).toInt();
        expected << RateLine(Day(day), "MNB", "EUR", "HUF", Eur(n), Eur(n), Eur(n))
                 << RateLine(Day(day), "MNB", "JPY", "HUF", Jpy(n), Jpy(n), Jpy(n))
                 << RateLine(Day(day), "MNB", "USD", "HUF", Usd(n), Usd(n), Usd(n));
    }
    QStringList after = RateLines(db);
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(CurrencyLines(db), currenciesBefore);
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());

    QJsonObject record = LastRecord(log_);
    EXPECT_EQ(record.value("kind").toString(), "catchup");
    EXPECT_EQ(record.value("from").toString(), "2026-10-13");
    EXPECT_EQ(record.value("to").toString(), "2026-10-28");
    EXPECT_EQ(record.value("days").toInt(), 5);
    EXPECT_EQ(record.value("rows").toObject().value("bank").toInt(), 15);
    EXPECT_EQ(record.value("outcome").toString(), "finished");

    // A second run asks from a week before the 28th and finds nothing missing: it writes nothing and
    // finishes all the same.
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(21, 28));
    const QStringList filled = RateLines(db);
    const ProgramRun again =
        RunProgram(db.path(), switches, banks, {nullptr, FixedToday("2026-10-28 10:30", log_)});
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_TRUE(AskedRange(banks.mnb).startsWith("2026-10-21 2026-10-28 "));
    EXPECT_EQ(RateLines(db), filled);
    record = LastRecord(log_);
    EXPECT_EQ(record.value("kind").toString(), "catchup");
    EXPECT_EQ(record.value("days").toInt(), 0);
    EXPECT_EQ(record.value("rows").toObject().value("bank").toInt(), 0);
    EXPECT_EQ(record.value("rows").toObject().value("newBanks").toInt(), 0);
    EXPECT_EQ(record.value("outcome").toString(), "finished");
}

TEST_F(CatchUpTest, CrossAndReversedRowsAreAddedWhereMissingAndAFailureLeavesNothing) {
    BankServers banks;
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(15, 27));
    TestBusinessDatabase db("e2e_catchup_cross");
    Prepare(db);
    // Stored up to Thursday the 22nd: bank rows, and one cross row of the 22nd with a value of its own.
    for (const QString& day : kOctoberDays.mid(0, 8)) {
        const int n = day.toInt();
        InsertRate(db, "2026-10-" + day, "MNB", "EUR", "HUF", Eur(n));
        InsertRate(db, "2026-10-" + day, "MNB", "USD", "HUF", Usd(n));
        InsertRate(db, "2026-10-" + day, "MNB", "JPY", "HUF", Jpy(n));
    }
    InsertRate(db, "2026-10-22", "MNB", "USD", "EUR", 0.5);
    const QStringList before = RateLines(db);

    // A refused row makes the whole run fail: nothing of it stays.
    db.rejectRatesOf("JPY");
    const QStringList switches = {"/silent", "/catchup", "/bMNB", "/cross", "/reversed", "/exitcode"};
    const ProgramRun refused =
        RunProgram(db.path(), switches, banks, {nullptr, FixedToday("2026-10-27 18:00", log_)});
    ASSERT_TRUE(refused.finished);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(RateLines(db), before);
    EXPECT_EQ(LastRecord(log_).value("outcome").toString(), "error");
    db.exec("DROP TRIGGER ARFOLYAM_REFUSED");

    // Tuesday the 27th: asked from the 15th; the days up to the 22nd get their cross (in EUR) and reversed
    // rows, the 26th and 27th all three kinds; the stored cross row of the 22nd stays.
    const ProgramRun run =
        RunProgram(db.path(), switches, banks, {nullptr, FixedToday("2026-10-27 18:00", log_)});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(AskedRange(banks.mnb).startsWith("2026-10-15 2026-10-27 "));
    QStringList expected = before;
    auto all = [](const QString& d, const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "MNB", dkod, dkkod, v, v, v);
    };
    for (const QString& day : {"15", "16", "19", "20", "21", "22", "26", "27"}) {
        const int n = QString(day).toInt();
        const QString d = Day(day);
        if (n > 22)
            expected << all(d, "EUR", "HUF", Eur(n)) << all(d, "USD", "HUF", Usd(n))
                     << all(d, "JPY", "HUF", Jpy(n));
        expected << all(d, "JPY", "EUR", Jpy(n) / Eur(n)) << all(d, "HUF", "EUR", 1 / Eur(n))
                 << all(d, "HUF", "USD", 1 / Usd(n)) << all(d, "HUF", "JPY", 1 / Jpy(n));
        if (n != 22) expected << all(d, "USD", "EUR", Usd(n) / Eur(n));
    }
    QStringList after = RateLines(db);
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    const QJsonObject rows = LastRecord(log_).value("rows").toObject();
    EXPECT_EQ(rows.value("bank").toInt(), 6);
    EXPECT_EQ(rows.value("cross").toInt(), 15);
    EXPECT_EQ(rows.value("reversed").toInt(), 24);
}

// OTP's download of a range: each row dated by its own validity; of the 22nd two versions, the later wins.
QByteArray OtpOctober(int first, int last) {
    QByteArray csv =
        "OTP Bank Nyrt. - valuta- és devizaárfolyamok\nLekérdezés: 2026.10.28;forrás: otp\n"
        "Név;Érvényesség;Egység;Közép;Valuta vételi;Valuta eladási;Csekk vételi;Csekk eladási;"
        "Deviza vételi;Deviza eladási;Verzió\n";
    for (const QString& day : kOctoberDays) {
        const int n = day.toInt();
        if (n < first || n > last) continue;
        const QByteArray d = "2026.10." + day.toLatin1();
        if (n == 22) csv += "EUR;" + d + " 07:00;1;300,50;;;;;290,00;310,00;1\n";
        csv += "EUR;" + d + (n == 22 ? " 11:45;1;" : " 07:00;1;") + QByteArray::number(400 + n) + ",50;;;;;" +
               QByteArray::number(390 + n) + ",00;" + QByteArray::number(410 + n) + ",00;" +
               (n == 22 ? "2" : "1") + "\n";
        csv += "USD;" + d + " 07:00;1;" + QByteArray::number(360 + n) + ",25;;;;;" +
               QByteArray::number(350 + n) + ",00;" + QByteArray::number(370 + n) + ",00;1\n";
    }
    return csv;
}

TEST_F(CatchUpTest, OtpAnswersTheRangeInItsAddressAndStoredDaysKeepTheirTime) {
    BankServers banks;
    // Plain HTTP: the test CA's certificate would not yet be valid on the program's fixed date.
    bankfixture::OtpFixtureServer otp(false);
    otp.setCsv(OtpOctober(13, 28));
    TestBusinessDatabase db("e2e_catchup_otp");
    Prepare(db);
    // Stored by current runs up to the 20th, under their validity time.
    for (const QString& day : kOctoberDays.mid(0, 6)) {
        const int n = day.toInt();
        InsertRate(db, "2026-10-" + day + " 07:00", "OTP", "EUR", "HUF", 400 + n + 0.5);
        InsertRate(db, "2026-10-" + day + " 07:00", "OTP", "USD", "HUF", 360 + n + 0.25);
    }
    const QStringList before = RateLines(db);

    auto environment = FixedToday("2026-10-28 12:00", log_);
    environment.append({"ARFOLYAM_OTP_URL", otp.url()});
    // A local file is opened by the client's embedded engine inside the program; in the sanitizer build
    // LeakSanitizer's own tracer crashes on that engine's threads as this run's process ends, so the leak
    // check is left out of it (the other checks of the sanitizers stay on).
    environment.append({"ASAN_OPTIONS", QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + ":detect_leaks=0"});
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/catchup", "/bOTP", "/ct0", "/exitcode"}, banks,
                                      {nullptr, environment});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_FALSE(otp.requests().isEmpty());
    const QString target = QString::fromUtf8(otp.requests().last().target);
    EXPECT_TRUE(target.contains("/2026-10-13/2026-10-28")) << target.toStdString();

    // The days already stored are not written again under another time; the missing days are written as
    // a current run writes them, under the validity of the version taken: the Deviza pair and the latest
    // version of the 22nd, valid from 11:45.
    QStringList expected = before;
    for (const QString& day : {"21", "22", "26", "27", "28"}) {
        const int n = QString(day).toInt();
        const QString at = "2026.10." + day + " 07:00:00";
        expected << RateLine(n == 22 ? "2026.10.22 11:45:00" : at, "OTP", "EUR", "HUF", 410 + n, 390 + n,
                             400 + n + 0.5)
                 << RateLine(at, "OTP", "USD", "HUF", 370 + n, 350 + n, 360 + n + 0.25);
    }
    QStringList after = RateLines(db);
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(LastRecord(log_).value("rows").toObject().value("bank").toInt(), 10);
}

// The first days of a year: the bank has published nothing of the range yet. An unattended run then
// finishes with nothing written and says so on standard error; an empty answer of a published range
// stays an error.
TEST_F(CatchUpTest, FirstDaysOfAYearFinishWithNothingWritten) {
    const struct {
        const char* name;
        const char* today;
        const char* switches;
        const char* lastPublished;
        bool finishes;
    } cases[] = {
        {"history on 1 January", "2027-01-01 06:00", "/history", "2026-12-31", true},
        {"history on 2 January", "2027-01-02 06:00", "/history", "2026-12-31", true},
        {"history on the first banking day before publication", "2027-01-04 09:00", "/history", "2026-12-31",
         true},
        {"catch-up on 1 January, nothing stored", "2027-01-01 06:00", "/catchup", "2026-12-31", true},
        {"catch-up on the first banking day before publication", "2027-01-04 09:00", "/catchup", "2026-12-31",
         true},
        {"history after publication, empty answer", "2027-01-04 15:00", "/history", "2027-01-04", false},
        {"catch-up after publication, empty answer", "2027-01-04 15:00", "/catchup", "2027-01-04", false},
    };
    BankServers banks;
    // The service answers the range without a day.
    banks.mnb.setDocument("GetExchangeRates", "<MNBExchangeRates />");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banks.mnb.setDocument("GetDateInterval", DateIntervalDocument(c.lastPublished));
        TestBusinessDatabase db(QStringLiteral("e2e_newyear%1").arg(++n));
        Prepare(db);
        const auto before = db.snapshot();
        const ProgramRun run = RunProgram(db.path(), {"/silent", c.switches, "/bMNB", "/cross", "/exitcode"},
                                          banks, {nullptr, FixedToday(c.today, log_)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(db.snapshot(), before);
        const QJsonObject record = LastRecord(log_);
        if (c.finishes) {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_TRUE(run.errors.contains("még nem tett közzé árfolyamot")) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains("2026.12.31")) << run.errors.toStdString();
            EXPECT_EQ(record.value("outcome").toString(), "finished");
            EXPECT_EQ(record.value("rows").toObject().value("newBanks").toInt(-1), 0);
        } else {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(run.errors.contains("nem küldött árfolyamot")) << run.errors.toStdString();
            EXPECT_EQ(record.value("outcome").toString(), "error");
        }
        EXPECT_EQ(record.value("from").toString(), "2027-01-01");
    }
}

// --- the rows a catch-up forms, and what it says of the stored ones ------------------------------------

// The European Central Bank's rates of 10 to 24 August 2026, newest first as the bank writes them: on day n
// HUF 400 + n/10 and USD 1.1 + n/1000 per euro. The bank publishes on 20 August, a Hungarian holiday.
QByteArray EcbAugust() {
    QList<bankfixture::EcbDay> days;
    for (int n = 24; n >= 10; --n) {
        const QDate day(2026, 8, n);
        if (day.dayOfWeek() > 5) continue;
        days.append({day.toString(Qt::ISODate),
                     {{QStringLiteral("USD"), QString::number(1.1 + n / 1000.0, 'f', 4)},
                      {QStringLiteral("HUF"), QString::number(400 + n / 10.0, 'f', 2)}}});
    }
    return bankfixture::EcbFixtureServer::BuildFile(days);
}

// A company whose VHELY holds the central bank under a longer code (MNB01): an unattended history run and a
// catch-up write under that row, as the first item the bank's code begins, and register no MNB row; the
// catch-up counts its range from that row's latest stored day.
TEST_F(CatchUpTest, UnattendedRunsWriteUnderTheRowTheBanksCodeBegins) {
    BankServers banks;
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 28));
    for (const QString kind : {"/history", "/catchup"}) {
        SCOPED_TRACE(kind.toStdString());
        TestBusinessDatabase db("e2e_prefix_code_" + kind.mid(1));
        Prepare(db);
        db.exec("UPDATE VHELY SET KOD = 'MNB01' WHERE KOD = 'MNB'");
        for (const QString& day : kOctoberDays.mid(0, 6))
            InsertRate(db, "2026-10-" + day, "MNB01", "EUR", "HUF", Eur(day.toInt()));
        const QStringList stored = RateLines(db);
        const ProgramRun run = RunProgram(db.path(), {"/silent", kind, "/bMNB", "/exitcode"}, banks,
                                          {nullptr, FixedToday("2026-10-28 09:30", log_)});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        if (kind == "/catchup") EXPECT_TRUE(AskedRange(banks.mnb).startsWith("2026-10-13 2026-10-28 "));
        const QStringList lines = RateLines(db);
        EXPECT_TRUE(lines.contains(RateLine(Day("28"), "MNB01", "USD", "HUF", Usd(28), Usd(28), Usd(28))))
            << lines.join('\n').toStdString();
        for (const QString& line : lines) EXPECT_TRUE(line.contains(" MNB01 ")) << line.toStdString();
        EXPECT_GT(lines.size(), stored.size());
        EXPECT_EQ(BankLines(db), QStringList({"MNB01 Magyar Nemzeti Bank", "OTP Országos TakarékPénztár"}));
    }
}

// The date rule moves the holiday's rate onto Friday the 21st, where it meets the 21st's own. The catch-up
// once kept the first of the two (the 20th's quote under the 21st) where the history import leaves the
// 21st's own.
TEST_F(CatchUpTest, HolidayRateOfTheEuropeanCentralBankLeavesTheNextDayItsOwnRateAsHistoryDoes) {
    BankServers banks;
    // Plain HTTP: the test CA's certificate would not be valid on the program's fixed date.
    bankfixture::EcbFixtureServer ecb(false);
    ecb.setFile(QStringLiteral("eurofxref-hist-90d.xml"), EcbAugust());
    ecb.setFile(QStringLiteral("eurofxref-hist.xml"), EcbAugust());
    auto environment = FixedToday("2026-08-24 18:00", log_);
    environment.append({"ARFOLYAM_ECB_URL", ecb.url()});
    QMap<QString, QStringList> rows;
    for (const QString kind : {"/history", "/catchup"}) {
        SCOPED_TRACE(kind.toStdString());
        TestBusinessDatabase db("e2e_catchup_ecb_" + kind.mid(1));
        Prepare(db);
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('EKB', 'Európai Központi Bank')");
        const ProgramRun run =
            RunProgram(db.path(), {"/silent", kind, "/bEKB", "/cross", "/reversed", "/exitcode"}, banks,
                       {nullptr, environment});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        rows[kind] = RateLines(db);
    }
    EXPECT_EQ(rows["/catchup"], rows["/history"]);
    // Ten stored days (eleven rate days, the 20th's under the 21st), five rows each; the 21st holds its own
    // quote, and nothing is stored under the holiday.
    EXPECT_EQ(rows["/catchup"].size(), 50);
    EXPECT_TRUE(
        rows["/catchup"].contains(RateLine("2026.08.21 00:00:00", "EKB", "EUR", "HUF", 402.1, 402.1, 402.1)))
        << rows["/catchup"].join('\n').toStdString();
    for (const QString& line : rows["/catchup"])
        EXPECT_FALSE(line.startsWith("2026.08.20")) << line.toStdString();
}

// An OTP download of the 22nd October: EUR valid from 07:00 (version 1) and, corrected, from 11:45 (version
// 2); USD from 07:00.
QByteArray OtpOf22nd(bool corrected) {
    QByteArray csv =
        "Név;Érvényesség;Egység;Közép;Valuta vételi;Valuta eladási;Csekk vételi;Csekk eladási;"
        "Deviza vételi;Deviza eladási;Verzió\n"
        "EUR;2026.10.22 07:00;1;300,50;;;;;290,00;310,00;1\n";
    if (corrected) csv += "EUR;2026.10.22 11:45;1;422,50;;;;;412,00;432,00;2\n";
    return csv + "USD;2026.10.22 07:00;1;382,25;;;;;372,00;392,00;1\n";
}

std::string OneLine(const QString& output) {
    return QString(output).replace(QLatin1Char('\r'), QLatin1Char(' ')).toStdString();
}

// A catch-up once wrote an OTP day's bank rows at midnight and its reversed rows at the validity time, and
// a current run of the same day at the validity time: run side by side, the two left two rows of one day.
// Now the day's rate has the one time of the version taken, whichever import writes it and in whichever
// order, also when both run at once.
TEST_F(CatchUpTest, OtpDayHasOneTimeWhicheverImportWritesItAlsoWhenTwoRunAtOnce) {
    BankServers banks;
    bankfixture::OtpFixtureServer otp(false);
    otp.setCsv(OtpOf22nd(true));
    auto environment = FixedToday("2026-10-22 12:00", log_);
    environment.append({"ARFOLYAM_OTP_URL", otp.url()});
    const QStringList current = {"/silent", "/bOTP", "/ct0", "/reversed", "/exitcode"};
    const QStringList catchUp = {"/silent", "/catchup", "/bOTP", "/ct0", "/reversed", "/exitcode"};
    int n = 0;
    // Book-keeping in forints, so that a current run and a catch-up form the same reversed rows; the 21st
    // stored, so that the catch-up asks from the 14th.
    auto prepared = [&](const char* name) {
        auto db = std::make_unique<TestBusinessDatabase>(
            QStringLiteral("e2e_catchup_otp_time_%1_%2").arg(name).arg(++n));
        Prepare(*db);
        db->exec("UPDATE CNFKOZOS SET KONYVDEV = 'HUF'");
        InsertRate(*db, "2026-10-21 07:00", "OTP", "EUR", "HUF", 421.5);
        return db;
    };
    auto run = [&](const TestBusinessDatabase& db, const QStringList& switches) {
        const ProgramRun r = RunProgram(db.path(), switches, banks, {nullptr, environment});
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << OneLine(r.output);
        EXPECT_FALSE(r.errors.contains("Eltérő banki árfolyam")) << OneLine(r.errors);
    };
    // The 22nd's rows: the Deviza pair of the latest version, each kind under that version's validity.
    const QStringList expected = {
        RateLine("2026.10.21 07:00:00", "OTP", "EUR", "HUF", 421.5, 421.5, 421.5),
        RateLine("2026.10.22 07:00:00", "OTP", "HUF", "USD", 1 / 382.25, 1 / 382.25, 1 / 382.25),
        RateLine("2026.10.22 07:00:00", "OTP", "USD", "HUF", 392, 372, 382.25),
        RateLine("2026.10.22 11:45:00", "OTP", "EUR", "HUF", 432, 412, 422.5),
        RateLine("2026.10.22 11:45:00", "OTP", "HUF", "EUR", 1 / 422.5, 1 / 422.5, 1 / 422.5)};
    const struct {
        const char* name;
        QList<QStringList> runs;
    } orders[] = {{"current", {current}},
                  {"catchup", {catchUp}},
                  {"current_then_catchup", {current, catchUp}},
                  {"catchup_then_current", {catchUp, current}}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        const auto db = prepared(order.name);
        for (const QStringList& switches : order.runs) run(*db, switches);
        EXPECT_EQ(RateLines(*db), expected);
    }

    // Both at once: a row both would write is held uncommitted by a transaction of the test's own until
    // both imports have met it, then committed, so that the two runs write side by side.
    const auto db = prepared("at_once");
    auto holder = std::make_unique<fbtest::HeldTransaction>(db->path());
    holder->exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('2026-10-22 07:00', 'OTP', 'USD', 'HUF', 392, 372, 382.25)");
    otp.clearRequests();
    StartedProgram first(db->path(), current, banks, {nullptr, environment, 120000});
    StartedProgram second(db->path(), catchUp, banks, {nullptr, environment, 120000});
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_TRUE(WaitUntil([&] {
        return otp.requestCount() >= 2 &&
               db->query("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = 'IMPTEST'")
                       .value(0)
                       .value(0)
                       .toInt() >= 2;
    }));
    QThread::msleep(700);
    holder->commit();
    holder.reset();
    const ProgramRun one = first.wait(), two = second.wait();
    for (const ProgramRun* r : {&one, &two}) {
        EXPECT_TRUE(r->finished);
        EXPECT_EQ(r->exitCode, 0) << OneLine(r->output);
    }
    EXPECT_EQ(RateLines(*db), expected);
    EXPECT_TRUE(db->query("SELECT USERID FROM LOCKUSER").isEmpty());
}

// A company keeping its books in euros: the 22nd's USD (valid from 07:00) gets its cross row from the day's
// EUR (corrected at 11:45) in a catch-up exactly as in a current run of the day.
TEST_F(CatchUpTest, OtpCrossRowsOfADayAreTheCurrentRunsWhateverTheTimesOfItsRates) {
    BankServers banks;
    bankfixture::OtpFixtureServer otp(false);
    otp.setCsv(OtpOf22nd(true));
    auto environment = FixedToday("2026-10-22 12:00", log_);
    environment.append({"ARFOLYAM_OTP_URL", otp.url()});
    // A local file is opened by the client's embedded engine inside the program; in the sanitizer build
    // LeakSanitizer's own tracer crashes on that engine's threads as this run's process ends, so the leak
    // check is left out of it (the other checks of the sanitizers stay on).
    environment.append({"ASAN_OPTIONS", QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + ":detect_leaks=0"});
    const QStringList expected = {
        RateLine("2026.10.21 07:00:00", "OTP", "EUR", "HUF", 421.5, 421.5, 421.5),
        RateLine("2026.10.22 07:00:00", "OTP", "USD", "EUR", 382.25 / 422.5, 382.25 / 422.5, 382.25 / 422.5),
        RateLine("2026.10.22 07:00:00", "OTP", "USD", "HUF", 392, 372, 382.25),
        RateLine("2026.10.22 11:45:00", "OTP", "EUR", "HUF", 432, 412, 422.5)};
    for (const QString kind : {"current", "/catchup"}) {
        SCOPED_TRACE(kind.toStdString());
        TestBusinessDatabase db("e2e_catchup_otp_cross_" + QString(kind).remove('/'));
        Prepare(db);
        InsertRate(db, "2026-10-21 07:00", "OTP", "EUR", "HUF", 421.5);
        QStringList switches = {"/silent", "/bOTP", "/ct0", "/cross", "/exitcode"};
        if (kind.startsWith('/')) switches << kind;
        const ProgramRun run = RunProgram(db.path(), switches, banks, {nullptr, environment});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << OneLine(run.output);
        EXPECT_EQ(RateLines(db), expected);
    }
}

// OTP's answers that cannot be read as one rate per currency and day are refused whole (status 5), in a
// current run and a catch-up alike; in a current answer a validity that does not read still stands for the
// file's date, as before.
TEST_F(CatchUpTest, OtpAnswersThatDoNotTellOneRateOfADayAreRefused) {
    BankServers banks;
    bankfixture::OtpFixtureServer otp(false);
    auto environment = FixedToday("2026-10-22 12:00", log_);
    environment.append({"ARFOLYAM_OTP_URL", otp.url()});
    const QByteArray header =
        "Név;Érvényesség;Egység;Közép;Deviza vételi;Deviza eladási;Verzió\n"
        "USD;2026.10.22 07:00;1;382,25;372,00;392,00;1\n";
    const QByteArray twoPrices =
        "EUR;2026.10.22 11:45;1;422,50;412,00;432,00;2\n"
        "EUR;2026.10.22 11:45;1;423,00;412,00;432,00;2\n";
    const struct {
        const char* name;
        const char* kind;  // "": a current run
        QByteArray rows;
        int exitCode;
        const char* said;
    } cases[] = {
        {"current: one version and validity, two prices", "", twoPrices, 5,
         "a(z) EUR 2026.10.22 napi árfolyamának 2. verzióját (érvényesség: 2026.10.22 11:45) kétszer, két "
         "különböző értékkel adja meg (közép: 422,50 és 423,00)"},
        {"catch-up: one version and validity, two prices", "/catchup", twoPrices, 5,
         "közép: 422,50 és 423,00"},
        {"catch-up: a validity that is no date", "/catchup", "EUR;2026.10.2 07:00;1;422,50;412,00;432,00;1\n",
         5,
         "a(z) EUR egyik sorának „Érvényesség” mezője („2026.10.2 07:00”) nem olvasható dátumként és "
         "időként"},
        {"catch-up: no validity", "/catchup", "EUR;;1;422,50;412,00;432,00;1\n", 5,
         "a(z) EUR egyik sorának „Érvényesség” mezője („”) nem olvasható"},
        {"current: a validity that is no date is the file's", "",
         "EUR;2026.10.2 07:00;1;422,50;412,00;432,00;1\n", 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        otp.setCsv(header + c.rows);
        TestBusinessDatabase db(QStringLiteral("e2e_otp_refused%1").arg(++n));
        Prepare(db);
        const auto before = db.snapshot();
        QStringList switches = {"/silent", "/bOTP", "/ct0", "/exitcode"};
        if (*c.kind) switches << c.kind;
        const ProgramRun run = RunProgram(db.path(), switches, banks, {nullptr, environment});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << OneLine(run.output);
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.said))) << OneLine(run.errors);
        if (c.exitCode != 0) {
            EXPECT_EQ(db.snapshot(), before);
            EXPECT_EQ(LastRecord(log_).value("outcome").toString(), "error");
        } else {
            EXPECT_TRUE(
                RateLines(db).contains(RateLine("2026.10.22 07:00:00", "OTP", "EUR", "HUF", 432, 412, 422.5)))
                << RateLines(db).join('\n').toStdString();
        }
    }
}

// "/createcurrency" in an unattended run creates nothing: its selection is DEVIZA. A catch-up once asked
// for every currency the bank quotes and created each one DEVIZA lacked, and passed over DEVIZA's "usd"
// as no currency of the bank's. Now it asks for and writes the currencies of DEVIZA, each under its code as
// DEVIZA holds it, exactly as the current run of the same day.
TEST_F(CatchUpTest, CreateCurrencyMeansWhatItMeansInACurrentRunAndDevizaCodesCompareInAnyCase) {
    BankServers banks;  // the central bank's current day, 14 March 2025: EUR, USD, JPY per 100, GBP
    banks.mnb.answerHistoryInRange(
        bankfixture::MnbFixtureServer::RatesOfFirstDay(BankServers::CurrentRatesDocument()));
    auto prepare = [](const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "usd", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%1', 2)").arg(code));
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    };
    const auto environment = FixedToday(kMnbCurrentDay + " 12:00", log_);

    TestBusinessDatabase current("e2e_catchup_create_current");
    prepare(current);
    const QStringList currencies = CurrencyLines(current);
    ProgramRun run =
        RunProgram(current.path(), {"/silent", "/bMNB", "/createcurrency", "/reversed", "/exitcode"}, banks,
                   {nullptr, environment});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << OneLine(run.output);
    const QString d = kMnbCurrentDay.mid(0, 4) + "." + kMnbCurrentDay.mid(5, 2) + "." +
                      kMnbCurrentDay.mid(8, 2) + " 00:00:00";
    EXPECT_EQ(RateLines(current),
              QStringList({RateLine(d, "MNB", "EUR", "HUF", 400.12, 400.12, 400.12),
                           RateLine(d, "MNB", "HUF", "EUR", 1 / 400.12, 1 / 400.12, 1 / 400.12),
                           RateLine(d, "MNB", "HUF", "usd", 1 / 360.5, 1 / 360.5, 1 / 360.5),
                           RateLine(d, "MNB", "usd", "HUF", 360.5, 360.5, 360.5)}));
    EXPECT_EQ(CurrencyLines(current), currencies);

    TestBusinessDatabase catchUp("e2e_catchup_create");
    prepare(catchUp);
    InsertRate(catchUp, "2025-03-12", "MNB", "EUR", "HUF", 400.12);
    run = RunProgram(catchUp.path(),
                     {"/silent", "/catchup", "/bMNB", "/createcurrency", "/reversed", "/exitcode"}, banks,
                     {nullptr, environment});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << OneLine(run.output);
    const QString asked = AskedRange(banks.mnb);
    EXPECT_TRUE(asked.startsWith("2025-03-05 2025-03-14 ")) << asked.toStdString();
    EXPECT_EQ(asked.section(' ', 2).split(',', Qt::SkipEmptyParts), QStringList({"EUR", "USD"}))
        << asked.toStdString();
    EXPECT_EQ(CurrencyLines(catchUp), currencies);
    QStringList ofTheDay;
    for (const QString& line : RateLines(catchUp))
        if (line.startsWith(d)) ofTheDay << line;
    EXPECT_EQ(ofTheDay, RateLines(current));
    // Every banking day of the range, "usd" each day.
    EXPECT_EQ(catchUp.query("SELECT COUNT(*) FROM ARFOLYAM WHERE DKOD = 'usd'"), QList<QStringList>({{"8"}}));
    const QJsonObject record = LastRecord(log_);
    EXPECT_EQ(record.value("currencies").toArray(), QJsonArray({"EUR", "usd"}));
    EXPECT_EQ(record.value("rows").toObject().value("newCurrencies").toInt(-1), 0);
}

// A bank rate stored with an empty (NULL) price is reported as a revision that says the price is empty,
// never as a price of 0; the run log gives null for it.
TEST_F(CatchUpTest, StoredEmptyPriceIsReportedAsEmpty) {
    BankServers banks;
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 22));
    TestBusinessDatabase db("e2e_catchup_null_price");
    Prepare(db);
    for (const QString& day : kOctoberDays.mid(0, 6)) {
        const int n = day.toInt();
        InsertRate(db, "2026-10-" + day, "MNB", "EUR", "HUF", Eur(n));
        InsertRate(db, "2026-10-" + day, "MNB", "JPY", "HUF", Jpy(n));
        if (n != 14 && n != 15) InsertRate(db, "2026-10-" + day, "MNB", "USD", "HUF", Usd(n));
    }
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
        "('2026-10-14', 'MNB', 'USD', 'HUF', NULL, NULL, NULL)");
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
        "('2026-10-15', 'MNB', 'USD', 'HUF', NULL, 375.25, 375.25)");
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/catchup", "/bMNB", "/exitcode"}, banks,
                                      {nullptr, FixedToday("2026-10-22 18:00", log_)});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << OneLine(run.output);
    for (const QString& line :
         {QStringLiteral(
              "Eltérő banki árfolyam: 2026.10.14 USD: tárolt üres, a bank most 374,25; a tárolt marad."),
          QStringLiteral("Eltérő banki árfolyam: 2026.10.15 USD: tárolt eladási üres, vételi 375,25, közép "
                         "375,25, a bank most eladási 375,25, vételi 375,25, közép 375,25; a tárolt marad.")})
        EXPECT_TRUE(run.errors.contains(line)) << OneLine(run.errors);
    EXPECT_EQ(run.errors.count("Eltérő banki árfolyam"), 2) << OneLine(run.errors);
    const QJsonArray revisions = LastRecord(log_).value("revisions").toArray();
    ASSERT_EQ(revisions.size(), 2);
    const QJsonObject empty = revisions[0].toObject().value("stored").toObject();
    EXPECT_TRUE(empty.value("sell").isNull() && empty.value("buy").isNull() && empty.value("middle").isNull())
        << QJsonDocument(empty).toJson().toStdString();
    const QJsonObject sellEmpty = revisions[1].toObject().value("stored").toObject();
    EXPECT_TRUE(sellEmpty.value("sell").isNull());
    EXPECT_EQ(sellEmpty.value("middle").toDouble(), 375.25);
}

// A rate the bank corrected after it was stored: the catch-up leaves the stored row and says so, on
// standard error and in the run log, one line and one entry per rate; cross and reversed rows follow from
// the bank rates and are not compared. The JPY rows stored here are the bank's quotes per 100 divided on
// another way than the program divides them (they differ in the last bit): the same rates, not reported.
TEST_F(CatchUpTest, StoredRatesTheBankNowGivesOtherwiseAreReportedAndKept) {
    BankServers banks;
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 22));
    TestBusinessDatabase db("e2e_catchup_revisions");
    Prepare(db);
    // Stored up to the 20th as the bank gave them, but EUR of the 14th (414.5 now), USD of the 15th by a
    // ten-millionth (375.25 now) and the reversed USD row of the 16th.
    for (const QString& day : kOctoberDays.mid(0, 6)) {
        const int n = day.toInt();
        InsertRate(db, "2026-10-" + day, "MNB", "EUR", "HUF", n == 14 ? 402.1 : Eur(n));
        InsertRate(db, "2026-10-" + day, "MNB", "USD", "HUF", n == 15 ? 375.2500001 : Usd(n));
        InsertRate(db, "2026-10-" + day, "MNB", "JPY", "HUF", Jpy(n));
    }
    InsertRate(db, "2026-10-16", "MNB", "HUF", "USD", 0.5);
    const QStringList before = RateLines(db);

    const ProgramRun run = RunProgram(db.path(), {"/silent", "/catchup", "/bMNB", "/reversed", "/exitcode"},
                                      banks, {nullptr, FixedToday("2026-10-22 18:00", log_)});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << OneLine(run.output);
    const QStringList lines = {
        "Eltérő banki árfolyam: 2026.10.14 EUR: tárolt 402,10, a bank most 414,50; a tárolt marad.",
        "Eltérő banki árfolyam: 2026.10.15 USD: tárolt 375,2500001, a bank most 375,2500000; a tárolt "
        "marad."};
    for (const QString& line : lines) EXPECT_TRUE(run.errors.contains(line)) << OneLine(run.errors);
    EXPECT_EQ(run.errors.count("Eltérő banki árfolyam"), 2) << OneLine(run.errors);

    // Every stored row as it was; the reversed rows of the stored days and the 21st and 22nd added.
    QStringList expected = before;
    for (const QString& day : kOctoberDays.mid(0, 8)) {
        const int n = day.toInt();
        auto all = [&](const char* dkod, const char* dkkod, double v) {
            return RateLine(Day(day), "MNB", dkod, dkkod, v, v, v);
        };
        if (n > 20)
            expected << all("EUR", "HUF", Eur(n)) << all("USD", "HUF", Usd(n)) << all("JPY", "HUF", Jpy(n));
        expected << all("HUF", "EUR", 1 / Eur(n)) << all("HUF", "JPY", 1 / Jpy(n));
        if (n != 16) expected << all("HUF", "USD", 1 / Usd(n));
    }
    QStringList after = RateLines(db);
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);

    const QJsonArray revisions = LastRecord(log_).value("revisions").toArray();
    ASSERT_EQ(revisions.size(), 2);
    const QJsonObject eur = revisions[0].toObject();
    EXPECT_EQ(eur.value("day").toString(), "2026-10-14");
    EXPECT_EQ(eur.value("currency").toString(), "EUR");
    EXPECT_EQ(eur.value("stored").toObject().value("middle").toDouble(), 402.1);
    EXPECT_EQ(eur.value("bank").toObject().value("middle").toDouble(), Eur(14));
    EXPECT_EQ(revisions[1].toObject().value("stored").toObject().value("sell").toDouble(), 375.2500001);

    // OTP: the current run of the 22nd at eight stored the first version; the catch-up at noon finds the
    // correction of 11:45 and names all three rates.
    bankfixture::OtpFixtureServer otp(false);
    TestBusinessDatabase otpDb("e2e_catchup_revisions_otp");
    Prepare(otpDb);
    auto environment = [&](const char* time) {
        auto env = FixedToday(QStringLiteral("2026-10-22 %1").arg(time), log_);
        env.append({"ARFOLYAM_OTP_URL", otp.url()});
        return env;
    };
    otp.setCsv(OtpOf22nd(false));
    ASSERT_EQ(RunProgram(otpDb.path(), {"/silent", "/bOTP", "/ct0", "/exitcode"}, banks,
                         {nullptr, environment("08:00")})
                  .exitCode,
              0);
    const QStringList stored = RateLines(otpDb);
    otp.setCsv(OtpOf22nd(true));
    const ProgramRun otpRun = RunProgram(otpDb.path(), {"/silent", "/catchup", "/bOTP", "/ct0", "/exitcode"},
                                         banks, {nullptr, environment("12:00")});
    ASSERT_TRUE(otpRun.finished);
    EXPECT_EQ(otpRun.exitCode, 0) << OneLine(otpRun.output);
    EXPECT_TRUE(
        otpRun.errors.contains("Eltérő banki árfolyam: 2026.10.22 EUR: tárolt eladási 310,00, vételi 290,00, "
                               "közép 300,50, a bank most "
                               "eladási 432,00, vételi 412,00, közép 422,50; a tárolt marad."))
        << OneLine(otpRun.errors);
    EXPECT_EQ(RateLines(otpDb), stored);
    EXPECT_EQ(LastRecord(log_).value("revisions").toArray().size(), 1);
}

}  // namespace
