// Start-up with the real settings routine of the business system's settings file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FbTestServer.h"
#include "QtPrint.h"
#include "Startup.h"
#include "StartupOptions.h"
#include "vkNoDBServerSettings.h"

namespace {
// Runs start-up against a real zwin2025.ini in a temporary program folder, while the box and the
// window are still only recorded. The loaded settings stay in serverSettings, where a test can
// read them after the run.
class RealSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        exeDir = dir.path() + QLatin1Char('/');
        hooks.setStandardTexts = [](const TStandardTexts&) {};  // no boxes here that would read them
        hooks.showErrorBox = [this](const QString& text) { calls << QStringLiteral("box:") + text; };
        // The line is added before the load, so a failing load shows up as "settings" followed by
        // the box. Errors are not caught here; they pass on to RunStartup, which turns them into
        // that box.
        hooks.loadServerSettings = [this](const QString& path, const QString& server, const AppKeys& keys) {
            calls << QStringLiteral("settings");
            LoadStartupServerSettings(serverSettings, path, server, 2025, keys);
        };
        hooks.runWizard = [this](const TStartupOptions& options, std::shared_ptr<const AppKeys>) {
            wizardOptions = options;
            calls << QStringLiteral("wizard");
            return 0;
        };
    }

    // Nothing clears calls here, so a test that compares the whole list can run start-up once
    // only.
    int Run(const QStringList& rest) {
        return RunStartup(QStringList{exeDir + QStringLiteral("arfolyam")} + rest, exeDir, hooks);
    }

    QTemporaryDir dir;
    QString exeDir;
    StartupHooks hooks;
    QStringList calls;
    TStartupOptions wizardOptions;        // what start-up handed to the window
    TvkRunServerSettings serverSettings;  // the run's, as start-up loads them
};
}  // namespace

// Both files are missing: the settings file is reported, the database never.
TEST_F(RealSettingsTest, MissingSettingsFileIsReportedBeforeAMissingDatabase) {
    EXPECT_EQ(Run({QStringLiteral("/d") + dir.filePath(QStringLiteral("NINCS.FDB"))}), 0);
    // Stops the test before calls[0] and calls[1] are read from a list that is too short.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringLiteral("settings"));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("box:"))) << calls[1].toStdString();
    // The message has to carry the full path of the settings file, so the user can see which
    // folder was searched.
    EXPECT_TRUE(calls[1].contains(exeDir + QStringLiteral("zwin2025.ini"))) << calls[1].toStdString();
    EXPECT_FALSE(calls[1].contains(QStringLiteral("NINCS.FDB"))) << calls[1].toStdString();
}

// The values written to the file are checked again in serverSettings after the run, which proves
// that the file was really read and that the settings outlive start-up.
TEST_F(RealSettingsTest, SettingsFileBesideTheExecutableIsLoaded) {
    fbtest::ZwinLocal local;
    local.userName25 = QStringLiteral("KONYVELO");
    local.password25 = QStringLiteral("titok25");
    local.fbprior = QStringLiteral("fb40");  // a fresh settings object says fb25
    fbtest::WriteZwinIni(exeDir + QStringLiteral("zwin2025.ini"), local);
    const QString database = dir.filePath(QStringLiteral("CEG.FDB"));
    // An empty file is enough, since start-up only checks that the file is there and the window
    // that would open it is a hook.
    QFile f(database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings"), QStringLiteral("wizard")}));
    EXPECT_EQ(serverSettings.settings->FBPrior(), TVarkenoFirebirdVersions::nfb40);
    EXPECT_EQ(serverSettings.settings->username(), QStringLiteral("KONYVELO"));
    EXPECT_EQ(wizardOptions.DatabaseName, database);
}
