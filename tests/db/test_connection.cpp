// Connecting through the settings file: generation, login, the lock tables and the registration row.

#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>

#include "AppError.h"
#include "DbTestSupport.h"
#include "VkConnectionImpl.h"
#include "vkNoDBServerSettings.h"

using namespace dbtest;

namespace {

// The system table stores names in a fixed-width, blank-padded column, so they are trimmed before
// any comparison. Ordering by the name makes the result alphabetical, and callers can compare it
// with a plain sorted list.
QStringList LockUserColumns(const QString& db) {
    QStringList cols;
    for (const auto& row :
         fbtest::Query(db, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                          "where rdb$relation_name = 'LOCKUSER' order by 1")))
        cols << row[0];
    return cols;
}

// The name must be given as the catalog stores it, in upper case for a table created without
// quotes. A count query yields one row even when nothing matches, so indexing [0][0] holds for a
// missing table too.
bool HasTable(const QString& db, const QString& table) {
    return fbtest::Query(db,
                         QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = '%1'")
                             .arg(table))[0][0] == QLatin1String("1");
}

// A port on 127.0.0.1 where nothing listens.
QString ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number has to be read before close(), because a
    // closed QTcpServer reports port 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    return port;
}

}  // namespace

TEST(Connection, RegistersOneLockUserRowWhileConnected) {
    const TvkRunServerSettings settings = LoadSettings();
    const QString path = BusinessDatabase(2024);
    auto db = Connect(settings, QString(), path);
    ASSERT_TRUE(db->Connected());

    // The row is looked up by database path rather than through db, so the registration has to be
    // committed by the time the connect returns.
    const auto rows = fbtest::Query(path, QStringLiteral("select USERID, USERNAME, APPID from LOCKUSER"));
    ASSERT_EQ(rows.size(), 1);
    const qint64 id = rows[0][0].toLongLong();
    EXPECT_EQ(id, db->lockUserId());
    EXPECT_GE(id, 20000000);
    // The upper bound is one below the largest signed 32-bit value, 2147483647, so a key always
    // fits the INTEGER column USERID.
    EXPECT_LE(id, 2147483646);
    // The expected name is cut to 25 characters, the width USERNAME has in the table definitions
    // used by the upgrade test below.
    EXPECT_EQ(rows[0][1], GetLocalComputerName().left(25));
    EXPECT_EQ(rows[0][2], QStringLiteral("0"));

    // Row locks of this connection and of another user.
    fbtest::Exec(path,
                 QStringLiteral("insert into LOCK (TABLEID, ROWID, USERID) values (1, 10, %1)").arg(id));
    fbtest::Exec(path,
                 QStringLiteral("insert into LOCK (TABLEID, ROWID, USERID) values (1, 11, %1)").arg(id));
    // User 42 lies below the 20000000 that registration keys start from, so it cannot be this
    // connection's own key. The disconnect must therefore delete rows 10 and 11 and leave row 12.
    fbtest::Exec(path, QStringLiteral("insert into LOCK (TABLEID, ROWID, USERID) values (1, 12, 42)"));

    db->setConnected(false);
    EXPECT_FALSE(db->Connected());
    // A key of 0 means that no registration is held; the test of failed registrations below
    // expects the same value.
    EXPECT_EQ(db->lockUserId(), 0);
    EXPECT_TRUE(fbtest::Query(path, QStringLiteral("select USERID from LOCKUSER")).isEmpty());
    const auto locks = fbtest::Query(path, QStringLiteral("select USERID from LOCK"));
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0][0], QStringLiteral("42"));
}

TEST(Connection, TwoConnectionsHoldTwoRowsAndFreeingDisconnects) {
    const TvkRunServerSettings settings = LoadSettings();
    const QString path = BusinessDatabase(2024);
    auto first = Connect(settings, QString(), path);
    {
        // The inner block ends the life of second without any setConnected(false), so its row has
        // to disappear through destruction alone, while the row of first stays.
        auto second = Connect(settings, QString(), path);
        EXPECT_NE(first->lockUserId(), second->lockUserId());
        EXPECT_EQ(fbtest::Query(path, QStringLiteral("select count(*) from LOCKUSER"))[0][0],
                  QStringLiteral("2"));
    }
    const auto rows = fbtest::Query(path, QStringLiteral("select USERID from LOCKUSER"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), first->lockUserId());
}

