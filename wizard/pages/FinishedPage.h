#pragma once
// The Finished page: the program's name and version, the distributor's details and the credits.

class QLabel;
class QWidget;

struct TFinishedPage {
    QWidget* page = nullptr;
    QLabel* ProgramNameLabel = nullptr;

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TFinishedPage Build(QWidget* page);
};
