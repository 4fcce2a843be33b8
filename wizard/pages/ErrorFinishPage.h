#pragma once
// The ErrorFinish page: the numbered list of the run's errors.

#include <QString>

class QPlainTextEdit;
class QWidget;

class TErrorFinishPage {
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook.
    explicit TErrorFinishPage(QWidget* page);

    // Appends "[Hibaüzenet sorszáma: n]", the text and a line holding one blank; numbers start at 1.
    void AddErrorMessage(const QString& text);
    // The list as it shows it.
    QString Text() const;

  private:
    QPlainTextEdit* errorMemo_;
    int errorCount_ = 0;
};
