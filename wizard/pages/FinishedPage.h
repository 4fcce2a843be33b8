#pragma once
// The Finished page: the program's name and version, the distributor's details and the credits.

class QLabel;
class QWidget;

struct TFinishedPage {
    QWidget* page = nullptr;
    QLabel* ProgramNameLabel = nullptr;

    static TFinishedPage Build();
};
