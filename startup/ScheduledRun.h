#pragma once
// Runs started by a scheduler ("/silent /exitcode"): nobody is there to read a window or press a button,
// so the outcome goes to the exit status and the messages to standard error.

#include <QString>

#include "AppError.h"

// Exit status of a scheduled run. Without "/exitcode" the program always ends with 0.
enum ScheduledExitStatus {
    esFinished = 0,  // the rates were written (or there was nothing to write)
    esOther = 1,     // a failure of no known kind, or the run ended before it finished (a signal)
    esSettings = 2,  // start-up: command line, zwin2025.ini, keys file, missing database file
    esBank = 3,      // the bank could not be reached, or its answer could not be read
    esDatabase = 4,  // the business database could not be opened, read or written
    esData = 5,      // the bank's rates cannot be stored as they are (e.g. no rate day)
};

int ExitStatusOf(FailureKind kind);

// Writes text, followed by a line break unless it ends in one, to standard error as UTF-8.
void WriteToStandardError(const QString& text);
