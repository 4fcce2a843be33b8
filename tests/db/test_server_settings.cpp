// Server settings: generation, address and login of a connection, and loading them from the settings file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppError.h"
#include "AppKeys.h"
#include "FbTestServer.h"
#include "vkNoDBServerSettings.h"
#include "zwinsettingsCore.h"

using fbtest::Keys;

namespace {

using V = TVarkenoFirebirdVersions;

// Server settings of a run of the test's own, with the build's Firebird 4.0 salt.
TvkRunServerSettings RunSettings(V maxVersion = V::nfb40, int progYear = 2025) {
    // A default-constructed run already holds a settings object, which the tests fill straight
    // after this call. Here only the ceiling, the application year and the salt are replaced.
    TvkRunServerSettings run;
    run.maxVersion = maxVersion;
    run.coProgYear = progYear;
    run.fb40PasswordSalt = Keys().fb40PasswordSalt;
    return run;
}

// Gives the two generations different users and passwords, so that the login found later tells
// which generation was picked. The prior is the generation the settings ask for; a year in the
// database path or the run's ceiling can overrule it.
void FillLogins(TvkDbServerSettings& s, V prior) {
    s.setusername(QStringLiteral("user25"));
    s.setPassWord(QStringLiteral("pw25"));
    s.setusernamefb40(QStringLiteral("user40"));
    s.setpasswordfb40(QStringLiteral("pw40"));
    s.setFBPrior(prior);
}

// The file name is fixed, so a second call on the same directory would overwrite the first file;
// tests that need two files make two directories. The text is flushed when the QFile goes out of
// scope at the return, so the file is complete by the time the caller has its path.
QString WriteFile(const QTemporaryDir& dir, const QString& text) {
    const QString path = dir.filePath(QStringLiteral("zwin2025.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toLatin1());
    return path;
}

// Enciphers with the key set that the tests also hand to the loader, so a loaded section gives the
// plain text back.
QString Enc(const QString& plain) {
    return EncipherText(Keys(), DefaultCipherKeyText(Keys()), plain);
}

}  // namespace

// Each row sends one database name through GetdatabaseNameBeforeConnect and checks both results of
// that call: the rewritten address and the generation. A folder of 2024 gives 4.0 and port 6648, a
// folder of 2022 gives 2.5 and port 3050, and a path without a year gives 4.0 here even though the
// settings ask for 2.5.
TEST(ServerSettings, GenerationAndAddressOfADatabaseName) {
    struct Case {
        const char* name;
        // What the settings ask for. In rows where it differs from expectedPrior, the path or the
        // ceiling has overruled it; the two FIRM.FDB rows of folder 2023 show it being followed.
        V settingsPrior;
        // Decides for VARKENO.FDB in folder 2023: with 2025 the name gets port 6648, with 2023 the
        // same name gets port 3050.
        int progYear;
        V maxVersion;
        // Host, slash, port, colon, path. A name without a host, with or without the leading
        // colon, gets 127.0.0.1.
        const char* expectedName;
        V expectedPrior;
    };
    // A port given with the server survives only in some cases. SRV.local/3051 keeps 3051 for a
    // 2022 folder, as a 2.5 server may listen on a port of its own, but becomes 6648 for a 2024
    // folder. SRV.local/6648 with a 2022 folder becomes 3050, because 6648 is the port of the
    // other generation.
    const Case cases[] = {
        {":C:\\DATA\\2024\\FIRM.FDB", V::nfb25, 2025, V::nfb40, "127.0.0.1/6648:C:\\DATA\\2024\\FIRM.FDB",
         V::nfb40},
        {":C:\\DATA\\2022\\FIRM.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2022\\FIRM.FDB",
         V::nfb25},
        {"C:\\DATA\\2022\\FIRM.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2022\\FIRM.FDB",
         V::nfb25},
        {":C:\\DATA\\FIRM.FDB", V::nfb25, 2025, V::nfb40, "127.0.0.1/6648:C:\\DATA\\FIRM.FDB", V::nfb40},
        // Folder 2023: the listed files always 2.5, VARKENO.FDB 4.0 from application year 2024, others as
        // set.
        {":C:\\DATA\\2023\\USER.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2023\\USER.FDB",
         V::nfb25},
        {":C:\\DATA\\2023\\CONF.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2023\\CONF.FDB",
         V::nfb25},
        {":C:\\DATA\\2023\\kulso.fdb", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2023\\kulso.fdb",
         V::nfb25},
        {":C:\\DATA\\2023\\SM.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2023\\SM.FDB",
         V::nfb25},
        {":C:\\DATA\\2023\\VARKENO.FDB", V::nfb25, 2025, V::nfb40,
         "127.0.0.1/6648:C:\\DATA\\2023\\VARKENO.FDB", V::nfb40},
        {":C:\\DATA\\2023\\VARKENO.FDB", V::nfb25, 2023, V::nfb40,
         "127.0.0.1/3050:C:\\DATA\\2023\\VARKENO.FDB", V::nfb25},
        {":C:\\DATA\\2023\\FIRM.FDB", V::nfb40, 2025, V::nfb40, "127.0.0.1/6648:C:\\DATA\\2023\\FIRM.FDB",
         V::nfb40},
        {":C:\\DATA\\2023\\FIRM.FDB", V::nfb25, 2025, V::nfb40, "127.0.0.1/3050:C:\\DATA\\2023\\FIRM.FDB",
         V::nfb25},
        // Ports given with the server.
        {"SRV.local/3051:C:\\DATA\\2022\\FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "SRV.local/3051:C:\\DATA\\2022\\FIRM.FDB", V::nfb25},
        {"SRV.local/3051:C:\\DATA\\2024\\FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "SRV.local/6648:C:\\DATA\\2024\\FIRM.FDB", V::nfb40},
        {"SRV.local/6648:C:\\DATA\\2022\\FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "SRV.local/3050:C:\\DATA\\2022\\FIRM.FDB", V::nfb25},
        {"SRV.local/3050:C:\\DATA\\2022\\FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "SRV.local/3050:C:\\DATA\\2022\\FIRM.FDB", V::nfb25},
        {"10.1.2.3:C:\\DATA\\2022\\FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "10.1.2.3/3050:C:\\DATA\\2022\\FIRM.FDB", V::nfb25},
        // A Linux path keeps the marker folder and lower-cases what follows it.
        {"10.1.2.3:/opt/VARKENO.WIN/2024/Ceg/FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "10.1.2.3/6648:/opt/VARKENO.WIN/2024/ceg/firm.fdb", V::nfb40},
        {"10.1.2.3:/opt/Data/2024/FIRM.FDB", V::nfb25, 2025, V::nfb40,
         "10.1.2.3/6648:/opt/Data/2024/FIRM.FDB", V::nfb40},
        // A ceiling of 2.5 wins over everything.
        {":C:\\DATA\\2024\\FIRM.FDB", V::nfb40, 2025, V::nfb25, "127.0.0.1/3050:C:\\DATA\\2024\\FIRM.FDB",
         V::nfb25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " year " + std::to_string(c.progYear));
        const TvkRunServerSettings run = RunSettings(c.maxVersion, c.progYear);
        // The run is const, but that stops at its shared pointer, so the settings behind it can
        // still be filled.
        FillLogins(*run.settings, c.settingsPrior);
        TvkVarkenoDefaultFBServerSpecificConnectSettings connect(run);
        EXPECT_EQ(connect.GetdatabaseNameBeforeConnect(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.expectedName));
        // Read after the call above, since only that call is given the name from which the
        // generation is worked out.
        EXPECT_EQ(connect.fbprior, c.expectedPrior);
    }
}

TEST(ServerSettings, LoginOfTheChosenGeneration) {
    struct Case {
        const char* name;
        // The stored names are lower case and the expected ones upper case: user40 must arrive as
        // USER40.
        QString user, password;
        bool wireCompressionOff;
    };
    const Case cases[] = {
        {":C:\\DATA\\2024\\FIRM.FDB", QStringLiteral("USER40"),
         fbtest::DerivedFb40Password(QStringLiteral("pw40")), true},
        {":C:\\DATA\\2022\\FIRM.FDB", QStringLiteral("USER25"), QStringLiteral("pw25"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TvkRunServerSettings run = RunSettings();
        // Both rows ask for 2.5, so the 4.0 login of the first row can only come from its 2024
        // folder.
        FillLogins(*run.settings, V::nfb25);
        TvkVarkenoDefaultFBServerSpecificConnectSettings connect(run);
        // The user entry is spelled in lower case with spaces around the key, and must still be
        // found and overwritten as User_Name.
        QStringList params{QStringLiteral("Database=x"), QStringLiteral(" user_name =SYSDBA"),
                           QStringLiteral("Password=brovelin")};
        // Has to come before AdjustParamsBeforeConnect, which gets no database name and relies on
        // the generation chosen here.
        connect.GetdatabaseNameBeforeConnect(QString::fromLatin1(c.name));
        connect.AdjustParamsBeforeConnect(params);
        EXPECT_EQ(ParamListValue(params, QStringLiteral("User_Name")), c.user);
        EXPECT_EQ(ParamListValue(params, QStringLiteral("Password")), c.password);
        // Three entries are the seeded ones with their values replaced; the fourth is IBAdvanced.
        // The count would catch a login that was appended beside the old one instead of replacing
        // it.
        EXPECT_EQ(params.size(), c.wireCompressionOff ? 4 : 3);
        // For 2.5 the entry must be absent, which ParamListValue reports as an empty string.
        EXPECT_EQ(ParamListValue(params, QStringLiteral("IBAdvanced")),
                  c.wireCompressionOff ? QStringLiteral("Config=WireCompression=false") : QString());
    }
    // The derived password has 64 characters although the input has four, and changing one
    // character of the input changes the result.
    EXPECT_EQ(fbtest::DerivedFb40Password(QStringLiteral("pw40")).size(), 64);
    EXPECT_NE(fbtest::DerivedFb40Password(QStringLiteral("pw40")),
              fbtest::DerivedFb40Password(QStringLiteral("pw41")));

    // The salt is the one the run was given.
    TvkRunServerSettings other = RunSettings();
    other.fb40PasswordSalt = QStringLiteral("mas-so-99");
    FillLogins(*other.settings, V::nfb40);
    TvkVarkenoDefaultFBServerSpecificConnectSettings connect(other);
    // The list starts empty, so the password found below was added by the call and not merely
    // replaced.
    QStringList params;
    connect.GetdatabaseNameBeforeConnect(QStringLiteral(":C:\\DATA\\2024\\FIRM.FDB"));
    connect.AdjustParamsBeforeConnect(params);
    // The first check derives the same password directly with the run's salt. The second shows
    // that the result differs from the one made with the build's salt, which the run held before
    // it was overwritten.
    EXPECT_EQ(ParamListValue(params, QStringLiteral("Password")),
              DerivedFb40Password(QStringLiteral("pw40"), QStringLiteral("mas-so-99")));
    EXPECT_NE(ParamListValue(params, QStringLiteral("Password")),
              fbtest::DerivedFb40Password(QStringLiteral("pw40")));
}

// The settings keep one connection core for each generation. Path, server, shared folder and
// protocol are set once and must reach both cores, while user, password and port belong to one
// core each.
TEST(ServerSettings, SettersKeepTheCoresInStep) {
    TvkDbServerSettings s;
    EXPECT_EQ(s.fb25port(), QStringLiteral("3050"));
    EXPECT_EQ(s.fb40Port(), QStringLiteral("6648"));
    EXPECT_EQ(s.ConnectionInfoFb25().Port, QStringLiteral("3050"));
    EXPECT_EQ(s.ConnectionInfofb40().Port, QStringLiteral("6648"));
    // The sum packs three numbers into one: 2 * 100 + 5 * 10 + 4 = 254.
    EXPECT_EQ(s.ConnectionInfoFb25().MajorSupported * 100 + s.ConnectionInfoFb25().MinorSupported * 10 +
                  s.ConnectionInfoFb25().ReleaseSupported,
              254);
    // The minor number is left out of this sum, so 404 stands for major 4 and release 4 alone.
    EXPECT_EQ(s.ConnectionInfofb40().MajorSupported * 100 + s.ConnectionInfofb40().ReleaseSupported, 404);
    s.setDatabasePath(QStringLiteral("D:\\X.FDB"));
    s.setServerName(QStringLiteral("SRV"));
    s.setSharedPath(QStringLiteral("\\\\SRV\\"));
    s.setProtocol(2);
    FillLogins(s, V::nfb40);
    s.setfb40Port(QStringLiteral("7000"));
    for (TFbConnectionCore* core : {&s.ConnectionInfoFb25(), &s.ConnectionInfofb40()}) {
        EXPECT_EQ(core->Path, QStringLiteral("D:\\X.FDB"));
        EXPECT_EQ(core->ServerName, QStringLiteral("SRV"));
        EXPECT_EQ(core->SharedFolder, QStringLiteral("\\\\SRV\\"));
        EXPECT_EQ(core->Protocol, 2);
    }
    EXPECT_EQ(s.ConnectionInfoFb25().UserName, QStringLiteral("user25"));
    // The 2.5 core returns the password as stored, even though a salt is passed in.
    EXPECT_EQ(s.ConnectionInfoFb25().PasswordForConnect(Keys().fb40PasswordSalt), QStringLiteral("pw25"));
    EXPECT_EQ(s.ConnectionInfofb40().UserName, QStringLiteral("user40"));
    EXPECT_EQ(s.ConnectionInfofb40().Port, QStringLiteral("7000"));
    // Comparing addresses proves that the core itself is returned and not a copy, so a change made
    // through the reference reaches the settings.
    EXPECT_EQ(&s.GetSettingsByPrior(), &s.ConnectionInfofb40());

    // Set on the source so that the last check means something: Clone carries over ports, logins
    // and the prior, but leaves this flag false. Code that needs it on a clone has to set it
    // again.
    s.FBTerminalServer = true;
    const auto copy = TvkDbServerSettings::Clone(s);
    EXPECT_EQ(copy->ConnectionInfofb40().Port, QStringLiteral("7000"));
    EXPECT_EQ(copy->ConnectionInfoFb25().password, QStringLiteral("pw25"));
    EXPECT_EQ(copy->FBPrior(), V::nfb40);
    EXPECT_FALSE(copy->FBTerminalServer);
}

// A name with a dot comes back as it is and leaves no entry in ipContainer. A name without one is
// resolved and remembered there, so asking for localhost twice still leaves a single entry.
TEST(ServerSettings, HostNamesWithADotAreNotResolved) {
    TvkDbServerSettings s;
    EXPECT_EQ(s.GetServerIpIfServername(QStringLiteral("no.such.host.invalid")),
              QStringLiteral("no.such.host.invalid"));
    EXPECT_TRUE(s.ipContainer().isEmpty());
    EXPECT_EQ(s.GetServerIpIfServername(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.ipContainer().value(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.GetServerIpIfServername(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.ipContainer().size(), 1);
    // The host part is resolved while the port 3051 stays, as in the 2.5 rows of the address test.
    EXPECT_EQ(s.NewFBGetServerWithNewPort(QStringLiteral("localhost/3051"), V::nfb25),
              QStringLiteral("127.0.0.1/3051"));
}

TEST(ServerSettings, LocalServerNames) {
    const char* local[] = {"localhost",   "127.0.0.1",      "localhost:3050",
                           " LocalHost ", "127.0.0.1/3051", "localhost/3050:x"};
    const char* remote[] = {"", "SRV", "localhost2", "10.0.0.1", "127.0.0.2"};
    for (const char* n : local) EXPECT_TRUE(IsLocalServerName(QString::fromLatin1(n))) << n;
    for (const char* n : remote) EXPECT_FALSE(IsLocalServerName(QString::fromLatin1(n))) << n;
}

TEST(ServerSettings, LoadingPicksTheSectionForTheServerName) {
    QTemporaryDir dir;
    // Each section has its own user name, so the user that comes out shows which section was read.
    const QString ini = WriteFile(
        dir,
        QStringLiteral("[Local InterBase]\nUserName=%1\nPath=C:\\LOCAL.FDB\n"
                       "[Remote InterBase]\nUserName=%2\nServer=SRV9\n"
                       "SharedFolder=\\\\SRV9\\DATA\nPortfb40=6700\nTerminalServer=1\n"
                       "[Recent IBServers]\nCount=1\nItem0=SRV1\n"
                       "[SRV1]\nServer=SRV1\nUserName=%3\nSharedFolder=/mnt/srv1\n")
            .arg(Enc(QStringLiteral("local")), Enc(QStringLiteral("remote")), Enc(QStringLiteral("recent"))));
    struct Case {
        // Blank and local names lead to the local section, and an exact match in the recent list
        // leads to that server's section. Everything else goes to the remote section, including
        // srv1, which differs from SRV1 only in case.
        const char* server;
        const char* user;
        // Comes from the chosen section and not from the name asked for: OTHER ends up with SRV9.
        const char* serverName;
        // A closing separator is added in the style of the path: /mnt/srv1 gets a slash, the SRV9
        // share a backslash.
        const char* sharedPath;
    };
    const Case cases[] = {
        {"", "local", "", ""},
        {"   ", "local", "", ""},
        {"localhost", "local", "", ""},
        {"127.0.0.1", "local", "", ""},
        {"localhost:3050", "local", "", ""},
        {"SRV1", "recent", "SRV1", "/mnt/srv1/"},
        {"srv1", "remote", "SRV9", "\\\\SRV9\\DATA\\"},
        {"OTHER", "remote", "SRV9", "\\\\SRV9\\DATA\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        TvkRunServerSettings run;
        // Used only for comparison and never dereferenced, because the load replaces the run's
        // settings and may free this object.
        const TvkDbServerSettings* empty = run.settings.get();
        auto connect = GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn(
            ini, QString::fromLatin1(c.server), 2025, Keys(), run, true);
        ASSERT_TRUE(connect);
        const TvkDbServerSettings* settings = run.settings.get();
        ASSERT_TRUE(settings);
        EXPECT_NE(settings, empty);
        EXPECT_EQ(connect->GetVarkenoDbserverSettings(), settings);
        // The run was made without a salt from the test, so the load must have put in the one from
        // the keys.
        EXPECT_EQ(run.fb40PasswordSalt, Keys().fb40PasswordSalt);
        EXPECT_EQ(settings->username(), QString::fromLatin1(c.user));
        EXPECT_EQ(settings->ServerName(), QString::fromLatin1(c.serverName));
        EXPECT_EQ(settings->SharedPath(), QString::fromLatin1(c.sharedPath));
        EXPECT_EQ(settings->fb25port(), QStringLiteral("3050"));
        // Only the remote section of the file has Portfb40 and TerminalServer, so these two are
        // checked for it alone.
        if (QString::fromLatin1(c.user) == QLatin1String("remote")) {
            EXPECT_EQ(settings->fb40Port(), QStringLiteral("6700"));
            EXPECT_TRUE(settings->FBTerminalServer);
        }
        if (QString::fromLatin1(c.user) == QLatin1String("local")) {
            EXPECT_EQ(settings->DatabasePath(), QStringLiteral("C:\\LOCAL.FDB"));
        }
    }
}

// A missing file is handled in two ways: the loading function returns null and leaves the run's
// settings in place, while LoadStartupServerSettings throws an error that names the path.
TEST(ServerSettings, MissingSettingsFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("zwin2025.ini"));
    TvkRunServerSettings run;
    // Holding a shared pointer keeps the old object alive, so the equality below cannot come from
    // a new object at a reused address.
    const std::shared_ptr<TvkDbServerSettings> original = run.settings;
    EXPECT_EQ(GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn(missing, QString(), 2025,
                                                                                   Keys(), run, false),
              nullptr);
    EXPECT_EQ(run.settings, original);
    try {
        LoadStartupServerSettings(run, missing, QString(), 2025, Keys());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("GetVarkenoDefaultFirebirdServerSpecificConnectionSettingsByZWinIniFn > NOT "
                                 "fileExists( zwinIniFn ) > ") +
                      missing);
    }
}

TEST(ServerSettings, StartupRaisesTheCeilingButNeverLowersIt) {
    QTemporaryDir dir;
    const QString fb40 = WriteFile(dir, QStringLiteral("[Local InterBase]\nfbprior=fb40\n"));
    // Starts with a ceiling of 2.5, which the file's fbprior=fb40 has to raise.
    TvkRunServerSettings run = RunSettings(V::nfb25);
    LoadStartupServerSettings(run, fb40, QString(), 2025, Keys());
    EXPECT_EQ(run.maxVersion, V::nfb40);
    EXPECT_EQ(run.settings->FBPrior(), V::nfb40);

    QTemporaryDir dir2;
    const QString fb25 = WriteFile(dir2, QStringLiteral("[Local InterBase]\nfbprior=fb25\nPortfb40=7100\n"));
    const TvkDbServerSettings* before = run.settings.get();
    // Made before the second load, so it holds the settings of the first file and keeps them alive
    // after the run has moved on.
    auto earlier = GetDefaultFBServerSpecificConnectSettings(run);
    LoadStartupServerSettings(run, fb25, QString(), 2025, Keys());
    EXPECT_EQ(run.maxVersion, V::nfb40);
    EXPECT_NE(run.settings.get(), before);
    EXPECT_EQ(run.settings->fb40Port(), QStringLiteral("7100"));
    // Connect settings made before still work on the settings they were made on, which they alone keep.
    EXPECT_EQ(dynamic_cast<TvkVarkenoDefaultFBServerSpecificConnectSettings&>(*earlier)
                  .GetVarkenoDbserverSettings(),
              before);
    // The first file names no 4.0 port, hence the default 6648.
    EXPECT_EQ(earlier->GetdatabaseNameBeforeConnect(QStringLiteral(":C:\\D\\2024\\F.FDB")),
              QStringLiteral("127.0.0.1/6648:C:\\D\\2024\\F.FDB"));
    auto later = GetDefaultFBServerSpecificConnectSettings(run);
    // The second file asks for 2.5, yet the 2024 folder still gives 4.0 because the ceiling was
    // not lowered. The port is now that file's 7100.
    EXPECT_EQ(later->GetdatabaseNameBeforeConnect(QStringLiteral(":C:\\D\\2024\\F.FDB")),
              QStringLiteral("127.0.0.1/7100:C:\\D\\2024\\F.FDB"));
}

// Two runs in one process: each connects by its own settings and its own highest generation, and connect
// settings keep their run's settings after the run itself has let them go.
TEST(ServerSettings, TwoRunsKeepTheirOwnSettingsAndGeneration) {
    QTemporaryDir dir1, dir2;
    const QString first = WriteFile(dir1, QStringLiteral("[Local InterBase]\nfbprior=fb40\nPortfb40=7100\n"));
    const QString second =
        WriteFile(dir2, QStringLiteral("[Local InterBase]\nfbprior=fb25\nPortfb40=7200\n"));
    TvkRunServerSettings firstRun;
    TvkRunServerSettings secondRun = RunSettings(V::nfb25);  // a run on Firebird 2.5 alone
    LoadStartupServerSettings(firstRun, first, QString(), 2025, Keys());
    auto firstConnect = GetDefaultFBServerSpecificConnectSettings(firstRun);
    // Drops the run's reference to the loaded settings, so from here on firstConnect is what keeps
    // them alive.
    firstRun = TvkRunServerSettings();
    LoadStartupServerSettings(secondRun, second, QString(), 2025, Keys());
    auto secondConnect = GetDefaultFBServerSpecificConnectSettings(secondRun);

    const QString name = QStringLiteral(":C:\\D\\2024\\F.FDB");
    EXPECT_EQ(firstConnect->GetdatabaseNameBeforeConnect(name),
              QStringLiteral("127.0.0.1/7100:C:\\D\\2024\\F.FDB"));
    // The path asks for 4.0, but this run's ceiling is 2.5 and its file does not raise it. The
    // address therefore gets 3050, although 7200 was loaded as the 4.0 port.
    EXPECT_EQ(secondConnect->GetdatabaseNameBeforeConnect(name),
              QStringLiteral("127.0.0.1/3050:C:\\D\\2024\\F.FDB"));
    EXPECT_EQ(secondRun.maxVersion, V::nfb25);
    EXPECT_EQ(secondRun.settings->fb40Port(), QStringLiteral("7200"));
    // Made now, on the run's fresh settings, the first run's connections no longer see the file's port.
    EXPECT_EQ(GetDefaultFBServerSpecificConnectSettings(firstRun)->GetdatabaseNameBeforeConnect(name),
              QStringLiteral("127.0.0.1/6648:C:\\D\\2024\\F.FDB"));
}
