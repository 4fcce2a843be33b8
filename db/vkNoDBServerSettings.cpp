/*
 * Turns settings loaded from an ini file into what a Firebird connection needs: server address,
 * port, database path, user and password. Loading fills a TvkRunServerSettings, whose shared
 * settings object keeps one connection core per generation; the setters here write the object's
 * own field and the cores together. For a connect, GetdatabaseNameBeforeConnect picks the
 * generation from the database name and rewrites that name, then AdjustParamsBeforeConnect writes
 * the credentials of the same generation, so the two must run in this order on one object. Missing
 * settings and unresolved host names end in AppError.
 */
#include "vkNoDBServerSettings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include "AppError.h"
#include "AppKeys.h"
#include "FormatSettings.h"
#include "zwinsettingsCore.h"

namespace {

// Returns the digest as 64 lowercase hex digits, not raw bytes. DerivedFb40Password hashes this
// text again, so even its letter case matters.
QString Sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString WithTrailingDelimiter(const QString& folder) {
    // An empty folder has to stay empty, because a lone delimiter would name a root directory.
    if (folder.isEmpty()) return folder;
    // One forward slash anywhere decides for that style: "/srv/data" becomes "/srv/data/", while
    // "D:\data" becomes "D:\data\".
    const QChar delimiter = folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return folder.endsWith(delimiter) ? folder : folder + delimiter;
}

}  // namespace

// --- TFbConnectionCore ------------------------------------------------------------------------------------

TFbConnectionCore::TFbConnectionCore(TVarkenoFirebirdVersions ifbver) : fbType_(ifbver) {
    const TFirebirdVersionInfo& info = FirebirdVersionInfo(ifbver);
    MajorSupported = info.major;
    MinorSupported = info.minor;
    ReleaseSupported = info.release;
}

QString TFbConnectionCore::PasswordForConnect(const QString& fb40PasswordSalt) const {
    return fbType_ == TVarkenoFirebirdVersions::nfb40 ? DerivedFb40Password(password, fb40PasswordSalt)
                                                      : password;
}

// The salt is appended to the hex text of the first hash, and the sum is hashed once more.
// Changing the order, the encoding or the letter case gives a different password for the same
// input.
QString DerivedFb40Password(const QString& plain, const QString& salt) {
    return Sha256Hex(Sha256Hex(plain) + salt);
}

// --- TvkDbServerSettings ----------------------------------------------------------------------------------

TvkDbServerSettings::TvkDbServerSettings()
    : fb25_(std::make_unique<TFbConnectionCore>(TVarkenoFirebirdVersions::nfb25)),
      fb40_(std::make_unique<TFbConnectionCore>(TVarkenoFirebirdVersions::nfb40)) {
    // The defaults go through the setters so that they reach the cores too, which is why the cores
    // have to exist before this point.
    setfb40Port(FirebirdVersionInfo(TVarkenoFirebirdVersions::nfb40).defaultPort);
    setfb25port(FirebirdVersionInfo(TVarkenoFirebirdVersions::nfb25).defaultPort);
}

// Copying through the setters fills the new object's own cores, so later changes to either object
// do not touch the other. A new setting reaches the copy only if it gets a line here; the cache of
// resolved addresses starts empty.
std::unique_ptr<TvkDbServerSettings> TvkDbServerSettings::Clone(const TvkDbServerSettings& p) {
    auto s = std::make_unique<TvkDbServerSettings>();
    s->setServerName(p.ServerName());
    s->setDatabasePath(p.DatabasePath());
    s->setSharedPath(p.SharedPath());
    s->setProtocol(p.Protocol());
    s->setfb40Port(p.fb40Port());
    s->setfb25port(p.fb25port());
    s->setusername(p.username());
    s->setPassWord(p.PassWord());
    s->setusernamefb40(p.usernamefb40());
    s->setpasswordfb40(p.passwordfb40());
    s->setFBPrior(p.FBPrior());
    return s;
}

