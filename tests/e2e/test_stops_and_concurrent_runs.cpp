// The real program stopped by a termination signal, and two real programs writing one database at once,
// against the private Firebird server and the bank stand-ins.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "BankingCalendar.h"
#include "E2eSupport.h"
#include "FbTestServer.h"

namespace {

// DEVIZA EUR, USD, JPY, HUF; book-keeping currency EUR; the central bank registered.
void Prepare(const TestBusinessDatabase& db) {
    for (const char* code : {"EUR", "USD", "JPY", "HUF"})
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                    .arg(code, QString::fromLatin1(code).toLower()));
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
}

int CountRequests(const bankfixture::MnbFixtureServer& mnb, const QString& operation) {
    int count = 0;
    for (const bankfixture::RecordedRequest& request : mnb.requests())
        if (bankfixture::MnbFixtureServer::OperationOf(request) == operation) ++count;
    return count;
}

// Connections of the programs (they log in as the tests' user; the helpers here as SYSDBA).
int ProgramAttachments(const TestBusinessDatabase& db) {
    return db.query("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = 'IMPTEST'")
        .value(0)
        .value(0)
        .toInt();
}

// A program's output for a failure message (its error list ends lines with a carriage return).
std::string OneLine(const QString& output) {
    return QString(output).replace(QLatin1Char('\r'), QLatin1Char(' ')).toStdString();
}

bool NoRegistrationLeft(const TestBusinessDatabase& db) {
    return db.query("SELECT USERID FROM LOCKUSER").isEmpty();
}

const QStringList kScheduledHistoryRun = {"/silent", "/exitcode", "/history", "/bMNB", "/cross", "/reversed"};
const QStringList kScheduledCurrentRun = {"/silent", "/exitcode", "/bMNB",    "/ct0",
                                          "/middle", "/cross",    "/reversed"};

// A scheduled history run asks for the year up to today: its today is the stand-in's current day, so that
// the stand-in's history answers the question.
QList<QPair<QString, QString>> OnTheCurrentDay() {
    return FakeClock(kMnbCurrentDay + QStringLiteral(" 12:00"));
}

#ifndef _WIN32
// --- termination signals ----------------------------------------------------------------------------------

struct SignalCase {
    int number;
    const char* name;
};
const SignalCase kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

void ExpectStoppedBySignal(const ProgramRun& run, const char* name) {
    ASSERT_TRUE(run.finished) << "the run did not end after the signal: " << OneLine(run.output);
    EXPECT_EQ(run.status, QProcess::NormalExit)
        << "the signal killed the program instead of stopping the run";
    EXPECT_EQ(run.exitCode, 1) << OneLine(run.output);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("A futás megszakadt (%1).").arg(QLatin1String(name))))
        << run.errors.toStdString();
}

TEST(StoppedRunTest, SignalDuringABankCallAbortsItAndEndsTheRunWithTheSignal) {
    BankServers banks;
    // The central bank's service takes the request and never answers: the call stays in progress.
    banks.mnb.setAnswer(bankfixture::Answer::NoAnswer);
    for (const SignalCase& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        TestBusinessDatabase db(
            QStringLiteral("e2e_stop_bank_%1").arg(QString::fromLatin1(signal.name).toLower()));
        Prepare(db);
        const auto before = db.snapshot();
        banks.mnb.clearRequests();
        StartedProgram program(db.path(), kScheduledCurrentRun, banks, {{}, {}, 60000});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(WaitUntil([&] { return CountRequests(banks.mnb, "GetCurrentExchangeRates") > 0; }));
        ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), signal.number), 0);
        const ProgramRun run = program.wait();
        ExpectStoppedBySignal(run, signal.name);
        // The aborted call is not reported as the bank's failure.
        EXPECT_FALSE(run.errors.contains("Premature end of document")) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("HTTP/1.1 0")) << run.errors.toStdString();
        EXPECT_EQ(db.snapshot(), before);
        EXPECT_TRUE(NoRegistrationLeft(db));
    }
}

