#pragma once
// Connections to the private test server the way the program makes them: a settings file, the server
// settings of a run loaded from it, and a TvkDatabase with the default connect settings on them.

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "FbTestServer.h"
#include "VkConnection.h"
#include "vkNoDBServerSettings.h"
#include "vkSql.h"

namespace dbtest {

// Users of the two generations on the test server (created once per process).
inline const QString kUser25 = QStringLiteral("ARFDB25");
inline const QString kPassword25 = QStringLiteral("plain-25-jelszó");
inline const QString kUser40 = QStringLiteral("ARFDB40");
inline const QString kPassword40 = QStringLiteral("plain-40-jelszó");

void EnsureUsers();

// A settings file in its own temporary folder whose local section names both users; the Firebird 4.0
// port is the test server's unless fb40Port is given. Loaded as the server settings of a run.
TvkRunServerSettings LoadSettings(const QString& fb40Port = {}, const QString& extra = {});

// "127.0.0.1/<port>": the server value that reaches the test server as Firebird 2.5.
QString Fb25Server();

// A business database under a folder named after year ("2024/<name>"); year 0: no numeric folder.
// Both users get every right on it.
QString BusinessDatabase(int year, const QString& name = QStringLiteral("FIRM.FDB"));

// Connects as the program does, on the run's server settings (user and password of the command line are
// "SYSDBA"/"brovelin").
std::unique_ptr<TvkDatabase> Connect(const TvkRunServerSettings& settings, const QString& server,
                                     const QString& path, const QString& user = QStringLiteral("SYSDBA"),
                                     const QString& password = QStringLiteral("brovelin"));
// The connection without connecting it.
std::unique_ptr<TvkDatabase> Prepare(const TvkRunServerSettings& settings, const QString& server,
                                     const QString& path, const QString& user = QStringLiteral("SYSDBA"),
                                     const QString& password = QStringLiteral("brovelin"));

// First column of the first row of a query through the layer.
QString Scalar(TvkConnection& db, const QString& sql);

}  // namespace dbtest