// Protocol, shared folder, path and server name are common to both generations and go to both
// cores. Port, user and password differ, so each of those setters writes one core only.
void TvkDbServerSettings::setProtocol(int value) {
    protocol_ = value;
    fb25_->Protocol = fb40_->Protocol = value;
}
void TvkDbServerSettings::setfb40Port(const QString& value) {
    fb40Port_ = fb40_->Port = value;
}
void TvkDbServerSettings::setSharedPath(const QString& value) {
    sharedPath_ = fb25_->SharedFolder = fb40_->SharedFolder = value;
}
void TvkDbServerSettings::setDatabasePath(const QString& value) {
    databasePath_ = fb25_->Path = fb40_->Path = value;
}
void TvkDbServerSettings::setPassWord(const QString& value) {
    password_ = fb25_->password = value;
}
void TvkDbServerSettings::setfb25port(const QString& value) {
    fb25port_ = fb25_->Port = value;
}
void TvkDbServerSettings::setpasswordfb40(const QString& value) {
    passwordfb40_ = fb40_->password = value;
}
void TvkDbServerSettings::setusername(const QString& value) {
    username_ = fb25_->UserName = value;
}
void TvkDbServerSettings::setServerName(const QString& value) {
    serverName_ = fb25_->ServerName = fb40_->ServerName = value;
}
void TvkDbServerSettings::setusernamefb40(const QString& value) {
    usernamefb40_ = fb40_->UserName = value;
}

// The reference points into this object and is valid only as long as the object lives.
const TFbConnectionCore& TvkDbServerSettings::GetSettingsByPrior(TVarkenoFirebirdVersions iFbPrior) const {
    return iFbPrior == TVarkenoFirebirdVersions::nfb40 ? *fb40_ : *fb25_;
}

QString TvkDbServerSettings::NewFBReplacePath(const QString& name, TVarkenoFirebirdVersions ifbVPrior) {
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    QString server = colon >= 0 ? name.left(colon) : QString();
    QString path;
    // For "D:\db\a.fdb" the text before the colon is just "D", so the whole name stays the path
    // and the server becomes 127.0.0.1.
    if (server.size() == 1) {  // a drive letter
        path = name;
        server = QStringLiteral("127.0.0.1");
    } else {
        path = colon >= 0 ? name.mid(colon + 1) : name;
    }
    server = NewFBGetServerWithNewPort(server, ifbVPrior);
    QString result = server.isEmpty() ? path : server + QLatin1Char(':') + path;
    // The check runs on the finished name, so the slash in front of the port counts as one of the
    // two it looks for.
    if (isLinuxServer(result)) result = convertDatabaseNameToLinuxLowercase(result);
    return result;
}

// For fb40 the configured port replaces whatever the name gives. For fb25 a port of the caller's
// own is kept, but either of the two configured ports is replaced by the fb25 one: with 3050 and
// 6648 configured, "srv/6648" gets 3050 and "srv/3055" keeps 3055.
QString TvkDbServerSettings::NewFBGetServerWithNewPort(const QString& iservername,
                                                       TVarkenoFirebirdVersions ifbVPrior) {
    QString server = iservername.isEmpty() ? QStringLiteral("127.0.0.1") : iservername;
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    QString port;
    if (ifbVPrior == TVarkenoFirebirdVersions::nfb40) {
        port = fb40Port_;
        if (slash >= 0) server = server.left(slash);
    } else {
        port = fb25port_;
        if (slash >= 0) {
            const QString given = server.mid(slash + 1);
            server = server.left(slash);
            if (given != fb25port_ && given != fb40Port_) port = given;
        }
    }
    // The port has been cut off by now, since the lookup and its cache work on the bare host name.
    return GetServerIpIfServername(server) + QLatin1Char('/') + port;
}

