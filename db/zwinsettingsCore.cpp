/*
 * Fills connection records from one INI file, with a default for a key that is absent and
 * credentials deciphered on the way. A file is first opened and checked to be text; the loaded
 * content then goes to the local, the remote and the recent-server records in turn, so that all of
 * them see the same state. A record works out its section from its own fields, which therefore
 * have to be set before it reads. The year found in the file's path decides one of the defaults.
 * Failures leave as AppError.
 */
#include "zwinsettingsCore.h"

#include <algorithm>

#include "AppError.h"
#include "AppKeys.h"
#include "IniFile.h"

namespace {

const QString kLocalSection = QStringLiteral("Local InterBase");
const QString kRemoteSection = QStringLiteral("Remote InterBase");
const QString kRecentSection = QStringLiteral("Recent IBServers");

// Returns a loaded file or throws, so callers dereference the result without a check.
std::unique_ptr<IniFile> OpenSettingsFile(const QString& path) {
    auto ini = std::make_unique<IniFile>(path, IniFile::Encoding::Windows1250);
    if (!ini->load())
        throw AppError(QStringLiteral("A beállítási fájl nem olvasható: %1").arg(path),
                       FailureKind::Settings);
    // Bytes that are no text (a damaged or overwritten file) would read as a file without its sections,
    // and the run would go on with default connections.
    if (const int line = ini->controlCharacterLine())
        throw AppError(QStringLiteral("A beállítási fájl nem szöveges INI-fájl (vezérlőkarakter a(z) %1. "
                                      "sorban): %2")
                           .arg(line)
                           .arg(path),
                       FailureKind::Settings);
    return ini;
}

// A date-time in the program's format ("yyyy.MM.dd hh:mm:ss", the time optional); def when it does not read.
TDateTime ReadDateTime(const IniFile& ini, const QString& section, const QString& key, TDateTime def) {
    const QString text = ini.readString(section, key).trimmed();
    if (text.isEmpty()) return def;
    // The first space divides date from time; the time is trimmed later, so further spaces between
    // the two do no harm.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    TDateTime date = 0;
    if (!TryStrToDate(space < 0 ? text : text.left(space), date)) return def;
    if (space < 0) return date;
    TDateTime time = 0;
    if (!TryStrToTime(text.mid(space + 1).trimmed(), time)) return def;
    // The fraction of a TDateTime counts away from zero even before day 0: date -2 with 06:00
    // (0.25) is -2.25, where adding would give -1.75, another day.
    return date < 0 ? date - time : date + time;
}

}  // namespace

