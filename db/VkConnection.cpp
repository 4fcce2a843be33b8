/*
 * Keeps one Firebird attachment with its default transaction and registers the program as a row in
 * the LOCKUSER table. Connecting builds the DPB, attaches, reads the character set and the
 * temporary tables, makes sure the lock tables exist and inserts the row; disconnecting removes
 * the row, commits what was started by hand and lets go of the server objects. Nested starts
 * become savepoints counted in savepointDepth, so each start needs its own commit or rollback. A
 * TvkTransactionGuard ties one such start to a scope, and the connection and its guard point at
 * each other, so both links must change together.
 */
#include "VkConnection.h"

#include <ibase.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cstdio>
#include <utility>

#include "AppError.h"
#include "ConsoleText.h"
#include "FormatSettings.h"
#include "RunInterruption.h"
#include "VkConnectionImpl.h"

using namespace Firebird;

namespace {

const QString kDatabase = QStringLiteral("Database");

// Maps a Firebird character set name to a codec name: WIN1250 gives windows-1250, ISO8859_2 gives
// ISO-8859-2. An empty name or NONE carries no encoding and is taken as windows-1250; a name of no
// known form throws.
QByteArray CodecForCharSet(const QString& charSet) {
    const QString cs = charSet.trimmed().toUpper();
    if (cs.isEmpty() || cs == QLatin1String("NONE")) return "windows-1250";
    if (cs == QLatin1String("UTF8") || cs == QLatin1String("UNICODE_FSS")) return "UTF-8";
    if (cs.startsWith(QLatin1String("WIN"))) return "windows-" + cs.mid(3).toLatin1();
    if (cs.startsWith(QLatin1String("ISO8859_"))) return "ISO-8859-" + cs.mid(8).toLatin1();
    throw AppError(QStringLiteral("Unsupported character set: ") + charSet);
}

}  // namespace

const TvkLoggedUser& LoggedUser() {
    // Built on the first call and constant afterwards, so callers may keep the reference.
    static const TvkLoggedUser user;
    return user;
}

// Gives the short host name in capitals: "office-pc.example.local" becomes "OFFICE-PC". The cut at
// 15 characters matches the length limit of a Windows NetBIOS name.
QString GetLocalComputerName() {
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name = name.left(dot);
    return name.toUpper().left(15);
}

namespace {
int RefuseSignalShutdown(const int reason, const int, void*) {
    // Refused: the program stops the run itself (RunInterruption) and closes its connections in order.
    return reason == fb_shutrsn_signal ? 1 : 0;
}
}  // namespace

void KeepDatabaseClientThroughTerminationSignals(const FbClientLibrary& client) {
    // fb_shut_confirmation registers the callback for the stage where the client asks whether it
    // may shut down, before it closes anything.
    ISC_STATUS_ARRAY status{};
    client.shutdownCallback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
}

// --- TvkConnection ------------------------------------------------------------------------------------

TvkConnection::TvkConnection(std::shared_ptr<const FbClientLibrary> client) {
    try {
        // Thrown inside the try, so this refusal gets the same prefix as a failure of Impl.
        // Callers see a plain AppError, even if the cause was a DatabaseError.
        if (!client) throw AppError(QStringLiteral("no database client library given"));
        d = std::make_unique<Impl>(*this, std::move(client));
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("error during Construction of TvkConnection: ") + ExceptionMessage(e));
    }
}

TvkConnection::~TvkConnection() {
    try {
        if (Connected()) d->disconnect();
    } catch (...) {
        // A connection going away cannot report; the server drops what was left open.
    }
    // Needed when disconnect threw halfway; after a complete disconnect it finds nothing left to
    // release.
    d->releaseServerParts();
    // The loop runs over a copy of the set, so it stays valid if a query takes itself out of
    // d->queries during the call. The queries may outlive the connection, hence the notice.
    for (TvkQuery::Impl* q : QSet<TvkQuery::Impl*>(d->queries)) TvkQuery_ForgetConnection(q, this);
}

