/*
 * Names the widget it is given and hands five captions to TStepIndicator, which makes one picture
 * and label row for each.
 */
#include "ConnectPage.h"

#include <QWidget>

TConnectPage TConnectPage::Build(QWidget* page) {
    TConnectPage p;
    p.page = page;
    p.page->setObjectName(QStringLiteral("Connect"));
    // A caption's place in this list is its step number, so reordering the texts changes which row
    // ShowStepRunning(2) marks.
    p.steps = TStepIndicator(
        p.page, QStringLiteral("ProcessImage"), QStringLiteral("ProcessLabel"),
        {QStringLiteral("Csatlakozás a bank szerveréhez..."),
         QStringLiteral("Árfolyaminformációkat tartalmazó oldal letöltése..."),
         QStringLiteral("Árfolyaminformációkat tartalmazó oldal elemzése...."),
         QStringLiteral("Árfolyam-táblázat létrehozása a Varkeno Ügyviteli Rendszer számára..."),
         QStringLiteral("Bank szerverével létrehozott kapcsolat bontása...")});
    return p;
}
