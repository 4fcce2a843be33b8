/*
 * Names the page widget and builds its five image and label rows. Progress hands out the address
 * of steps_, so this object must outlive a TPageProgress that still uses it.
 */
#include "ConnectPage.h"

#include <QWidget>

TConnectPage::TConnectPage(QWidget* page) {
    page->setObjectName(QStringLiteral("Connect"));
    steps_ = TStepIndicator(
        page, QStringLiteral("ProcessImage"), QStringLiteral("ProcessLabel"),
        {QStringLiteral("Csatlakozás a bank szerveréhez..."),
         QStringLiteral("Árfolyaminformációkat tartalmazó oldal letöltése..."),
         QStringLiteral("Árfolyaminformációkat tartalmazó oldal elemzése...."),
         QStringLiteral("Árfolyam-táblázat létrehozása a Varkeno Ügyviteli Rendszer számára..."),
         QStringLiteral("Bank szerverével létrehozott kapcsolat bontása...")});
}
