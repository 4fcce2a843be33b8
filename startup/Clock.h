#pragma once
// The program's clock: every "now" and "today" of the program is read here and nowhere else, so that
// what a run takes for today can be set in one place.

#include <QDateTime>

// The local date and time now.
QDateTime ClockNow();

// Sets the clock for as long as it lives: from its construction the clock reads the given local moment
// and runs on with real time from there. Settings nest; the previous one holds again afterwards. Meant
// for tests that run the program's code in their own process (a program started as a process of its own
// reads the system's clock).
class ClockSetting {
  public:
    explicit ClockSetting(const QDateTime& start);
    ~ClockSetting();
    ClockSetting(const ClockSetting&) = delete;
    ClockSetting& operator=(const ClockSetting&) = delete;

    struct State {
        bool set = false;
        QDateTime start;
        qint64 startedAtMs = 0;  // the system's clock, in milliseconds since the epoch, when set
    };

  private:
    State previous_;
};
