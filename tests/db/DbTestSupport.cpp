#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include "vkNoDBServerSettings.h"

namespace dbtest {

// The flag is set last, so an exception from either creation leaves the next call to try again.
void EnsureUsers() {
    static bool made = false;
    if (made) return;
    fbtest::CreateUser(kUser25, kPassword25);
    // The server gets the derived password while LoadSettings writes the plain one: a 4.0 login
    // succeeds only if the program derives the same value.
    fbtest::CreateUser(kUser40, fbtest::DerivedFb40Password(kPassword40));
    made = true;
}

TvkRunServerSettings LoadSettings(const QString& fb40Port, const QString& extra) {
    EnsureUsers();
    // One folder for the whole process: later calls reuse the same file name, which does no harm
    // because the settings are loaded before returning.
    static QTemporaryDir dir;
    fbtest::ZwinLocal local;
    local.userName25 = kUser25.toLower();  // the program sends user names in upper case
    local.password25 = kPassword25;
    local.userName40 = kUser40;
    local.password40 = kPassword40;
    local.portFb40 = fb40Port.isEmpty() ? QString::number(fbtest::Server::Get().port) : fb40Port;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("zwin2025.ini"));
    fbtest::WriteZwinIni(ini, local, extra);
    TvkRunServerSettings settings;
    LoadStartupServerSettings(settings, ini, QString(), 2025, fbtest::Keys());
    return settings;
}

QString Fb25Server() {
    return QStringLiteral("127.0.0.1/%1").arg(fbtest::Server::Get().port);
}

QString BusinessDatabase(int year, const QString& name) {
    EnsureUsers();
    // Year 2024 gives "2024/FIRM.FDB", year 0 gives "data/FIRM.FDB".
    const QString path = fbtest::CreateBusinessDatabase(year ? QStringLiteral("%1/%2").arg(year).arg(name)
                                                             : QStringLiteral("data/") + name);
    fbtest::GrantAll(path, kUser25);
    fbtest::GrantAll(path, kUser40);
    return path;
}

std::unique_ptr<TvkDatabase> Prepare(const TvkRunServerSettings& settings, const QString& server,
                                     const QString& path, const QString& user, const QString& password) {
    auto db = std::make_unique<TvkDatabase>(fbtest::Client());
    db->setConnected(false);
    db->setDatabaseName(server.isEmpty() ? path : server + QLatin1Char(':') + path);
    db->initConnection(TvkDbDriver::VkDbFirebird, server + QLatin1Char(':') + path, user, password,
                       QStringLiteral("WIN1250"), TvkTransactionIsolationLevel::VkTrReadCommitted,
                       GetDefaultFBServerSpecificConnectSettings(settings));
    db->setLoginPrompt(false);
    return db;
}

std::unique_ptr<TvkDatabase> Connect(const TvkRunServerSettings& settings, const QString& server,
                                     const QString& path, const QString& user, const QString& password) {
    auto db = Prepare(settings, server, path, user, password);
    db->setConnected(true);
    return db;
}

// The query must name its column V. A missing row gives a marker text, so it can't be mistaken for
// an empty value.
QString Scalar(TvkConnection& db, const QString& sql) {
    TvkQuery q;
    q.setDatabase(&db);
    q.setSQL(sql);
    q.open();
    q.First();
    if (q.Eof()) return QStringLiteral("<no row>");
    const QString first = q.FieldByName(QStringLiteral("V")).AsString();
    q.Close();
    return first;
}

}  // namespace dbtest
