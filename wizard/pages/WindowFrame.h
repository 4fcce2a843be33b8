#pragma once
// The frame around the pages: the white header with the icon, the page title and description, the
// notebook of pages and the button panel. The window tells it which page to show, what the header says
// and which buttons are enabled; it tells the window when a button is pressed.

#include <QObject>

#include "PageFlow.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

class TWindowFrame : public QObject {
    Q_OBJECT
  public:
    // Builds the frame on window (528 x 386), with one empty widget per page in its notebook.
    explicit TWindowFrame(QWidget* window);

    // The notebook's widget of a page, on which the page builds its controls.
    QWidget* PageWidget(int page) const;
    int PageIndex() const;
    void ShowPage(int page);

    void SetTexts(const PageTexts& texts);
    void ApplyButtons(const ButtonStates& buttons);
    void SetNextEnabled(bool enabled);
    bool CancelEnabled() const;
    void SetCancelEnabled(bool enabled);
    // While the window works through pages by itself its buttons take no click, also none that was
    // queued before they were disabled; each keeps the state its page gave it.
    void SetBusy(bool busy);
    bool Busy() const;

  signals:
    void backClicked();
    void nextClicked();
    void cancelClicked();

  private:
    QWidget* headerPanel_ = nullptr;
    QLabel* iconImage_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QStackedWidget* notebook_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
