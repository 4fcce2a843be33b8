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

namespace {

enum class Meeting {
    None,              // not another run's doing
    AnotherRun,        // another run's lock or key in the way
    KeyNobodyHoldsNow  // a key refused that no transaction holds once the attempt is rolled back
};

Meeting MeetingOf(const std::exception& e) {
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    if (!database) return Meeting::None;
    if (IsLockConflict(*database)) return Meeting::AnotherRun;
    // A key taken is only known to be another run's once it is known who holds it: a row stored before the
    // attempt looked would be met again however often it tried.
    if (const auto* taken = dynamic_cast<const InsertKeyTaken*>(&e); taken && IsUniqueKeyViolation(*taken)) {
        switch (taken->Holder()) {
            case KeyHolder::Uncommitted:
            case KeyHolder::New:
                return Meeting::AnotherRun;
            case KeyHolder::Nobody:
                return Meeting::KeyNobodyHoldsNow;
            case KeyHolder::Known:
                break;
        }
    }
    return Meeting::None;
}

}  // namespace

bool IsConcurrentWriteConflict(const std::exception& e) {
    return MeetingOf(e) == Meeting::AnotherRun;
}

int ConcurrentWriteAttempts() {
    bool ok = false;
    const int attempts = qEnvironmentVariableIntValue("ARFOLYAM_WRITE_ATTEMPTS", &ok);
    return ok && attempts > 0 ? attempts : 20;
}

void RetryOnConcurrentWrites(const std::function<void()>& attempt, const std::function<void(int)>& pause) {
    const int attempts = ConcurrentWriteAttempts();
    int nobodyHeldTheKey = 0;  // attempts in a row whose key nobody held
    for (int made = 1;; ++made) {
        try {
            attempt();
            return;
        } catch (const std::exception& e) {
            const Meeting meeting = MeetingOf(e);
            // A key that nobody holds by the time the attempt looks may have been the uncommitted write of
            // another run that has just rolled back to try again itself: the next attempts tell. Met so on
            // every look, the key is another of the row's own.
            nobodyHeldTheKey = meeting == Meeting::KeyNobodyHoldsNow ? nobodyHeldTheKey + 1 : 0;
            const bool again = meeting == Meeting::AnotherRun ||
                               (nobodyHeldTheKey > 0 && nobodyHeldTheKey < kKeyNobodyHoldsAttempts);
            if (!again) {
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
