// Today's rates as the banks may send them wrong, through the real program run by a scheduler
// ("/silent /exitcode") on a fixed clock (the stand-ins serve plain HTTP, as a certificate made today
// is not valid on that clock): an answer of more than one day, a day the bank cannot have
// published, a day long past, an OTP deviza price missing, a contradiction inside a superseded OTP version.
// A wrong answer is a fault of the data (status 5) with the database as it was; a stale one is written and
// named.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "E2eSupport.h"
#include "ScheduledRun.h"

namespace {

// The program's today in these runs: Thursday 10 December 2026, a banking day.
const QString kToday = QStringLiteral("2026-12-10");
const QString kClock = kToday + QStringLiteral(" 12:00");

// OTP's own header line, then the given rows.
QByteArray OtpDownload(const QList<QByteArray>& rows) {
    QFile f(qEnvironmentVariable("ARFOLYAM_SOURCE_DIR") + QStringLiteral("/tests/fixtures/otp/rates.csv"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("OTP fixture download missing");
    QByteArray csv = f.readAll().split('\n').value(2) + '\n';
    for (const QByteArray& row : rows) csv += row + "\r\n";
    return csv;
}

QJsonObject LastRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

class CurrentAnswerTest : public ProgramRunTest {
  protected:
    void SetUp() override { ARFOLYAM_NEEDS_FAKE_CLOCK(); }
    // A scheduled run of the bank on the fixed clock, against stand-ins that serve what a case gives.
    static ProgramRun Scheduled(const TestBusinessDatabase& db, const QStringList& switches,
                                QList<QPair<QString, QString>> environment) {
        ProgramSetup setup;
        setup.environment = FakeClock(kClock) + environment;
        return RunProgram(db.path(), QStringList{"/silent", "/exitcode"} + switches, *banks_, setup);
    }
};

struct WrongAnswer {
    const char* name;
    const char* bank;                   // "MNB", "OTP" or "EKB"
    QList<bankfixture::RateEntry> mnb;  // the central bank's current rates
    QList<QByteArray> otp;              // OTP's rows
    QList<bankfixture::EcbDay> ecb;     // the European Central Bank's daily file
    QString told;                       // a piece of the error on standard error
};

// Rows already stored that the wrong answer must leave alone: the older day's, and today's.
void StoreEarlierRows(const TestBusinessDatabase& db) {
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'Országos TakarékPénztár')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('EKB', 'Európai Központi Bank')");
    for (const char* bank : {"MNB", "OTP", "EKB"}) {
        db.exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
                               "('2026-12-09 00:00:00', '%1', 'EUR', 'HUF', 399, 399, 399)")
                    .arg(QLatin1String(bank)));
        db.exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
                               "('2026-12-10 00:00:00', '%1', 'USD', 'HUF', 350, 350, 350)")
                    .arg(QLatin1String(bank)));
    }
}

