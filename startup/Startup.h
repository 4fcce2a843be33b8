#pragma once
// The start-up sequence, from the command line to the running window. Everything with a window or a
// database behind it comes in through StartupHooks, so the sequence runs without either in tests.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "AppKeys.h"
#include "DatabaseList.h"
#include "StandardTexts.h"
#include "StartupOptions.h"

struct StartupHooks {
    // Receives the run's standard texts (the Hungarian table) as the first step, before any box: the run's
    // message boxes, start-up's own error box included, and its connections read them from here on.
    std::function<void(const TStandardTexts& texts)> setStandardTexts;
    // The plain error box of start-up, caption StartupErrorCaption().
    std::function<void(const QString& text)> showErrorBox;
    // The Firebird client library, loaded with the process before the sequence (before any connection):
    // throws the load's error (no client found, or one without the OO API) when it did not load. Called
    // once, after the "/d" check, before the keys file. Optional.
    std::function<void()> requireDatabaseClient;
    // Loads the run's server settings from the business system's settings file (its credentials
    // deciphered with keys) and keeps them for runWizard; throws when the file is missing or unusable.
    std::function<void(const QString& zwinIniPath, const QString& serverName, const AppKeys& keys)>
        loadServerSettings;
    // Builds the run's context from the options, the keys and the server settings loaded before, creates
    // the wizard window over it and runs the event loop until it closes; returns the window's exit status.
    std::function<int(const TStartupOptions& options, std::shared_ptr<const AppKeys> keys)> runWizard;
    // A run over a list of databases ("/silent /list<file>"): runs every database of the list, as runWizard
    // runs one, and returns the run's exit status. The settings file was loaded for the command line's
    // "/server" before (loadServerSettings), so a missing one is a start-up error.
    std::function<int(const TStartupOptions& options, std::shared_ptr<const AppKeys> keys,
                      const DatabaseList& list)>
        runList;
    // Optional: receives the application title just before the window is created.
    std::function<void(const QString& title)> setApplicationTitle;
    // Optional: receives the text of a start-up error, once shown or written (for the run log).
    std::function<void(const QString& text)> startupErrorReported;
};

// Caption of the start-up error box.
QString StartupErrorCaption();
// Text shown when the command line names no database.
QString MissingDatabaseSwitchText();
// A list run given "/d" as well.
QString ListWithDatabaseSwitchText();
// Text shown when a local database file does not exist.
QString DatabaseNotFoundText(const QString& databaseName);
// The business system's settings file of the program year beside the executable.
QString ZwinIniPath(const QString& executableDir);
// The switches in short, in Hungarian: what the program started with "/?" writes to standard output,
// doing nothing else.
QString UsageText();
// Application title set before the window is created (the window replaces it).
QString StartupApplicationTitle();

// Runs the whole start-up; args[0] is the program path. The Hungarian standard texts are built first and
// handed to setStandardTexts (a failure while building them leaves the rest English). The keys file
// (AppKeys::FilePath()) is loaded once, after the "/d" check and the database client's, before the options
// are read. Returns the exit
// status: 0 in every orderly case, including start-up errors that were shown to the user. A scheduled run
// ("/silent /exitcode") shows no start-up box: the error goes to standard error and the status is esSettings;
// after the window it is what runWizard returned.
int RunStartup(const QStringList& args, const QString& executableDir, StartupHooks& hooks);
