/*
 * Reruns a whole write transaction when it collided with another one, telling collisions from
 * other failures by the Firebird error codes in the exception. Any other failure leaves the loop
 * at once, unchanged. The attempt must undo its own work before it throws, since nothing is rolled
 * back here.
 */
#include "ConcurrentWrites.h"

#include <ibase.h>

#include <QRandomGenerator>

#include "AppError.h"
#include "FbClient.h"
#include "RunInterruption.h"

bool IsConcurrentWriteConflict(const std::exception& e) {
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    if (!database) return false;
    for (const long code : {isc_update_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout,
                            isc_unique_key_violation, isc_no_dup})
        if (database->has(code)) return true;
    return false;
}

int ConcurrentWriteAttempts() {
    bool ok = false;
    const int attempts = qEnvironmentVariableIntValue("ARFOLYAM_WRITE_ATTEMPTS", &ok);
    return ok && attempts > 0 ? attempts : 20;
}

void RetryOnConcurrentWrites(const std::function<void()>& attempt) {
    const int attempts = ConcurrentWriteAttempts();
    for (int made = 1;; ++made) {
        try {
            attempt();
            return;
        } catch (const std::exception& e) {
            if (!IsConcurrentWriteConflict(e)) throw;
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
        const int pause = qMin(250 << qMin(made - 1, 4), kConcurrentWriteLongestPauseMs);
        // The base pause doubles from 250 ms and is then capped: 250, 500, 1000, 2000, then 3000
        // instead of 4000. The shift stops at 4, so it cannot overflow. The random part adds
        // between 0 and half of the base.
        SleepUnlessInterrupted(pause + static_cast<int>(QRandomGenerator::global()->bounded(pause / 2 + 1)));
    }
}
