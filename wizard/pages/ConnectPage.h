#pragma once
// The Connect page: the five step marks of a fetch from the bank.

#include "StepIndicator.h"

class QWidget;

struct TConnectPage {
    QWidget* page = nullptr;
    TStepIndicator steps;  // ProcessImage1..5, ProcessLabel1..5

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TConnectPage Build(QWidget* page);
};
