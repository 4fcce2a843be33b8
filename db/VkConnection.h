#pragma once
// Connection to the business database (Firebird OO API underneath).
//
// While connected, a connection holds one registration row in LOCKUSER; it creates or upgrades the lock
// tables when missing. Every statement runs in a transaction of the layer's making: without an explicit
// startTransaction() each DELETE/INSERT is committed on its own; inside one, statements join it until
// commit() or rollback().
//
// API contract used by import/ (keep it stable; add, don't rename):
//   TvkDatabase db(client); db.setConnected(false); db.setDatabaseName(...);
//   db.initConnection(TvkDbDriver::VkDbFirebird, file, user, password, "WIN1250",
//                     TvkTransactionIsolationLevel::VkTrReadCommitted,
//                     GetDefaultFBServerSpecificConnectSettings(runServerSettings));
//   db.setLoginPrompt(false); db.setRegistrationErrorBox(box); db.setStandardTexts(texts);
//   db.setConnected(true);   // throws AppError with the server's message
//   db.startTransaction(true, "..."); ... db.commit(); / db.rollback();
//   or, for a whole piece of work: TvkTransactionGuard tx(db, "..."); ... tx.commit();

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "StandardTexts.h"

class TvkDbServerSpecificConnectSettings;  // vkNoDBServerSettings.h
class TvkQuery;                            // vkSql.h
struct FbClientLibrary;                    // FbClientLoader.h

enum class TvkDbDriver { VkDbFirebird, vkDbMySQl };
enum class TvkDbLogMode { vkDlmNone, vkDlmSqlPerformance, vkDlmSqlDebug, vkDlmManual };
enum class TvkTransactionIsolationLevel {
    VkTrReadCommitted,
    VkTrRepeatableRead,
    VkTrDirtyRead,
    VkTrSerializable,
    VkTrCustom
};

class TvkConnection {
  public:
    // Works through the given client library (loaded once by start-up; tests load their own).
    explicit TvkConnection(std::shared_ptr<const FbClientLibrary> client);
    virtual ~TvkConnection();
    TvkConnection(const TvkConnection&) = delete;
    TvkConnection& operator=(const TvkConnection&) = delete;

    void initConnection(TvkDbDriver databaseDriver, const QString& databaseFile, const QString& userName,
                        const QString& password, const QString& charSet,
                        TvkTransactionIsolationLevel TransactionIsolationLevel,
                        std::unique_ptr<TvkDbServerSpecificConnectSettings> iserverspeccon);

    QString databaseName() const;  // the "Database" line of params()
    void setDatabaseName(const QString& name);
    void setLoginPrompt(bool on);
    // Shows the error box of a registration in LOCKUSER that failed every time; the owner passes its
    // message box. Without one the text goes to standard error.
    void setRegistrationErrorBox(std::function<void(const QString& text)> box);
    // The pause between two looks at lock tables another program is creating: returns after milliseconds
    // or raises (a termination signal ends the wait, and so the connect). Without one the thread sleeps
    // and a signal still ends the wait (RunInterrupted).
    void setPause(std::function<void(int milliseconds)> pause);
    // The standard texts of the layer's own errors (a missing field) on this connection and its queries;
    // English until the owner gives the run's texts.
    void setStandardTexts(TStandardTexts texts);
    const TStandardTexts& standardTexts() const;

    bool Connected() const;
    void setConnected(bool on);  // connect or disconnect, see the layer's rules

    int startTransaction(bool noexit, const QString& logItem);
    // On: a transaction that startTransaction starts from now on fails a read of a row another
    // transaction has written and not committed yet (a lock conflict) instead of reading past the write.
    // A server that reads past such writes whatever is asked (Firebird 4 in read consistency, its
    // default) still does. Off (the default): reads see the committed version.
    void setUncommittedWritesBlockReads(bool on);
    void commit();
    void rollback();
    bool InTransaction() const;

    bool isSelectSql(const QString& text) const;
    int lockUserId() const;
    const QStringList& params() const;  // name=value lines, as they went to the server at the last connect
    const QStringList& transactionLog() const;  // one entry per open startTransaction, newest first

    class Impl;

  private:
    friend class TvkQuery;  // statements run through the connection's own statement work
    friend class TvkTransactionGuard;
    Impl& impl() { return *d; }
    std::unique_ptr<Impl> d;
};

// One transaction of a piece of work on a connection: started when made, kept only by commit(). When the
// guard goes away without a commit (an exception, an early return) it rolls the transaction back, and a
// disconnect while it is open (also freeing the connection) rolls back first instead of committing.
// Move-only; rollback() and commit() report failures, the destructor never throws.
class TvkTransactionGuard {
  public:
    TvkTransactionGuard(TvkConnection& connection, const QString& logItem);
    ~TvkTransactionGuard();
    TvkTransactionGuard(TvkTransactionGuard&& other) noexcept;
    TvkTransactionGuard& operator=(TvkTransactionGuard&& other) noexcept;
    TvkTransactionGuard(const TvkTransactionGuard&) = delete;
    TvkTransactionGuard& operator=(const TvkTransactionGuard&) = delete;

    void commit();
    void rollback();
    bool active() const { return connection_ != nullptr; }

  private:
    friend class TvkConnection::Impl;
    void release() noexcept;  // rolls back quietly when still open
    TvkConnection* connection_ = nullptr;
};

class TvkDatabase : public TvkConnection {
  public:
    explicit TvkDatabase(std::shared_ptr<const FbClientLibrary> client);
    ~TvkDatabase() override;
    TvkQuery& vkSQL() { return *vkSQL_; }  // bound to this connection, for one-line queries

  private:
    std::unique_ptr<TvkQuery> vkSQL_;
};

// The client library catches termination signals (SIGTERM, SIGINT) and would shut itself down, leaving the
// program running without a database. This makes it refuse; call it before WatchTerminationSignals(), whose
// handlers then take the signals over, so that a signal stops the run at a safe point and the connections
// close in order (rolling back what was not committed, removing the LOCKUSER registration).
void KeepDatabaseClientThroughTerminationSignals(const FbClientLibrary& client);