void TvkConnection::initConnection(TvkDbDriver databaseDriver, const QString& databaseFile,
                                   const QString& userName, const QString& password, const QString& charSet,
                                   TvkTransactionIsolationLevel TransactionIsolationLevel,
                                   std::unique_ptr<TvkDbServerSpecificConnectSettings> iserverspeccon) {
    // Disconnects first, while the settings of the old connection are still in place. Nothing is
    // attached here; that waits for setConnected(true) or the first startTransaction.
    setConnected(false);
    d->loginPrompt = false;
    // Parameters set earlier, such as IBAdvanced, are dropped along with the old login.
    d->params.clear();
    d->driver = databaseDriver;
    d->isolation = TransactionIsolationLevel;
    SetParamListValue(d->params, kDatabase, databaseFile);
    SetParamListValue(d->params, QStringLiteral("User_Name"), userName);
    SetParamListValue(d->params, QStringLiteral("Password"), password);
    SetParamListValue(d->params, QStringLiteral("CharacterSet"), charSet);
    SetParamListValue(d->params, QStringLiteral("OpenMode"), QStringLiteral("Open"));
    SetParamListValue(d->params, QStringLiteral("SQLDialect"), QStringLiteral("3"));
    // Takes ownership of the settings given. With none given the present ones stay, and
    // autoMadeConnectionSettings tells connect() whether it may replace them.
    if (iserverspeccon && iserverspeccon.get() != d->connectSettings.get()) {
        d->connectSettings = std::move(iserverspeccon);
        d->autoMadeConnectionSettings = false;
    }
}

QString TvkConnection::databaseName() const {
    return ParamListValue(d->params, kDatabase);
}
void TvkConnection::setDatabaseName(const QString& name) {
    // Takes effect at the next connect; an open attachment stays on its database.
    SetParamListValue(d->params, kDatabase, name);
}
void TvkConnection::setLoginPrompt(bool on) {
    d->loginPrompt = on;
}
void TvkConnection::setRegistrationErrorBox(std::function<void(const QString& text)> box) {
    // Called by registerInLockUser when it gives up; without a box the text goes to standard
    // error.
    d->registrationErrorBox = std::move(box);
}

void TvkConnection::setPause(std::function<void(int milliseconds)> pause) {
    // Replaces the wait between the attempts of ensureLockTables; when unset,
    // SleepUnlessInterrupted is used.
    d->pause = std::move(pause);
}

void TvkConnection::setStandardTexts(TStandardTexts texts) {
    d->standardTexts = std::move(texts);
}

const TStandardTexts& TvkConnection::standardTexts() const {
    return d->standardTexts;
}

bool TvkConnection::Connected() const {
    return d->attachment != nullptr;
}

void TvkConnection::setConnected(bool on) {
    // Asking for the present state does nothing, so a repeated connect does not register a second
    // time.
    if (on == Connected()) return;
    if (on)
        d->connect();
    else
        d->disconnect();
}

// Starts the default transaction, or a savepoint when one is running, and connects first if
// needed. With noexit false it does nothing at all. The result is 0 in every case; failures are
// thrown.
int TvkConnection::startTransaction(bool noexit, const QString& logItem) {
    if (!noexit) return 0;
    if (!Connected()) setConnected(true);
    if (!d->defaultTransaction) {
        // uncommittedWritesBlockReads is looked at here alone, so changing it during a transaction
        // affects the next outermost start.
        d->defaultTransaction =
            d->attachment->start(fbc::TxKind::Write, d->uncommittedWritesBlockReads
                                                         ? fbc::TxIsolation::ReadCommittedNoRecordVersion
                                                         : fbc::TxIsolation::ReadCommitted);
        d->savepointDepth = 0;
    } else {
        // A nested start is a savepoint inside the running transaction.
        ++d->savepointDepth;
        // The depth is part of the name: the second start makes VK_NESTED_1, the third
        // VK_NESTED_2. commit and rollback rebuild the name from the same counter.
        d->defaultTransaction->execute(
            d->attachment->get(), QByteArray("SAVEPOINT VK_NESTED_") + QByteArray::number(d->savepointDepth));
    }
    // The newest entry goes to the front, where commit and rollback take it off again, so the log
    // mirrors the open levels.
    d->transactionLog.prepend(FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Now()) +
                              QStringLiteral(" (1) = ") + logItem);
    return 0;
}

