// The run log of the real program: every unattended run, finished or failed, leaves exactly one line with
// what it asked for and what it wrote; a log that cannot be written never stops a run.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "BankingCalendar.h"
#include "Clock.h"
#include "E2eSupport.h"
#include "FbTestServer.h"

namespace {

class RunLogTest : public ProgramRunTest {
  protected:
    // The log's lines; each must be a JSON object.
    static QList<QJsonObject> Records(const QString& path) {
        QList<QJsonObject> records;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            records << doc.object();
        }
        return records;
    }
    static QString LogText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Neither the settings file's login nor the password the run connected with is ever written down.
    static void ExpectNoSecret(const QString& logText) {
        for (const QString& secret : {TestLoginPassword(), fbtest::DerivedFb40Password(TestLoginPassword()),
                                      fbtest::Keys().commandLinePassword}) {
            ASSERT_FALSE(secret.isEmpty());
            EXPECT_FALSE(logText.contains(secret)) << "a password in the run log";
        }
    }
    static QJsonObject Rows(int bank, int cross, int reversed, int newCurrencies, int newBanks) {
        return {{"bank", bank},
                {"cross", cross},
                {"reversed", reversed},
                {"newCurrencies", newCurrencies},
                {"newBanks", newBanks}};
    }
    static QStringList Strings(const QJsonValue& array) {
        QStringList list;
        for (const QJsonValue& v : array.toArray()) list << v.toString();
        return list;
    }
};

// The program's today fixed on the stand-in's current day, with more of the environment.
QList<QPair<QString, QString>> OnTheCurrentDay(QList<QPair<QString, QString>> more = {}) {
    return FakeClock(kMnbCurrentDay + QStringLiteral(" 12:00")) + more;
}

// The first banking day on or after day.
TDateTime BankingDayFrom(TDateTime day) {
    while (!IsBankingDay(day)) day += 1;
    return day;
}

// The run log's user is the one the process runs as, whatever the environment says: under a service the
// variables are empty, and anyone can set them.
TEST_F(RunLogTest, OperatingSystemUserIsTheProcessOwner) {
#ifdef _WIN32
    wchar_t name[257] = {};
    DWORD size = 257;
    ASSERT_TRUE(GetUserNameW(name, &size));
    const QString expected = QString::fromWCharArray(name);
#else
    const passwd* owner = getpwuid(geteuid());
    ASSERT_NE(owner, nullptr);
    const QString expected = QString::fromLocal8Bit(owner->pw_name);
#endif
    ASSERT_NE(expected, QStringLiteral("hamis"));
    const struct {
        const char* name;
        QList<QPair<QString, QString>> environment;
    } cases[] = {
        {"variables naming someone else", {{"USER", "hamis"}, {"USERNAME", "hamis"}, {"LOGNAME", "hamis"}}},
        {"no variables at all", {{"USER", ""}, {"USERNAME", ""}, {"LOGNAME", ""}}},
    };
    QTemporaryDir logDir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_runlog_user%1").arg(++n));
        Prepare(db);
        const QString log = logDir.filePath(QStringLiteral("runs%1.jsonl").arg(n));
        const ProgramRun run =
            RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                       {nullptr, c.environment + QList<QPair<QString, QString>>{{"ARFOLYAM_RUN_LOG", log}}});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QList<QJsonObject> records = Records(log);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].value("osUser").toString(), expected);
    }
}

