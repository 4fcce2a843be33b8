#include "Clock.h"

#include <mutex>

namespace {
// The fixture servers of the tests read the clock from threads of their own.
std::mutex clockMutex;
ClockSetting::State clockState;
}  // namespace

QDateTime ClockNow() {
    const QDateTime system = QDateTime::currentDateTime();
    std::lock_guard<std::mutex> lock(clockMutex);
    if (!clockState.set) return system;
    return clockState.start.addMSecs(system.toMSecsSinceEpoch() - clockState.startedAtMs);
}

ClockSetting::ClockSetting(const QDateTime& start) {
    const qint64 systemMs = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(clockMutex);
    previous_ = clockState;
    clockState = {true, start, systemMs};
}

ClockSetting::~ClockSetting() {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockState = previous_;
}