// Ends the innermost level. At depth 2 it releases VK_NESTED_2 and the work stays uncommitted; at
// depth 0 the transaction itself is committed. With no transaction it returns silently.
void TvkConnection::commit() {
    if (!InTransaction()) return;
    if (d->savepointDepth > 0) {
        d->defaultTransaction->execute(d->attachment->get(), QByteArray("RELEASE SAVEPOINT VK_NESTED_") +
                                                                 QByteArray::number(d->savepointDepth));
        --d->savepointDepth;
    } else {
        // Moved out before the commit, so InTransaction() is false even if the commit throws; tx
        // then rolls back as it goes out of scope.
        auto tx = std::move(d->defaultTransaction);
        tx->commit();
    }
    if (!d->transactionLog.isEmpty()) d->transactionLog.removeFirst();
}

void TvkConnection::rollback() {
    if (!InTransaction()) return;
    if (d->savepointDepth > 0) {
        const QByteArray name = QByteArray("VK_NESTED_") + QByteArray::number(d->savepointDepth);
        d->defaultTransaction->execute(d->attachment->get(), "ROLLBACK TO SAVEPOINT " + name);
        // Rolling back to a savepoint undoes the work after it but leaves the savepoint standing,
        // so it is released separately.
        d->defaultTransaction->execute(d->attachment->get(), "RELEASE SAVEPOINT " + name);
        --d->savepointDepth;
    } else {
        auto tx = std::move(d->defaultTransaction);
        tx->rollback();
    }
    if (!d->transactionLog.isEmpty()) d->transactionLog.removeFirst();
}

void TvkConnection::setUncommittedWritesBlockReads(bool on) {
    // Has no effect on a transaction already running.
    d->uncommittedWritesBlockReads = on;
}

bool TvkConnection::InTransaction() const {
    return d->defaultTransaction != nullptr;
}

bool TvkConnection::isSelectSql(const QString& text) const {
    // False for any text while disconnected, since hasParser is set in connect() and cleared on
    // the way out.
    return d->hasParser && IsSelectSqlText(text);
}

int TvkConnection::lockUserId() const {
    // The key of this connection's LOCKUSER row; 0 when disconnected or when the registration
    // failed.
    return d->lockUserId;
}

const QStringList& TvkConnection::params() const {
    return d->params;
}

const QStringList& TvkConnection::transactionLog() const {
    // Newest start first; emptied at each connect.
    return d->transactionLog;
}

// --- Connect and disconnect ---------------------------------------------------------------------------

