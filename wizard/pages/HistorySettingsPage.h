#pragma once
// The HistorySettings page: the currencies of a history query, ticked in a list loaded from the business
// database (its one step mark), and the first and last day of the range. It checks its part before the
// query (the message and the control to focus of the first failing check) and writes it into the plan.

#include <QStringList>

#include "PageProgress.h"
#include "RunPlan.h"
#include "StepIndicator.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class TMessageDialogs;

class THistorySettingsPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit THistorySettingsPage(QWidget* page);

    // The plan's range.
    void Fill(const RunPlan& plan);
    // Replaces the currency list by codes, every one ticked.
    void SetCurrencies(const QStringList& codes);
    QStringList TickedCurrencies() const;
    int CountTickedCurrencies() const { return static_cast<int>(TickedCurrencies().size()); }
    // The checks before the query; at the first failure its message is shown and its control focused.
    bool Validate(const TMessageDialogs& dialogs, TDateTime today);
    // The range (a field holding no date stands for this year's first or last day) and the ticked
    // currencies.
    void WriteTo(RunPlan& plan) const;

    TPageProgress Progress(const TMessageDialogs& dialogs) {
        return TPageProgress(&steps_, nullptr, dialogs);
    }

  private:
    QTreeWidget* lvConnectDatabase_;
    QLineEdit* meFromDate_;
    QLineEdit* meToDate_;
    TStepIndicator steps_;  // the currency list's load
};
