#pragma once
// The DatabaseInsert page: the five step marks of an import and the history import's progress bar.

#include "StepIndicator.h"

class QProgressBar;
class QWidget;

struct TDatabaseInsertPage {
    QWidget* page = nullptr;
    TStepIndicator steps;  // DatabaseImage1..5, DatabaseLabel1..5
    QProgressBar* pbDatabaseInsert = nullptr;

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TDatabaseInsertPage Build(QWidget* page);
};