void TvkConnection::Impl::connect() {
    // Settings made here are made anew for each connect, while those handed to initConnection are
    // kept.
    if (!connectSettings || autoMadeConnectionSettings) {
        connectSettings = std::make_unique<TvkFBServerSpecificConnectSettings>();
        autoMadeConnectionSettings = true;
    }
    // The adjusted name is written back, so databaseName() returns it from here on.
    SetParamListValue(params, kDatabase,
                      connectSettings->GetdatabaseNameBeforeConnect(ParamListValue(params, kDatabase)));
    connectSettings->AdjustParamsBeforeConnect(params);

    // Read after AdjustParamsBeforeConnect, which may have changed the parameters. An unsupported
    // name throws here, before anything is attached.
    const QString charSet = ParamListValue(params, QStringLiteral("CharacterSet"));
    codecName = CodecForCharSet(charSet);
    {
        fbc::Status st(*client);
        IXpbBuilder* dpb = fbc::Call(
            *client, [&] { return fbc::Util(*client)->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0); });
        try {
            fbc::Call(*client, [&] {
                // Every string of this DPB and the database name are UTF-8. Without the tag a Windows
                // client takes them as text of the system's ANSI code page and converts them once more,
                // so a user name, password or path with an accented letter would not reach the server
                // as written.
                dpb->insertTag(&st, isc_dpb_utf8_filename);
                dpb->insertString(&st, isc_dpb_user_name,
                                  ParamListValue(params, QStringLiteral("User_Name")).toUtf8().constData());
                dpb->insertString(&st, isc_dpb_password,
                                  ParamListValue(params, QStringLiteral("Password")).toUtf8().constData());
                // Without a name the tag is left out and the server uses its default, NONE.
                if (!charSet.trimmed().isEmpty())
                    dpb->insertString(&st, isc_dpb_lc_ctype, charSet.trimmed().toUtf8().constData());
                bool dialectOk = false;
                const int dialect = ParamListValue(params, QStringLiteral("SQLDialect")).toInt(&dialectOk);
                // A missing or unreadable SQLDialect falls back to 3.
                sqlDialect = dialectOk ? dialect : 3;
                dpb->insertInt(&st, isc_dpb_sql_dialect, sqlDialect);
                // "IBAdvanced" holds name=value items separated by ";"; config entries go one per line.
                QStringList config;
                // Each item is split at its first "=", so values may contain more of them:
                // "Config=A=1;config=B=2" becomes the two lines "A=1" and "B=2". Items with
                // another name are skipped.
                for (const QString& item : ParamListValue(params, QStringLiteral("IBAdvanced"))
                                               .split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    const qsizetype eq = item.indexOf(QLatin1Char('='));
                    if (eq > 0 &&
                        item.left(eq).trimmed().compare(QLatin1String("Config"), Qt::CaseInsensitive) == 0)
                        config << item.mid(eq + 1).trimmed();
                }
                if (!config.isEmpty())
                    dpb->insertString(&st, isc_dpb_config,
                                      config.join(QLatin1Char('\n')).toUtf8().constData());
            });
            // Once this is set Connected() is true, so the queries and the startTransaction call
            // in connectStatements use this attachment instead of connecting again.
            attachment =
                std::make_unique<fbc::Attachment>(*client, ParamListValue(params, kDatabase).toUtf8(),
                                                  dpb->getBuffer(&st), dpb->getBufferLength(&st));
            dpb->dispose();
        } catch (...) {
            dpb->dispose();
            throw;
        }
    }

    // Set before the first queries run, because isSelectSql answers false without it.
    hasParser = true;
    prepared.clear();
    transactionLog.clear();
    try {
        connectStatements();
    } catch (...) {
        // A connection whose start-up statements failed is taken down whole, so Connected() is
        // false again when the caller sees the error.
        releaseServerParts();
        throw;
    }
    firstConnect = false;
}