TEST_F(CurrentAnswerTest, AnswerOfMoreThanOneDayOrOfADayTheBankCannotHaveIsRefused) {
    const QString both = QStringLiteral("egynél több nap árfolyamait tartalmazza (2026.12.09 és 2026.12.10)");
    const QString early = QStringLiteral("óta tesz közzé árfolyamot");
    const WrongAnswer cases[] = {
        {"MNB: today and an older day",
         "MNB",
         {{"2026-12-10", "EUR", "1", "400,12"},
          {"2026-12-10", "USD", "1", "360,5"},
          {"2026-12-09", "EUR", "1", "401,5"}},
         {},
         {},
         both},
        {"MNB: the older day first",
         "MNB",
         {{"2026-12-09", "EUR", "1", "401,5"}, {"2026-12-10", "EUR", "1", "400,12"}},
         {},
         {},
         both},
        {"OTP: yesterday's rows too",
         "OTP",
         {},
         {"EUR;2026.12.10 07:00;1;401,25;384,00;418,50;;;393,22;409,28;1",
          "USD;2026.12.10 07:00;1;384,60;368,50;400,70;;;376,91;392,29;1",
          "EUR;2026.12.09 07:00;1;400,25;383,00;417,50;;;392,22;408,28;2",
          "JPY;2026.12.09 07:00;100;258,30;245,00;271,60;;;253,13;263,47;1"},
         {},
         both},
        {"MNB: day 0001-01-01", "MNB", {{"0001-01-01", "EUR", "1", "400,12"}}, {}, {}, early},
        {"MNB: the day before the zero date", "MNB", {{"1899-12-29", "EUR", "1", "400,12"}}, {}, {}, early},
        {"MNB: the day before its first", "MNB", {{"1949-01-02", "EUR", "1", "400,12"}}, {}, {}, early},
        {"OTP: the day before the zero date",
         "OTP",
         {},
         {"EUR;1899.12.29 07:00;1;401,25;384,00;418,50;;;393,22;409,28;1"},
         {},
         early},
        {"EKB: before the euro",
         "EKB",
         {},
         {},
         {{"1998-12-31", {{"USD", "1.1700"}, {"HUF", "251.00"}}}},
         early},
    };
    int n = 0;
    for (const WrongAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_wrongday%1").arg(++n));
        Prepare(db);
        StoreEarlierRows(db);
        const QList<QStringList> before = db.snapshot();
        bankfixture::MnbFixtureServer mnb;
        mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                        bankfixture::MnbFixtureServer::BuildRatesDocument(c.mnb));
        bankfixture::OtpFixtureServer otp(false);
        otp.setCsv(OtpDownload(c.otp));
        bankfixture::EcbFixtureServer ecb(false);
        ecb.setFile(QStringLiteral("eurofxref-daily.xml"), bankfixture::EcbFixtureServer::BuildFile(c.ecb));
        const ProgramRun run = Scheduled(db, {QStringLiteral("/b") + c.bank, "/createcurrency"},
                                         {{"ARFOLYAM_MNB_URL", mnb.url()},
                                          {"ARFOLYAM_OTP_URL", otp.url()},
                                          {"ARFOLYAM_ECB_URL", ecb.url()}});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, esData) << run.output.toStdString();
        EXPECT_TRUE(run.errors.contains(c.told)) << run.errors.toStdString();
        EXPECT_EQ(db.snapshot(), before) << run.output.toStdString();
    }
}

// Today's rates of a day several banking days ago are the bank's latest: written, and named as stale on
// standard error and in the run log, so that a stuck service is not taken for today's success. A weekend
// or a holiday between is no staleness.
TEST_F(CurrentAnswerTest, LatestDayLongAgoIsWrittenAndNamedAsStale) {
    const struct {
        const char* name;
        const char* day;    // of the central bank's answer
        const char* clock;  // the program's now
        bool stale;
    } cases[] = {
        {"today", "2026-12-10", "2026-12-10 12:00", false},
        {"Friday's on Monday morning", "2026-12-11", "2026-12-14 09:00", false},
        {"Thursday's on the Tuesday after Easter", "2026-04-02", "2026-04-07 09:00", false},
        {"two banking days between", "2026-12-07", "2026-12-10 12:00", false},
        {"three banking days between", "2026-12-04", "2026-12-10 12:00", true},
        {"a year old", "2025-12-10", "2026-12-10 12:00", true},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_stale%1").arg(++n));
        Prepare(db);
        bankfixture::MnbFixtureServer mnb;
        const QString day = QString::fromLatin1(c.day);
        mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                        bankfixture::MnbFixtureServer::BuildRatesDocument({{day, "EUR", "1", "400,12"}}));
        const QString log = dir.filePath(QStringLiteral("runs%1.jsonl").arg(n));
        ProgramSetup setup;
        setup.environment =
            FakeClock(QString::fromLatin1(c.clock)) +
            QList<QPair<QString, QString>>{{"ARFOLYAM_MNB_URL", mnb.url()}, {"ARFOLYAM_RUN_LOG", log}};
        const ProgramRun run = RunProgram(db.path(), {"/silent", "/exitcode", "/bMNB"}, *banks_, setup);
        ExpectEndedByItself(run);
        const QString stored = QString(day).replace('-', '.') + QStringLiteral(" 00:00:00");
        EXPECT_EQ(RateLines(db),
                  QStringList({RateLine(stored, "MNB", "EUR", "HUF", 400.12, 400.12, 400.12)}));
        const QString told = QStringLiteral("Elavult árfolyamok: a bank legutóbbi árfolyamai %1 napiak")
                                 .arg(QString(day).replace('-', '.'));
        EXPECT_EQ(run.errors.contains(told), c.stale) << run.errors.toStdString();
        const QJsonObject record = LastRecord(log);
        ASSERT_TRUE(record.contains("staleDay")) << LastRecord(log).keys().join(',').toStdString();
        EXPECT_EQ(record.value("staleDay"), c.stale ? QJsonValue(day) : QJsonValue(QJsonValue::Null));
        EXPECT_EQ(record.value("outcome").toString(), QStringLiteral("finished"));
    }
}

