#pragma once
// The frame around the pages: the white header with the icon, the page title and description, the
// notebook of pages and the button panel.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

struct TWindowFrame {
    QWidget* HeaderPanel = nullptr;
    QLabel* IconImage = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QStackedWidget* Notebook = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Builds the frame on window (528 x 386); the pages are added to Notebook by the caller.
    static TWindowFrame Build(QWidget* window);
};