// Runs the queries each new attachment needs. The order matters at the end: the lock tables must
// exist before a row can be inserted into LOCKUSER.
void TvkConnection::Impl::connectStatements() {
    // The character set the server takes text parameters in.
    {
        TvkQuery q;
        q.setDatabase(&self);
        q.setSQL(QStringLiteral(
            "select mon$character_set_id from mon$attachments where mon$attachment_id = current_connection"));
        q.open();
        charSetId =
            q.Eof()
                ? 0u
                : static_cast<unsigned>(q.FieldByName(QStringLiteral("MON$CHARACTER_SET_ID")).AsInteger());
        q.Close();
    }
    // The list belongs to one database, so it is rebuilt at each connect. Names are trimmed and
    // put in capitals, as catalog columns can be padded with blanks.
    temporaryTables.clear();
    {
        TvkQuery q;
        q.setDatabase(&self);
        q.setSQL(
            QStringLiteral("select r.rdb$relation_name, t.rdb$type_name from rdb$relations r "
                           "join rdb$types t on t.rdb$field_name = 'RDB$RELATION_TYPE' "
                           "and t.rdb$type = r.rdb$relation_type "
                           "where t.rdb$type_name <> 'PERSISTENT'"));
        q.open();
        for (q.First(); !q.Eof(); q.Next())
            temporaryTables.append(
                {q.FieldByName(QStringLiteral("RDB$TYPE_NAME")).AsString(),
                 q.FieldByName(QStringLiteral("RDB$RELATION_NAME")).AsString().trimmed().toUpper()});
        q.Close();
    }
    ensureLockTables();
    registerInLockUser();
}

void TvkConnection::Impl::ensureLockTables() {
    // Two programs connecting to a database without the lock tables both try to create them; the one that
    // comes second fails (the table's name is taken, or the other's creation is not committed yet) and finds
    // the tables in place when it looks again.
    // About 15 seconds in all: the other's creation is normally committed within milliseconds.
    const int attempts = 20;
    for (int made = 1;; ++made) {
        try {
            createOrUpgradeLockTables();
            return;
        } catch (const DatabaseError&) {
            // The last attempt passes its error on. Errors other than DatabaseError are not
            // retried.
            if (made >= attempts) throw;
        }
        // The waits grow from 100 to 900 ms over the first nine failures (4.5 s), then stay at
        // 1000 ms for the next ten (10 s), 14.5 s together.
        const int milliseconds = qMin(100 * made, 1000);
        if (pause)
            pause(milliseconds);
        else
            SleepUnlessInterrupted(milliseconds);
    }
}

// Compares the catalog with what the locking needs and creates or extends the tables. It can be
// run again after a partial success, since each table and column is checked first;
// ensureLockTables depends on that.
void TvkConnection::Impl::createOrUpgradeLockTables() {
    QStringList tables;
    {
        TvkQuery q;
        q.setDatabase(&self);
        q.setSQL(
            QStringLiteral("select rdb$relation_name from rdb$relations\n"
                           " where  ( rdb$relation_name not like 'RDB$%' AND  rdb$relation_name not like "
                           "'MON$%' ) \n"
                           " order by rdb$relation_name"));
        q.open();
        for (q.First(); !q.Eof(); q.Next())
            tables << q.FieldByName(QStringLiteral("RDB$RELATION_NAME")).AsString().trimmed().toUpper();
        q.Close();
    }
    TvkQuery q;
    q.setDatabase(&self);
    // An existing table may come from an older program, so columns it lacks are added and its rows
    // are kept.
    if (tables.contains(QStringLiteral("LOCKUSER"))) {
        struct Upgrade {
            const char* condition;
            const char* action;
        };
        // Each condition also closes the two brackets opened by "if (not exists(" in the loop
        // below. The blank after REMOTEADDR and KORVENUSERNAME changes nothing, as SQL compares
        // such strings with trailing blanks ignored.
        static const Upgrade upgrades[] = {
            {" where rf.RDB$RELATION_NAME = 'LOCKUSER' and rf.RDB$FIELD_NAME = 'APPID')) ",
             " execute statement 'ALTER TABLE LOCKUSER ADD APPID SMALLINT';"},
            {" where rf.RDB$RELATION_NAME = 'LOCKUSER' and rf.RDB$FIELD_NAME = 'REMOTEADDR ')) ",
             " execute statement 'ALTER TABLE LOCKUSER ADD REMOTEADDR VARCHAR(255)';"},
            {" where rf.RDB$RELATION_NAME = 'LOCKUSER' and rf.RDB$FIELD_NAME = 'KORVENUSERNAME ')) ",
             " execute statement 'ALTER TABLE LOCKUSER ADD KORVENUSERNAME VARCHAR(25)';"},
            {" where rf.RDB$RELATION_NAME = 'LOCKUSER' and rf.RDB$FIELD_NAME = 'MONATTID')) ",
             " execute statement 'ALTER TABLE LOCKUSER ADD MONATTID INTEGER';"},
        };
        // One block holds all the checks, so a single round trip does the upgrade. The ALTER TABLE
        // texts go through "execute statement" because procedural SQL does not take DDL directly.
        QString block = QStringLiteral("EXECUTE block as BEGIN ");
        for (const Upgrade& u : upgrades)
            block += QStringLiteral(" if (not exists( ") +
                     QStringLiteral(" select 1 from RDB$RELATION_FIELDS rf  ") + QLatin1String(u.condition) +
                     QStringLiteral(" then ") + QLatin1String(u.action);
        block += QStringLiteral(" END ");
        q.setSQL(block);
        q.execSQL(false);
    } else {
        q.setSQL(
            QStringLiteral("CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL, USERNAME VARCHAR (25), APPID "
                           "SMALLINT, REMOTEADDR VARCHAR(255), KORVENUSERNAME VARCHAR(25), MONATTID INTEGER, "
                           "CONSTRAINT PK_LOCKUSER PRIMARY KEY (USERID))"));
        q.execSQL(false);
    }
    // The primary key over TABLEID and ROWID lets a table row be locked once; USERID says by which
    // registration, and disconnect deletes by it.
    if (!tables.contains(QStringLiteral("LOCK"))) {
        q.setSQL(QStringLiteral(
            "CREATE TABLE LOCK (TABLEID INTEGER NOT NULL, ROWID BIGINT NOT NULL, USERID INTEGER "
            "NOT NULL, PRIMARY KEY (TABLEID, ROWID));"));
        q.execSQL(false);
    }
}

