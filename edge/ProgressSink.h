#pragma once
// How the work shows its progress while it runs: the step marks of the page's indicator, the progress bar
// and the boxes that belong in the middle of a step. The window implements it and decides, on every call,
// whether to let the window repaint; the work never reaches a page or the event loop.

#include <QString>

// Message kinds of the modal message box.
enum MessageKind { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // Step marks of the current page's indicator, numbered from 1.
    virtual void ShowStepRunning(int step) = 0;
    virtual void ShowStepDone(int step) = 0;
    // The DatabaseInsert page's progress bar: made visible at position 0 of maximum, then advanced by one.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void StepProgress() = 0;
    // A modal box with the OK button alone, shown at this moment of the step; returns when it is closed.
    virtual void MessageDlg(const QString& text, MessageKind kind) = 0;
};
