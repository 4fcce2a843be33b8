/*
 * Collects error texts in a read-only memo under running numbers; the memo is the only store, so
 * Text returns the headings and separators along with the messages.
 */
#include "ErrorFinishPage.h"

#include <QPlainTextEdit>

TErrorFinishPage::TErrorFinishPage(QWidget* page) {
    page->setObjectName(QStringLiteral("ErrorFinish"));
    errorMemo_ = new QPlainTextEdit(page);
    errorMemo_->setObjectName(QStringLiteral("ErrorMemo"));
    errorMemo_->setReadOnly(true);
    errorMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    errorMemo_->setGeometry(8, 8, 512, 272);
    QPalette pal = errorMemo_->palette();
    // The text background takes the button colour, so the memo doesn't look editable.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    errorMemo_->setPalette(pal);
}

void TErrorFinishPage::AddErrorMessage(const QString& text) {
    ++errorCount_;
    errorMemo_->appendPlainText(QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(errorCount_));
    errorMemo_->appendPlainText(text);
    errorMemo_->appendPlainText(QStringLiteral(" "));
}

QString TErrorFinishPage::Text() const {
    return errorMemo_->toPlainText();
}