TEST_F(RunLogTest, ScheduledCurrentRunWritesOneLineWithWhatItWrote) {
    TestBusinessDatabase db("e2e_runlog_current");
    Prepare(db);
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
    const ProgramRun run = RunProgram(
        db.path(),
        {"/silent", "/bMNB", "/ct0", "/middle", "/cross", "/reversed", "/createcurrency", "/exitcode"},
        *banks_, {nullptr, {{"ARFOLYAM_RUN_LOG", log}}});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_EQ(RateLines(db).size(), 7);  // EUR, USD, JPY; USD and JPY cross and reversed

    const QList<QJsonObject> records = Records(log);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject& r = records[0];
    EXPECT_EQ(r.value("kind").toString(), "current");
    EXPECT_EQ(r.value("bank").toString(), "MNB");
    EXPECT_TRUE(r.value("unattended").toBool());
    EXPECT_EQ(r.value("database").toString(), db.path());
    EXPECT_EQ(r.value("server").toString(), "");
    EXPECT_EQ(r.value("user").toString(), "SYSDBA");
    EXPECT_EQ(r.value("version").toString(), "20.80");
    EXPECT_TRUE(r.value("from").isNull());
    QStringList currencies = Strings(r.value("currencies"));
    currencies.sort();
    EXPECT_EQ(currencies, QStringList({"EUR", "JPY", "USD"}));
    EXPECT_EQ(r.value("days").toInt(), 1);
    EXPECT_EQ(r.value("firstDay").toString(), kMnbCurrentDay);
    EXPECT_EQ(r.value("lastDay").toString(), kMnbCurrentDay);
    EXPECT_EQ(r.value("rows").toObject(), Rows(3, 2, 2, 0, 1));
    EXPECT_EQ(r.value("outcome").toString(), "finished");
    EXPECT_EQ(r.value("exitStatus").toInt(-1), 0);
    EXPECT_EQ(r.value("errors").toArray(), QJsonArray());
    const QDateTime start = QDateTime::fromString(r.value("start").toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(r.value("end").toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(start.isValid() && end.isValid());
    EXPECT_LE(start, end);
    EXPECT_LE(qAbs(end.secsTo(ClockNow())), 120);
    ExpectNoSecret(LogText(log));

    // The summary for the scheduler, on standard output.
    EXPECT_TRUE(run.output.startsWith(QStringLiteral("MNB 2025.03.14: 1 nap, 7 sor\n")))
        << run.output.toStdString();

    // A second run appends its own line: the bank rates of the day replaced, no cross or reversed rates
    // asked.
    const ProgramRun again = RunProgram(db.path(), {"/silent", "/bMNB", "/ct0", "/exitcode"}, *banks_,
                                        {nullptr, {{"ARFOLYAM_RUN_LOG", log}}});
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    const QList<QJsonObject> both = Records(log);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], r);
    EXPECT_EQ(both[1].value("rows").toObject(), Rows(3, 0, 0, 0, 0));
    EXPECT_EQ(both[1].value("days").toInt(-1), 1);
    EXPECT_TRUE(again.output.startsWith(QStringLiteral("MNB 2025.03.14: 1 nap, 3 sor\n")))
        << again.output.toStdString();
}

