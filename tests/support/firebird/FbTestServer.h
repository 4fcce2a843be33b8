#pragma once
// The private Firebird server of the tests (scripts/fbserver.sh, ctest fixture "firebird") and plain
// helpers that work on it as SYSDBA over TCP, independently of the program's access layer.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "AppKeys.h"

struct FbClientLibrary;  // FbClientLoader.h

namespace fbtest {

// The Firebird client library of this test process, loaded once through the program's own loader (and
// so through ARFOLYAM_FBCLIENT when that is set); throws AppError when it does not load.
std::shared_ptr<const FbClientLibrary> Client();
// A shared object of the test build with the older API's routines but no fb_get_master_interface, as a
// Firebird 2.5 client is.
QString NotAClientLibrary();

// The keys of the build's keys file (AppKeys::FilePath()), the ones its programs run with; read once.
const AppKeys& Keys();

struct Server {
    int port = 0;
    QString sysdbaPassword;
    QString dir;
    // The server the helpers below work on: a test's own while an OwnServer exists, else the shared one,
    // read from $ARFOLYAM_FB_DIR (default: <build>/fbserver). Throws AppError when it is not running.
    static const Server& Get();
    // "127.0.0.1/<port>:<dbPath>"
    QString connectionString(const QString& dbPath) const;
};

// A server of one test's own, started by scripts/fbserver.sh in a folder of the test's, for faults that
// must not reach the shared server the other tests are using at the same time. While it exists it is
// Server::Get(), so every helper below works on it; it is stopped, by its PID, when it goes.
class OwnServer {
  public:
    // Starts it; throws AppError when it does not start or another OwnServer exists.
    explicit OwnServer(const QString& dir);
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const Server& server() const { return server_; }
    // Ends the server at once with SIGKILL, as a crash would; returns when the process has ended, so
    // every connection to it is broken by then.
    void Kill();
    // Starts it again on the same folder: the same database files, users and SYSDBA password, and a port
    // of its own (server().port changes).
    void Restart();

  private:
    void Run(const QString& action);
    Server server_;
};

// A fresh WIN1250 database made from tests/business-schema.sql, owned by SYSDBA. name may hold folders
// ("2024/FIRM.FDB"); they are created under a new folder of the server's dbs folder. Returns the
// absolute path.
QString CreateBusinessDatabase(const QString& name);
// A fresh WIN1250 database without any table.
QString CreateEmptyDatabase(const QString& name);

// One statement, as SYSDBA, committed.
void Exec(const QString& dbPath, const QString& sql);
// Rows as text: NULL as "<null>", text as stored (CHAR keeps its blanks), integers and floats in their
// shortest exact form, TIMESTAMP "yyyy-MM-dd hh:mm:ss" (".zzzz" added when there is a fraction),
// DATE "yyyy-MM-dd", TIME "hh:mm:ss".
QList<QStringList> Query(const QString& dbPath, const QString& sql);

// A transaction of a test's own (as SYSDBA, or as user with its server password), held open while a
// program runs: its row locks and uncommitted tables stand in the program's way until commit() or
// rollback(); rolled back when it goes. Nothing can be done with it after either.
class HeldTransaction {
  public:
    explicit HeldTransaction(const QString& dbPath, const QString& user = QStringLiteral("SYSDBA"),
                             const QString& password = QString());
    ~HeldTransaction();
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;
    void exec(const QString& sql);
    void commit();
    void rollback();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Creates or alters a Srp user (name: letters, digits, "_").
void CreateUser(const QString& name, const QString& password);
// Creates the lock tables when missing, then grants every right on every user table to user.
void GrantAll(const QString& dbPath, const QString& user);

// The Firebird 4.0 password the program sends for plain with the build's keys (computed here on its own).
QString DerivedFb40Password(const QString& plain);
// The stored (enciphered) form of a credential, made by the zwincred tool of the build.
QString Encipher(const QString& plain);

struct ZwinLocal {
    QString userName25, password25, userName40, password40;
    QString portFb40;
    QString fbprior;
};
// Writes a settings file in Windows-1250 with a "Local InterBase" section ("Use=1" and every non-empty
// field of local, credentials enciphered), followed by the extra lines as they are.
void WriteZwinIni(const QString& iniPath, const ZwinLocal& local, const QString& extra = {});

}  // namespace fbtest
