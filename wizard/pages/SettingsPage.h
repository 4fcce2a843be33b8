#pragma once
// The Settings page: the review list with the bank's date and time above it, and the import's options.

class QCheckBox;
class QString;
class QLabel;
class QWidget;
class TRateReviewList;

struct TSettingsPage {
    QWidget* page = nullptr;
    QLabel* SettingsInfoLabel = nullptr;
    QLabel* DateTimeLabel = nullptr;
    TRateReviewList* ListView = nullptr;
    QLabel* ReviewNoteLabel = nullptr;  // above the list, shown only with a note
    QCheckBox* cbCreateNonExistsCurrencies = nullptr;
    QCheckBox* cbCreateReversedExchanges = nullptr;
    QCheckBox* cbCreateCrossExchanges = nullptr;

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TSettingsPage Build(QWidget* page);

    // A current-rate review shows the tick boxes, their information text and the box for missing
    // currencies; a history review shows neither.
    void ShowCurrentRateControls(bool show);
    // The line above the review list ("Nem érkezett árfolyam: ..."); empty hides it.
    void SetReviewNote(const QString& note);
};
