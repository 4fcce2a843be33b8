/*
 * Gives a scheduler its two results: an exit status chosen by failure kind, and messages on
 * standard error as whole lines.
 */
#include "ScheduledRun.h"

#include "ConsoleText.h"

int ExitStatusOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::Settings:
            return esSettings;
        case FailureKind::Bank:
            return esBank;
        case FailureKind::Database:
            return esDatabase;
        case FailureKind::Data:
            return esData;
        case FailureKind::Interrupted:
        case FailureKind::Unknown:
            break;
    }
    // Also catches a kind added without a case, so no failure returns esFinished (0).
    return esOther;
}

void WriteToStandardError(const QString& text) {
    // An empty text has no final line break, so it writes a blank line.
    WriteStandardStream(StandardStream::Error,
                        text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
}
