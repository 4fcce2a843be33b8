#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP: a scheduler stopping a job, a shutdown, a closed terminal)
// ask the run to stop at its next safe point: a bank call in progress is aborted, an import not yet
// committed rolls back, the connection lets go of its LOCKUSER registration, and the run ends on
// ErrorFinish with InterruptionMessage().
//
// The request is process-wide state of necessity: a signal handler reaches nothing else. It is written once,
// by the first signal, and only read afterwards. The platform part (how a signal becomes a request and how
// the event loop hears of it) is WatchTerminationSignals() alone.

#include <QString>
#include <functional>

#include "AppError.h"

// Installs the handlers and the event loop's watch over them; needs the QCoreApplication. POSIX: sigaction
// and a self-pipe read by a QSocketNotifier; Windows: the console's control handler.
void WatchTerminationSignals();

// Records the request of the named signal ("SIGTERM"); the first one is kept. Safe in a signal handler and
// from any thread: it only stores a pointer to the static name.
void RequestInterruption(const char* signalName);
bool InterruptionRequested();
// "A futás megszakadt (SIGTERM)." with the first signal's name; empty before any.
QString InterruptionMessage();

// The error of a run stopped by a signal: the scheduled run's status 1.
class RunInterrupted : public AppError {
  public:
    RunInterrupted() : AppError(InterruptionMessage(), FailureKind::Interrupted) {}
};

// Raises RunInterrupted when a signal asked the run to stop: called at the work's safe points.
void ThrowIfInterrupted();

// Sleeps for milliseconds, or less when a signal asks the run to stop meanwhile (then RunInterrupted).
void SleepUnlessInterrupted(int milliseconds);

// Waits for milliseconds in a local event loop, so that the window repaints and the event loop hears of
// a termination signal: the signal ends the wait at once (then RunInterrupted). Without a
// QCoreApplication, or off the main thread, it sleeps as SleepUnlessInterrupted. Main thread only: the
// caller decides which events may be handled meanwhile (the window drops user input while its work runs).
void WaitUnlessInterrupted(int milliseconds);

// While it lives, onRequest runs on the main thread as soon as the event loop hears of a request (one made
// before the hook only when the loop hears of it later). Hooks run newest first. Main thread only.
class InterruptionHook {
  public:
    explicit InterruptionHook(std::function<void()> onRequest);
    ~InterruptionHook();
    InterruptionHook(const InterruptionHook&) = delete;
    InterruptionHook& operator=(const InterruptionHook&) = delete;

  private:
    friend void DeliverInterruption();
    std::function<void()> onRequest_;
};

// Runs the hooks; the platform part calls it on the main thread after a request.
void DeliverInterruption();
