// The catch-up of missed days and the first days of a year, through the real program as a scheduler starts
// it. "Today" is fixed for the program alone with libfaketime, which the tests preload into the process
// they start; the program itself has no way of being told another date.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "E2eSupport.h"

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
        if (!QFileInfo::exists(kFakeTimeLibrary)) GTEST_SKIP() << "libfaketime is not installed";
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

// The central bank's rates of October 2026 from the 13th to the 28th: each banking day EUR 400 + n,
// USD 360 + n and JPY 250 + n per 100, n the day of the month. The 23rd is a public holiday; no rate.
const QStringList kOctoberDays = {"13", "14", "15", "16", "19", "20", "21", "22", "26", "27", "28"};

// The bank answers exactly the asked days: a day outside the range would make the run fail.
QString OctoberDocument(int first, int last) {
    QList<bankfixture::RateEntry> entries;
    for (const QString& day : kOctoberDays) {
        const int n = day.toInt();
        if (n < first || n > last) continue;
        const QString date = "2026-10-" + day;
        entries << bankfixture::RateEntry{date, "EUR", "1", QString::number(400 + n) + ",5"}
                << bankfixture::RateEntry{date, "USD", "1", QString::number(360 + n) + ",25"}
                << bankfixture::RateEntry{date, "JPY", "100", QString::number(250 + n) + ",1"};
    }
    return bankfixture::MnbFixtureServer::BuildRatesDocument(entries, true, "MNBExchangeRates");
}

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

}  // namespace
