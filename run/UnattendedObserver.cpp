#include "UnattendedObserver.h"

namespace {
// Step marks and the progress bar have nothing to show; a pause sleeps unless a signal ends it.
class BoxesOnly : public ProgressSink {
  public:
    explicit BoxesOnly(const UnattendedObserver::Box& box) : box_(box) {}
    void ShowStepRunning(int) override {}
    void ShowStepDone(int) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void MessageDlg(const QString& text, MessageKind kind) override {
        if (box_) box_(text, kind);
    }

  private:
    const UnattendedObserver::Box& box_;
};
}  // namespace

std::unique_ptr<ProgressSink> UnattendedObserver::Progress(int) {
    return std::make_unique<BoxesOnly>(box_);
}
