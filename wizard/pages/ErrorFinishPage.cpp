/*
 * Builds a read-only text box and appends numbered errors to it; the counter lives in the struct,
 * so a copy counts on by itself while writing to the same box.
 */
#include "ErrorFinishPage.h"

#include <QPlainTextEdit>

TErrorFinishPage TErrorFinishPage::Build(QWidget* page) {
    TErrorFinishPage p;
    p.page = page;
    p.page->setObjectName(QStringLiteral("ErrorFinish"));
    p.ErrorMemo = new QPlainTextEdit(p.page);
    p.ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    p.ErrorMemo->setReadOnly(true);
    p.ErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.ErrorMemo->setGeometry(8, 8, 512, 272);
    QPalette pal = p.ErrorMemo->palette();
    // Base is the fill behind the text; the button colour makes the box look unlike an input
    // field.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    p.ErrorMemo->setPalette(pal);
    return p;
}

void TErrorFinishPage::AddErrorMessage(const QString& text) {
    ++errorCount;
    ErrorMemo->appendPlainText(QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(errorCount));
    ErrorMemo->appendPlainText(text);
    ErrorMemo->appendPlainText(QStringLiteral(" "));
}