TEST(StoppedRunTest, SignalDuringAnImportRollsItBackAndRemovesTheRegistration) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    BankServers banks;
    TestBusinessDatabase db("e2e_stop_import");
    Prepare(db);
    // A rate of the history's second day, held by a transaction of the test's own: the import writes the
    // first day's rows and then cannot commit while the test holds it.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('2025-01-03', 'MNB', 'USD', 'HUF', 1, 1, 1)");
    const auto before = db.snapshot();
    fbtest::HeldTransaction holder(db.path());
    holder.exec("UPDATE ARFOLYAM SET KOZEP = 2 WHERE DAT = '2025-01-03' AND DKOD = 'USD' AND DKKOD = 'HUF'");

    banks.mnb.clearRequests();
    StartedProgram program(db.path(), kScheduledHistoryRun, banks, {{}, OnTheCurrentDay(), 60000});
    ASSERT_TRUE(program.started());
    // The rates have arrived and the import's connection is open: the import is writing.
    ASSERT_TRUE(WaitUntil(
        [&] { return CountRequests(banks.mnb, "GetExchangeRates") > 0 && ProgramAttachments(db) > 0; }));
    QThread::msleep(700);
    ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
    const ProgramRun run = program.wait();
    holder.rollback();

    ExpectStoppedBySignal(run, "SIGTERM");
    EXPECT_EQ(db.snapshot(), before);
    EXPECT_TRUE(NoRegistrationLeft(db));
}

#else
// Windows programs get no POSIX signals. The console twin turns its console's control events into the
// same stops, but under Wine no test can send those to a program of another console.
constexpr const char* kNoSignals = "POSIX signals only: no Windows program receives them";
TEST(StoppedRunTest, SignalDuringABankCallAbortsItAndEndsTheRunWithTheSignal) {
    GTEST_SKIP() << kNoSignals;
}
TEST(StoppedRunTest, SignalDuringAnImportRollsItBackAndRemovesTheRegistration) {
    GTEST_SKIP() << kNoSignals;
}
#endif

// --- two runs at once -------------------------------------------------------------------------------------

// The central bank's rates of every banking day of 2025 up to its current day, for EUR, USD and JPY; on the
// current day they are the current rates the stand-in serves, so that the rows both kinds of run write
// agree whichever commits last.
QString HistoryUpToTheCurrentDay() {
    QList<bankfixture::RateEntry> rates;
    int dayIndex = 0;
    const QDate last = QDate::fromString(kMnbCurrentDay, Qt::ISODate);
    for (QDate day(2025, 1, 1); day < last; day = day.addDays(1)) {
        if (!IsBankingDay(EncodeDate(day.year(), day.month(), day.day()))) continue;
        ++dayIndex;
        const QString d = day.toString(Qt::ISODate);
        auto text = [&](double rate) {
            return QString::number(rate * (1 + dayIndex / 1000.0), 'f', 4).replace('.', ',');
        };
        rates.append({d, "EUR", "1", text(400)});
        rates.append({d, "USD", "1", text(360)});
        rates.append({d, "JPY", "100", text(254)});
    }
    rates.append({kMnbCurrentDay, "EUR", "1", "400,12"});
    rates.append({kMnbCurrentDay, "USD", "1", "360,5"});
    rates.append({kMnbCurrentDay, "JPY", "100", "254,12345"});
    return bankfixture::MnbFixtureServer::BuildRatesDocument(rates, true, QStringLiteral("MNBExchangeRates"));
}

// A row both kinds of run write (the central bank's EUR rate of its current day), there before them.
void PrepareConcurrent(const TestBusinessDatabase& db) {
    Prepare(db);
    db.exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
                           "VALUES ('%1', 'MNB', 'EUR', 'HUF', 1, 1, 1)")
                .arg(kMnbCurrentDay));
}

struct ConcurrentCase {
    const char* name;
    QStringList first, second;
};

TEST(ConcurrentRunsTest, TwoRunsWritingTheSameRatesBothEndWell) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    BankServers banks;
    banks.mnb.setDocument(QStringLiteral("GetExchangeRates"), HistoryUpToTheCurrentDay());
    const ConcurrentCase cases[] = {{"history and history", kScheduledHistoryRun, kScheduledHistoryRun},
                                    {"current and history", kScheduledCurrentRun, kScheduledHistoryRun}};
    int n = 0;
    for (const ConcurrentCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // What the two runs write one after the other.
        TestBusinessDatabase reference(QStringLiteral("e2e_concurrent_ref%1").arg(n));
        PrepareConcurrent(reference);
        ASSERT_EQ(RunProgram(reference.path(), c.first, banks, {{}, OnTheCurrentDay()}).exitCode, 0);
        ASSERT_EQ(RunProgram(reference.path(), c.second, banks, {{}, OnTheCurrentDay()}).exitCode, 0);

        TestBusinessDatabase db(QStringLiteral("e2e_concurrent%1").arg(n));
        PrepareConcurrent(db);
        // The shared row is held until both imports have met it, so that they write at the same time.
        auto holder = std::make_unique<fbtest::HeldTransaction>(db.path());
        holder->exec(QStringLiteral("UPDATE ARFOLYAM SET KOZEP = 2 WHERE DAT = '%1' AND BANK = 'MNB' AND "
                                    "DKOD = 'EUR' AND DKKOD = 'HUF'")
                         .arg(kMnbCurrentDay));
        banks.mnb.clearRequests();
        StartedProgram first(db.path(), c.first, banks, {{}, OnTheCurrentDay(), 120000});
        StartedProgram second(db.path(), c.second, banks, {{}, OnTheCurrentDay(), 120000});
        ASSERT_TRUE(first.started() && second.started());
        ASSERT_TRUE(WaitUntil([&] {
            const int fetches = CountRequests(banks.mnb, "GetExchangeRates") +
                                CountRequests(banks.mnb, "GetCurrentExchangeRates");
            return fetches >= 2 && ProgramAttachments(db) >= 2;
        }));
        QThread::msleep(700);
        holder.reset();
        const ProgramRun one = first.wait(), two = second.wait();
        for (const ProgramRun* run : {&one, &two}) {
            EXPECT_TRUE(run->finished);
            EXPECT_EQ(run->exitCode, 0) << OneLine(run->output);
        }
        EXPECT_EQ(RateLines(db), RateLines(reference));
        EXPECT_TRUE(NoRegistrationLeft(db));
    }
}

