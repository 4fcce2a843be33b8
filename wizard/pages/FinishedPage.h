#pragma once
// The Finished page: the program's name and version, the distributor's details and the credits.

class QWidget;

class TFinishedPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit TFinishedPage(QWidget* page);
};
