// The platform part of RunInterruption: how a termination signal becomes a request the event loop hears of.

#include <QCoreApplication>

#include "RunInterruption.h"

#ifdef Q_OS_WIN

#include <qt_windows.h>

namespace {
// Called on a thread of its own: the main thread hears of it through its event queue.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            RequestInterruption("SIGINT");
            break;
        case CTRL_CLOSE_EVENT:  // the console window was closed: the terminal hung up
        case CTRL_LOGOFF_EVENT:
            RequestInterruption("SIGHUP");
            break;
        default:  // CTRL_SHUTDOWN_EVENT
            RequestInterruption("SIGTERM");
            break;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &DeliverInterruption, Qt::QueuedConnection);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // After a close, log-off or shut-down event Windows ends the process as soon as this returns (or after
    // a few seconds at the latest): holding on gives the main thread that time to roll back and leave, and
    // its exit ends this thread too.
    Sleep(INFINITE);
    return TRUE;
}
}  // namespace

void WatchTerminationSignals() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

#else

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

int wakePipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    switch (signalNumber) {
        case SIGTERM:
            RequestInterruption("SIGTERM");
            break;
        case SIGINT:
            RequestInterruption("SIGINT");
            break;
        case SIGHUP:
            RequestInterruption("SIGHUP");
            break;
        default:
            break;
    }
    // Wakes the event loop; a full pipe already holds a wake-up.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void WatchTerminationSignals() {
    if (wakePipe[0] >= 0) return;
    if (pipe(wakePipe) != 0) return;
    for (const int fd : wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
        }
        DeliverInterruption();
    });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; the work notices the request at its next safe point.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

#endif
