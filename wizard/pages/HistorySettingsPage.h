#pragma once
// The HistorySettings page: the currencies of a history query, ticked in a list loaded from the business
// database (its one step mark), and the first and last day of the range.

#include "StepIndicator.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

struct THistorySettingsPage {
    QWidget* page = nullptr;
    QLabel* ConnectDatabaseImage = nullptr;
    QLabel* ConnectDatabaseLabel = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* lvConnectDatabase = nullptr;
    QLabel* HistoryQueryLabel1 = nullptr;
    QLineEdit* meFromDate = nullptr;
    QLabel* HistoryQueryLabel2 = nullptr;
    QLineEdit* meToDate = nullptr;
    TStepIndicator steps;  // the currency list's load

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static THistorySettingsPage Build(QWidget* page);

    // Replaces the currency list by codes, every one ticked.
    void SetCurrencies(const QStringList& codes);
    QStringList TickedCurrencies() const;
    QStringList AllCurrencies() const;
    int CountTickedCurrencies() const;
};
