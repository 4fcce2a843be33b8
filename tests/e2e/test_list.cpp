// A scheduled run over a list of company databases ("/list"), through the real program: the bank asked
// once, every database left as a run of its own with "/d" leaves it, a failing database stopping nothing
// else, a record per database, the summary and the exit status, and a termination signal in the middle.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "E2eSupport.h"
#include "FbTestServer.h"
#include "Startup.h"
#include "Windows1250.h"

namespace {

// The login of the server section the Firebird 2.5 databases are reached through.
const QString kUser25 = QStringLiteral("LISTTEST25");
const QString kPassword25 = QStringLiteral("Lista-2.5-jelszo");

// The server of the Firebird 2.5 databases: the tests' server under a name of its own, its port given in
// the name (a 2.5 connection keeps a port the name gives).
QString Server25() {
    return QStringLiteral("127.0.0.1/%1").arg(fbtest::Server::Get().port);
}

// The settings file of these runs: the tests' local section (Firebird 4.0 databases), a section for
// Server25() with the 2.5 login, and one for "127.0.0.1" whose 4.0 password is wrong.
void WriteListZwinIni(const QString& folder) {
    const QString ini = folder + QStringLiteral("/zwin2025.ini");
    WriteTestZwinIni(ini);
    const QString extra =
        QStringLiteral(
            "[Recent IBServers]\nCount=2\nItem0=%1\nItem1=127.0.0.1\n"
            "[%1]\nUse=1\nServer=%1\nUserName=%2\nPassWord=%3\nPortfb40=6648\n"
            "[127.0.0.1]\nUse=1\nServer=127.0.0.1\nUserName40=%4\nPassWord40=%5\nPortfb40=%6\n")
            .arg(Server25(), fbtest::Encipher(kUser25), fbtest::Encipher(kPassword25),
                 fbtest::Encipher(QStringLiteral("imptest")),
                 fbtest::Encipher(QStringLiteral("nem-ez-a-jelszo")))
            .arg(fbtest::Server::Get().port);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(EncodeWindows1250(extra));
}

class ListRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ARFOLYAM_NEEDS_FAKE_CLOCK();
        ASSERT_TRUE(dir_.isValid());
        log_ = dir_.filePath(QStringLiteral("runs.jsonl"));
        static bool userMade = false;
        if (!userMade) {
            fbtest::CreateUser(kUser25, kPassword25);
            userMade = true;
        }
    }

    // DEVIZA EUR, USD, JPY, HUF; book-keeping currency EUR; MNB registered; the central bank's rates
    // stored up to the given day of October (from the 13th).
    static void Prepare(const TestBusinessDatabase& db, int storedUpTo) {
        for (const char* code : {"EUR", "USD", "JPY", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
        for (const QString& day : kOctoberDays) {
            const int n = day.toInt();
            if (n > storedUpTo) break;
            for (const auto& [code, value] :
                 {std::pair{"EUR", 400 + n + 0.5}, std::pair{"USD", 360 + n + 0.25},
                  std::pair{"JPY", (250 + n + 0.1) / 100}})
                db.exec(
                    QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) VALUES "
                                   "('2026-10-%1', 'MNB', '%2', 'HUF', %3, %3, %3)")
                        .arg(day, QLatin1String(code), QString::number(value, 'g', 17)));
        }
        fbtest::GrantAll(db.path(), kUser25);
    }

    QString WriteList(const QByteArray& text) {
        const QString path = dir_.filePath(QStringLiteral("cegek.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    ProgramSetup Setup(const QList<QPair<QString, QString>>& more = {}) const {
        QList<QPair<QString, QString>> environment = FakeClock(QStringLiteral("2026-10-28 09:30"));
        environment << QPair<QString, QString>{"ARFOLYAM_RUN_LOG", log_} << more;
        return {[](const QString& folder) { WriteListZwinIni(folder); }, environment, 120000};
    }

    // The run log's records, in the order written.
    QList<QJsonObject> Records() const {
        QList<QJsonObject> records;
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) records << QJsonDocument::fromJson(line).object();
        return records;
    }
    QJsonObject RecordOf(const QString& database) const {
        for (const QJsonObject& record : Records())
            if (record.value("database").toString() == database) return record;
        return {};
    }

    QTemporaryDir dir_;
    QString log_;
};

