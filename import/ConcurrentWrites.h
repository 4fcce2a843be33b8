#pragma once
// Two runs writing the same rates at once. The access layer's transactions do not wait for a lock, so the
// run that meets the other's uncommitted rows fails at once; it then rolls back, waits a little longer each
// time and does its whole transaction again, until the other has committed. Internal to the import library.

#include <exception>
#include <functional>

// Whether a failure is another transaction's write getting in the way: an update conflict, a deadlock, a
// lock conflict or timeout, or a key that a concurrent run stored first.
bool IsConcurrentWriteConflict(const std::exception& e);

// Runs attempt (one whole transaction, rolled back when it throws) until it succeeds or fails for another
// reason. A conflict that lasts through every attempt raises AppError (database kind) saying that another
// run was writing the same rates, followed by the server's text. A termination signal ends the waiting.
void RetryOnConcurrentWrites(const std::function<void()>& attempt);

// Attempts made before giving up: ARFOLYAM_WRITE_ATTEMPTS, else 20 (about a minute of pauses in all).
int ConcurrentWriteAttempts();
// The longest pause between two attempts, in milliseconds.
inline constexpr int kConcurrentWriteLongestPauseMs = 3000;
