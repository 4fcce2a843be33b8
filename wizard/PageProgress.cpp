#include "PageProgress.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "StepIndicator.h"
#include "VkDialogs.h"

namespace {
// The work blocks the one thread: the window repaints only when it is let.
void Repaint() {
    QCoreApplication::processEvents();
}
}  // namespace

void TPageProgress::ShowStepRunning(int step) {
    if (steps_) steps_->ShowStepRunning(step);
    Repaint();
}

void TPageProgress::ShowStepDone(int step) {
    if (steps_) steps_->ShowStepDone(step);
    Repaint();
}

void TPageProgress::SetProgressRange(int maximum) {
    if (bar_) {
        bar_->setRange(0, maximum);
        bar_->setValue(0);
        bar_->show();
    }
    Repaint();
}

void TPageProgress::StepProgress() {
    if (bar_) bar_->setValue(bar_->value() + 1);
    // Handling events after every row would cost more than the rows themselves.
    if (++rows_ < 32 && !sinceEvents_.hasExpired(50)) return;
    Repaint();
    rows_ = 0;
    sinceEvents_.restart();
}

void TPageProgress::MessageDlg(const QString& text, MessageKind kind) {
    dialogs_.MessageDlg(text, kind, mbOKOnly, 0);
}