TEST_F(RunLogTest, HistoryRunWritesOneLineBesideTheProgramsIniFile) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    TestBusinessDatabase db("e2e_runlog_history");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    // An unattended history run asks for the year up to today: the program's today is fixed on the
    // stand-in's current day, and the stand-in answers the year's first two banking days (a day outside the
    // asked range would be refused).
    BankServers banks;
    TDateTime first2 = EncodeDate(2025, 1, 2);
    while (!IsBankingDay(first2)) first2 += 1;
    TDateTime second = first2 + 1;
    while (!IsBankingDay(second)) second += 1;
    const QString iso2 = FormatDateTime("yyyy-mm-dd", first2), iso3 = FormatDateTime("yyyy-mm-dd", second);
    banks.mnb.setDocument(
        QStringLiteral("GetExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument(
            {{iso2, "EUR", "1", "410,5"}, {iso2, "USD", "1", "395,1"}, {iso3, "USD", "1", "396"}}, true,
            QStringLiteral("MNBExchangeRates")));
    // The program's folder goes away with the run: its log is a link to a file that stays.
    QTemporaryDir keep;
    const QString log = keep.filePath(QStringLiteral("kept.jsonl"));
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/history", "/bMNB", "/cross", "/reversed", "/exitcode"}, banks,
                   {[&](const QString& folder) {
                        ASSERT_TRUE(QFile::link(log, folder + QStringLiteral("/arfolyam-runs.jsonl")));
                    },
                    QList<QPair<QString, QString>>{{"ARFOLYAM_RUN_LOG", QString()}} +
                        FakeClock(kMnbCurrentDay + QStringLiteral(" 12:00"))});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_EQ(RateLines(db).size(), 7);

    const QList<QJsonObject> records = Records(log);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject& r = records[0];
    const QDate today = QDate::fromString(kMnbCurrentDay, Qt::ISODate);
    const QDate first(today.year(), 1, 1);
    EXPECT_EQ(r.value("kind").toString(), "history");
    EXPECT_EQ(r.value("bank").toString(), "MNB");
    EXPECT_EQ(r.value("from").toString(), first.toString(Qt::ISODate));
    EXPECT_EQ(r.value("to").toString(), today.toString(Qt::ISODate));
    QStringList asked = Strings(r.value("currencies"));
    asked.sort();
    EXPECT_EQ(asked, QStringList({"EUR", "JPY", "USD"}));
    // The first banking day: EUR and USD, USD's cross rate, both reversed; the second: USD and its reversed
    // rate.
    EXPECT_EQ(r.value("rows").toObject(), Rows(3, 1, 3, 0, 0));
    EXPECT_EQ(r.value("days").toInt(), 2);
    EXPECT_EQ(r.value("firstDay").toString(), iso2);
    EXPECT_EQ(r.value("lastDay").toString(), iso3);
    EXPECT_EQ(r.value("outcome").toString(), "finished");
    ExpectNoSecret(LogText(log));
    const QString summary =
        QStringLiteral("MNB %1-%2: 2 nap, 7 sor\n")
            .arg(first.toString(QStringLiteral("yyyy.MM.dd")), today.toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_TRUE(run.output.startsWith(summary)) << run.output.toStdString();
}

// A failed run's line holds its outcome, exit status and the error list as the window lists it; a run that
// ends in start-up leaves its line too.
TEST_F(RunLogTest, FailedRunsRecordTheirErrors) {
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/arfolyamok.asmx").arg(FreePort());
    TestBusinessDatabase db("e2e_runlog_failed");
    Prepare(db);
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));

    const ProgramRun unreachable =
        RunProgram(db.path(), {"/silent", "/bMNB", "/reversed", "/exitcode"}, *banks_,
                   {nullptr, {{"ARFOLYAM_RUN_LOG", log}, {"ARFOLYAM_MNB_URL", closedPort}}});
    ASSERT_TRUE(unreachable.finished);
    ASSERT_EQ(unreachable.exitCode, 3) << unreachable.output.toStdString();
    // A failed history run names no range either.
    const ProgramRun history =
        RunProgram(db.path(), {"/silent", "/history", "/bMNB", "/exitcode"}, *banks_,
                   {nullptr, {{"ARFOLYAM_RUN_LOG", log}, {"ARFOLYAM_MNB_URL", closedPort}}});
    ASSERT_EQ(history.exitCode, 3) << history.output.toStdString();
    EXPECT_TRUE(history.output.startsWith(QStringLiteral("MNB: hiba, 0 nap, 0 sor\n")))
        << history.output.toStdString();
    const ProgramRun noSettings =
        RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                   {[](const QString& folder) { QFile::remove(folder + QStringLiteral("/zwin2025.ini")); },
                    {{"ARFOLYAM_RUN_LOG", log}}});
    ASSERT_EQ(noSettings.exitCode, 2) << noSettings.output.toStdString();

    const QList<QJsonObject> records = Records(log);
    ASSERT_EQ(records.size(), 3);
    const QJsonObject& bank = records[0];
    EXPECT_EQ(bank.value("outcome").toString(), "error");
    EXPECT_EQ(bank.value("exitStatus").toInt(-1), 3);
    EXPECT_EQ(bank.value("bank").toString(), "MNB");
    EXPECT_EQ(bank.value("rows").toObject(), Rows(0, 0, 0, 0, 0));
    // The list's entries as standard error shows them, without the blank line that closes each.
    QStringList listed = ErrorEntries(unreachable.errors);
    for (QString& entry : listed) entry = entry.trimmed();
    ASSERT_FALSE(listed.isEmpty()) << unreachable.errors.toStdString();
    EXPECT_EQ(Strings(bank.value("errors")), listed);
    EXPECT_TRUE(unreachable.output.startsWith(QStringLiteral("MNB: hiba, 0 nap, 0 sor\n")))
        << unreachable.output.toStdString();

    EXPECT_EQ(records[1].value("kind").toString(), "history");
    EXPECT_EQ(records[1].value("outcome").toString(), "error");
    const QJsonObject& startup = records[2];
    EXPECT_EQ(startup.value("outcome").toString(), "error");
    EXPECT_EQ(startup.value("exitStatus").toInt(-1), 2);
    EXPECT_EQ(startup.value("bank").toString(), "");
    const QStringList errors = Strings(startup.value("errors"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("zwin2025.ini")) << errors[0].toStdString();
    EXPECT_TRUE(noSettings.errors.contains(errors[0]));
    ExpectNoSecret(LogText(log));
    EXPECT_TRUE(RateLines(db).isEmpty());
}

