#pragma once
// Inside of TvkConnection: its connect and disconnect (VkConnection.cpp) and its statement work
// (VkConnectionStatements.cpp), which the statements of vkSql.cpp reach. Not part of the layer's interface.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "FbClient.h"
#include "SqlText.h"
#include "VkConnection.h"
#include "vkNoDBServerSettings.h"
#include "vkSql.h"

// How one parameter value travels: its type (0: NULL, in the parameter's own type), the length of its slot
// and, for text, the character set.
struct InputSlot {
    unsigned type = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    bool operator==(const InputSlot&) const = default;
};

// A statement prepared on a connection, with what every execution of it reuses.
struct TvkPrepared {
    // One column of a message, as its metadata describes it.
    struct Column {
        unsigned type = 0;  // without the nullable bit
        unsigned subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charSet = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    // An input message laid out for one kind of values per parameter.
    struct Input {
        std::vector<InputSlot> valueSlots;
        fbc::Metadata meta;
        std::vector<Column> columns;
        QByteArray buffer;
    };

    std::unique_ptr<fbc::Statement> statement;
    std::vector<Column> declared;  // the parameters as the server declared them
    std::deque<Input> inputs;      // a few layouts, newest last
    fbc::Metadata output;          // null when the statement returns nothing
    std::vector<Column> outputColumns;
    QStringList fieldNames;
    QByteArray row;
    quint64 executions = 0;  // of statements that return no result set

    // The rows the given execution touched; AppError when the statement has run again since.
    qint64 affectedRecords(quint64 execution) const;
};

// Rows of one execution, buffered.
struct TvkResult {
    bool hasRows = false;  // a result set (possibly empty) was produced
    QStringList fieldNames;
    QList<QList<QVariant>> rows;
    qint64 rowsAffected = 0;  // of a result set: its rows
    // Of any other statement: the statement and its execution, asked for the count when wanted.
    std::shared_ptr<TvkPrepared> executed;
    quint64 execution = 0;
};

class TvkConnection::Impl {
  public:
    Impl(TvkConnection& owner, std::shared_ptr<const FbClientLibrary> library)
        : self(owner), client(std::move(library)) {}

    void connect();
    void disconnect();
    void connectStatements();  // steps after the attachment: temporary tables, lock tables, registration
    void registerInLockUser();
    void ensureLockTables();
    void createOrUpgradeLockTables();  // one try of ensureLockTables
    void releaseServerParts();

    // Runs one statement in the transaction layer its kind asks for and buffers what it returns.
    TvkResult run(const ParsedSql& sql, const std::vector<TvkParam>& params, bool select, bool returning);

    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype size) const;

    TvkConnection& self;
    const std::shared_ptr<const FbClientLibrary> client;  // never null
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
    std::function<void(const QString&)> registrationErrorBox;  // empty: standard error
    std::function<void(int)> pause;                            // empty: SleepUnlessInterrupted
    TStandardTexts standardTexts;                              // English unless the owner gives others
    bool hasParser = false;
    QStringList transactionLog;                      // newest first
    QList<QPair<QString, QString>> temporaryTables;  // (type name, table name)
    QByteArray codecName = "windows-1250";
    unsigned charSetId = 0;

    std::unique_ptr<fbc::Attachment> attachment;
    std::unique_ptr<fbc::Transaction> defaultTransaction;  // set while InTransaction()
    int savepointDepth = 0;                                // nested startTransaction calls
    bool uncommittedWritesBlockReads = false;              // of the transactions startTransaction starts
    std::unique_ptr<fbc::Transaction> readTransaction;     // shared by reading statements
    int readTransactionDependencyCount = 0;
    QHash<QString, std::shared_ptr<TvkPrepared>> prepared;  // by statement text
    QSet<TvkQuery::Impl*> queries;                          // statements bound to this connection
    TvkTransactionGuard* guard = nullptr;                   // the open guarded transaction, if any

    // Ends the guarded transaction without keeping anything of it (disconnect, lost server parts).
    void abandonGuard();

  private:
    std::shared_ptr<TvkPrepared> prepare(const QString& text, Firebird::ITransaction* tra);
    TvkPrepared::Input& bind(TvkPrepared& stmt, const ParsedSql& sql, const std::vector<TvkParam>& values);
    fbc::TxIsolation txIsolation() const;
    // Scratch of bind(), kept to spare an allocation per execution.
    std::vector<QByteArray> texts;
    std::vector<InputSlot> valueSlots;
};

// Called by a connection on the statements bound to it (vkSql.cpp).
void TvkQuery_CloseForConnection(TvkQuery::Impl* query);
void TvkQuery_ForgetConnection(TvkQuery::Impl* query, TvkConnection* connection);

// The logged-in user of the lock table: the program never logs a user in, so it is always the empty one.
struct TvkLoggedUser {
    QString LoggedUserName;
    qint16 LockUserAppID = 0;
};
const TvkLoggedUser& LoggedUser();

// Computer name as the lock table records it: the host name's first label, upper case, at most 15 characters.
QString GetLocalComputerName();
