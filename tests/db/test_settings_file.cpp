// The business system's settings file: layout, defaults, the section rules and the credentials.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "AppError.h"
#include "AppKeys.h"
#include "FbTestServer.h"
#include "TestWindows1250.h"
#include "zwinsettingsCore.h"

using fbtest::Keys;

namespace {

// Writes text as Windows-1250 to <temp>/<folder>/zwin2025.ini and returns the path.
class SettingsFile {
  public:
    // The folder matters as much as the text. The default of fbprior follows the year in the path,
    // so a test that leaves the folder out works with 2024. The file name always stays
    // zwin2025.ini, and its digits do not count as a year.
    explicit SettingsFile(const QString& text, const QString& folder = QStringLiteral("2024")) {
        path_ = QDir(dir_.path()).filePath(folder + QStringLiteral("/zwin2025.ini"));
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // The QFile is local to the constructor. Its destructor flushes and closes it, so the
        // whole text is on disk before a test can call Load.
        QFile f(path_);
        f.open(QIODevice::WriteOnly);
        f.write(testcodec::ToWindows1250(text));
    }
    const QString& path() const { return path_; }

  private:
    // Deletes the folder with its contents when the object goes, so a SettingsFile has to stay
    // alive for as long as its path is read.
    QTemporaryDir dir_;
    QString path_;
};

// Enciphers with the same Keys() that the tests hand to Load, so the value deciphers back to
// plain. With other keys the stored text would not match.
QString Enc(const QString& plain) {
    return EncipherText(Keys(), DefaultCipherKeyText(Keys()), plain);
}

// Stored bytes that EncipherText would refuse to write, as a hand-edited file may still hold them.
QString EncBytes(const QByteArray& bytes) {
    // Goes through the key derivation and cipher directly instead of through EncipherText, which
    // takes only text it accepts. Base64 turns the result into plain characters that fit on one
    // line of the file.
    const AppKeys& keys = Keys();
    return QString::fromLatin1(CipherBytes(DeriveCipherKey(DefaultCipherKeyText(Keys()), keys.cipherSalt),
                                           keys.cipherIv, keys.cipherTable, bytes, true)
                                   .toBase64());
}

}  // namespace

TEST(PathYear, LastNumericComponentCounts) {
    struct Case {
        const char* path;
        int year;
    };
    // A component counts only when all of it is a number, so zwin2025.ini yields nothing, and of
    // 2022 and 2024 the one nearer the file wins. 9999 stands for no year found and compares as
    // later than any real one; a component of 0 ends there too. In the mixed path the last
    // delimiter is a backslash, so "data/2022" remains one component that is not a number.
    const Case cases[] = {
        {"D:\\DATA\\2023\\zwin2023.ini", 2023},
        {"/srv/data/2024/zwin2025.ini", 2024},
        {"/srv/2022/2024/FIRM.FDB", 2024},
        {"/srv/2022/data/FIRM.FDB", 2022},
        {"D:\\DATA\\zwin2025.ini", 9999},
        {"zwin2025.ini", 9999},
        {"2021", 2021},
        {"/srv/0/FIRM.FDB", 9999},
        // The later of the two delimiters splits; the other stays inside a component.
        {"C:\\data/2022\\FIRM.FDB", 9999},
        {"127.0.0.1/3050:/srv/2022/FIRM.FDB", 2022},
    };
    for (const Case& c : cases) EXPECT_EQ(PathYear(QString::fromLatin1(c.path)), c.year) << c.path;
}

TEST(SettingsFile, FbpriorDefaultFollowsTheFolderYear) {
    struct Case {
        const char* folder;
        const char* body;
        TVarkenoFirebirdVersions expected;
    };
    // The boundary lies between 2023 and 2024: folders up to 2023 give nfb25, later ones nfb40.
    // The folder "data" holds no year, counts as 9999 and so falls on the nfb40 side. The last two
    // rows show that a written fbprior beats the folder in both directions.
    const Case cases[] = {
        {"2023", "", TVarkenoFirebirdVersions::nfb25},
        {"2022", "", TVarkenoFirebirdVersions::nfb25},
        {"2024", "", TVarkenoFirebirdVersions::nfb40},
        {"data", "", TVarkenoFirebirdVersions::nfb40},
        {"2024", "fbprior=fb25\n", TVarkenoFirebirdVersions::nfb25},
        {"2023", "fbprior=fb40\n", TVarkenoFirebirdVersions::nfb40},
    };
    for (const Case& c : cases) {
        // The two expectations below are shared by all rows, so without the trace a failure would
        // not tell which folder and body it came from.
        SCOPED_TRACE(std::string(c.folder) + " " + c.body);
        const QString body = QString::fromLatin1(c.body);
        // Each non-empty body ends with a newline, which the following section header needs to
        // start on a line of its own.
        SettingsFile file(
            QStringLiteral("[Local InterBase]\n") + body + QStringLiteral("[Remote InterBase]\n") + body,
            QString::fromLatin1(c.folder));
        TVarkenoIniSettings ini;
        ini.Load(file.path(), Keys());
        EXPECT_EQ(ini.Local->fbprior, c.expected);
        EXPECT_EQ(ini.Remote->fbprior, c.expected);
    }
}

