#pragma once
// The Connect page: the five step marks of a fetch from the bank.

#include "PageProgress.h"
#include "StepIndicator.h"

class QWidget;

class TConnectPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit TConnectPage(QWidget* page);
    TPageProgress Progress(const TMessageDialogs& dialogs) {
        return TPageProgress(&steps_, nullptr, dialogs);
    }

  private:
    TStepIndicator steps_;  // ProcessImage1..5, ProcessLabel1..5
};