// Both runs find the bank unregistered and insert its row while another writer holds the same key
// uncommitted: the server refuses the key at once (a unique-key violation, not a lock conflict). That is
// another run's write, tried again until the other commits; both runs end well.
TEST(ConcurrentRunsTest, TwoRunsRegisteringTheBankAtOnceBothEndWell) {
    ARFOLYAM_NEEDS_FAKE_CLOCK();
    BankServers banks;
    banks.mnb.setDocument(QStringLiteral("GetExchangeRates"), HistoryUpToTheCurrentDay());
    auto unregistered = [](const TestBusinessDatabase& db) {
        Prepare(db);
        db.exec("DELETE FROM VHELY");
    };
    TestBusinessDatabase reference("e2e_register_ref");
    unregistered(reference);
    ASSERT_EQ(RunProgram(reference.path(), kScheduledHistoryRun, banks, {{}, OnTheCurrentDay()}).exitCode, 0);
    ASSERT_EQ(RunProgram(reference.path(), kScheduledHistoryRun, banks, {{}, OnTheCurrentDay()}).exitCode, 0);

    TestBusinessDatabase db("e2e_register");
    unregistered(db);
    fbtest::HeldTransaction holder(db.path());
    holder.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    banks.mnb.clearRequests();
    StartedProgram first(db.path(), kScheduledHistoryRun, banks, {{}, OnTheCurrentDay(), 120000});
    StartedProgram second(db.path(), kScheduledHistoryRun, banks, {{}, OnTheCurrentDay(), 120000});
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_TRUE(WaitUntil(
        [&] { return CountRequests(banks.mnb, "GetExchangeRates") >= 2 && ProgramAttachments(db) >= 2; }));
    QThread::msleep(1500);
    holder.commit();
    const ProgramRun one = first.wait(), two = second.wait();
    for (const ProgramRun* run : {&one, &two}) {
        EXPECT_TRUE(run->finished);
        EXPECT_EQ(run->exitCode, 0) << OneLine(run->output);
    }
    EXPECT_EQ(RateLines(db), RateLines(reference));
    EXPECT_EQ(BankLines(db), BankLines(reference));
    EXPECT_TRUE(NoRegistrationLeft(db));
}

