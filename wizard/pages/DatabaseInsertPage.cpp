/*
 * Lays out five step rows and a hidden progress bar on the given widget and returns pointers to
 * them.
 */
#include "DatabaseInsertPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

TDatabaseInsertPage TDatabaseInsertPage::Build(QWidget* page) {
    TDatabaseInsertPage p;
    p.page = page;
    p.page->setObjectName(QStringLiteral("DatabaseInsert"));
    // The empty first text still makes a row, so steps.Label(1) can take its text later; leaving
    // it out would renumber the steps after it.
    p.steps = TStepIndicator(
        p.page, QStringLiteral("DatabaseImage"), QStringLiteral("DatabaseLabel"),
        {QString(),  // set when the window is created
         QStringLiteral("Devizanemek ellenőrzése..."), QStringLiteral("Nemlétező devizanemek létrehozása..."),
         QStringLiteral("Kiválasztott árfolyamok létrehozása..."),
         QStringLiteral("Adatbáziskapcsolat megszüntetése...")});
    p.pbDatabaseInsert = new QProgressBar(p.page);
    p.pbDatabaseInsert->setObjectName(QStringLiteral("pbDatabaseInsert"));
    p.pbDatabaseInsert->setGeometry(24, 200, 480, 20);
    p.pbDatabaseInsert->setTextVisible(false);
    // A child hidden explicitly stays hidden when its page is shown, so the bar needs its own
    // show() call.
    p.pbDatabaseInsert->hide();
    return p;
}
