/*
 * Maps a failure's kind to the process exit status and puts message text on standard error,
 * flushed at once, for runs that nobody watches.
 */
#include "ScheduledRun.h"

#include <cstdio>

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
    // Stands after the switch so that a value outside the enumerators also gets a status.
    return esOther;
}

void WriteToStandardError(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n')) bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
