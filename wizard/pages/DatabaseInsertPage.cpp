/*
 * Builds five step rows and a progress bar. Progress passes plain pointers to both, so a
 * TPageProgress must not be used after this object or its page is gone.
 */
#include "DatabaseInsertPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "PageControls.h"

TDatabaseInsertPage::TDatabaseInsertPage(QWidget* page) {
    page->setObjectName(QStringLiteral("DatabaseInsert"));
    steps_ = TStepIndicator(page, QStringLiteral("DatabaseImage"), QStringLiteral("DatabaseLabel"),
                            {kDatabaseConnectText, QStringLiteral("Devizanemek ellenőrzése..."),
                             QStringLiteral("Nemlétező devizanemek létrehozása..."),
                             QStringLiteral("Kiválasztott árfolyamok létrehozása..."),
                             QStringLiteral("Adatbáziskapcsolat megszüntetése...")});
    bar_ = new QProgressBar(page);
    bar_->setObjectName(QStringLiteral("pbDatabaseInsert"));
    bar_->setGeometry(24, 200, 480, 20);
    bar_->setTextVisible(false);
    // Hidden from the start, so only the step rows show until the bar is called for.
    bar_->hide();
}
