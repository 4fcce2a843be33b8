/*
 * Runs the program's start-up with recording hooks in place of the database client, the settings
 * reader, the message box and the window, and compares the calls made with the expected list. A
 * run hands on the standard texts, looks for "/d", asks for the database client, loads the keys
 * and the settings, checks a local database file, sets the title and opens the window. An error
 * ends it at the step where it arose. The order matters, because it decides which error the user
 * sees when several things are wrong at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "AppError.h"
#include "QtPrint.h"
#include "ScheduledRun.h"
#include "Startup.h"
#include "StartupOptions.h"

namespace {
// Records every hook call in order, as one line each.
class SequenceTest : public ::testing::Test {
  protected:
    // Gives each test its own folder with a database file in it and hooks that note their calls.
    // The client hook and the error report hook stay unset, which start-up accepts; the tests that
    // need them set them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The program's folder ends in a slash, and Settings() relies on that when it puts the
        // file name right after it.
        exeDir = dir.path() + QLatin1Char('/');
        database = dir.filePath(QStringLiteral("CEG.FDB"));
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is no real database. Start-up checks that the file is there, and the window
        // that would open it is replaced by a hook.
        f.write("x");
        f.close();
        // This call is not added to the list; it keeps a copy of the calls made so far and a
        // counter instead. The lists expected by the other tests thus need no entry for it.
        hooks.setStandardTexts = [this](const TStandardTexts& texts) {
            handedTexts = texts;
            callsBeforeTexts = calls;
            ++textsHanded;
        };
        hooks.showErrorBox = [this](const QString& text) { calls << QStringLiteral("box:") + text; };
        // The call is noted before the error is thrown, so a failing settings step still appears
        // in the list, followed by the box.
        hooks.loadServerSettings = [this](const QString& path, const QString& server, const AppKeys& keys) {
            calls << QStringLiteral("settings:%1|%2").arg(path, server);
            // Only the address is kept. It is compared with the keys handed to the window and is
            // not to be read through, since nothing here keeps the object alive.
            settingsKeys = &keys;
            if (!settingsError.isEmpty()) throw AppError(settingsError);
        };
        hooks.setApplicationTitle = [this](const QString& title) {
            calls << QStringLiteral("title:") + title;
        };
        // Stands for the window: it keeps what start-up handed over and then either throws or
        // returns the status set by the test.
        hooks.runWizard = [this](const TStartupOptions& options, std::shared_ptr<const AppKeys> keys) {
            wizardOptions = options;
            wizardKeys = std::move(keys);
            calls << QStringLiteral("wizard:") + options.DatabaseName;
            if (!wizardError.isEmpty()) throw AppError(wizardError);
            return wizardResult;
        };
    }

    // Puts the program's own path in front, as in a real command line, so the tests list just the
    // switches. It returns the exit status.
    int Run(QStringList rest) {
        rest.prepend(exeDir + QStringLiteral("arfolyam"));
        return RunStartup(rest, exeDir, hooks);
    }

    // The line the settings hook notes for this program folder, with an empty server name unless
    // one is given.
    QString Settings(const QString& server = {}) const {
        return QStringLiteral("settings:%1zwin2025.ini|%2").arg(exeDir, server);
    }

    QTemporaryDir dir;
    QString exeDir, database, settingsError, wizardError;
    int wizardResult = 0;
    TStartupOptions wizardOptions;          // what start-up handed to the window
    const AppKeys* settingsKeys = nullptr;  // the keys the settings were read with
    // Shares ownership of the keys, so they can still be examined after the run has ended.
    std::shared_ptr<const AppKeys> wizardKeys;
    TStandardTexts handedTexts;    // the standard texts start-up handed on
    QStringList callsBeforeTexts;  // the hook calls made before them
    int textsHanded = 0;
    StartupHooks hooks;
    QStringList calls;
};

const QString kTitle = QStringLiteral("title:Varkeno Árfolyamlekérdező 2023");
}  // namespace

TEST_F(SequenceTest, NoDatabaseSwitch) {
    const QStringList cases[] = {{}, {QStringLiteral("/silent"), QStringLiteral("/serverSRV01")}};
    // "/silent" alone does not suppress the box, and the server switch does not stand in for "/d".
    // No settings line appears, so the run ended before that step.
    for (const QStringList& rest : cases) {
        calls.clear();
        EXPECT_EQ(Run(rest), 0);
        EXPECT_EQ(calls, QStringList{QStringLiteral("box:") + MissingDatabaseSwitchText()}) << rest.size();
    }
    EXPECT_TRUE(MissingDatabaseSwitchText().contains(QStringLiteral("/d")));
    EXPECT_TRUE(MissingDatabaseSwitchText().contains(QStringLiteral("Varkeno Ügyviteli Rendszer")));
}

TEST_F(SequenceTest, EmptyArgumentListIsTheNoDatabaseError) {
    // The list lacks even the program's name, so start-up may not take a first element for
    // granted.
    EXPECT_EQ(RunStartup({}, exeDir, hooks), 0);
    EXPECT_EQ(calls, QStringList{QStringLiteral("box:") + MissingDatabaseSwitchText()});
}

TEST_F(SequenceTest, LocalDatabaseRunsTheWizard) {
    EXPECT_EQ(Run({QStringLiteral("/d") + database, QStringLiteral("/silent"), QStringLiteral("/bOTP")}), 0);
    // The title is set after the checks and before the window opens, so a run that fails a check
    // shows none.
    EXPECT_EQ(calls, (QStringList{Settings(), kTitle, QStringLiteral("wizard:") + database}));
    EXPECT_TRUE(wizardOptions.Silent);
    EXPECT_EQ(wizardOptions.BankCode, QStringLiteral("OTP"));
}

TEST_F(SequenceTest, MissingLocalDatabase) {
    const QString missing = dir.filePath(QStringLiteral("NINCS.FDB"));
    EXPECT_EQ(Run({QStringLiteral("/d") + missing}), 0);
    // The settings were read before the file was looked for, and neither the title nor the window
    // followed.
    EXPECT_EQ(calls, (QStringList{Settings(),
                                  QStringLiteral("box:A megadott adatbázis nem létezik!\r\n\n") + missing}));
}

TEST_F(SequenceTest, EmptyDatabaseValueIsAMissingDatabase) {
    // The switch is there but its value is empty, so this is not the error of a missing "/d": the
    // run gets as far as the settings and then reports a database with an empty name.
    EXPECT_EQ(Run({QStringLiteral("/d")}), 0);
    EXPECT_EQ(calls, (QStringList{Settings(), QStringLiteral("box:") + DatabaseNotFoundText(QString())}));
}

TEST_F(SequenceTest, FolderIsNotADatabaseFile) {
    // The folder exists, so a check of mere existence would let it through to the window; it must
    // be a file.
    EXPECT_EQ(Run({QStringLiteral("/d") + dir.path()}), 0);
    EXPECT_EQ(calls, (QStringList{Settings(), QStringLiteral("box:") + DatabaseNotFoundText(dir.path())}));
}

TEST_F(SequenceTest, RelativePathIsTakenAgainstTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const int status = Run({QStringLiteral("/dCEG.FDB")});
    // The current folder is the whole process's, so it is put back right after the run and before
    // the results are checked.
    QDir::setCurrent(before);
    EXPECT_EQ(status, 0);
    // The name reaches the window as it was typed; the check does not turn it into a full path.
    EXPECT_EQ(calls, (QStringList{Settings(), kTitle, QStringLiteral("wizard:CEG.FDB")}));
}

TEST_F(SequenceTest, LinksAreFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "a link on Windows is a shortcut file, which /d never names";
#endif
    const QString link = dir.filePath(QStringLiteral("link.fdb"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.fdb"));
    ASSERT_TRUE(QFile::link(database, link));
    // The target does not exist, which a symbolic link allows; the link itself is there all the
    // same.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.fdb")), dangling));

    Run({QStringLiteral("/d") + link});
    // The window gets the name of the link and not that of the file behind it.
    EXPECT_EQ(calls.last(), QStringLiteral("wizard:") + link);
    calls.clear();
    Run({QStringLiteral("/d") + dangling});
    // A link to nothing counts as a missing database, and the message names the link the user
    // gave.
    EXPECT_EQ(calls.last(), QStringLiteral("box:") + DatabaseNotFoundText(dangling));
}

TEST_F(SequenceTest, ServerNameSkipsTheFileCheck) {
    // With a server given, the path is one on the server's machine, where a check on this one
    // would say nothing. The file is absent here and the window still opens.
    EXPECT_EQ(Run({QStringLiteral("/dC:\\DATA\\NINCS.FDB"), QStringLiteral("/serverSRV01")}), 0);
    EXPECT_EQ(calls, (QStringList{Settings(QStringLiteral("SRV01")), kTitle,
                                  QStringLiteral("wizard:C:\\DATA\\NINCS.FDB")}));
}

// The settings file is looked at before the database, so its error wins when both are missing.
TEST_F(SequenceTest, SettingsErrorIsShownAndEndsTheRun) {
    settingsError = QStringLiteral("Nem található a beállítási fájl: zwin2025.ini");
    EXPECT_EQ(Run({QStringLiteral("/d") + dir.filePath(QStringLiteral("NINCS.FDB"))}), 0);
    // The database is missing as well, but the run has already ended, so one box appears and not
    // two.
    EXPECT_EQ(calls, (QStringList{Settings(), QStringLiteral("box:") + settingsError}));
}

// The database client (loaded with the process) is asked for right after "/d", before the keys file and the
// settings: without it no step could reach the database. Its error is a start-up error like the others.
TEST_F(SequenceTest, MissingDatabaseClientEndsStartUpBeforeTheSettings) {
    const QString clientError = QStringLiteral("Nem tölthető be a Firebird adatbázis-kliens (fbclient.dll)");
    // Takes the place of the real check for the client and fails as that would, with an error of
    // the settings kind.
    hooks.requireDatabaseClient = [this, clientError] {
        calls << QStringLiteral("client");
        throw AppError(clientError, FailureKind::Settings);
    };
    // Without "/d" the client is not asked for: the list holds the box and no "client" line.
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(calls, QStringList{QStringLiteral("box:") + MissingDatabaseSwitchText()});

    calls.clear();
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("client"), QStringLiteral("box:") + clientError}));

    calls.clear();
    // The same failure in a scheduled run gives no box, and the status tells the scheduler
    // instead.
    EXPECT_EQ(Run({QStringLiteral("/d") + database, QStringLiteral("/silent"), QStringLiteral("/exitcode")}),
              esSettings);
    EXPECT_EQ(calls, QStringList{QStringLiteral("client")});

    // A client that loaded lets the run go on.
    calls.clear();
    // The hook is replaced by one that returns normally, and the usual sequence follows after the
    // "client" line.
    hooks.requireDatabaseClient = [this] { calls << QStringLiteral("client"); };
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("client"), Settings(), kTitle,
                                  QStringLiteral("wizard:") + database}));
}

TEST_F(SequenceTest, WizardErrorIsShown) {
    wizardError = QStringLiteral("ablak hiba");
    // An error thrown by the window is caught by start-up and shown in the same kind of box; it
    // does not leave RunStartup, and the status stays 0.
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls.last(), QStringLiteral("box:ablak hiba"));
}

TEST_F(SequenceTest, ExitStatusIsZeroWhateverTheLoopReturns) {
    // Any status but 0 would do. Without the two switches of a scheduled run it is dropped.
    wizardResult = 3;
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls.last(), QStringLiteral("wizard:") + database);
}

// A scheduled run ("/silent /exitcode") has nobody to close a box: start-up errors end it with the
// settings status instead, and the window's status is passed on.
TEST_F(SequenceTest, ScheduledRunShowsNoStartupBoxAndReportsTheStatus) {
    const QString scheduled[] = {QStringLiteral("/silent"), QStringLiteral("/exitcode")};
    // Even the missing "/d" is reported by status alone here, and nothing at all has been called.
    EXPECT_EQ(Run({scheduled[0], scheduled[1]}), esSettings);
    EXPECT_TRUE(calls.isEmpty()) << calls.join('|').toStdString();

    calls.clear();
    EXPECT_EQ(
        Run({QStringLiteral("/d") + dir.filePath(QStringLiteral("NINCS.FDB")), scheduled[0], scheduled[1]}),
        esSettings);
    EXPECT_EQ(calls, QStringList{Settings()});

    calls.clear();
    settingsError = QStringLiteral("Nem található a beállítási fájl: zwin2025.ini");
    EXPECT_EQ(Run({QStringLiteral("/d") + database, scheduled[0], scheduled[1]}), esSettings);
    EXPECT_EQ(calls, QStringList{Settings()});

    calls.clear();
    settingsError.clear();
    // The status of the window has to come through unchanged. It differs from the settings status
    // the cases before ended with, so the two cannot be confused.
    wizardResult = esBank;
    EXPECT_EQ(Run({QStringLiteral("/d") + database, scheduled[0], scheduled[1]}), esBank);
    EXPECT_EQ(calls.last(), QStringLiteral("wizard:") + database);
}

// Without "/silent" the switch changes nothing: the box is shown and the status stays 0.
TEST_F(SequenceTest, ExitCodeSwitchAloneChangesNothing) {
    EXPECT_EQ(
        Run({QStringLiteral("/d") + dir.filePath(QStringLiteral("NINCS.FDB")), QStringLiteral("/exitcode")}),
        0);
    EXPECT_EQ(calls, (QStringList{Settings(), QStringLiteral("box:") + DatabaseNotFoundText(dir.filePath(
                                                                           QStringLiteral("NINCS.FDB")))}));
    calls.clear();
    // The window reports a failure, but "/exitcode" has no effect without "/silent", so the caller
    // still gets 0.
    wizardResult = esBank;
    EXPECT_EQ(Run({QStringLiteral("/d") + database, QStringLiteral("/exitcode")}), 0);
}

TEST(ScheduledRun, OneStatusPerKindOfFailure) {
    // The numbers are written out because schedulers and scripts compare with them; a renumbered
    // constant would pass the other tests, which use the names, but not this one. None is 0, which
    // would read as success.
    EXPECT_EQ(ExitStatusOf(FailureKind::Settings), 2);
    EXPECT_EQ(ExitStatusOf(FailureKind::Bank), 3);
    EXPECT_EQ(ExitStatusOf(FailureKind::Database), 4);
    EXPECT_EQ(ExitStatusOf(FailureKind::Data), 5);
    EXPECT_EQ(ExitStatusOf(FailureKind::Unknown), 1);
}

// The keys file is read once: the settings are read with the keys the window's run gets, and an empty
// "/p" takes their password.
TEST_F(SequenceTest, KeysAreLoadedOnceAndHandedOn) {
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    // The checks below read through this pointer, so the test has to stop here if the window was
    // given no keys.
    ASSERT_TRUE(wizardKeys);
    // The addresses are compared, not the contents: a second load would give equal keys in another
    // object and fail here.
    EXPECT_EQ(settingsKeys, wizardKeys.get());
    EXPECT_FALSE(wizardKeys->commandLinePassword.isEmpty());
    // The command line here has no password, so the one from the keys file takes its place.
    EXPECT_EQ(wizardOptions.Password, wizardKeys->commandLinePassword);
    EXPECT_EQ(wizardKeys->cipherTable, AppKeys::Load(AppKeys::FilePath()).cipherTable);
}

// A missing keys file ends the run like a missing settings file, before the settings are read; without
// "/d" the keys are never needed.
TEST_F(SequenceTest, MissingKeysFileIsAStartupError) {
    const QString missing = dir.filePath(QStringLiteral("nincs-kulcs.ini"));
    const QByteArray saved = qgetenv("ARFOLYAM_KEYS");
    // The guard puts the variable back however the test is left, so later tests in this process
    // find their keys file again. A variable that was unset is removed and not set to an empty
    // value.
    const auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("ARFOLYAM_KEYS");
        else
            qputenv("ARFOLYAM_KEYS", saved);
    });
    qputenv("ARFOLYAM_KEYS", missing.toLocal8Bit());
    const QString keysError = QStringLiteral("box:A kulcsfájl nem található: ") + missing;
    // The switches of a run, the status it must return and the calls it must make.
    struct Case {
        QStringList rest;
        int status;
        QStringList calls;
    };
    // A password on the command line does not make the keys file unnecessary. In the scheduled
    // case the list is empty, as there is neither a box nor a settings step. Without "/d" the
    // missing file is not noticed at all.
    const Case cases[] = {
        {{QStringLiteral("/d") + database}, 0, {keysError}},
        {{QStringLiteral("/d") + database, QStringLiteral("/pjelszo")}, 0, {keysError}},
        {{QStringLiteral("/d") + database, QStringLiteral("/silent"), QStringLiteral("/exitcode")},
         esSettings,
         {}},
        {{QStringLiteral("/silent")}, 0, {QStringLiteral("box:") + MissingDatabaseSwitchText()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest.join(' ').toStdString());
        // The fixture lives through all the cases, so the calls of the one before have to be
        // cleared.
        calls.clear();
        EXPECT_EQ(Run(c.rest), c.status);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(SequenceTest, TitleHookIsOptional) {
    // An unset hook leaves its step out; the rest of the sequence stays the same.
    hooks.setApplicationTitle = nullptr;
    EXPECT_EQ(Run({QStringLiteral("/d") + database}), 0);
    EXPECT_EQ(calls, (QStringList{Settings(), QStringLiteral("wizard:") + database}));
}

// The run's standard texts are the Hungarian table, handed on once and before anything else: before the
// first box, the settings and the window, also when start-up ends with an error box at once.
TEST_F(SequenceTest, HungarianTextsAreHandedOnFirst) {
    const QStringList cases[] = {{}, {QStringLiteral("/d") + database}};
    for (const QStringList& rest : cases) {
        SCOPED_TRACE(rest.join(' ').toStdString());
        calls.clear();
        // Emptied before each run, so the comparison below cannot succeed on the texts of the run
        // before.
        handedTexts = TStandardTexts();
        textsHanded = 0;
        Run(rest);
        EXPECT_EQ(textsHanded, 1);
        EXPECT_TRUE(callsBeforeTexts.isEmpty()) << callsBeforeTexts.join(' ').toStdString();
        // Without this the check above would prove little: a run that called nothing would have an
        // empty list as well.
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_TRUE(handedTexts == TStandardTexts::Hungarian());
        EXPECT_EQ(handedTexts.ResourceString(QStringLiteral("Error")), QStringLiteral("Hiba"));
    }
}

TEST(StartupPaths, SettingsFileBesideTheExecutable) {
    // A separator is added only where the folder does not end in one. The third check shows that a
    // closing backslash counts as one too.
    EXPECT_EQ(ZwinIniPath(QStringLiteral("/opt/varkeno/")), QStringLiteral("/opt/varkeno/zwin2025.ini"));
    EXPECT_EQ(ZwinIniPath(QStringLiteral("/opt/varkeno")), QStringLiteral("/opt/varkeno/zwin2025.ini"));
    EXPECT_EQ(ZwinIniPath(QStringLiteral("C:\\Varkeno\\")), QStringLiteral("C:\\Varkeno\\zwin2025.ini"));
}

TEST(StartupTexts, Captions) {
    EXPECT_EQ(StartupErrorCaption(), QStringLiteral("Varkeno Árfolyamlekérdező - Hiba"));
    EXPECT_EQ(DatabaseNotFoundText(QStringLiteral("C:\\X.FDB")),
              QStringLiteral("A megadott adatbázis nem létezik!\r\n\nC:\\X.FDB"));
}

// The run log records a run that ended in start-up: every start-up error reaches the hook once, shown in a
// box or written for a scheduler alike.
TEST_F(SequenceTest, StartupErrorsReachTheRunLogsHook) {
    QStringList reported;
    // The hook writes into a list local to this test, so it must not be called after the test body
    // ends.
    hooks.startupErrorReported = [&reported](const QString& text) { reported << text; };
    const QString missing = dir.filePath(QStringLiteral("NINCS.FDB"));
    Run({QStringLiteral("/d") + missing});
    // No box is shown for this run, but the text still has to arrive, or the log would lack the
    // reason for the failure.
    Run({QStringLiteral("/d") + missing, QStringLiteral("/silent"), QStringLiteral("/exitcode")});
    Run({});
    settingsError = QStringLiteral("Nem található a beállítási fájl: zwin2025.ini");
    Run({QStringLiteral("/d") + database});
    // Four runs with one error each give four entries, so a report made twice or left out shows at
    // once.
    EXPECT_EQ(reported, (QStringList{DatabaseNotFoundText(missing), DatabaseNotFoundText(missing),
                                     MissingDatabaseSwitchText(), settingsError}));

    reported.clear();
    settingsError.clear();
    Run({QStringLiteral("/d") + database});
    EXPECT_TRUE(reported.isEmpty()) << "a run that reached the window reported no start-up error";
}