// The record counts what the database holds afterwards: New Year's Day's rate goes, under the date rule, to
// the first banking day, where that day's own rate replaces it (one row, not two). A rate of 0 is not
// written, and named on standard error and in the record.
TEST_F(RunLogTest, HistoryRunCountsWhatTheDatabaseHoldsAndNamesRatesOfZero) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    TestBusinessDatabase db("e2e_runlog_holiday");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    ASSERT_FALSE(IsBankingDay(EncodeDate(2025, 1, 1)));
    const TDateTime b1 = BankingDayFrom(EncodeDate(2025, 1, 1)), b2 = BankingDayFrom(b1 + 1);
    const QString iso1 = FormatDateTime("yyyy-mm-dd", b1), iso2 = FormatDateTime("yyyy-mm-dd", b2);
    BankServers banks;
    banks.mnb.setDocument(
        QStringLiteral("GetExchangeRates"),
        bankfixture::MnbFixtureServer::BuildRatesDocument({{"2025-01-01", "EUR", "1", "400"},
                                                           {iso1, "EUR", "1", "401"},
                                                           {iso1, "USD", "1", "360"},
                                                           {iso2, "EUR", "1", "0"},
                                                           {iso2, "USD", "1", "361"}},
                                                          true, QStringLiteral("MNBExchangeRates")));
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/history", "/bMNB", "/cross", "/reversed", "/exitcode"}, banks,
                   {nullptr, OnTheCurrentDay({{"ARFOLYAM_RUN_LOG", log}})});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // The first banking day: EUR (its own rate), USD, USD's cross rate, both reversed; the second: USD and
    // its reversed rate (EUR's 0 gives no row, and no cross rate without a euro rate).
    const QString d1 = FormatDateTime("yyyy.mm.dd", b1) + " 00:00:00";
    EXPECT_TRUE(RateLines(db).contains(RateLine(d1, "MNB", "EUR", "HUF", 401, 401, 401)))
        << RateLines(db).join('\n').toStdString();
    auto stored = [&](const char* where) {
        return db.query(QStringLiteral("SELECT COUNT(*) FROM ARFOLYAM WHERE %1").arg(QLatin1String(where)))
            .value(0)
            .value(0)
            .toInt();
    };
    const int bankRows = stored("DKKOD = 'HUF'"), crossRows = stored("DKKOD = 'EUR' AND DKOD <> 'HUF'"),
              reversedRows = stored("DKOD = 'HUF'");
    EXPECT_EQ(bankRows, 3);
    EXPECT_EQ(crossRows, 1);
    EXPECT_EQ(reversedRows, 3);
    EXPECT_EQ(stored("CAST(DAT AS DATE) = '" + iso2.toLatin1() + "' AND DKOD = 'EUR'"), 0);

    const QList<QJsonObject> records = Records(log);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject& r = records[0];
    EXPECT_EQ(r.value("rows").toObject(), Rows(bankRows, crossRows, reversedRows, 0, 0));
    EXPECT_EQ(r.value("days").toInt(), 2);
    EXPECT_EQ(r.value("zeroRates").toArray(), QJsonArray({QJsonObject{{"currency", "EUR"}, {"day", iso2}}}));
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nulla értékű árfolyam, nem kerül beírásra: EUR ") +
                                    FormatDateTime("yyyy.mm.dd", b2)))
        << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral(": 2 nap, 7 sor\n"))) << run.output.toStdString();
}

