#pragma once
// The Settings page: the review list with the bank's date and time above it, and the import's options. It
// shows what a fetch returned, fills its options from the plan, keeps the remembered ticks of a bank, and
// writes the import's options and the reviewed ticks into the plan.

#include <QString>

#include "RunPlan.h"

class QCheckBox;
class QLabel;
class QWidget;
class TRateReviewList;

class TSettingsPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit TSettingsPage(QWidget* page);

    // The import's options of the plan: the boxes ticked and the cross-rate box offered as it says.
    void Fill(const RunPlan& plan);
    // What a fetch returned: the caption, the line of a note, and the rates (pairs: with the selling and
    // buying pair; checkBoxes: current rates to be ticked). An unattended run builds no list: list false.
    void ShowFetched(const FetchResult& result, bool list, bool pairs, bool checkBoxes);
    // Entering the page: a current-rate review shows the tick boxes, their information text and the box
    // for missing currencies, a history review neither; cross rates offered as given.
    void ShowCurrentRateControls(bool show);
    void OfferCrossRates(bool offered);
    // The remembered ticks of a bank's INI section; saving is false when the file could not be written.
    void LoadSelection(const QString& path, const QString& section);
    bool SaveSelection(const QString& path, const QString& section) const;
    void WriteTo(RunPlan& plan) const;

  private:
    void SetReviewNote(const QString& note);

    QLabel* settingsInfoLabel_;
    QLabel* dateTimeLabel_;
    TRateReviewList* listView_;
    QLabel* reviewNoteLabel_;  // above the list, shown only with a note
    QCheckBox* createMissing_;
    QCheckBox* createReversed_;
    QCheckBox* createCross_;
};
