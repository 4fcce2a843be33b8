#pragma once
// The one way the wizard's work opens the business database: every step that touches it connects here,
// works, and releases both objects again.

#include <QString>
#include <memory>

#include "RunContext.h"
#include "VkConnection.h"
#include "vkNoDBServerSettings.h"
#include "vkSql.h"

class ProgressSink;
struct WorkResult;

// The connection and the query of one step; the query is bound to the database.
struct BusinessDatabase {
    std::unique_ptr<TvkDatabase> database;
    std::unique_ptr<TvkQuery> query;
    bool connected = false;
};

// The text reported when the connection cannot be opened.
QString ConnectionFailureReport(const ConnectionTarget& target, const QString& errorMessage);

// Creates and connects. A failed connect is reported in report's errors and not thrown; the result then
// says not connected. withTransaction also makes the query use the database's transaction. The
// connection's pauses (while another program creates the lock tables) go through progress when given, so
// that the window repaints. A termination signal during the connect is reported as itself, not as a
// failed connect.
BusinessDatabase OpenBusinessDatabase(const ConnectionTarget& target, WorkResult& report,
                                      bool withTransaction, ProgressSink* progress = nullptr);