int RangeRequests(const bankfixture::MnbFixtureServer& mnb, QString* asked = nullptr) {
    int count = 0;
    for (const bankfixture::RecordedRequest& request : mnb.requests()) {
        if (bankfixture::MnbFixtureServer::OperationOf(request) != "GetExchangeRates") continue;
        ++count;
        if (asked) {
            const QString body = QString::fromUtf8(request.body);
            auto field = [&](const char* name) {
                return QRegularExpression(QStringLiteral("%1>([^<]*)<").arg(QLatin1String(name)))
                    .match(body)
                    .captured(1);
            };
            *asked = field("startDate") + " " + field("endDate");
        }
    }
    return count;
}

bool NoRegistrationLeft(const TestBusinessDatabase& db) {
    return db.query("SELECT USERID FROM LOCKUSER").isEmpty();
}

const QStringList kCatchUp = {"/silent", "/catchup", "/bMNB", "/cross", "/reversed"};

TEST_F(ListRunTest, EveryDatabaseIsLeftAsItsOwnRunLeavesItAndAFailingOneStopsNothingElse) {
    BankServers banks;
    // Caught up: a Firebird 4.0 database stored up to the 20th and a 2.5 one (its path's year) on another
    // server stored up to the 22nd; each has a twin that single runs with "/d" catch up.
    TestBusinessDatabase a("2026/CEGA.FDB"), aSingle("2026/CEGA.FDB");
    TestBusinessDatabase b("2020/CEGB.FDB"), bSingle("2020/CEGB.FDB");
    // Fails: one whose rows another writer holds past the retries, one whose server's login is wrong,
    // one that does not exist.
    TestBusinessDatabase locked("2026/CEGC.FDB"), wrongLogin("2026/CEGD.FDB");
    for (const auto* db : {&a, &aSingle, &locked, &wrongLogin}) Prepare(*db, 20);
    for (const auto* db : {&b, &bSingle}) Prepare(*db, 22);
    const QString missing = dir_.filePath(QStringLiteral("nincs/2026/CEGX.FDB"));
    const auto lockedBefore = locked.snapshot();
    const auto bBefore = b.snapshot();
    const auto wrongBefore = wrongLogin.snapshot();

    // The single runs, each asked for its own days.
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 28));
    const ProgramRun singleA =
        RunProgram(aSingle.path(), kCatchUp + QStringList{"/exitcode"}, banks, Setup());
    ASSERT_EQ(singleA.exitCode, 0) << singleA.output.toStdString();
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(15, 28));
    const ProgramRun singleB = RunProgram(
        bSingle.path(), kCatchUp + QStringList{"/exitcode", "/server" + Server25()}, banks, Setup());
    ASSERT_EQ(singleB.exitCode, 0) << singleB.output.toStdString();
    const int singleRecords = static_cast<int>(Records().size());

    // The list: Windows-1250 with a comment, a blank line and a database named twice.
    const QByteArray list = EncodeWindows1250(
        QStringLiteral(
            "# Ügyfelek cégei, éjszakai frissítés\r\n%1\r\n\r\n%2 | %3\r\n%4\r\n%5\r\n127.0.0.1|%6\r\n%1\r\n")
            .arg(a.path(), Server25(), b.path(), locked.path(), missing, wrongLogin.path()));
    const QString listPath = WriteList(list);

    fbtest::HeldTransaction holder(locked.path());
    holder.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('2026-10-21', 'MNB', 'EUR', 'HUF', 1, 1, 1)");
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 28));
    banks.mnb.clearRequests();
    const ProgramRun run = RunProgram(QString(), kCatchUp + QStringList{"/list" + listPath}, banks,
                                      Setup({{"ARFOLYAM_WRITE_ATTEMPTS", "2"}}));
    holder.rollback();
    ASSERT_TRUE(run.finished);

    // Asked once, from the earliest day any database needs.
    QString asked;
    EXPECT_EQ(RangeRequests(banks.mnb, &asked), 1);
    EXPECT_EQ(asked, "2026-10-13 2026-10-28");

    // The two are exactly as the single runs left their twins.
    EXPECT_EQ(RateLines(a), RateLines(aSingle));
    // (A 2.5 database is read here as the server's owner: the tests' own reader connects as 4.0.)
    EXPECT_EQ(b.snapshot(), bSingle.snapshot());
    EXPECT_NE(b.snapshot(), bBefore);
    EXPECT_GT(RateLines(a).size(), 18);
    EXPECT_EQ(BankLines(a), BankLines(aSingle));
    // The others are as they were.
    EXPECT_EQ(locked.snapshot(), lockedBefore);
    EXPECT_EQ(wrongLogin.snapshot(), wrongBefore);
    for (const auto* db : {&a, &b, &locked, &wrongLogin})
        EXPECT_TRUE(NoRegistrationLeft(*db)) << db->path().toStdString();

    // Mixed kinds of failure: the first failed database's (the locked one: the database's).
    EXPECT_EQ(run.exitCode, 4) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("8. sor: ugyanaz az adatbázis, mint a(z) 2. sorban")))
        << run.errors.toStdString();
    // One line per finished database, each failure with its path and the error's text.
    EXPECT_EQ(run.errors.count(
                  QRegularExpression(QStringLiteral("^\\[[1-5]/5\\] "), QRegularExpression::MultilineOption)),
              5)
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(DatabaseNotFoundText(missing))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("2 próbálkozás után")) << run.errors.toStdString();
    EXPECT_TRUE(
        run.errors.contains(QStringLiteral("Számitógép: 127.0.0.1\r\nAdatbázis:") + wrongLogin.path()))
        << run.errors.toStdString();
    // The summary names every database and counts them.
    for (const QString& name : {a.path(), Server25() + "|" + b.path(), locked.path(), missing,
                                QStringLiteral("127.0.0.1|") + wrongLogin.path()})
        EXPECT_TRUE(run.output.contains(name + ": MNB")) << name.toStdString() << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Összesen: 5 adatbázis, 2 rendben, 3 hibás")));

    // A record per database, as a single run's: the single runs' and the list's agree but for the times.
    const QList<QJsonObject> records = Records();
    ASSERT_EQ(records.size(), singleRecords + 5);
    QJsonObject listA = RecordOf(a.path()), oneA = records[0];
    for (QJsonObject* r : {&listA, &oneA})
        for (const char* key : {"start", "end", "database"}) r->remove(key);
    EXPECT_EQ(listA, oneA);
    const QJsonObject recordB = RecordOf(b.path());
    EXPECT_EQ(recordB.value("server").toString(), Server25());
    EXPECT_EQ(recordB.value("from").toString(), "2026-10-15");
    EXPECT_EQ(recordB.value("outcome").toString(), "finished");
    EXPECT_EQ(RecordOf(missing).value("exitStatus").toInt(), 2);
    EXPECT_EQ(RecordOf(locked.path()).value("exitStatus").toInt(), 4);
    EXPECT_EQ(RecordOf(locked.path()).value("outcome").toString(), "error");
    EXPECT_EQ(RecordOf(wrongLogin.path()).value("exitStatus").toInt(), 4);
    EXPECT_FALSE(RecordOf(wrongLogin.path()).value("errors").toArray().isEmpty());
}