// Inserts this program's row under a random key, which stays in lockUserId for disconnect. A
// failure does not stop the connect: lockUserId is then 0 and the connection goes on unregistered.
void TvkConnection::Impl::registerInLockUser() {
    try {
        self.startTransaction(true, QStringLiteral("vkConnection - DoConnect"));
        TvkQuery q;
        q.setDatabase(&self);
        q.setSQL(
            QStringLiteral("INSERT INTO LOCKUSER (USERID, USERNAME, APPID, KORVENUSERNAME) VALUES (:userid, "
                           ":username, :appid, :KORVENUSERNAME );"));
        const QString computer = GetLocalComputerName();
        // With no host name known the parameter is left unset.
        if (!computer.isEmpty()) q.ParamByName(QStringLiteral("username")).setAsString(computer.left(25));
        q.ParamByName(QStringLiteral("appid")).setAsInteger(LoggedUser().LockUserAppID);
        q.ParamByName(QStringLiteral("KORVENUSERNAME")).setAsString(LoggedUser().LoggedUserName.left(25));
        if (lockUserId == 0) {
            int failures = 0;
            for (;;) {
                // bounded() excludes its limit, so the key lies between 20000000 and 2147483646,
                // one below the largest value of a 32-bit INTEGER.
                lockUserId = 20000000 + static_cast<int>(QRandomGenerator::global()->bounded(2127483647u));
                q.ParamByName(QStringLiteral("userid")).setAsInteger(lockUserId);
                // The key is chosen but no row is written.
                if (doNotLockDatabase) break;
                // A failed insert undoes just itself, so the loop can go on in the same
                // transaction. The next round draws a new key, which also settles a clash with a
                // key already in the table.
                try {
                    q.execSQL(false);
                    break;
                } catch (const AppError& e) {
                    const QString& text = e.message();
                    // A computer name too long for an older table's USERNAME column: shorten it.
                    const auto* database = dynamic_cast<const DatabaseError*>(&e);
                    // Firebird reports a string too long for its column under this code. The
                    // shorter name stays in the parameter for the following rounds.
                    if (database && database->has(isc_arith_except))
                        q.ParamByName(QStringLiteral("username")).setAsString(computer.left(8));
                    // Ten failures are followed by another try; the eleventh ends the loop.
                    if (++failures >= 11) {
                        // Not registered: the key must not delete another program's row at disconnect.
                        lockUserId = 0;
                        const QString box =
                            QStringLiteral(
                                "Váratlan hiba történt adatbázis csatlakozásakor! Hiba szövege: ") +
                            text;
                        if (registrationErrorBox)
                            registrationErrorBox(box);
                        else
                            WriteStandardStream(StandardStream::Error, box + QLatin1Char('\n'));
                        break;
                    }
                }
            }
        }
        self.commit();
    } catch (const std::exception&) {
        // Does nothing if the start failed or the commit had already taken the transaction away.
        self.rollback();
        lockUserId = 0;  // no row of ours was kept
    }
}

