#pragma once
// Inside of TvkConnection, shared with the statements (vkSql.cpp). Not part of the layer's interface.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "FbClient.h"
#include "SqlText.h"
#include "VkConnection.h"
#include "vkNoDBServerSettings.h"
#include "vkSql.h"

// Rows of one execution, buffered.
struct TvkResult {
    bool hasRows = false;  // a result set (possibly empty) was produced
    QStringList fieldNames;
    QList<QList<QVariant>> rows;
    qint64 rowsAffected = 0;
};

class TvkConnection::Impl {
  public:
    explicit Impl(TvkConnection& owner) : self(owner) {}

    void connect();
    void disconnect();
    void connectStatements();  // steps after the attachment: temporary tables, lock tables, registration
    void registerInLockUser();
    void ensureLockTables();
    void releaseServerParts();

    // Runs one statement in the transaction layer its kind asks for and buffers what it returns.
    TvkResult run(const ParsedSql& sql, const std::vector<TvkParam>& params, bool select, bool returning);

    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype size) const;

    TvkConnection& self;
    QStringList params;
    std::unique_ptr<TvkDbServerSpecificConnectSettings> connectSettings;
    bool autoMadeConnectionSettings = false;
    TvkDbDriver driver = TvkDbDriver::VkDbFirebird;
    TvkTransactionIsolationLevel isolation = TvkTransactionIsolationLevel::VkTrReadCommitted;
    int sqlDialect = 3;
    int lockUserId = 0;
    bool doNotLockDatabase = false;
    bool firstConnect = true;
    bool loginPrompt = false;
    bool hasParser = false;
    QStringList transactionLog;                      // newest first
    QList<QPair<QString, QString>> temporaryTables;  // (type name, table name)
    QByteArray codecName = "windows-1250";
    unsigned charSetId = 0;

    std::unique_ptr<fbc::Attachment> attachment;
    std::unique_ptr<fbc::Transaction> defaultTransaction;  // set while InTransaction()
    int savepointDepth = 0;                                // nested startTransaction calls
    std::unique_ptr<fbc::Transaction> readTransaction;     // shared by reading statements
    int readTransactionDependencyCount = 0;
    QHash<QString, std::shared_ptr<fbc::Statement>> prepared;  // by statement text
    QSet<TvkQuery::Impl*> queries;                             // statements bound to this connection

  private:
    std::shared_ptr<fbc::Statement> prepare(const QString& text, Firebird::ITransaction* tra);
    fbc::TxIsolation txIsolation() const;
};

// Called by a connection on the statements bound to it (vkSql.cpp).
void TvkQuery_CloseForConnection(TvkQuery::Impl* query);
void TvkQuery_ForgetConnection(TvkQuery::Impl* query, TvkConnection* connection);

// Process-wide logged-in user of the lock table (the program never logs a user in).
struct TvkLoggedUser {
    QString LoggedUserName;
    qint16 LockUserAppID = 0;
};
TvkLoggedUser& LoggedUser();

// Computer name as the lock table records it: the host name's first label, upper case, at most 15 characters.
QString GetLocalComputerName();