// A current run and a history run, over a list of two databases with different currencies:
// each left as its twin's single run leaves it, the bank asked once.
TEST_F(ListRunTest, EveryKindOfRunWorksOnAListAsOnItsOwn) {
    const struct {
        const char* name;
        QStringList switches;
        QString today;
        const char* operation;  // the central bank's
    } cases[] = {
        {"current, the central bank",
         {"/silent", "/bMNB", "/cross", "/reversed"},
         kMnbCurrentDay + " 12:00",
         "GetCurrentExchangeRates"},
        {"history", {"/silent", "/history", "/bMNB", "/cross"}, "2025-01-10 12:00", "GetExchangeRates"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BankServers banks;
        // Every weekday of the asked range, of the asked currencies.
        banks.mnb.answerHistoryInRange(
            {{"", "EUR", "1", "410,5"}, {"", "USD", "1", "395,1"}, {"", "JPY", "100", "254,1"}});
        ++n;
        TestBusinessDatabase one(QStringLiteral("2026/K%1A.FDB").arg(n)),
            oneSingle(QStringLiteral("2026/K%1A.FDB").arg(n));
        TestBusinessDatabase two(QStringLiteral("2026/K%1B.FDB").arg(n)),
            twoSingle(QStringLiteral("2026/K%1B.FDB").arg(n));
        for (const auto* db : {&one, &oneSingle, &two, &twoSingle}) {
            Prepare(*db, 0);
            // The second company keeps its books in forints and knows no yen.
            if (db == &two || db == &twoSingle) {
                db->exec("DELETE FROM DEVIZA WHERE KOD = 'JPY'");
                db->exec("UPDATE CNFKOZOS SET KONYVDEV = 'HUF'");
            }
        }
        QList<QPair<QString, QString>> clock = FakeClock(c.today);
        clock << QPair<QString, QString>{"ARFOLYAM_RUN_LOG", log_};
        const ProgramSetup setup{[](const QString& folder) { WriteListZwinIni(folder); }, clock, 120000};
        for (const auto* db : {&oneSingle, &twoSingle}) {
            const ProgramRun single =
                RunProgram(db->path(), c.switches + QStringList{"/exitcode"}, banks, setup);
            ASSERT_EQ(single.exitCode, 0) << single.output.toStdString();
        }
        banks.mnb.clearRequests();
        const QString listPath = WriteList((one.path() + "\n" + two.path() + "\n").toUtf8());
        const ProgramRun run =
            RunProgram(QString(), c.switches + QStringList{"/list" + listPath}, banks, setup);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        int asked = 0;
        for (const bankfixture::RecordedRequest& request : banks.mnb.requests())
            if (bankfixture::MnbFixtureServer::OperationOf(request) == c.operation) ++asked;
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(RateLines(one).isEmpty());
        EXPECT_EQ(RateLines(one), RateLines(oneSingle));
        EXPECT_EQ(RateLines(two), RateLines(twoSingle));
        EXPECT_EQ(CurrencyLines(two), CurrencyLines(twoSingle));
        EXPECT_EQ(BankLines(one), BankLines(oneSingle));
        EXPECT_TRUE(run.output.contains(QStringLiteral("Összesen: 2 adatbázis, 2 rendben, 0 hibás")));
    }
}

TEST_F(ListRunTest, ABankFailureFailsEveryDatabaseAndIsSaidOnce) {
    BankServers banks;
    TestBusinessDatabase a("2026/CEGA.FDB"), b("2026/CEGB.FDB");
    Prepare(a, 20);
    Prepare(b, 22);
    const auto before = a.snapshot();
    banks.mnb.setDocument("GetExchangeRates", QStringLiteral("<nem-xml"));
    const QString listPath = WriteList((a.path() + "\n" + b.path() + "\n").toUtf8());
    const ProgramRun run = RunProgram(QString(), kCatchUp + QStringList{"/list" + listPath}, banks, Setup());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3) << run.output.toStdString();
    EXPECT_EQ(run.errors.count(QStringLiteral("[Hibaüzenet sorszáma: 1]")), 1) << run.errors.toStdString();
    EXPECT_EQ(a.snapshot(), before);
    for (const QString& path : {a.path(), b.path()}) {
        const QJsonObject record = RecordOf(path);
        EXPECT_EQ(record.value("outcome").toString(), "error");
        EXPECT_EQ(record.value("exitStatus").toInt(), 3);
    }
}

