#pragma once
// Server connection settings: which Firebird generation a connection uses, the host/port form of its
// database name and the login that reaches the server. Start-up loads them once per run from the business
// system's settings file into the run's context; every connection of the run asks them just before it
// connects.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "vkFirebirdServerType.h"

class TConnectionSettings;
struct AppKeys;

// Connection data of one generation.
class TFbConnectionCore {
  public:
    explicit TFbConnectionCore(TVarkenoFirebirdVersions ifbver);

    QString Path;
    int Protocol = 0;
    bool ClassicServer = false;
    QString Port;
    QString password;
    bool TerminalServer = false;
    QString SharedFolder;
    QString UserName;
    QString ServerName;
    int MinorSupported = 0;
    int ReleaseSupported = 0;
    int MajorSupported = 0;

    TVarkenoFirebirdVersions fbType() const { return fbType_; }
    // The password as sent to the server: plain for Firebird 2.5, derived with the keys file's salt for
    // Firebird 4.0.
    QString PasswordForConnect(const QString& fb40PasswordSalt) const;

  private:
    TVarkenoFirebirdVersions fbType_;
};

// The Firebird 4.0 password the server user is created with: SHA-256 of (SHA-256 of the plain text + salt).
QString DerivedFb40Password(const QString& plain, const QString& salt);

class TvkDbServerSettings {
  public:
    TvkDbServerSettings();
    TvkDbServerSettings(const TvkDbServerSettings&) = delete;
    TvkDbServerSettings& operator=(const TvkDbServerSettings&) = delete;
    // The connection data of the prototype; time-out, flags and the address cache keep their defaults.
    static std::unique_ptr<TvkDbServerSettings> Clone(const TvkDbServerSettings& iPrototype);

    int Protocol() const { return protocol_; }
    void setProtocol(int value);
    const QString& fb40Port() const { return fb40Port_; }
    void setfb40Port(const QString& value);
    const QString& SharedPath() const { return sharedPath_; }
    void setSharedPath(const QString& value);
    const QString& DatabasePath() const { return databasePath_; }
    void setDatabasePath(const QString& value);
    const QString& PassWord() const { return password_; }
    void setPassWord(const QString& value);
    const QString& fb25port() const { return fb25port_; }
    void setfb25port(const QString& value);
    const QString& passwordfb40() const { return passwordfb40_; }
    void setpasswordfb40(const QString& value);
    const QString& username() const { return username_; }
    void setusername(const QString& value);
    const QString& ServerName() const { return serverName_; }
    void setServerName(const QString& value);
    TVarkenoFirebirdVersions FBPrior() const { return fbPrior_; }
    void setFBPrior(TVarkenoFirebirdVersions value) { fbPrior_ = value; }
    const QString& usernamefb40() const { return usernamefb40_; }
    void setusernamefb40(const QString& value);
    int TimeOut = 10;
    int CONF_DBVERKOZOS = 1;
    bool FBClassicServer = false;
    bool FBTerminalServer = false;

    TFbConnectionCore& ConnectionInfoFb25() { return *fb25_; }
    TFbConnectionCore& ConnectionInfofb40() { return *fb40_; }
    const TFbConnectionCore& GetSettingsByPrior(TVarkenoFirebirdVersions iFbPrior) const;
    const TFbConnectionCore& GetSettingsByPrior() const { return GetSettingsByPrior(fbPrior_); }

    // "server:path" (or ":path", or a path with a drive letter) -> "host/port:path" for the generation.
    QString NewFBReplacePath(const QString& Databasenamewithservername, TVarkenoFirebirdVersions ifbVPrior);
    // "host" or "host/port" -> "address/port" for the generation.
    QString NewFBGetServerWithNewPort(const QString& iservername, TVarkenoFirebirdVersions ifbVPrior);
    // A name with a "." as it is; any other name resolved to IPv4 once, then answered from the cache.
    QString GetServerIpIfServername(const QString& iLocalservername);
    static bool isLinuxServer(const QString& databaseName);
    static QString convertDatabaseNameToLinuxLowercase(const QString& databaseName);

    const QHash<QString, QString>& ipContainer() const { return ipContainer_; }

  private:
    int protocol_ = 0;
    QString fb40Port_;
    QString sharedPath_;
    QString databasePath_;
    QString password_;
    QString fb25port_;
    QString passwordfb40_;
    QString username_;
    QString serverName_;
    TVarkenoFirebirdVersions fbPrior_ = TVarkenoFirebirdVersions::nfb25;
    QString usernamefb40_;
    QHash<QString, QString> ipContainer_;
    std::unique_ptr<TFbConnectionCore> fb25_;
    std::unique_ptr<TFbConnectionCore> fb40_;
};

