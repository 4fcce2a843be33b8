#include "ConcurrentWrites.h"

#include <ibase.h>

#include <QRandomGenerator>

#include "AppError.h"

bool IsUniqueKeyViolation(const DatabaseError& e) {
    return e.has(isc_unique_key_violation) || e.has(isc_no_dup);
}

bool IsLockConflict(const DatabaseError& e) {
    for (const long code : {isc_update_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout})
        if (e.has(code)) return true;
    return false;
}

bool IsConcurrentWriteConflict(const std::exception& e) {
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    if (!database) return false;
    if (IsLockConflict(*database)) return true;
    // A key taken is only known to be another run's once it is known who holds it: a row stored before the
    // attempt looked, or a key no transaction holds, would be met again however often it tried.
    if (const auto* taken = dynamic_cast<const InsertKeyTaken*>(&e); taken && IsUniqueKeyViolation(*taken)) {
        const KeyHolder holder = taken->Holder();
        return holder == KeyHolder::Uncommitted || holder == KeyHolder::New;
    }
    return false;
}

int ConcurrentWriteAttempts() {
    bool ok = false;
    const int attempts = qEnvironmentVariableIntValue("ARFOLYAM_WRITE_ATTEMPTS", &ok);
    return ok && attempts > 0 ? attempts : 20;
}

void RetryOnConcurrentWrites(const std::function<void()>& attempt, const std::function<void(int)>& pause) {
    const int attempts = ConcurrentWriteAttempts();
    for (int made = 1;; ++made) {
        try {
            attempt();
            return;
        } catch (const std::exception& e) {
            if (!IsConcurrentWriteConflict(e)) {
                const auto* taken = dynamic_cast<const InsertKeyTaken*>(&e);
                if (!taken || taken->Explanation().isEmpty()) throw;
                throw AppError(taken->Explanation() +
                                   QStringLiteral(" Az adatbázis nem változott. A szerver üzenete: ") +
                                   ExceptionMessage(e),
                               FailureKind::Database);
            }
            if (made >= attempts)
                throw AppError(
                    QStringLiteral(
                        "Egy másik futás ugyanekkor ugyanezeket az árfolyamokat írta az adatbázisba, "
                        "ezért %1 próbálkozás után sem sikerült a beírás. A szerver üzenete: ")
                            .arg(made) +
                        ExceptionMessage(e),
                    FailureKind::Database);
        }
        // Growing pauses with a random part, so that two runs that met do not meet again in step.
        const int step = qMin(250 << qMin(made - 1, 4), kConcurrentWriteLongestPauseMs);
        const int milliseconds = step + static_cast<int>(QRandomGenerator::global()->bounded(step / 2 + 1));
        pause(milliseconds);
    }
}