TEST_F(ListRunTest, ABadListIsAStartUpErrorNamingTheFileAndLine) {
    BankServers banks;
    TestBusinessDatabase a("2026/CEGA.FDB");
    Prepare(a, 20);
    const auto before = a.snapshot();
    const struct {
        const char* name;
        QByteArray text;
        QString expected;
    } cases[] = {
        {"a control character", (a.path() + "\n\tD:/x.fdb\n").toUtf8(), "2. sor: vezérlőkarakter"},
        {"no database", "# csak megjegyzés\n\n", "nem nevez meg adatbázist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString listPath = WriteList(c.text);
        const ProgramRun run =
            RunProgram(QString(), kCatchUp + QStringList{"/list" + listPath}, banks, Setup());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(listPath)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.expected)) << run.errors.toStdString();
        EXPECT_EQ(a.snapshot(), before);
    }
    // A list names the databases: "/d" beside it is a mistake, not a database more.
    const QString good = WriteList((a.path() + "\n").toUtf8());
    const ProgramRun both = RunProgram(a.path(), kCatchUp + QStringList{"/list" + good}, banks, Setup());
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.errors.contains(ListWithDatabaseSwitchText())) << both.errors.toStdString();
    EXPECT_EQ(a.snapshot(), before);
    const ProgramRun unreadable = RunProgram(
        QString(), kCatchUp + QStringList{"/list" + dir_.filePath("nincs-ilyen.txt")}, banks, Setup());
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_TRUE(unreadable.errors.contains(QStringLiteral("Az adatbázislista nem olvasható: ") +
                                           dir_.filePath("nincs-ilyen.txt")))
        << unreadable.errors.toStdString();
}

