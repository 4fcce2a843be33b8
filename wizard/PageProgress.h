#pragma once
// The window's side of a piece of work's progress: the step marks of the page that started it, its
// progress bar and the boxes of the step. The window handles its events after every mark, and while the
// bar advances row by row every few dozen rows, or sooner when 50 ms have passed.

#include <QElapsedTimer>

#include "ProgressSink.h"

class QProgressBar;
class TMessageDialogs;
class TStepIndicator;

class TPageProgress : public ProgressSink {
  public:
    // steps and bar may be null: a page without them lets those calls pass. The step's boxes are the run's.
    TPageProgress(TStepIndicator* steps, QProgressBar* bar, const TMessageDialogs& dialogs)
        : steps_(steps), bar_(bar), dialogs_(dialogs) {
        sinceEvents_.start();
    }

    void ShowStepRunning(int step) override;
    void ShowStepDone(int step) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;
    void MessageDlg(const QString& text, MessageKind kind) override;
    void Pause(int milliseconds) override { WaitUnlessInterrupted(milliseconds); }

  private:
    TStepIndicator* steps_;
    QProgressBar* bar_;
    const TMessageDialogs& dialogs_;
    QElapsedTimer sinceEvents_;  // since the window last handled its events while the bar advanced
    int rows_ = 0;               // advances since then
};