// A name with a dot, be it an address or a full domain name, is returned unresolved. Other names
// are looked up with a blocking call, and only successes are cached, so a failed name is tried
// again next time.
QString TvkDbServerSettings::GetServerIpIfServername(const QString& name) {
    if (name.contains(QLatin1Char('.'))) return name;
    const auto cached = ipContainer_.constFind(name);
    if (cached != ipContainer_.cend()) return *cached;
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        throw AppError(QStringLiteral("Cannot resolve host name \"%1\": %2").arg(name, info.errorString()));
    // Takes the first IPv4 address and skips IPv6 ones, whose colons would break the splitting of
    // names at the first colon.
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            const QString ip = a.toString();
            ipContainer_.insert(name, ip);
            return ip;
        }
    }
    throw AppError(QStringLiteral("Cannot resolve host name \"%1\": no IPv4 address").arg(name));
}

bool TvkDbServerSettings::isLinuxServer(const QString& databaseName) {
    return databaseName.count(QLatin1Char('/')) >= 2 && !databaseName.contains(QLatin1Char('\\'));
}

// Lowercases only what follows the marker, and keeps the part up to it as written:
// "/srv/Varkeno.Win/Data/USER.FDB" becomes "/srv/Varkeno.Win/data/user.fdb". The position found in
// the uppercased copy is used on the original, so UpperAscii must not change the length.
QString TvkDbServerSettings::convertDatabaseNameToLinuxLowercase(const QString& databaseName) {
    static const QString marker = QStringLiteral("/VARKENO.WIN/");
    const qsizetype at = UpperAscii(databaseName).indexOf(marker);
    if (at < 0) return databaseName;
    const qsizetype end = at + marker.size();
    return databaseName.left(end) + databaseName.mid(end).toLower();
}

// --- Connect settings ----------------------------------------------------------------------------------

std::unique_ptr<TvkDbServerSpecificConnectSettings> TvkFBServerSpecificConnectSettings::clone() const {
    auto c = std::make_unique<TvkFBServerSpecificConnectSettings>();
    c->fbprior = fbprior;
    return c;
}

TvkVarkenoDefaultFBServerSpecificConnectSettings::TvkVarkenoDefaultFBServerSpecificConnectSettings(
    TvkRunServerSettings iVarkenoDbServerSettings)
    : fRun(std::move(iVarkenoDbServerSettings)) {
    // Reads fRun and not the parameter, which has been moved from by now.
    if (fRun.settings) fbprior = fRun.settings->FBPrior();
}

std::unique_ptr<TvkDbServerSpecificConnectSettings> TvkVarkenoDefaultFBServerSpecificConnectSettings::clone()
    const {
    // The clone shares the settings object, but its fbprior starts again from FBPrior().
    return std::make_unique<TvkVarkenoDefaultFBServerSpecificConnectSettings>(fRun);
}

// The first match decides: a maxVersion of nfb25 forces fb25, then a year after 2023 means fb40
// and one before it fb25. Only 2023 is open: there fbprior applies unless the file name settles
// it. So a 2023 path with USER.FDB gives fb25, whatever fbprior says.
TVarkenoFirebirdVersions TvkVarkenoDefaultFBServerSpecificConnectSettings::GenerationFor(
    const QString& idatabasename) const {
    const int year = PathYear(idatabasename);
    const QString upper = UpperAscii(idatabasename);
    TVarkenoFirebirdVersions generation = fbprior;
    if (fRun.maxVersion == TVarkenoFirebirdVersions::nfb25) {
        generation = TVarkenoFirebirdVersions::nfb25;
    } else if (year > 2023) {
        generation = TVarkenoFirebirdVersions::nfb40;
    } else {
        if (year < 2023) generation = TVarkenoFirebirdVersions::nfb25;
        for (const char* file : {"USER.FDB", "CONF.FDB", "KULSO.FDB", "SM.FDB"})
            if (upper.contains(QLatin1String(file))) generation = TVarkenoFirebirdVersions::nfb25;
        // Comes after the file list so that it has the last word: for 2023, VARKENO.FDB goes to
        // fb40 once coProgYear is 2024 or later, and otherwise keeps the choice made so far.
        if (fRun.coProgYear >= 2024 && year == 2023 && upper.contains(QLatin1String("VARKENO.FDB")))
            generation = TVarkenoFirebirdVersions::nfb40;
    }
    return generation;
}