#ifdef _WIN32
TEST_F(ListRunTest, ASignalEndsTheWholeRunAndLeavesNothingHalfWritten) {
    GTEST_SKIP() << "POSIX signals only: no Windows program receives them";
}
#else
TEST_F(ListRunTest, ASignalEndsTheWholeRunAndLeavesNothingHalfWritten) {
    BankServers banks;
    // Six databases, two at a time; the first and the third are held by another writer, so both
    // connections are still trying them when the signal comes: the second is caught up by then, the last
    // three have not begun.
    std::vector<std::unique_ptr<TestBusinessDatabase>> dbs;
    QString list;
    for (int k = 0; k < 6; ++k) {
        dbs.push_back(std::make_unique<TestBusinessDatabase>(QStringLiteral("2026/CEG%1.FDB").arg(k)));
        Prepare(*dbs.back(), 20);
        list += dbs.back()->path() + "\n";
    }
    std::vector<QList<QStringList>> before;
    for (const auto& db : dbs) before.push_back(db->snapshot());
    std::vector<std::unique_ptr<fbtest::HeldTransaction>> holders;
    for (int k : {0, 2}) {
        holders.push_back(std::make_unique<fbtest::HeldTransaction>(dbs[k]->path()));
        holders.back()->exec(
            "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
            "VALUES ('2026-10-21', 'MNB', 'EUR', 'HUF', 1, 1, 1)");
    }
    banks.mnb.setDocument("GetExchangeRates", OctoberDocument(13, 28));
    const QString listPath = WriteList(list.toUtf8());
    StartedProgram program(QString(), kCatchUp + QStringList{"/list" + listPath}, banks,
                           Setup({{"ARFOLYAM_WRITE_ATTEMPTS", "60"},
                                  {"ARFOLYAM_LIST_CONNECTIONS", "2"},
                                  {"ARFOLYAM_LIST_PER_SERVER", "2"}}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(WaitUntil([&] { return dbs[1]->snapshot() != before[1] && !NoRegistrationLeft(*dbs[2]); }));
    QThread::msleep(700);
    ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
    const ProgramRun run = program.wait();
    for (auto& holder : holders) holder->rollback();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();

    // The second is wholly caught up, every other as it was; none is registered any more.
    // Five banking days of three currencies.
    EXPECT_EQ(RecordOf(dbs[1]->path()).value("outcome").toString(), "finished");
    EXPECT_EQ(RecordOf(dbs[1]->path()).value("rows").toObject().value("bank").toInt(), 15);
    for (size_t k = 0; k < dbs.size(); ++k) {
        EXPECT_TRUE(NoRegistrationLeft(*dbs[k])) << k;
        if (k != 1) {
            EXPECT_EQ(dbs[k]->snapshot(), before[k]) << k;
        }
    }
    // Every database has its record; the held ones and those never begun name the signal.
    EXPECT_EQ(Records().size(), 6u);
    for (size_t k : {0u, 2u, 3u, 5u}) {
        const QJsonObject record = RecordOf(dbs[k]->path());
        EXPECT_EQ(record.value("outcome").toString(), "closed") << k;
        EXPECT_EQ(record.value("exitStatus").toInt(), 1) << k;
        EXPECT_TRUE(
            record.value("errors").toArray().contains(QStringLiteral("A futás megszakadt (SIGTERM).")))
            << QJsonDocument(record).toJson().toStdString();
    }
}
#endif

}  // namespace
