#pragma once
// Two runs writing the same rates at once. The access layer's transactions do not wait for a lock, so the
// run that meets the other's uncommitted rows fails at once; it then rolls back, waits a little longer each
// time and does its whole transaction again, until the other has committed. Only such a meeting is tried
// again: any other failure, a key that was stored before the run looked included, is reported at once.
// Internal to the import library.

#include <exception>
#include <functional>

#include "FbClient.h"

// Who holds the key of a row an insert found taken, as a read of its own sees it once the attempt is
// rolled back.
enum class KeyHolder {
    Uncommitted,  // another transaction's write of the key, not committed yet
    New,          // a committed row the attempt did not see when it made sure the key was free
    Known,        // a committed row that was there when the attempt looked, or whose key it never looked for
    Nobody,       // no row of the key, committed or not: the server refused it for another key of the row
};

// An insert whose key the server found taken (a unique-key violation), with the way to find out who holds
// the key. The message and codes are the server's.
class InsertKeyTaken : public DatabaseError {
  public:
    InsertKeyTaken(const DatabaseError& error, std::function<KeyHolder()> holder)
        : DatabaseError(error), holder_(std::move(holder)) {}
    // explanation: which row met a stored one, in the user's words; reported before the server's text when
    // no other run's write is to blame (empty: the server's text alone).
    InsertKeyTaken(const DatabaseError& error, QString explanation, std::function<KeyHolder()> holder)
        : DatabaseError(error), holder_(std::move(holder)), explanation_(std::move(explanation)) {}
    // Runs a query on the attempt's connection: only after the attempt's transaction is rolled back.
    KeyHolder Holder() const { return holder_ ? holder_() : KeyHolder::Known; }
    const QString& Explanation() const { return explanation_; }

  private:
    std::function<KeyHolder()> holder_;
    QString explanation_;
};

// Whether the server refused a row for a key that is taken (a primary or unique key).
bool IsUniqueKeyViolation(const DatabaseError& e);
// Whether the server refused a statement because another transaction holds a lock or a write not
// committed yet in its way (an update conflict, a deadlock, a lock conflict or timeout).
bool IsLockConflict(const DatabaseError& e);

// Whether a failure, once its attempt is rolled back, is another run's write getting in the way: an
// update conflict, a deadlock, a lock conflict or timeout; or an inserted key that another transaction
// holds uncommitted or committed after the attempt looked. A key that was stored before (or never looked
// for), or one no transaction holds at all (another unique key of the row taken), would be met again by
// every attempt: no conflict. Anything else is none either.
bool IsConcurrentWriteConflict(const std::exception& e);

// Runs attempt (one whole transaction, rolled back when it throws) until it succeeds or fails for another
// reason, with pause (milliseconds) between two attempts. A key found taken that no transaction holds is
// tried again (the holder may have rolled back to try again itself in the meantime); found so on
// kKeyNobodyHoldsAttempts attempts in a row, or found stored before, it is reported with its explanation,
// when it has one, and the server's text. A
// conflict that lasts through every attempt raises AppError (database kind) saying that another run was
// writing the same rates, followed by the server's text. A termination signal ends the waiting: pause raises
// RunInterrupted.
void RetryOnConcurrentWrites(const std::function<void()>& attempt, const std::function<void(int)>& pause);

// Attempts made before giving up: ARFOLYAM_WRITE_ATTEMPTS, else 20 (about a minute of pauses in all).
int ConcurrentWriteAttempts();
// Attempts in a row whose key no transaction holds before the key counts as the row's own (about two seconds
// of pauses).
inline constexpr int kKeyNobodyHoldsAttempts = 3;
// The longest pause between two attempts, in milliseconds.
inline constexpr int kConcurrentWriteLongestPauseMs = 3000;