// The server settings one run connects by, with what its connections read beside them. Start-up loads
// them once and hands them on in the run's context; copies share the settings object, and connect settings
// made from them keep a copy, so the object lives as long as the last connection that needs it.
struct TvkRunServerSettings {
    std::shared_ptr<TvkDbServerSettings> settings = std::make_shared<TvkDbServerSettings>();
    // The highest generation in use: nfb40 unless a run is made otherwise; loading only ever raises it.
    // While it is nfb25 every connection uses Firebird 2.5.
    TVarkenoFirebirdVersions maxVersion = TVarkenoFirebirdVersions::nfb40;
    int coProgYear = 2025;     // the application year
    QString fb40PasswordSalt;  // of the derived Firebird 4.0 password (keys file)
};

// --- Server-specific connect settings ------------------------------------------------------------------

// Asked by a connection just before it connects: the final database name and the final login parameters.
class TvkDbServerSpecificConnectSettings {
  public:
    virtual ~TvkDbServerSpecificConnectSettings() = default;
    virtual QString GetdatabaseNameBeforeConnect(const QString& idatabasename) = 0;
    virtual void AdjustParamsBeforeConnect(QStringList& iconnectionParams) = 0;
    virtual bool ServerErrorHandling(const QString& e) = 0;
    virtual std::unique_ptr<TvkDbServerSpecificConnectSettings> clone() const = 0;
};

// Plain Firebird: the name as given, the parameters untouched.
class TvkFBServerSpecificConnectSettings : public TvkDbServerSpecificConnectSettings {
  public:
    TVarkenoFirebirdVersions fbprior = TVarkenoFirebirdVersions::nfb25;

    QString GetdatabaseNameBeforeConnect(const QString& idatabasename) override { return idatabasename; }
    void AdjustParamsBeforeConnect(QStringList&) override {}
    bool ServerErrorHandling(const QString&) override { return false; }
    std::unique_ptr<TvkDbServerSpecificConnectSettings> clone() const override;
};

// The business system's rules: generation by path year and file name, host/port form, the settings
// file's login of that generation. Works on a copy of the run's server settings (sharing their object).
class TvkVarkenoDefaultFBServerSpecificConnectSettings : public TvkFBServerSpecificConnectSettings {
  public:
    explicit TvkVarkenoDefaultFBServerSpecificConnectSettings(TvkRunServerSettings iVarkenoDbServerSettings);

    QString GetdatabaseNameBeforeConnect(const QString& idatabasename) override;
    // The generation GetdatabaseNameBeforeConnect would choose for idatabasename now.
    TVarkenoFirebirdVersions GenerationFor(const QString& idatabasename) const;
    void AdjustParamsBeforeConnect(QStringList& iconnectionParams) override;
    bool ServerErrorHandling(const QString&) override { return false; }
    std::unique_ptr<TvkDbServerSpecificConnectSettings> clone() const override;

    TvkDbServerSettings* GetVarkenoDbserverSettings() const { return fRun.settings.get(); }
    int coprogyear() const { return fRun.coProgYear; }
    TVarkenoFirebirdVersions maxVersion() const { return fRun.maxVersion; }

  private:
    TvkRunServerSettings fRun;
};

// A port that serverName ("host/port") gives and a connection of this run to databaseName on that server
// does not use: the port given and the one used instead.
struct ServerPortReplacement {
    QString given, used;
};
// Nothing when the port given is used, or none is given.
std::optional<ServerPortReplacement> ReplacedServerPort(const TvkRunServerSettings& run,
                                                        const QString& serverName,
                                                        const QString& databaseName);

// --- Parameter lists of name=value lines ----------------------------------------------------------------

// Value of the line named name (compared case-insensitively after trimming); empty when none.
QString ParamListValue(const QStringList& params, const QString& name);
// Replaces the line named name, or appends one.
void SetParamListValue(QStringList& params, const QString& name, const QString& value);

// --- Loading ------------------------------------------------------------------------------------------

// True for localhost or 127.0.0.1, with any ":..." or "/..." after the host.
bool IsLocalServerName(const QString& serverName);

void CopyConnectionSettingsToServerSettings(TvkDbServerSettings& settings,
                                            const TConnectionSettings& connection);

// Reads the settings file (credentials deciphered with keys) and puts new server settings for serverName
// (the local ones when it is empty) into run, with the application year and the keys' Firebird 4.0 salt;
// the settings object run held before is left to whoever still shares it. Returns connect settings on the
// new run settings. When the file is missing: AppError with raiseIfMissing, else nullptr with run
// untouched.
std::unique_ptr<TvkVarkenoDefaultFBServerSpecificConnectSettings>
GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn(const QString& zwinIniFn,
                                                                     const QString& serverName,
                                                                     int coProgYear, const AppKeys& keys,
                                                                     TvkRunServerSettings& run,
                                                                     bool raiseIfMissing);

// Start-up: loads the run's server settings for serverName from the settings file (AppError when it is
// missing) and raises the run's highest generation to theirs when that is higher.
void LoadStartupServerSettings(TvkRunServerSettings& run, const QString& zwinIniPath,
                               const QString& serverName, int coProgYear, const AppKeys& keys);

// New connect settings on the run's server settings, for every connection of the run.
std::unique_ptr<TvkDbServerSpecificConnectSettings> GetDefaultFBServerSpecificConnectSettings(
    const TvkRunServerSettings& run);