QString TvkVarkenoDefaultFBServerSpecificConnectSettings::GetdatabaseNameBeforeConnect(
    const QString& idatabasename) {
    if (!fRun.settings) throw AppError(QStringLiteral("Server settings missing"));
    // Stored because AdjustParamsBeforeConnect selects the credentials by it; it is also the
    // fallback for the next name.
    fbprior = GenerationFor(idatabasename);
    return fRun.settings->NewFBReplacePath(idatabasename, fbprior);
}

std::optional<ServerPortReplacement> ReplacedServerPort(const TvkRunServerSettings& run,
                                                        const QString& serverName,
                                                        const QString& databaseName) {
    // The server part as NewFBReplacePath takes it from the connection's name.
    const QString name = serverName + QLatin1Char(':') + databaseName;
    const QString server = name.left(name.indexOf(QLatin1Char(':')));
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    if (slash < 0 || server.size() == 1 || !run.settings) return {};
    const QString given = server.mid(slash + 1);
    const TvkVarkenoDefaultFBServerSpecificConnectSettings connect(run);
    const TvkDbServerSettings& s = *run.settings;
    // The same choice as NewFBGetServerWithNewPort makes.
    QString used;
    if (connect.GenerationFor(name) == TVarkenoFirebirdVersions::nfb40)
        used = s.fb40Port();
    else
        used = given == s.fb25port() || given == s.fb40Port() ? s.fb25port() : given;
    if (used == given) return std::nullopt;
    return ServerPortReplacement{given, used};
}

// Relies on fbprior as left by GetdatabaseNameBeforeConnect; with another generation's value the
// user and password would come from the wrong core.
void TvkVarkenoDefaultFBServerSpecificConnectSettings::AdjustParamsBeforeConnect(QStringList& params) {
    if (!fRun.settings) throw AppError(QStringLiteral("Server settings missing"));
    const TFbConnectionCore& core = fRun.settings->GetSettingsByPrior(fbprior);
    SetParamListValue(params, QStringLiteral("User_Name"), UpperAscii(core.UserName));
    SetParamListValue(params, QStringLiteral("Password"), core.PasswordForConnect(fRun.fb40PasswordSalt));
    // A missing Database line gives an empty text, which does not pass the Linux check, so no such
    // line is added.
    const QString database = ParamListValue(params, QStringLiteral("Database"));
    if (TvkDbServerSettings::isLinuxServer(database))
        SetParamListValue(params, QStringLiteral("Database"),
                          TvkDbServerSettings::convertDatabaseNameToLinuxLowercase(database));
    if (fbprior == TVarkenoFirebirdVersions::nfb40)
        SetParamListValue(params, QStringLiteral("IBAdvanced"),
                          QStringLiteral("Config=WireCompression=false"));
}

// --- Parameter lists -----------------------------------------------------------------------------------

namespace {
// Finds the first line with this name, ignoring case and surrounding blanks. A line without an
// equals sign counts as a name alone.
qsizetype ParamLineIndex(const QStringList& params, const QString& name) {
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < params.size(); ++i) {
        const qsizetype eq = params[i].indexOf(QLatin1Char('='));
        const QString lineName = eq < 0 ? params[i] : params[i].left(eq);
        if (lineName.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}
}  // namespace

QString ParamListValue(const QStringList& params, const QString& name) {
    const qsizetype i = ParamLineIndex(params, name);
    if (i < 0) return {};
    // Only the first equals sign separates, so "IBAdvanced=Config=WireCompression=false" gives
    // "Config=WireCompression=false".
    const qsizetype eq = params[i].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : params[i].mid(eq + 1);
}

// Replaces the whole line, including the spelling of its name, and keeps its position. Later
// duplicates are left alone, as ParamListValue reads the first one too.
void SetParamListValue(QStringList& params, const QString& name, const QString& value) {
    const QString line = name + QLatin1Char('=') + value;
    const qsizetype i = ParamLineIndex(params, name);
    if (i < 0)
        params.append(line);
    else
        params[i] = line;
}

// --- Loading ------------------------------------------------------------------------------------------

bool IsLocalServerName(const QString& serverName) {
    // Strips a path and a port before comparing, so "LocalHost/3050" is local. An empty name is
    // not.
    QString host = serverName;
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) host = host.left(colon);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0) host = host.left(slash);
    host = host.trimmed().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

