#pragma once
// The ErrorFinish page: the numbered list of the run's errors.

#include <QString>

class QPlainTextEdit;
class QWidget;

struct TErrorFinishPage {
    QWidget* page = nullptr;
    QPlainTextEdit* ErrorMemo = nullptr;
    int errorCount = 0;

    static TErrorFinishPage Build();

    // Appends "[Hibaüzenet sorszáma: n]", the text and a line holding one blank; numbers start at 1.
    void AddErrorMessage(const QString& text);
    void Clear();
};
