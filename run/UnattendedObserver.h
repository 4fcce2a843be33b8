#pragma once
// The observer of a run that nobody watches (a scheduled run): there is no page to draw, so it shows
// nothing; the run itself writes its error list, notes and revisions to standard error. A box of the work
// (a warning in the middle of a step) goes where the run's boxes go.

#include <functional>

#include "RateRun.h"

class UnattendedObserver : public RunObserver {
  public:
    using Box = std::function<void(const QString& text, MessageKind kind)>;
    explicit UnattendedObserver(Box box = {}) : box_(std::move(box)) {}

    std::unique_ptr<ProgressSink> Progress(int page) override;
    void Ended(int exitStatus) override { exitStatus_ = exitStatus; }
    // The status the run ended with; -1 while it has not ended.
    int ExitStatus() const { return exitStatus_; }

  private:
    Box box_;
    int exitStatus_ = -1;
};