// Rolls back the work of an open guard and unlinks it, so that its destructor later does nothing.
// A transaction without a guard is left alone.
void TvkConnection::Impl::abandonGuard() {
    if (!guard) return;
    guard->connection_ = nullptr;
    guard = nullptr;
    // With the depth forgotten the whole transaction is rolled back, including work started by
    // hand before the guard opened.
    savepointDepth = 0;
    transactionLog.clear();
    if (auto tx = std::move(defaultTransaction)) {
        try {
            tx->rollback();
        } catch (const AppError&) {
            // The handle is gone either way; the server drops what was not committed.
        }
    }
}

// Ends the connection in order: guarded work, the LOCKUSER and LOCK rows, the queries, the open
// transaction, then the server objects.
void TvkConnection::Impl::disconnect() {
    if (!attachment) return;
    // A guarded piece of work still open has not finished: nothing of it is kept, unlike a transaction
    // started by hand, which the disconnect commits.
    abandonGuard();
    // Without a registration row of our own there is nothing to remove; key 0 is nobody's to delete.
    if (lockUserId != 0) {
        try {
            // Inside a transaction started by hand this is a savepoint, and the deletions become
            // final with the commit further down.
            self.startTransaction(true, QStringLiteral("TvkConnection.SetConnected"));
            TvkQuery q;
            q.setDatabase(&self);
            q.setSQL(QStringLiteral("DELETE FROM LOCKUSER WHERE USERID=:userid;"));
            q.ParamByName(QStringLiteral("userid")).setAsInteger(lockUserId);
            q.execSQL(false);
            q.setSQL(QStringLiteral("DELETE FROM LOCK WHERE USERID=:userid;"));
            q.ParamByName(QStringLiteral("userid")).setAsInteger(lockUserId);
            q.execSQL(false);
            self.commit();
        } catch (const std::exception&) {
            // The row may stay behind; the business system clears stale rows itself.
        }
    }
    // Makes the next connect register under a new key.
    lockUserId = 0;
    // The queries are closed while their transaction and attachment still exist. The copy keeps
    // the loop valid if the set changes meanwhile.
    for (TvkQuery::Impl* q : QSet<TvkQuery::Impl*>(queries)) TvkQuery_CloseForConnection(q);
    hasParser = false;
    QString failure;
    if (defaultTransaction) {
        try {
            // Open savepoints are not ended one by one; the commit of the transaction takes their
            // work in.
            savepointDepth = 0;
            auto tx = std::move(defaultTransaction);
            tx->commit();
        } catch (const AppError& e) {
            // Kept instead of thrown at once, so that the attachment is released first and the
            // connection ends up disconnected despite the error.
            failure = e.message();
        }
    }
    releaseServerParts();
    temporaryTables.clear();
    if (!failure.isEmpty())
        throw AppError(QStringLiteral("Database in Transaction but Disconnect: ") + failure);
}

