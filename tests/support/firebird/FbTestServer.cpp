/*
 * Runs SQL on real Firebird servers for tests, and prepares the databases, users and ini files
 * they need. The database work goes through Session, one attachment with one transaction, which
 * turns the client's exceptions into AppError carrying the server's text. Server::Get picks the
 * server: the one of OwnServer while it exists, else the shared one. New databases, the scratch
 * database and the records of known users therefore lie in the folder of the server current at the
 * time. OwnServer drives its server through a script and reads port and password again after each
 * start.
 */
#include "FbTestServer.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <cstring>

#include "AppError.h"
#include "AppKeys.h"
#include "FbClientLoader.h"
#include "TestWindows1250.h"

using namespace Firebird;

namespace fbtest {

// Loaded on the first call and kept until the process ends. The search starts from the program's
// folder, so a QCoreApplication must exist by then.
std::shared_ptr<const FbClientLibrary> Client() {
    static const std::shared_ptr<const FbClientLibrary> client =
        LoadFbClient(FbClientCandidates(QCoreApplication::applicationDirPath()));
    return client;
}

QString NotAClientLibrary() {
    return QStringLiteral(ARFOLYAM_NOT_A_FBCLIENT);
}

namespace {

IMaster* Master() {
    return Client()->master;
}

// The buffer bounds the text, so a very long chain of messages is cut.
QString StatusText(const FbException& e) {
    char buf[2048];
    Master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return QString::fromLocal8Bit(buf);
}

// Text with a character outside Windows-1250 fails here, before it reaches the server, and the
// error shows the text.
QByteArray ToWin1250(const QString& text) {
    try {
        return testcodec::ToWindows1250(text);
    } catch (const std::runtime_error&) {
        throw AppError(QStringLiteral("fbtest: not Windows-1250 text: ") + text);
    }
}

// The size is in bytes and no closing zero is needed, which suits values lying inside a row
// buffer.
QString FromWin1250(const char* data, qsizetype size) {
    return testcodec::FromWindows1250(QByteArrayView(data, size));
}

// One attachment as SYSDBA with a transaction of its own; rolled back unless committed.
class Session {
  public:
    Session(const QString& dbPath, bool create, const QString& user = QStringLiteral("SYSDBA"),
            const QString& password = QString())
        : status_(Master()->getStatus()) {
        const Server& server = Server::Get();
        IXpbBuilder* dpb =
            Master()->getUtilInterface()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
        try {
            // The strings are UTF-8 (a Windows client would take them as ANSI text otherwise).
            dpb->insertTag(&status_, isc_dpb_utf8_filename);
            dpb->insertString(&status_, isc_dpb_user_name, user.toUtf8().constData());
            // An empty password stands for SYSDBA's, whatever user is named; a caller with another
            // user must pass that user's own.
            dpb->insertString(&status_, isc_dpb_password,
                              (password.isEmpty() ? server.sysdbaPassword : password).toUtf8().constData());
            // Must match ToWin1250 and FromWin1250, through which statements and results pass;
            // otherwise accented letters would be misread.
            dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1250");
            dpb->insertInt(&status_, isc_dpb_sql_dialect, 3);
            // Text columns declared without a character set then hold Windows-1250 as well.
            if (create) dpb->insertString(&status_, isc_dpb_set_db_charset, "WIN1250");
            const QByteArray conn = server.connectionString(dbPath).toUtf8();
            IProvider* provider = Master()->getDispatcher();
            att_ = create
                       ? provider->createDatabase(&status_, conn.constData(), dpb->getBufferLength(&status_),
                                                  dpb->getBuffer(&status_))
                       : provider->attachDatabase(&status_, conn.constData(), dpb->getBufferLength(&status_),
                                                  dpb->getBuffer(&status_));
            provider->release();
            dpb->dispose();
            // Without a parameter block the server gives its default: a read-write snapshot that
            // waits on locks. Work that others commit later stays unseen in it.
            tra_ = att_->startTransaction(&status_, 0, nullptr);
        } catch (const FbException& e) {
            dpb->dispose();
            const QString text = StatusText(e);
            // The destructor does not run when the constructor throws, so an attachment already
            // open is closed here.
            cleanup();
            throw AppError(QStringLiteral("fbtest: cannot open %1: %2").arg(dbPath, text));
        }
    }
    ~Session() { cleanup(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void exec(const QString& sql) {
        try {
            // Length 0 makes the client read the statement up to its closing zero byte. The work
            // stays invisible to other transactions until a commit.
            att_->execute(&status_, tra_, 0, ToWin1250(sql).constData(), 3, nullptr, nullptr, nullptr,
                          nullptr);
        } catch (const FbException& e) {
            throw AppError(QStringLiteral("fbtest: %1\n%2").arg(StatusText(e), sql));
        }
    }

    // Commits the work so far and goes on in a new transaction (DDL must be committed before use).
    void commitRetaining() {
        try {
            tra_->commitRetaining(&status_);
        } catch (const FbException& e) {
            throw AppError(QStringLiteral("fbtest: commit failed: ") + StatusText(e));
        }
    }

    // The last step of a session's work: exec and query need a transaction, and none is left
    // afterwards. When the commit fails, tra_ stays set and cleanup rolls it back.
    void commit() {
        try {
            tra_->commit(&status_);
            tra_ = nullptr;
        } catch (const FbException& e) {
            throw AppError(QStringLiteral("fbtest: commit failed: ") + StatusText(e));
        }
    }

    QList<QStringList> query(const QString& sql);

  private:
    // The transaction ends before its attachment, and the status goes last because both calls
    // report through it. A successful rollback or detach gives up the interface itself; after a
    // failure it is released by hand. The exceptions are swallowed so that the destructor never
    // throws.
    void cleanup() {
        if (tra_) {
            try {
                tra_->rollback(&status_);
            } catch (const FbException&) {
                tra_->release();
            }
            tra_ = nullptr;
        }
        if (att_) {
            try {
                att_->detach(&status_);
            } catch (const FbException&) {
                att_->release();
            }
            att_ = nullptr;
        }
        status_.dispose();
    }

    // Shared by the calls of this session; an error in it is thrown as FbException.
    ThrowStatusWrapper status_;
    IAttachment* att_ = nullptr;
    // Null before the start, after a successful commit and after cleanup.
    ITransaction* tra_ = nullptr;
};

// A negative scale counts decimal places. With scale -2, 5 is padded to "005" and becomes "0.05",
// and -12345 becomes "-123.45". The sign is added last so that the padding zeros come after it.
QString NumberText(qint64 value, int scale) {
    if (scale >= 0) return QString::number(value);
    QString digits = QString::number(value < 0 ? -value : value).rightJustified(-scale + 1, QLatin1Char('0'));
    digits.insert(digits.size() + scale, QLatin1Char('.'));
    return (value < 0 ? QStringLiteral("-") : QString()) + digits;
}

// The row must have been fetched with this same metadata, since the offsets of value and null flag
// come from it.
QString ColumnText(IUtil* util, IMessageMetadata* meta, ThrowStatusWrapper& st, unsigned i,
                   const unsigned char* row) {
    // Checked first, because the bytes of a null value mean nothing.
    if (*reinterpret_cast<const short*>(row + meta->getNullOffset(&st, i))) return QStringLiteral("<null>");
    const unsigned char* p = row + meta->getOffset(&st, i);
    // The lowest bit only says that the column may be null; without it each type has one code to
    // compare.
    const unsigned type = meta->getType(&st, i) & ~1u;
    const int scale = meta->getScale(&st, i);
    // Character set 1 is OCTETS, binary data, shown in hex: the bytes 0A FF give "0aff".
    const bool octets = meta->getCharSet(&st, i) == 1;
    switch (type) {
        case SQL_TEXT: {
            // A CHAR value fills its declared length, so its trailing blanks stay in the text.
            const auto len = static_cast<qsizetype>(meta->getLength(&st, i));
            const auto* c = reinterpret_cast<const char*>(p);
            return octets ? QString::fromLatin1(QByteArray(c, len).toHex()) : FromWin1250(c, len);
        }
        case SQL_VARYING: {
            // A VARCHAR starts with its length in two bytes, and the characters follow.
            const auto len = static_cast<qsizetype>(*reinterpret_cast<const unsigned short*>(p));
            const auto* c = reinterpret_cast<const char*>(p + 2);
            return octets ? QString::fromLatin1(QByteArray(c, len).toHex()) : FromWin1250(c, len);
        }
        case SQL_SHORT:
            return NumberText(*reinterpret_cast<const ISC_SHORT*>(p), scale);
        case SQL_LONG:
            return NumberText(*reinterpret_cast<const ISC_LONG*>(p), scale);
        case SQL_INT64:
            return NumberText(*reinterpret_cast<const ISC_INT64*>(p), scale);
        case SQL_FLOAT:
            return QString::number(*reinterpret_cast<const float*>(p), 'g', QLocale::FloatingPointShortest);
        case SQL_DOUBLE:
            // The fewest digits that read back as the same number, so 0.1 is shown as "0.1".
            return QString::number(*reinterpret_cast<const double*>(p), 'g', QLocale::FloatingPointShortest);
        case SQL_BOOLEAN:
            return *p ? QStringLiteral("true") : QStringLiteral("false");
        case SQL_TYPE_DATE: {
            unsigned y, m, d;
            util->decodeDate(*reinterpret_cast<const ISC_DATE*>(p), &y, &m, &d);
            return QString::asprintf("%04u-%02u-%02u", y, m, d);
        }
        case SQL_TYPE_TIME: {
            unsigned h, n, s, f;
            util->decodeTime(*reinterpret_cast<const ISC_TIME*>(p), &h, &n, &s, &f);
            // A fraction of a second is left out here, while a timestamp below shows it.
            return QString::asprintf("%02u:%02u:%02u", h, n, s);
        }
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
            unsigned y, m, d, h, n, s, f;
            util->decodeDate(ts->timestamp_date, &y, &m, &d);
            util->decodeTime(ts->timestamp_time, &h, &n, &s, &f);
            QString text = QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", y, m, d, h, n, s);
            // The fraction counts ten-thousandths of a second: 5000 gives ".5000", and zero adds
            // nothing.
            if (f) text += QString::asprintf(".%04u", f);
            return text;
        }
        // Rows from query do not end here, because it has the server convert the types not listed
        // above.
        default:
            return QStringLiteral("<type %1>").arg(type);
    }
}

// Gives each column as text and an empty list when there are no rows. It runs in the session's
// transaction, so it also sees work not yet committed there. The rows are all held in memory,
// which suits test data.
QList<QStringList> Session::query(const QString& sql) {
    IUtil* util = Master()->getUtilInterface();
    IStatement* stmt = nullptr;
    IMessageMetadata* meta = nullptr;
    IResultSet* rs = nullptr;
    QList<QStringList> rows;
    try {
        stmt = att_->prepare(&status_, tra_, 0, ToWin1250(sql).constData(), 3,
                             IStatement::PREPARE_PREFETCH_METADATA);
        meta = stmt->getOutputMetadata(&status_);
        const unsigned count = meta->getCount(&status_);
        // Blobs and the rarer types come as text from the server.
        IMetadataBuilder* builder = meta->getBuilder(&status_);
        for (unsigned i = 0; i < count; ++i) {
            switch (meta->getType(&status_, i) & ~1u) {
                case SQL_TEXT:
                case SQL_VARYING:
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64:
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_BOOLEAN:
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TIMESTAMP:
                    break;
                default:
                    // The added 1 marks the column as nullable, so a null still arrives as a null.
                    builder->setType(&status_, i, SQL_VARYING + 1);
                    // In bytes; a blob longer than this does not fit.
                    builder->setLength(&status_, i, 32000);
                    builder->setCharSet(&status_, i, 51);  // WIN1250
            }
        }
        // From here on the changed layout replaces the statement's own: the cursor delivers rows
        // in it, and the buffer size and ColumnText's offsets follow it.
        IMessageMetadata* coerced = builder->getMetadata(&status_);
        builder->release();
        meta->release();
        meta = coerced;
        rs = stmt->openCursor(&status_, tra_, nullptr, nullptr, meta, 0);
        // Room for one row, overwritten by each fetch; ColumnText copies the values out before the
        // next.
        QByteArray buffer(static_cast<qsizetype>(meta->getMessageLength(&status_)), '\0');
        auto* row = reinterpret_cast<unsigned char*>(buffer.data());
        while (rs->fetchNext(&status_, row) == IStatus::RESULT_OK) {
            QStringList cols;
            for (unsigned i = 0; i < count; ++i) cols << ColumnText(util, meta, status_, i, row);
            rows << cols;
        }
        // A successful close or free gives up the interface too. The pointers are cleared at once
        // so that a later error does not release them again in the handler.
        rs->close(&status_);
        rs = nullptr;
        stmt->free(&status_);
        stmt = nullptr;
        meta->release();
        return rows;
    } catch (const FbException& e) {
        const QString text = StatusText(e);
        if (rs) rs->release();
        if (meta) meta->release();
        if (stmt) stmt->release();
        throw AppError(QStringLiteral("fbtest: %1\n%2").arg(text, sql));
    }
}

// Statements of a script: split at ";" outside quotes and comments.
QStringList SplitScript(const QString& script) {
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
            while (i < script.size() && script[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        // Quoted text is copied whole, semicolons included. A doubled quote needs no case of its
        // own: 'it''s;x' is read as 'it' followed by 's;x', which joins to the same text. An
        // unclosed quote takes the rest of the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? script.size() - 1 : end;
            current += script.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        // Each semicolon outside quotes and comments ends a statement, so a script with procedure
        // or trigger bodies cannot be split here. Empty statements are dropped.
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement may lack its semicolon.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

// Process number and counter make a new folder for each call, such as "dbs/4711-1", so tests can
// reuse a file name and several programs can share one server. Only the folder is made, not the
// database.
QString NewDatabasePath(const QString& name) {
    static int counter = 0;
    const QString folder = QStringLiteral("%1/dbs/%2-%3")
                               .arg(Server::Get().dir)
                               .arg(QCoreApplication::applicationPid())
                               .arg(++counter);
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw AppError(QStringLiteral("fbtest: cannot make folder for ") + path);
    return path;
}

// One per server: a test may work on a server of its own besides the shared one.
QString ScratchDatabase() {
    static QHash<QString, QString> paths;
    // The reference stays good while the database is made, as nothing in CreateEmptyDatabase
    // touches this table. If making it throws, the entry stays empty and the next call tries
    // again.
    QString& path = paths[Server::Get().dir];
    if (path.isEmpty()) path = CreateEmptyDatabase(QStringLiteral("scratch.fdb"));
    return path;
}

// CREATE USER and GRANT take the name as part of the statement, unquoted and not as a parameter,
// so only plain identifiers may pass.
void CheckName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) throw AppError(QStringLiteral("fbtest: bad user name ") + name);
}

// Makes an SQL string literal: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& text) {
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Trimmed, so the line end after a port or password does not become part of it.
QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AppError(QStringLiteral("fbtest: cannot read ") + path);
    return QString::fromUtf8(f.readAll()).trimmed();
}

Server ReadServer(const QString& dir) {
    Server s;
    s.dir = dir;
    bool ok = false;
    s.port = ReadText(s.dir + QStringLiteral("/port")).toInt(&ok);
    if (!ok) throw AppError(QStringLiteral("fbtest: no port in ") + s.dir);
    s.sysdbaPassword = ReadText(s.dir + QStringLiteral("/sysdba-password"));
    return s;
}

// The server of a test's own while one exists (OwnServer), else none.
const Server* ownServer = nullptr;

}  // namespace

// The shared server's folder is read on first need only, so a test that works just on its own
// server can do without it. Changing ARFOLYAM_FB_DIR after that has no effect. A reference to a
// test's own server ends with its OwnServer.
const Server& Server::Get() {
    if (ownServer) return *ownServer;
    static const Server shared =
        ReadServer(qEnvironmentVariable("ARFOLYAM_FB_DIR", QStringLiteral(ARFOLYAM_FB_DEFAULT_DIR)));
    return shared;
}

// The server becomes current only once it has started, so after a failed start Server::Get still
// gives the shared one.
OwnServer::OwnServer(const QString& dir) {
    if (ownServer) throw AppError(QStringLiteral("fbtest: a server of the test's own is running already"));
    server_.dir = QDir(dir).absolutePath();
    Run(QStringLiteral("start"));
    ownServer = &server_;
}

// The shared server is current again before the stop, even if that fails. A failure is only
// logged, because a destructor must not throw.
OwnServer::~OwnServer() {
    ownServer = nullptr;
    try {
        Run(QStringLiteral("stop"));
    } catch (const AppError& e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

// The server stays current, so calls keep going to it until Restart.
void OwnServer::Kill() {
    Run(QStringLiteral("kill"));
}

void OwnServer::Restart() {
    Run(QStringLiteral("restart"));
}

// Blocks until the script ends. A script that cannot be started, runs over the limit, crashes or
// returns a code other than 0 gives an AppError.
void OwnServer::Run(const QString& action) {
    QProcess p;
    // Both output channels come as one text, which goes into the error message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ARFOLYAM_FBSERVER_SCRIPT), {action, server_.dir});
    // The script bounds its own waits; this only keeps a broken one from holding the test for ever.
    const bool ended = p.waitForFinished(180000);
    if (!ended) p.kill();
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw AppError(QStringLiteral("fbtest: fbserver.sh %1 %2 failed: %3")
                           .arg(action, server_.dir, QString::fromLocal8Bit(p.readAll())));
    // A new start may bring another port or password. They are changed in place, so references
    // from Server::Get see them.
    if (action == QLatin1String("start") || action == QLatin1String("restart")) {
        const Server started = ReadServer(server_.dir);
        server_.port = started.port;
        server_.sysdbaPassword = started.sysdbaPassword;
    }
}

QString Server::connectionString(const QString& dbPath) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(dbPath);
}

QString CreateEmptyDatabase(const QString& name) {
    const QString path = NewDatabasePath(name);
    Session s(path, true);
    s.commit();
    return path;
}

// When a statement fails, the half-made file stays behind, but no later call meets it, since each
// gets a new path.
QString CreateBusinessDatabase(const QString& name) {
    const QString path = NewDatabasePath(name);
    Session s(path, true);
    for (const QString& statement : SplitScript(ReadText(QStringLiteral(ARFOLYAM_SCHEMA_FILE)))) {
        s.exec(statement);
        s.commitRetaining();
    }
    s.commit();
    return path;
}

// A session for this one statement; if it fails, nothing is committed.
void Exec(const QString& dbPath, const QString& sql) {
    Session s(dbPath, false);
    s.exec(sql);
    s.commit();
}

// Never commits, so a change made by the statement is rolled back when the session ends.
QList<QStringList> Query(const QString& dbPath, const QString& sql) {
    Session s(dbPath, false);
    return s.query(sql);
}

void CreateUser(const QString& name, const QString& password) {
    CheckName(name);
    // Several test programs run at once: altering a user another one is logging in with can fail or
    // disturb that login, so a user already made with this password is left alone.
    const QString record = QStringLiteral("%1/users/%2").arg(Server::Get().dir, name.toUpper());
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
    QFile known(record);
    // Only the same password ends the work here; with another one the user is altered and the
    // record replaced.
    if (known.open(QIODevice::ReadOnly) && known.readAll() == digest) return;
    known.close();
    // Up to 20 attempts, 100 ms apart, while the message tells of a clash with another program
    // doing the same. Other errors are passed on at once.
    for (int attempt = 1;; ++attempt) {
        try {
            // Users belong to the server, not to a database; the scratch database only gives the
            // statement an attachment to run in.
            Exec(ScratchDatabase(), QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2 USING PLUGIN Srp")
                                        .arg(name, Quoted(password)));
            break;
        } catch (const AppError& e) {
            const bool conflict = e.message().contains(QLatin1String("concurrent")) ||
                                  e.message().contains(QLatin1String("lock conflict")) ||
                                  e.message().contains(QLatin1String("deadlock")) ||
                                  e.message().contains(QLatin1String("PRIMARY or UNIQUE KEY"));
            if (!conflict || attempt >= 20) throw;
            QThread::msleep(100);
        }
    }
    QDir().mkpath(QFileInfo(record).absolutePath());
    // Written only after the server took the user, and put in place as a whole, so another program
    // reads the old digest or the new one, never a part.
    QSaveFile out(record);
    if (!out.open(QIODevice::WriteOnly) || out.write(digest) < 0 || !out.commit())
        throw AppError(QStringLiteral("fbtest: cannot write ") + record);
}

void GrantAll(const QString& dbPath, const QString& user) {
    CheckName(user);
    Session s(dbPath, false);
    // A system flag of 0 or null marks relations that are not the server's own, views included.
    // The names are padded with blanks, so without trim the lookups below would find nothing.
    const auto tables = s.query(QStringLiteral(
        "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"));
    QStringList names;
    for (const auto& row : tables) names << row[0];
    // The two lock tables are made when the schema lacks them, so that the grants below cover them
    // too.
    if (!names.contains(QStringLiteral("LOCKUSER"))) {
        s.exec(
            QStringLiteral("CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL, USERNAME VARCHAR (25), APPID "
                           "SMALLINT, REMOTEADDR VARCHAR(255), KORVENUSERNAME VARCHAR(25), MONATTID INTEGER, "
                           "CONSTRAINT PK_LOCKUSER PRIMARY KEY (USERID))"));
        names << QStringLiteral("LOCKUSER");
    }
    if (!names.contains(QStringLiteral("LOCK"))) {
        s.exec(QStringLiteral(
            "CREATE TABLE LOCK (TABLEID INTEGER NOT NULL, ROWID BIGINT NOT NULL, USERID INTEGER NOT NULL, "
            "PRIMARY KEY (TABLEID, ROWID))"));
        names << QStringLiteral("LOCK");
    }
    // The new tables must be committed before a grant can name them.
    s.commitRetaining();
    // The names go in unquoted, so this works for tables with plain upper-case names.
    for (const QString& table : names) s.exec(QStringLiteral("GRANT ALL ON %1 TO USER %2").arg(table, user));
    s.commit();
}

// Loaded on the first call; if that throws, the next call tries again.
const AppKeys& Keys() {
    static const AppKeys keys = AppKeys::Load(AppKeys::FilePath());
    return keys;
}

// The second round hashes the hex text of the first digest with the salt after it, not its raw
// bytes. The lower-case digits therefore matter, and the result has 64 characters.
QString DerivedFb40Password(const QString& plain) {
    auto sha = [](const QString& t) {
        return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    return sha(sha(plain) + Keys().fb40PasswordSalt);
}

QString Encipher(const QString& plain) {
    const QString tool = qEnvironmentVariable("ARFOLYAM_BIN_DIR", QStringLiteral(ARFOLYAM_DEFAULT_BIN_DIR)) +
                         QStringLiteral("/zwincred");
    QProcess p;
    p.start(tool, {QStringLiteral("encipher")});
    if (!p.waitForStarted()) throw AppError(QStringLiteral("fbtest: cannot start ") + tool);
    p.write(plain.toUtf8() + '\n');
    // Tells the tool that its input has ended. The wait below has no limit, so a tool still
    // reading would hold the test for ever.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw AppError(QStringLiteral("fbtest: zwincred failed: ") +
                       QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void WriteZwinIni(const QString& iniPath, const ZwinLocal& local, const QString& extra) {
    QStringList lines{QStringLiteral("[Local InterBase]"), QStringLiteral("Use=1")};
    // An empty value leaves its key out altogether instead of writing "key=". A secret one costs a
    // run of the tool.
    auto add = [&](const char* key, const QString& value, bool secret) {
        if (!value.isEmpty())
            lines << QLatin1String(key) + QLatin1Char('=') + (secret ? Encipher(value) : value);
    };
    add("UserName", local.userName25, true);
    add("PassWord", local.password25, true);
    add("UserName40", local.userName40, true);
    add("PassWord40", local.password40, true);
    add("Portfb40", local.portFb40, false);
    add("fbprior", local.fbprior, false);
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Added as it stands, so lines without a section header of their own belong to "Local
    // InterBase".
    if (!extra.isEmpty()) text += extra + QLatin1Char('\n');
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QSaveFile f(iniPath);
    // A character outside Windows-1250 throws before the commit, and a file already there stays as
    // it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(ToWin1250(text)) < 0 || !f.commit())
        throw AppError(QStringLiteral("fbtest: cannot write ") + iniPath);
}

}  // namespace fbtest

namespace fbtest {

// Keeps its session, and so the locks of its uncommitted work, until commit, rollback or
// destruction.
struct HeldTransaction::Impl {
    Impl(const QString& dbPath, const QString& user, const QString& password)
        : session(dbPath, false, user, password) {}
    Session session;
};

HeldTransaction::HeldTransaction(const QString& dbPath, const QString& user, const QString& password)
    : d(std::make_unique<Impl>(dbPath, user, password)) {}
HeldTransaction::~HeldTransaction() = default;

void HeldTransaction::exec(const QString& sql) {
    d->session.exec(sql);
}

void HeldTransaction::commit() {
    d->session.commit();
}

void HeldTransaction::rollback() {
    // Nothing is left to work with afterwards, so neither exec nor commit may follow; a second
    // rollback does nothing.
    d.reset();  // the session rolls back and detaches
}

}  // namespace fbtest