TEST(SettingsFile, InvalidFbpriorIsAnErrorWithTheValue) {
    // The value differs from the accepted "fb40" only in its capitals, so the test also fixes that
    // the lookup is case-sensitive and that an unknown value does not fall back to the default of
    // the folder's year.
    SettingsFile file(QStringLiteral("[Remote InterBase]\nfbprior=FB40\n"));
    TVarkenoIniSettings ini;
    try {
        ini.Load(file.path(), Keys());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "GetVarkenoFirebirdVersionByStr > Specified str not found in collection: \"FB40\""));
    }
}

TEST(SettingsFile, BooleansAndIntegers) {
    struct Case {
        const char* body;
        bool use, classic, terminal;
    };
    // The keys follow two rules. Use is true for any integer except 0, so 2 and -1 switch it on,
    // while ClassicServer and TerminalServer are true for 1 alone, so the same 2 leaves them off.
    // Text that is no integer, such as "yes" or "x", reads as false without an error, and so does
    // an absent key.
    const Case cases[] = {
        {"Use=2\nClassicServer=2\nTerminalServer=2\n", true, false, false},
        {"Use=1\nClassicServer=1\nTerminalServer=1\n", true, true, true},
        {"Use=0\nClassicServer=0\n", false, false, false},
        {"Use=-1\nClassicServer=x\n", true, false, false},
        {"Use=yes\n", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The header is in lower case here and "Local InterBase" in other tests; both have to
        // reach the same section.
        SettingsFile file(QStringLiteral("[local interbase]\n") + QString::fromLatin1(c.body));
        TConnectionSettings local(true);
        local.readFromIni(file.path(), Keys());
        EXPECT_EQ(local.use, c.use);
        EXPECT_EQ(local.ClassicServer, c.classic);
        EXPECT_EQ(local.TerminalServer, c.terminal);
    }
}

TEST(SettingsFile, MissingFileAndKeysGiveTheDefaults) {
    const AppKeys& keys = Keys();
    QTemporaryDir dir;
    TVarkenoIniSettings ini;
    // Neither the folder 2024 nor the file is created, so this path leads nowhere. Load must take
    // that as an empty file and not throw.
    ini.Load(dir.filePath(QStringLiteral("2024/zwin2025.ini")), keys);
    for (TConnectionSettings* c : {ini.Local.get(), ini.Remote.get()}) {
        EXPECT_FALSE(c->use);
        EXPECT_EQ(c->UserName, keys.defaultUserName);
        EXPECT_EQ(c->password, keys.defaultPassword);
        EXPECT_EQ(c->UserNamefb40, keys.defaultUserName);
        EXPECT_EQ(c->passwordfb40, QStringLiteral("Qolumbe7302!"));
        EXPECT_EQ(c->Portfb40, QStringLiteral("6648"));
        EXPECT_EQ(c->Path, QString());
        // Zero is the value for no date, used when the key is missing and also when its text
        // cannot be read as a date.
        EXPECT_EQ(c->lastIn, 0.0);
        EXPECT_EQ(c->Protocol, 0);
    }
    EXPECT_EQ(ini.Local->Server, QString());
    // Only the remote side has a default server, and its shared folder default is the same name as
    // a network path. The local server stays empty.
    EXPECT_EQ(ini.Remote->Server, QStringLiteral("interbase"));
    EXPECT_EQ(ini.Remote->SharedFolder, QStringLiteral("\\\\interbase"));
    EXPECT_TRUE(ini.RemoteConnections.empty());
    // Compares addresses, not contents: the lookup has to hand back the Remote object itself, so
    // that a change made through the reference reaches it.
    EXPECT_EQ(&ini.GetRemoteConnectionInfosByServername(QStringLiteral("SRV1")), ini.Remote.get());
}

TEST(SettingsFile, ReadsEveryKeyOfASection) {
    SettingsFile file(QStringLiteral("[Remote InterBase]\n"
                                     "Use=1\nUserName=%1\nPassWord=%2\nUserName40=%3\nPassWord40=%4\n"
                                     "Portfb40=6650\nfbprior=fb25\nPath=D:\\ADAT\\2024\\CEG.FDB\n"
                                     "Server=KONYVELO\nSharedFolder=\\\\KONYVELO\\ADAT\n"
                                     "LastFirm=Kovács és Társa Kft.\nElotars=3\nTelephely=12\n"
                                     "LastIn=2024.03.15 10:20:30\nLastOut=hibás\n")
                          .arg(Enc(QStringLiteral("konyv")), Enc(QStringLiteral("titok-25")),
                               Enc(QStringLiteral("KONYV40")), Enc(QStringLiteral("titok-40-ő"))));
    TVarkenoIniSettings ini;
    ini.Load(file.path(), Keys());
    const TConnectionSettings& r = *ini.Remote;
    EXPECT_TRUE(r.use);
    EXPECT_EQ(r.UserName, QStringLiteral("konyv"));
    EXPECT_EQ(r.password, QStringLiteral("titok-25"));
    EXPECT_EQ(r.UserNamefb40, QStringLiteral("KONYV40"));
    EXPECT_EQ(r.passwordfb40, QStringLiteral("titok-40-ő"));
    EXPECT_EQ(r.Portfb40, QStringLiteral("6650"));
    // The file lies in folder 2024, whose default would be nfb40, so this value can only come from
    // the key.
    EXPECT_EQ(r.fbprior, TVarkenoFirebirdVersions::nfb25);
    EXPECT_EQ(r.Path, QStringLiteral("D:\\ADAT\\2024\\CEG.FDB"));
    EXPECT_EQ(r.Server, QStringLiteral("KONYVELO"));
    EXPECT_EQ(r.SharedFolder, QStringLiteral("\\\\KONYVELO\\ADAT"));
    EXPECT_EQ(r.userDatas._LastFirm, QStringLiteral("Kovács és Társa Kft."));
    EXPECT_EQ(r.userDatas._Elotars, 3);
    EXPECT_EQ(r.userDatas._Telephely, 12);
    // A date-time is a count of days with the time as a fraction: 10:20:30 is 37230 of 86400
    // seconds, about 0.431 of a day.
    EXPECT_DOUBLE_EQ(r.lastIn, EncodeDate(2024, 3, 15) + EncodeTime(10, 20, 30));
    // "hibás" is no date. Unlike a bad fbprior or credential, it does not make Load fail.
    EXPECT_EQ(r.lastOut, 0.0);
    // The local section is not touched by the remote one's keys.
    EXPECT_FALSE(ini.Local->use);
}

TEST(SettingsFile, RecentServersAreMatchedCaseSensitively) {
    SettingsFile file(
        QStringLiteral("[Recent IBServers]\nCount=2\nItem0=SRV1\nItem1=SRV2\n"
                       "[SRV1]\nServer=SRV1\nPortfb40=7001\n"
                       "[SRV2]\nServer=SRV2\nPortfb40=7002\n"
                       "[Remote InterBase]\nServer=OTHER\n"));
    TVarkenoIniSettings ini;
    ini.Load(file.path(), Keys());
    ASSERT_EQ(ini.RemoteConnections.size(), 2u);
    EXPECT_EQ(ini.GetRemoteConnectionInfosByServername(QStringLiteral("SRV2")).Portfb40,
              QStringLiteral("7002"));
    EXPECT_EQ(ini.GetRemoteConnectionInfosByServername(QStringLiteral("SRV1")).Portfb40,
              QStringLiteral("7001"));
    // "srv1" differs from the entry SRV1 in case only, so no entry matches and Remote is returned.
    // Its server OTHER, checked next, appears in no entry.
    EXPECT_EQ(&ini.GetRemoteConnectionInfosByServername(QStringLiteral("srv1")), ini.Remote.get());
    EXPECT_EQ(ini.GetRemoteConnectionInfosByServername(QStringLiteral("srv1")).Server,
              QStringLiteral("OTHER"));

    // Loading again appends the same entries once more.
    ini.Load(file.path(), Keys());
    EXPECT_EQ(ini.RemoteConnections.size(), 4u);
}

TEST(SettingsFile, EmptyRecentServerListGivesRemote) {
    // Item0 and its section are both present, but a count of 0 admits no index, so the lookup for
    // SRV1 still ends at Remote.
    SettingsFile file(QStringLiteral("[Recent IBServers]\nCount=0\nItem0=SRV1\n[SRV1]\nServer=SRV1\n"));
    TVarkenoIniSettings ini;
    ini.Load(file.path(), Keys());
    EXPECT_TRUE(ini.RemoteConnections.empty());
    EXPECT_EQ(&ini.GetRemoteConnectionInfosByServername(QStringLiteral("SRV1")), ini.Remote.get());
}

// An entry whose section has no "Server" key becomes "interbase", and every key after it comes from
// the section of that name.
TEST(SettingsFile, RecentServerWithoutServerKeyReadsOnFromInterbase) {
    SettingsFile file(
        QStringLiteral("[Recent IBServers]\nCount=1\nItem0=SRV1\n"
                       "[SRV1]\nUse=1\nPortfb40=7001\nLastFirm=SRV1 cég\nElotars=1\n"
                       "[interbase]\nUse=0\nSharedFolder=\\\\IB\\SHARE\nLastFirm=IB cég\nElotars=7\n"
                       "Telephely=8\nLastIn=2023.01.02\n"));
    TVarkenoIniSettings ini;
    ini.Load(file.path(), Keys());
    // Stops the test here if the list has another size, since the index 0 below would be invalid
    // on an empty one.
    ASSERT_EQ(ini.RemoteConnections.size(), 1u);
    const TConnectionSettings& e = *ini.RemoteConnections[0];
    EXPECT_TRUE(e.use);                             // read before "Server"
    EXPECT_EQ(e.Portfb40, QStringLiteral("7001"));  // read before "Server"
    EXPECT_EQ(e.Server, QStringLiteral("interbase"));
    EXPECT_EQ(e.SharedFolder, QStringLiteral("\\\\IB\\SHARE"));
    // LastFirm and Elotars stand in both sections with different values. Getting "IB cég" and 7
    // instead of "SRV1 cég" and 1 proves which section was read after the switch.
    EXPECT_EQ(e.userDatas._LastFirm, QStringLiteral("IB cég"));
    EXPECT_EQ(e.userDatas._Elotars, 7);
    EXPECT_EQ(e.userDatas._Telephely, 8);
    EXPECT_DOUBLE_EQ(e.lastIn, EncodeDate(2023, 1, 2));
    // The section name of an entry is its current Server value. That is why the order of reading
    // matters: once Server has turned into "interbase", later lookups go to that section.
    EXPECT_EQ(e.GetSectionbyLOcal(), QStringLiteral("interbase"));
}

TEST(SettingsFile, MissingFb40CredentialsFallBackToTheDefaults) {
    SettingsFile file(QStringLiteral("[Local InterBase]\nUserName=%1\nPassWord=%2\n")
                          .arg(Enc(QStringLiteral("SAJAT")), Enc(QStringLiteral("jelszo"))));
    TConnectionSettings local(true);
    local.readFromIni(file.path(), Keys());
    EXPECT_EQ(local.UserName, QStringLiteral("SAJAT"));
    // The fb40 pair does not inherit the section's own UserName and PassWord. Each missing key
    // gets its own default.
    EXPECT_EQ(local.UserNamefb40, Keys().defaultUserName);
    EXPECT_EQ(local.passwordfb40, QStringLiteral("Qolumbe7302!"));
}

TEST(SettingsFile, BadStoredCredentialNamesKeyAndSection) {
    struct Case {
        QString section, key, value;
    };
    // The two rows fail at different stages: the first cannot be decoded from base64 at all, the
    // second decodes and deciphers but yields bytes that are refused.
    const Case cases[] = {
        {QStringLiteral("Local InterBase"), QStringLiteral("PassWord"), QStringLiteral("not base64!")},
        // Deciphers to control characters, which no credential holds.
        {QStringLiteral("Remote InterBase"), QStringLiteral("UserName40"), EncBytes("a\x01\x02")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        SettingsFile file(QStringLiteral("[%1]\n%2=%3\n").arg(c.section, c.key, c.value));
        TVarkenoIniSettings ini;
        try {
            ini.Load(file.path(), Keys());
            FAIL() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(c.section)) << e.what();
            // The quotes are part of the check, so that a message naming "UserName40" is not
            // confused with one about the shorter key UserName.
            EXPECT_TRUE(e.message().contains(QLatin1Char('"') + c.key + QLatin1Char('"'))) << e.what();
            EXPECT_TRUE(e.message().contains(file.path())) << e.what();
        }
    }
}

// A count far beyond its items gave an entry of defaults per missing item, each reading the whole file
// again: start-up hung on Count=100000, and on Count=2147483647 with an Item2147483646 it never ended (the
// memory grew without bound). The entries are the items present, whatever their numbers.
TEST(SettingsFile, RecentServersAreTheItemsPresentBelowTheCount) {
    struct Case {
        const char* text;
        std::vector<const char*> servers;
    };
    // Valid indices run from 0 to Count - 1, and entries come in order of index, not of lines:
    // Item2 written before Item0 still gives SRV1, SRV2. In the row with Count=5 only item1
    // qualifies, since key case is ignored. Item01 and Item+0 are not the plain spelling of a
    // number, ItemX is none, and the last two numbers lie beyond the count, one of them beyond a
    // 32-bit integer. A negative or unreadable count gives no entries.
    const Case cases[] = {
        {"Count=100000\nItem0=SRV1\nItem1=SRV2\n", {"SRV1", "SRV2"}},
        {"Count=2147483647\nItem2147483646=SRV2\n", {"SRV2"}},
        {"Count=2147483647\nItem0=SRV1\nItem2147483646=SRV2\n", {"SRV1", "SRV2"}},
        // an index without its key names no server and gives no entry
        {"Count=100000\nItem0=SRV1\nItem2=SRV2\n", {"SRV1", "SRV2"}},
        {"Count=3\nItem2=SRV2\nItem0=SRV1\n", {"SRV1", "SRV2"}},
        {"Count=1\nItem0=SRV1\nItem1=SRV2\n", {"SRV1"}},
        {"Count=5\nitem1=SRV2\nItem01=SRV9\nItem+0=SRV9\nItemX=SRV8\nItem2147483647=SRV7\n"
         "Item99999999999=SRV6\n",
         {"SRV2"}},
        {"Count=-1\nItem0=SRV1\n", {}},
        {"Count=zwei\nItem0=SRV1\n", {}},
        {"Count=100000\n", {}},
    };
    for (const Case& c : cases) {
        SettingsFile file(QStringLiteral("[Recent IBServers]\n") + QString::fromUtf8(c.text) +
                          QStringLiteral("[SRV1]\nServer=SRV1\n[SRV2]\nServer=SRV2\n"));
        TVarkenoIniSettings ini;
        ini.Load(file.path(), Keys());
        std::vector<QString> servers;
        for (const auto& e : ini.RemoteConnections) servers.push_back(e->Server);
        // Compares the whole list, so a surplus entry, a missing one and a wrong order all fail.
        EXPECT_EQ(servers, std::vector<QString>(c.servers.begin(), c.servers.end())) << c.text;
    }
}

// Bytes that are no text read as a file without sections; the run would go on with default connections.
TEST(SettingsFile, ControlCharactersAreAnErrorNamingTheFileAndLine) {
    // Built as raw bytes because SettingsFile takes text. The control character 0x01 opens the
    // third line, after the header and Use=1, which is where the 3 in the expected message comes
    // from. The bytes 0x8f and 0xff are printable in Windows-1250.
    QByteArray bytes = "[Local InterBase]\nUse=1\n";
    bytes += '\x01';
    bytes += "\x8f\xff\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zwin2025.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // f is still in scope when Load runs, so without this call the bytes could still sit in its
    // buffer.
    f.close();
    TVarkenoIniSettings ini;
    try {
        ini.Load(path, Keys());
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("3. sorban"))) << e.what();
        EXPECT_EQ(e.kind(), FailureKind::Settings);
    }
    // Tabs, carriage returns and letters of the file's code page are text.
    SettingsFile text(QStringLiteral("[Local InterBase]\r\nUse=1\r\nLastFirm=Kft\tő\r\n"));
    TVarkenoIniSettings ok;
    ok.Load(text.path(), Keys());
    // The tab inside the value is kept, while the carriage return that ends the line is not part
    // of it.
    EXPECT_EQ(ok.Local->userDatas._LastFirm, QStringLiteral("Kft\tő"));
}