// Lets go of the server objects without committing. Used after disconnect, after a failed connect
// and in the destructor, so it has to work from any half-finished state, with no attachment too.
void TvkConnection::Impl::releaseServerParts() {
    abandonGuard();
    hasParser = false;
    // Statements and transactions belong to the attachment and need it to end properly, so they go
    // before the detach. A default transaction still open is rolled back by its destructor.
    prepared.clear();
    readTransaction.reset();
    readTransactionDependencyCount = 0;
    defaultTransaction.reset();
    savepointDepth = 0;
    if (attachment) {
        try {
            attachment->detach();
        } catch (const AppError&) {
            // Detaching can only fail when the server is gone; the handle is released anyway.
        }
        attachment.reset();
    }
}

// --- TvkTransactionGuard ------------------------------------------------------------------------------

TvkTransactionGuard::TvkTransactionGuard(TvkConnection& connection, const QString& logItem) {
    // Impl holds one guard pointer, so a second guard would push out the first. A transaction
    // started by hand is no obstacle: the guard then covers a savepoint in it.
    if (connection.impl().guard)
        throw AppError(QStringLiteral("A guarded transaction is already open on this connection"));
    connection.startTransaction(true, logItem);
    // Linked after the start succeeded; if it throws, the connection does not point at a guard
    // that was never built.
    connection_ = &connection;
    connection.impl().guard = this;
}

TvkTransactionGuard::~TvkTransactionGuard() {
    release();
}

TvkTransactionGuard::TvkTransactionGuard(TvkTransactionGuard&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {
    // The connection holds a plain pointer to its guard, which must follow the move or
    // abandonGuard would write to the old object.
    if (connection_) connection_->impl().guard = this;
}

TvkTransactionGuard& TvkTransactionGuard::operator=(TvkTransactionGuard&& other) noexcept {
    if (this != &other) {
        // Work this guard still holds is rolled back before it takes over the other's.
        release();
        connection_ = std::exchange(other.connection_, nullptr);
        if (connection_) connection_->impl().guard = this;
    }
    return *this;
}

// Commits once; a second call, or one after the connection has abandoned the guard, throws, so the
// caller learns that its work was not kept.
void TvkTransactionGuard::commit() {
    if (!connection_) throw AppError(QStringLiteral("No guarded transaction to commit"));
    // Both links are cut before the commit, so if it throws the destructor does not roll back a
    // level that is not the guard's.
    TvkConnection* connection = std::exchange(connection_, nullptr);
    connection->impl().guard = nullptr;
    connection
        ->commit();  // a failed commit leaves nothing open: the client rolls back what it could not keep
}

void TvkTransactionGuard::rollback() {
    // Unlike commit, a finished or abandoned guard is accepted silently, which lets the destructor
    // call this every time.
    if (!connection_) return;
    TvkConnection* connection = std::exchange(connection_, nullptr);
    connection->impl().guard = nullptr;
    connection->rollback();
}

// Called from the destructor and the move assignment, neither of which may throw.
void TvkTransactionGuard::release() noexcept {
    try {
        rollback();
    } catch (...) {
        // The transaction handle is released all the same; the server drops the uncommitted work.
    }
}

// --- TvkDatabase --------------------------------------------------------------------------------------

TvkDatabase::TvkDatabase(std::shared_ptr<const FbClientLibrary> client) : TvkConnection(std::move(client)) {
    try {
        // The query is given a connection that need not be open yet. If this fails, the finished
        // TvkConnection base is destroyed as usual.
        vkSQL_ = std::make_unique<TvkQuery>();
        vkSQL_->setDatabase(this);
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("error during Construction of TvkDatabase: ") + ExceptionMessage(e));
    }
}

TvkDatabase::~TvkDatabase() {
    // The query goes while the TvkConnection part it refers to is still whole; the base destructor
    // disconnects afterwards.
    vkSQL_.reset();
}
