#pragma once
// The ErrorFinish page: the numbered list of the run's errors.

#include <QString>

class QPlainTextEdit;
class QWidget;

struct TErrorFinishPage {
    QWidget* page = nullptr;
    QPlainTextEdit* ErrorMemo = nullptr;
    int errorCount = 0;

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TErrorFinishPage Build(QWidget* page);

    // Appends "[Hibaüzenet sorszáma: n]", the text and a line holding one blank; numbers start at 1.
    void AddErrorMessage(const QString& text);
};