#ifndef _WIN32
// A termination signal while the run waits between two attempts ends the wait and the run at once: the
// import waiting for another writer's rows, and the connection waiting for another program's lock tables.
// The run log says the run was closed.
TEST(StoppedRunTest, SignalDuringThePausesEndsTheRun) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<fbtest::HeldTransaction>(const TestBusinessDatabase&)> hold;
        bool
            import;  // the import waits, after the fetch; else the first connection, at the window's creation
    };
    const Case cases[] = {
        {"waiting for another writer",
         [](const TestBusinessDatabase& db) {
             PrepareConcurrent(db);
             auto holder = std::make_unique<fbtest::HeldTransaction>(db.path());
             holder->exec(
                 QStringLiteral("UPDATE ARFOLYAM SET KOZEP = 2 WHERE DAT = '%1' AND BANK = 'MNB' AND "
                                "DKOD = 'EUR' AND DKKOD = 'HUF'")
                     .arg(kMnbCurrentDay));
             return holder;
         },
         true},
        {"waiting for the lock tables",
         [](const TestBusinessDatabase& db) {
             Prepare(db);
             return LockTablesBeingCreated(db);
         },
         false},
    };
    BankServers banks;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_stop_pause%1").arg(++n));
        std::unique_ptr<fbtest::HeldTransaction> holder = c.hold(db);
        const auto before = db.snapshot();
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
        banks.mnb.clearRequests();
        StartedProgram program(db.path(), kScheduledCurrentRun, banks,
                               {{}, {{"ARFOLYAM_RUN_LOG", log}}, 60000});
        ASSERT_TRUE(program.started());
        // The connection is trying (the import's: once the rates have arrived).
        ASSERT_TRUE(WaitUntil([&] {
            return (!c.import || CountRequests(banks.mnb, "GetCurrentExchangeRates") > 0) &&
                   ProgramAttachments(db) > 0;
        }));
        QThread::msleep(1200);
        ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
        const ProgramRun run = program.wait();
        holder->rollback();
        ExpectStoppedBySignal(run, "SIGTERM");
        // Said once: a connect that was stopped is not followed by the failing query of its step.
        EXPECT_EQ(run.errors.count(QStringLiteral("A futás megszakadt (SIGTERM).")), 1)
            << OneLine(run.errors);
        EXPECT_FALSE(run.errors.contains(QStringLiteral("Egy másik futás"))) << OneLine(run.errors);
        EXPECT_FALSE(run.errors.contains(QStringLiteral("Hiba történt az adatbázishoz")))
            << OneLine(run.errors);
        EXPECT_TRUE(run.output.startsWith(QStringLiteral("MNB: bezárva, 0 nap, 0 sor\n")))
            << OneLine(run.output);
        EXPECT_EQ(db.snapshot(), before);
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll().trimmed()).object();
        EXPECT_EQ(record.value("outcome").toString(), "closed");
        EXPECT_EQ(record.value("exitStatus").toInt(-1), 1);
    }
}

#else
TEST(StoppedRunTest, SignalDuringThePausesEndsTheRun) {
    GTEST_SKIP() << kNoSignals;
}
#endif

TEST(ConcurrentRunsTest, ARunThatMeetsAnotherWriterEveryTimeSaysSoInHungarian) {
    BankServers banks;
    TestBusinessDatabase db("e2e_concurrent_lasting");
    PrepareConcurrent(db);
    const auto before = db.snapshot();
    // Another writer that never finishes while the run is trying.
    fbtest::HeldTransaction holder(db.path());
    holder.exec(QStringLiteral("UPDATE ARFOLYAM SET KOZEP = 2 WHERE DAT = '%1' AND BANK = 'MNB' AND "
                               "DKOD = 'EUR' AND DKKOD = 'HUF'")
                    .arg(kMnbCurrentDay));
    const ProgramRun run =
        RunProgram(db.path(), kScheduledCurrentRun, banks, {{}, {{"ARFOLYAM_WRITE_ATTEMPTS", "3"}}, 60000});
    holder.rollback();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(
        run.errors.contains("Egy másik futás ugyanekkor ugyanezeket az árfolyamokat írta az adatbázisba, "
                            "ezért 3 próbálkozás után "
                            "sem sikerült a beírás. A szerver üzenete: "))
        << OneLine(run.errors);
    // The server's own text follows.
    EXPECT_TRUE(run.errors.contains("update conflicts with concurrent update")) << OneLine(run.errors);
    EXPECT_EQ(db.snapshot(), before);
    EXPECT_TRUE(NoRegistrationLeft(db));
}

TEST(ConcurrentRunsTest, TwoRunsOnADatabaseWithoutTheLockTablesBothEndWell) {
    BankServers banks;
    TestBusinessDatabase reference("e2e_nolock_ref");
    Prepare(reference);
    ASSERT_EQ(RunProgram(reference.path(), kScheduledCurrentRun, banks).exitCode, 0);

    TestBusinessDatabase db("e2e_nolock");
    Prepare(db);
    // Both runs find LOCKUSER missing and cannot create it until the other program commits.
    const std::unique_ptr<fbtest::HeldTransaction> creator = LockTablesBeingCreated(db);
    StartedProgram first(db.path(), kScheduledCurrentRun, banks, {{}, {}, 60000});
    StartedProgram second(db.path(), kScheduledCurrentRun, banks, {{}, {}, 60000});
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_TRUE(WaitUntil([&] { return ProgramAttachments(db) >= 3; }));
    QThread::msleep(300);
    creator->commit();
    const ProgramRun one = first.wait(), two = second.wait();
    for (const ProgramRun* run : {&one, &two}) {
        EXPECT_TRUE(run->finished);
        EXPECT_EQ(run->exitCode, 0) << OneLine(run->output);
    }
    EXPECT_EQ(RateLines(db), RateLines(reference));
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('LOCK', 'LOCKUSER')"),
              QList<QStringList>({{"2"}}));
    EXPECT_TRUE(NoRegistrationLeft(db));
}

}  // namespace
