#pragma once
// The start-up sequence, from the command line to the running window. Everything with a window or a
// database behind it comes in through StartupHooks, so the sequence runs without either in tests.

#include <QString>
#include <QStringList>
#include <functional>

#include "StartupOptions.h"

struct StartupHooks {
    // The plain error box of start-up, caption StartupErrorCaption().
    std::function<void(const QString& text)> showErrorBox;
    // Replaces the process-wide server settings from the business system's settings file; throws when
    // the file is missing or unusable.
    std::function<void(const QString& zwinIniPath, const QString& serverName)> loadServerSettings;
    // Creates the wizard window for the run's options and runs the event loop until it closes; returns the
    // window's exit status.
    std::function<int(const TStartupOptions& options)> runWizard;
    // Optional: receives the application title just before the window is created.
    std::function<void(const QString& title)> setApplicationTitle;
};

// Caption of the start-up error box.
QString StartupErrorCaption();
// Text shown when the command line names no database.
QString MissingDatabaseSwitchText();
// Text shown when a local database file does not exist.
QString DatabaseNotFoundText(const QString& databaseName);
// The business system's settings file of the program year beside the executable.
QString ZwinIniPath(const QString& executableDir);
// Application title set before the window is created (the window replaces it).
QString StartupApplicationTitle();

// Runs the whole start-up; args[0] is the program path. Returns the exit status: 0 in every orderly case,
// including start-up errors that were shown to the user. A scheduled run ("/silent /exitcode") shows no
// start-up box: the error goes to standard error and the status is esSettings; after the window it is
// what runWizard returned.
int RunStartup(const QStringList& args, const QString& executableDir, StartupHooks& hooks);
