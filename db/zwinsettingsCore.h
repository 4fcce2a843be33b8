#pragma once
// The business system's settings file ("zwin" + year + ".ini", Windows-1250): a local connection, a
// default remote one, the recent servers and a few remembered choices. Credentials are stored enciphered
// (CredentialCipher.h) and held here in plain text after reading.

#include <QString>
#include <memory>
#include <vector>

#include "CredentialCipher.h"
#include "FormatSettings.h"
#include "vkFirebirdServerType.h"

class IniFile;

// Year a file path belongs to: the last path component that reads as a whole integer; 9999 when none
// does (or it is 0). Splits at "\" or "/", whichever occurs later in the path.
int PathYear(const QString& path);

// Default data folder of the settings file's paths; the system leaves it empty.
QString DefaultDataFolder();

class TuserDatas {
  public:
    QString _LastFirm;
    int _Elotars = 0;
    int _Telephely = 0;
};

// One connection section of the file.
class TConnectionSettings {
  public:
    explicit TConnectionSettings(bool isLocal = false);

    bool local = false;
    QString Path;
    bool use = false;
    int Protocol = 0;
    bool ClassicServer = false;
    QString password;
    bool TerminalServer = false;
    QString SharedFolder;
    QString UserName;
    QString Server;
    bool FromSection = false;
    TuserDatas userDatas;
    TDateTime lastOut = 0;
    TDateTime lastIn = 0;
    QString UserNamefb40;
    QString passwordfb40;
    TVarkenoFirebirdVersions fbprior = TVarkenoFirebirdVersions::nfb25;
    QString Portfb40;
    QString DefPath;

    QString GetSectionbyLOcal() const;
    // Reads this connection's section of the file iini, deciphering with keys. A missing file or key
    // gives the defaults; an invalid "fbprior" or enciphered value, or a file that is not text, raises
    // AppError.
    void readFromIni(const QString& iini, const AppKeys& keys);
    // The same from the file iini already loaded into ini.
    void readFromIni(const IniFile& ini, const QString& iini, const AppKeys& keys);
};

// The whole file.
class TVarkenoIniSettings {
  public:
    TVarkenoIniSettings();

    std::unique_ptr<TConnectionSettings> Local;                           // "Local InterBase"
    std::unique_ptr<TConnectionSettings> Remote;                          // "Remote InterBase"
    std::vector<std::unique_ptr<TConnectionSettings>> RemoteConnections;  // "Recent IBServers"

    // Reads the file once for all its sections.
    void Load(const QString& path, const AppKeys& keys);
    // Appends one entry per recent server; the list is not cleared first. The entries are the "Item<n>" keys
    // the section holds with n below "Count", in the order of n; an index without its key gives none, so a
    // damaged count costs nothing.
    void LoadAllRemoteConnection(const QString& path, const AppKeys& keys);
    // The first recent server named exactly iservername (case-sensitive), else Remote. Owned by this object.
    TConnectionSettings& GetRemoteConnectionInfosByServername(const QString& iservername);

  private:
    void LoadAllRemoteConnection(const IniFile& ini, const QString& path, const AppKeys& keys);
};