// The fb25 port is not among the copied values, so it stays as it was, 3050 in a newly built
// object.
void CopyConnectionSettingsToServerSettings(TvkDbServerSettings& s, const TConnectionSettings& c) {
    s.setDatabasePath(c.Path);
    s.setusername(c.UserName);
    s.setPassWord(c.password);
    s.setfb40Port(c.Portfb40);
    s.setFBPrior(c.fbprior);
    s.setusernamefb40(c.UserNamefb40);
    s.setpasswordfb40(c.passwordfb40);
    if (c.local) {
        // With no server name, a database path carries no host, and NewFBReplacePath then fills in
        // 127.0.0.1.
        s.setServerName(QString());
        s.setSharedPath(QString());
    } else {
        s.setServerName(c.Server);
        s.setSharedPath(WithTrailingDelimiter(c.SharedFolder));
    }
    s.setProtocol(c.Protocol);
    s.FBTerminalServer = c.TerminalServer;
}

std::unique_ptr<TvkVarkenoDefaultFBServerSpecificConnectSettings>
GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn(const QString& zwinIniFn,
                                                                     const QString& serverName,
                                                                     int coProgYear, const AppKeys& keys,
                                                                     TvkRunServerSettings& run,
                                                                     bool raiseIfMissing) {
    // Without the file, run is left untouched in both cases, whether the caller gets a null
    // pointer or an AppError.
    if (!QFileInfo(zwinIniFn).isFile()) {
        if (!raiseIfMissing) return nullptr;
        throw AppError(
            QStringLiteral(
                "GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn > NOT fileExists( "
                "zwinIniFn ) > ") +
            zwinIniFn);
    }
    TVarkenoIniSettings ini;
    ini.Load(zwinIniFn, keys);
    auto settings = std::make_shared<TvkDbServerSettings>();
    if (!serverName.trimmed().isEmpty()) {
        CopyConnectionSettingsToServerSettings(*settings,
                                               ini.GetRemoteConnectionInfosByServername(serverName));
        // If a local name was asked for but the entry found belongs to another host, the Local
        // section overwrites all copied values. An entry flagged local has left the server name
        // empty, which also leads here.
        if (IsLocalServerName(serverName) && !IsLocalServerName(settings->ServerName()))
            CopyConnectionSettingsToServerSettings(*settings, *ini.Local);
    } else {
        CopyConnectionSettingsToServerSettings(*settings, *ini.Local);
    }
    // Run is filled only after loading has succeeded, and before the return, because the new
    // object takes its own copy of it.
    run.settings = std::move(settings);
    run.coProgYear = coProgYear;
    run.fb40PasswordSalt = keys.fb40PasswordSalt;
    return std::make_unique<TvkVarkenoDefaultFBServerSpecificConnectSettings>(run);
}

void LoadStartupServerSettings(TvkRunServerSettings& run, const QString& zwinIniPath,
                               const QString& serverName, int coProgYear, const AppKeys& keys) {
    // The returned object is dropped, as only the filled run is wanted. Passing true makes a
    // missing file throw, so run.settings is set below.
    GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn(zwinIniPath, serverName, coProgYear,
                                                                         keys, run, true);
    // Raises the cap if the settings prefer a newer generation, or GenerationFor would force fb25.
    // The comparison relies on nfb25 being declared before nfb40.
    if (run.settings->FBPrior() > run.maxVersion) run.maxVersion = run.settings->FBPrior();
}

std::unique_ptr<TvkDbServerSpecificConnectSettings> GetDefaultFBServerSpecificConnectSettings(
    const TvkRunServerSettings& run) {
    // The object copies run, so a maxVersion raised later does not reach it; call this after
    // LoadStartupServerSettings.
    return std::make_unique<TvkVarkenoDefaultFBServerSpecificConnectSettings>(run);
}