// OTP lists every currency with deviza rates: a deviza sell or buy missing while deviza rates are asked is a
// rate of 0, named like a middle rate of 0 and never written; a currency without cheque rates is passed
// over when cheque rates are asked, as before.
TEST_F(CurrentAnswerTest, OtpDevizaPriceOfZeroIsNamed) {
    const QByteArray csv =
        OtpDownload({"EUR;2026.12.10 07:00;1;401,25;384,00;418,50;390,10;412,40;393,22;;1",
                     "USD;2026.12.10 07:00;1;384,60;368,50;400,70;;;0,00;392,29;1",
                     "JPY;2026.12.10 07:00;100;258,30;245,00;271,60;250,00;266,60;-;263,47;1",
                     "CHF;2026.12.10 07:00;1;431,60;413,50;449,70;;;422,97;440,23;1"});
    const struct {
        const char* name;
        const char* rateType;
        QStringList written;  // the currencies whose bank rates are written
        QStringList zeros;    // those named as rates of 0
    } cases[] = {
        {"deviza", "/ct0", {"CHF"}, {"EUR", "USD", "JPY"}},
        {"cheque", "/ct2", {"EUR", "JPY"}, {}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_otpzero%1").arg(++n));
        Prepare(db);
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('CHF', 'chf', 2)");
        bankfixture::OtpFixtureServer otp(false);
        otp.setCsv(csv);
        const QString log = dir.filePath(QStringLiteral("runs%1.jsonl").arg(n));
        const ProgramRun run = Scheduled(db, {"/bOTP", c.rateType},
                                         {{"ARFOLYAM_OTP_URL", otp.url()}, {"ARFOLYAM_RUN_LOG", log}});
        ExpectEndedByItself(run);
        QStringList written;
        for (const QStringList& row : db.query("SELECT DKOD FROM ARFOLYAM WHERE DKKOD = 'HUF' ORDER BY DKOD"))
            written << row.value(0);
        QStringList expected = c.written;
        expected.sort();
        EXPECT_EQ(written, expected);
        QStringList named, logged;
        for (const QString& code : c.zeros) named << code + QStringLiteral(" 2026.12.10");
        for (const QJsonValue& zero : LastRecord(log).value("zeroRates").toArray())
            logged << zero.toObject().value("currency").toString();
        EXPECT_EQ(logged, c.zeros);
        if (c.zeros.isEmpty()) {
            EXPECT_FALSE(run.errors.contains(QStringLiteral("Nulla értékű"))) << run.errors.toStdString();
        } else {
            EXPECT_TRUE(run.errors.contains(QStringLiteral("Nulla értékű árfolyam, nem kerül beírásra: ") +
                                            named.join(QStringLiteral(", "))))
                << run.errors.toStdString();
        }
    }
}

// Two rows of one currency with the same version and validity but different prices contradict each other,
// whether or not a later version supersedes them.
TEST_F(CurrentAnswerTest, OtpContradictionInsideASupersededVersionIsRefused) {
    const QByteArray v1a = "EUR;2026.12.10 07:00;1;401,25;384,00;418,50;;;393,22;409,28;1";
    const QByteArray v1b = "EUR;2026.12.10 07:00;1;405,00;384,00;418,50;;;393,22;409,28;1";
    const QByteArray v2 = "EUR;2026.12.10 11:45;1;402,10;385,00;419,50;;;394,06;410,14;2";
    const struct {
        const char* name;
        QList<QByteArray> rows;
    } cases[] = {
        {"the later version between", {v1a, v2, v1b}},
        {"the later version first", {v2, v1a, v1b}},
        {"the later version last", {v1a, v1b, v2}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_otpversion%1").arg(++n));
        Prepare(db);
        const QList<QStringList> before = db.snapshot();
        bankfixture::OtpFixtureServer otp(false);
        otp.setCsv(OtpDownload(c.rows));
        const ProgramRun run = Scheduled(db, {"/bOTP", "/ct0"}, {{"ARFOLYAM_OTP_URL", otp.url()}});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, esData) << run.output.toStdString();
        EXPECT_TRUE(
            run.errors.contains(QStringLiteral("1. verzióját (érvényesség: 2026.12.10 07:00) kétszer")))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("közép: 401,25 és 405,00")))
            << run.errors.toStdString();
        EXPECT_EQ(db.snapshot(), before);
    }
}

}  // namespace
