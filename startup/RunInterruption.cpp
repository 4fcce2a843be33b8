/*
 * Records a request to stop the run and turns it into a RunInterrupted exception at the next check
 * or wait. RequestInterruption() only sets an atomic flag; DeliverInterruption() then runs the
 * registered hooks, which end waits in progress. The request must come first, as a wait woken
 * without one returns early and does not throw.
 */
#include "RunInterruption.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

std::atomic<const char*> requestedSignal{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// Holds plain pointers without a lock, so hooks are registered, removed and delivered on one
// thread.
QList<InterruptionHook*>& Hooks() {
    static QList<InterruptionHook*> hooks;
    return hooks;
}

}  // namespace

void RequestInterruption(const char* signalName) {
    const char* none = nullptr;
    // Only the first request is kept. The pointer is stored, not the text, so the name must stay
    // valid for the rest of the run.
    requestedSignal.compare_exchange_strong(none, signalName);
}

bool InterruptionRequested() {
    return requestedSignal.load() != nullptr;
}

QString InterruptionMessage() {
    const char* name = requestedSignal.load();
    if (!name) return {};
    return QStringLiteral("A futás megszakadt (%1).").arg(QLatin1String(name));
}

void ThrowIfInterrupted() {
    if (InterruptionRequested()) throw RunInterrupted();
}

void SleepUnlessInterrupted(int milliseconds) {
    const int slice = 20;
    // 50 ms sleeps as 20, 20 and 10, with a check before each slice and one after the last.
    for (int slept = 0; slept < milliseconds; slept += slice) {
        ThrowIfInterrupted();
        QThread::msleep(static_cast<unsigned long>(qMin(slice, milliseconds - slept)));
    }
    ThrowIfInterrupted();
}

void WaitUnlessInterrupted(int milliseconds) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without the application's event loop nothing could wake the wait, so it polls instead.
    if (!app || QThread::currentThread() != app->thread()) {
        SleepUnlessInterrupted(milliseconds);
        return;
    }
    // A request delivered before the hook exists would not end the loop.
    ThrowIfInterrupted();
    if (milliseconds <= 0) return;
    // Declared before the hook, so it outlives the reference the hook captures.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The platform part delivers a signal through the event loop: the wait ends as soon as it does.
    const InterruptionHook hook([&loop] { loop.quit(); });
    timer.start(milliseconds);
    loop.exec();
    ThrowIfInterrupted();
}

InterruptionHook::InterruptionHook(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
    // Newest first: the innermost wait or call is told before the outer ones.
    Hooks().prepend(this);
}

InterruptionHook::~InterruptionHook() {
    Hooks().removeOne(this);
}

void DeliverInterruption() {
    // A hook may end another's life (a bank call's hook goes when its call returns): run only those still
    // registered.
    const QList<InterruptionHook*> hooks = Hooks();
    for (InterruptionHook* hook : hooks)
        if (Hooks().contains(hook)) hook->onRequest_();
}