// An unattended run goes on after an error of the window's creation (here the bank list: the database has
// no VHELY); its record is written when the run ends and lists every error, the later ones included.
TEST_F(RunLogTest, UnattendedRunGoingOnAfterACreationErrorRecordsItsEnd) {
    TestBusinessDatabase db("e2e_runlog_goes_on");
    Prepare(db);
    db.exec("ALTER TABLE ARFOLYAM DROP CONSTRAINT FK_ARFOLYAM_VHELY");
    db.exec("DROP TABLE VHELY");
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                                      {nullptr, {{"ARFOLYAM_RUN_LOG", log}}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 4) << run.output.toStdString();
    QStringList listed = ErrorEntries(run.errors);
    for (QString& entry : listed) entry = entry.trimmed();
    // The bank list at creation (its query), then the import's registration.
    ASSERT_EQ(listed.size(), 2) << run.errors.toStdString();
    const QList<QJsonObject> records = Records(log);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(Strings(records[0].value("errors")), listed);
    EXPECT_EQ(records[0].value("outcome").toString(), "error");
    EXPECT_EQ(records[0].value("exitStatus").toInt(-1), 4);
    EXPECT_TRUE(run.output.startsWith(QStringLiteral("MNB: hiba, 0 nap, 0 sor\n")))
        << run.output.toStdString();
}

// A log that cannot be written: a finished run still finishes and says so on standard error; a failed run
// also lists it among its errors.
TEST_F(RunLogTest, UnwritableLogNeverStopsARun) {
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString log = notAFolder + QStringLiteral("/runs.jsonl");
    const QString notice = QStringLiteral("A futásnapló nem írható (%1)").arg(QDir::toNativeSeparators(log));

    TestBusinessDatabase db("e2e_runlog_unwritable");
    Prepare(db);
    const ProgramRun ok = RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                                     {nullptr, {{"ARFOLYAM_RUN_LOG", log}}});
    ASSERT_TRUE(ok.finished);
    EXPECT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    EXPECT_EQ(RateLines(db).size(), 3);
    EXPECT_TRUE(ok.errors.contains(notice)) << ok.errors.toStdString();
    EXPECT_FALSE(ok.errors.contains(QStringLiteral("Hibaüzenet"))) << ok.errors.toStdString();

    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/arfolyamok.asmx").arg(FreePort());
    const ProgramRun failed =
        RunProgram(db.path(), {"/silent", "/bMNB", "/exitcode"}, *banks_,
                   {nullptr, {{"ARFOLYAM_RUN_LOG", log}, {"ARFOLYAM_MNB_URL", closedPort}}});
    EXPECT_EQ(failed.exitCode, 3) << failed.output.toStdString();
    const QStringList listed = ErrorEntries(failed.errors);
    ASSERT_GE(listed.size(), 2) << failed.errors.toStdString();
    EXPECT_TRUE(listed.last().startsWith(notice)) << failed.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(log));
}

}  // namespace