int PathYear(const QString& path) {
    const qsizetype back = path.lastIndexOf(QLatin1Char('\\'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QStringList parts{path};
    // Only one kind of separator splits: "C:\a/2024\x.ini" gives "C:", "a/2024" and "x.ini", none
    // of them a number, hence 9999.
    if (back >= 0 || slash >= 0) parts = path.split(back > slash ? QLatin1Char('\\') : QLatin1Char('/'));
    // Going backwards lets the deepest folder win: "D:\2022\2024\x.ini" gives 2024. A component of
    // 0 ends the search too, so "D:\2023\0\x.ini" gives 9999 and not 2023.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        int year = 0;
        if (TryStrToInt(*it, year)) return year == 0 ? 9999 : year;
    }
    return 9999;
}

QString DefaultDataFolder() {
    return QString();
}

TConnectionSettings::TConnectionSettings(bool isLocal) : local(isLocal), DefPath(DefaultDataFolder()) {}

// For a recent server the field Server is both the server's name and the name of its section;
// local takes precedence over FromSection.
QString TConnectionSettings::GetSectionbyLOcal() const {
    if (local) return kLocalSection;
    return FromSection ? Server : kRemoteSection;
}

void TConnectionSettings::readFromIni(const QString& iini, const AppKeys& keys) {
    readFromIni(*OpenSettingsFile(iini), iini, keys);
}

// The values come from file; iini only supplies the year and the name in error messages.
void TConnectionSettings::readFromIni(const IniFile& file, const QString& iini, const AppKeys& keys) {
    const IniFile* const ini = &file;
    const int year = PathYear(iini);
    const QString keyText = DefaultCipherKeyText(keys);

    // The section is looked up again for every key: reading "Server" of a recent-server entry renames it.
    auto str = [&](const QString& key, const QString& def) {
        return ini->readString(GetSectionbyLOcal(), key, def);
    };
    auto integer = [&](const QString& key, int def) {
        return ini->readInteger(GetSectionbyLOcal(), key, def);
    };
    // The default has to be enciphered as well, since it takes the same way through DecipherText
    // as a stored value.
    auto secret = [&](const QString& key, const QString& defEnciphered) {
        const QString section = GetSectionbyLOcal();
        try {
            return DecipherText(keys, keyText, ini->readString(section, key, defEnciphered));
        } catch (const AppError& e) {
            throw AppError(
                QStringLiteral("Hibás titkosított érték a(z) \"%1\" fájl \"%2\" szakaszának \"%3\" "
                               "kulcsában: %4")
                    .arg(iini, section, key, e.message()));
        }
    };

    use = integer(QStringLiteral("Use"), 0) != 0;
    UserName = secret(QStringLiteral("UserName"), keys.defaultUserNameEnciphered);
    password = secret(QStringLiteral("PassWord"), keys.defaultPasswordEnciphered);
    UserNamefb40 = secret(QStringLiteral("UserName40"), keys.defaultUserNameEnciphered);
    // This default is held in plain text, so it is enciphered first for secret to decipher; as an
    // argument it is worked out even when the key is present.
    passwordfb40 =
        secret(QStringLiteral("PassWord40"), EncipherText(keys, keyText, keys.fb40DefaultPassword));
    Portfb40 = str(QStringLiteral("Portfb40"), QStringLiteral("6648"));
    // A path without a year counts as 9999 and so defaults to "fb40"; a 2023 folder gives "fb25".
    fbprior = GetVarkenoFirebirdVersionByStr(
        str(QStringLiteral("fbprior"), year > 2023 ? QStringLiteral("fb40") : QStringLiteral("fb25")));
    Path = str(QStringLiteral("Path"), DefPath);
    // Only 1 switches this and the next flag on, while "Use" accepts any non-zero number.
    ClassicServer = integer(QStringLiteral("ClassicServer"), 0) == 1;
    TerminalServer = integer(QStringLiteral("TerminalServer"), 0) == 1;
    if (!local) {
        // For a recent server the order matters from here on: if section SRV1 holds Server=SRV2,
        // the keys above came from SRV1 and those below come from SRV2.
        Server = str(QStringLiteral("Server"), QStringLiteral("interbase"));
        // mid(2) drops the drive: "C:\Data" on interbase gives "\\interbase\Data", and an empty
        // DefPath gives just "\\interbase".
        SharedFolder = str(QStringLiteral("SharedFolder"), QStringLiteral("\\\\") + Server + DefPath.mid(2));
    }
    userDatas._LastFirm = str(QStringLiteral("LastFirm"), QString());
    userDatas._Elotars = integer(QStringLiteral("Elotars"), 0);
    userDatas._Telephely = integer(QStringLiteral("Telephely"), 0);
    lastIn = ReadDateTime(*ini, GetSectionbyLOcal(), QStringLiteral("LastIn"), 0);
    lastOut = ReadDateTime(*ini, GetSectionbyLOcal(), QStringLiteral("LastOut"), 0);
}

TVarkenoIniSettings::TVarkenoIniSettings()
    : Local(std::make_unique<TConnectionSettings>(true)),
      Remote(std::make_unique<TConnectionSettings>(false)) {}

// Fields are assigned as they are read, so an error part way leaves the earlier sections' new
// values in place.
void TVarkenoIniSettings::Load(const QString& path, const AppKeys& keys) {
    const auto ini = OpenSettingsFile(path);
    Local->readFromIni(*ini, path, keys);
    Remote->readFromIni(*ini, path, keys);
    LoadAllRemoteConnection(*ini, path, keys);
}

void TVarkenoIniSettings::LoadAllRemoteConnection(const QString& path, const AppKeys& keys) {
    LoadAllRemoteConnection(*OpenSettingsFile(path), path, keys);
}

void TVarkenoIniSettings::LoadAllRemoteConnection(const IniFile& ini, const QString& path,
                                                  const AppKeys& keys) {
    // Only the items the section holds make entries, in the order of their numbers: walking every index
    // up to a damaged count (Count=2147483647) would never end.
    const int count = ini.readInteger(kRecentSection, QStringLiteral("Count"), 0);
    std::vector<std::pair<int, QString>> items;
    for (const QString& key : ini.keys(kRecentSection)) {
        if (!key.startsWith(QLatin1String("item"), Qt::CaseInsensitive)) continue;
        const QString number = key.mid(4);
        bool ok = false;
        const int index = number.toInt(&ok);
        // "Item" and the index in decimal, as the business system writes it: "Item01" or "Item+1" is
        // another key.
        if (ok && index >= 0 && index < count && QString::number(index) == number)
            items.emplace_back(index, ini.readString(kRecentSection, key));
    }
    // Keys are sorted by number and not by text, so Item10 follows Item2.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, server] : items) {
        auto entry = std::make_unique<TConnectionSettings>(false);
        // Both fields must be set before reading; without them the entry would read the default
        // remote section.
        entry->FromSection = true;
        entry->Server = server;
        entry->readFromIni(ini, path, keys);
        RemoteConnections.push_back(std::move(entry));
    }
}

// Compares the name left after reading, which is the section's "Server" value and may differ from
// the item's text. The fallback is the shared Remote itself, so a change made through the
// reference changes the default connection.
TConnectionSettings& TVarkenoIniSettings::GetRemoteConnectionInfosByServername(const QString& iservername) {
    for (auto& c : RemoteConnections)
        if (c->Server == iservername) return *c;
    return *Remote;
}