// The lock tables are made when missing and LOCKUSER gains the columns it lacks. Connects as SYSDBA
// through the Firebird 2.5 login, as only the owner may change the tables.
TEST(Connection, CreatesOrUpgradesLockTables) {
    struct Case {
        const char* name;
        const char* before;  // LOCKUSER as it is before the connect; empty: no lock tables at all
    };
    const Case cases[] = {
        {"missing", ""},
        {"bare", "CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL PRIMARY KEY, USERNAME VARCHAR(25))"},
        {"without MONATTID",
         "CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL PRIMARY KEY, USERNAME VARCHAR(25), APPID SMALLINT, "
         "REMOTEADDR VARCHAR(255), KORVENUSERNAME VARCHAR(25))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fbtest::CreateBusinessDatabase(QStringLiteral("2022/OWNER.FDB"));
        // An empty string has the terminator as its first character, so the "missing" case runs no
        // statement and the connect finds neither lock table.
        if (*c.before) fbtest::Exec(path, QString::fromLatin1(c.before));
        // Firebird 2.5 login of the settings file = SYSDBA; the 4.0 port points elsewhere.
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("zwin2025.ini"));
        fbtest::ZwinLocal local;
        local.userName25 = QStringLiteral("sysdba");
        local.password25 = fbtest::Server::Get().sysdbaPassword;
        local.portFb40 = QStringLiteral("1");
        fbtest::WriteZwinIni(ini, local);
        TvkRunServerSettings settings;
        LoadStartupServerSettings(settings, ini, QString(), 2025, fbtest::Keys());

        auto db = Connect(settings, Fb25Server(), path);
        // LOCK is absent before the connect in all three cases, so it must also be created beside
        // a LOCKUSER that already exists.
        EXPECT_TRUE(HasTable(path, QStringLiteral("LOCK")));
        // The list is alphabetical to match the order of LockUserColumns. The "bare" table starts
        // with two of these six columns and gains four; the one without MONATTID gains just that
        // one.
        EXPECT_EQ(LockUserColumns(path),
                  QStringList({"APPID", "KORVENUSERNAME", "MONATTID", "REMOTEADDR", "USERID", "USERNAME"}));
        // One row shows that registration ran after the columns were in place, in the same
        // connect.
        EXPECT_EQ(fbtest::Query(path, QStringLiteral("select count(*) from LOCKUSER"))[0][0],
                  QStringLiteral("1"));
    }
}

// Whatever user and password the caller gives, the settings file's login of the chosen generation
// reaches the server.
TEST(Connection, UsesTheSettingsFileLoginOfTheGeneration) {
    struct Case {
        int year;
        bool viaFb25Server;
        QString expectedUser;
        QString expectedPassword;
        QString expectedHostPort;
    };
    const QString port = QString::number(fbtest::Server::Get().port);
    // Year 0 expects the same 4.0 login as 2024. The 4.0 rows expect a password derived from the
    // configured one, while the 2.5 row expects the configured password unchanged.
    const Case cases[] = {
        {2024, false, kUser40, fbtest::DerivedFb40Password(kPassword40), "127.0.0.1/" + port},
        {0, false, kUser40, fbtest::DerivedFb40Password(kPassword40), "127.0.0.1/" + port},
        {2022, true, kUser25, kPassword25, "127.0.0.1/" + port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // For the 2.5 case the 4.0 port must differ from the server's, or the given port would be dropped.
        const TvkRunServerSettings settings = LoadSettings(c.viaFb25Server ? QStringLiteral("1") : QString());
        const QString path = BusinessDatabase(c.year);
        // The last two arguments are a login that differs from every expected one, so the checks
        // below fail if the caller's values get through.
        auto db = Connect(settings, c.viaFb25Server ? Fb25Server() : QString(), path,
                          QStringLiteral("SYSDBA"), QStringLiteral("brovelin"));
        // This asks the server who is logged in; the parameter checks that follow cover what the
        // client side was told to send.
        EXPECT_EQ(Scalar(*db, QStringLiteral("select current_user as V from rdb$database")), c.expectedUser);
        EXPECT_EQ(ParamListValue(db->params(), QStringLiteral("User_Name")), c.expectedUser);
        EXPECT_EQ(ParamListValue(db->params(), QStringLiteral("Password")), c.expectedPassword);
        EXPECT_EQ(ParamListValue(db->params(), QStringLiteral("Database")), c.expectedHostPort + ":" + path);
    }
}

// A password and a database path with accented letters reach the server as written, on every platform
// (a Windows client would read them as ANSI text unless the connection says they are UTF-8).
TEST(Connection, AccentedPasswordAndPathReachTheServerAsWritten) {
    const QString user = QStringLiteral("UGYINTEZO");
    const QString password = QStringLiteral("Árvíztűrő tükörfúrógép 1");
    EnsureUsers();
    fbtest::CreateUser(user, password);
    const QString path = fbtest::CreateBusinessDatabase(QStringLiteral("Könyvelés/2022/CÉG.FDB"));
    // The login under test is an ordinary user, so it needs rights on the tables before the
    // connect can register it.
    fbtest::GrantAll(path, user);

    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("zwin2025.ini"));
    fbtest::ZwinLocal local;
    // The settings hold the name in lower case, yet the server is expected to report it in upper
    // case: "ugyintezo" logs in as UGYINTEZO.
    local.userName25 = user.toLower();
    local.password25 = password;
    local.userName40 = kUser40;
    local.password40 = kPassword40;
    local.portFb40 = QStringLiteral("1");  // a 2022 database is reached as 2.5, through the server named
    fbtest::WriteZwinIni(ini, local);
    TvkRunServerSettings settings;
    LoadStartupServerSettings(settings, ini, QString(), 2025, fbtest::Keys());

    auto db = Connect(settings, Fb25Server(), path);
    ASSERT_TRUE(db->Connected());
    EXPECT_EQ(Scalar(*db, QStringLiteral("select current_user as V from rdb$database")), user);
    // The monitoring table gives the database path as the server knows it, and the filter on
    // current_connection picks this attachment out of any others.
    EXPECT_EQ(Scalar(*db, QStringLiteral("select mon$attachment_name as V from mon$attachments "
                                         "where mon$attachment_id = current_connection")),
              path);
}

