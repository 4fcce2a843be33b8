#pragma once
// The DatabaseInsert page: the five step marks of an import and the history import's progress bar.

#include "PageProgress.h"
#include "StepIndicator.h"

class QProgressBar;
class QWidget;

class TDatabaseInsertPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit TDatabaseInsertPage(QWidget* page);
    TPageProgress Progress(const TMessageDialogs& dialogs) { return TPageProgress(&steps_, bar_, dialogs); }

  private:
    TStepIndicator steps_;  // DatabaseImage1..5, DatabaseLabel1..5
    QProgressBar* bar_;     // pbDatabaseInsert
};