TEST(Connection, FailedConnectRaisesAgainOnNextUse) {
    const TvkRunServerSettings settings = LoadSettings(ClosedPort());
    const QString path = BusinessDatabase(2024);
    // Prepare leaves the connection closed, so the failing connect happens inside the try block,
    // where its message can be kept.
    auto db = Prepare(settings, QString(), path);
    QString first;
    try {
        db->setConnected(true);
        FAIL() << "connected to a closed port";
    } catch (const AppError& e) {
        first = e.message();
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(db->Connected());

    TvkQuery q;
    q.setDatabase(db.get());
    q.setSQL(QStringLiteral("SELECT KOD FROM VHELY"));
    try {
        // Opening a query on a closed connection tries to connect again. The error must be the
        // same as for the direct attempt, not a vaguer one about a closed connection.
        q.open();
        FAIL() << "open on an unreachable server succeeded";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), first);
    }
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(q.Active());
}

TEST(Connection, UseAfterDisconnectConnectsAgain) {
    const TvkRunServerSettings settings = LoadSettings();
    const QString path = BusinessDatabase(2024);
    auto db = Connect(settings, QString(), path);
    db->setConnected(false);
    // While disconnected the answer is false even for a plain SELECT.
    EXPECT_FALSE(db->isSelectSql(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));

    TvkQuery q;
    q.setDatabase(db.get());
    q.setSQL(QStringLiteral("SELECT count(*) AS N FROM RDB$DATABASE"));
    // No explicit reconnect is made here: open() brings the connection back by itself.
    q.open();
    EXPECT_TRUE(db->Connected());
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsInteger(), 1);
    // The first row went with the disconnect and the implicit connect registered again, so the
    // count is 1, not 0 or 2.
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select count(*) from LOCKUSER"))[0][0],
              QStringLiteral("1"));
}

// When every registration attempt fails the error box appears once, after the eleventh attempt, and the
// connection stays usable without a key.
TEST(Connection, RegistrationFailuresEndInOneErrorBox) {
    // The failure is provoked by a name too long for VARCHAR(1). A one-character computer name
    // would fit, registration would succeed and there would be no error to check.
    if (GetLocalComputerName().size() < 2) GTEST_SKIP() << "computer name too short to overflow the column";
    const TvkRunServerSettings settings = LoadSettings();
    const QString path = BusinessDatabase(2024);
    fbtest::Exec(path, QStringLiteral("DROP TABLE LOCKUSER"));
    // All six columns that the upgrade looks for are present, so the connect has none to add and
    // the narrow USERNAME stays as it is.
    fbtest::Exec(path, QStringLiteral("CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL PRIMARY KEY, USERNAME "
                                      "VARCHAR(1), APPID SMALLINT, REMOTEADDR VARCHAR(255), KORVENUSERNAME "
                                      "VARCHAR(25), MONATTID INTEGER)"));
    // Dropping the table also dropped the rights granted on it, so they are given again. Without
    // them the inserts would fail for lack of permission instead of truncation.
    fbtest::GrantAll(path, kUser40);
    QStringList boxes;
    auto db = Prepare(settings, QString(), path);
    // The handler must be set before the connect, since registration runs during it. It writes to
    // boxes by reference, which is declared before db and so outlives it.
    db->setRegistrationErrorBox([&](const QString& text) { boxes << text; });
    db->setConnected(true);

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("Váratlan hiba történt adatbázis csatlakozásakor! Hiba szövege: ")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("string right truncation"))) << boxes[0].toStdString();
    EXPECT_EQ(db->lockUserId(), 0);
    // The failed attempts must not leave a transaction open behind them.
    EXPECT_FALSE(db->InTransaction());
    EXPECT_TRUE(fbtest::Query(path, QStringLiteral("select USERID from LOCKUSER")).isEmpty());
    EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) as V from VHELY")), QStringLiteral("0"));
}
