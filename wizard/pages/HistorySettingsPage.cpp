/*
 * Builds a list of currencies with tick boxes and two date fields. The list widget itself holds
 * the selection: SetCurrencies fills it, and the query methods read its rows anew on each call, so
 * there is no second copy to keep in step. Codes come back in row order. Before the first
 * SetCurrencies the list is empty and the count is 0.
 */
#include "HistorySettingsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "PageControls.h"

THistorySettingsPage THistorySettingsPage::Build(QWidget* page) {
    THistorySettingsPage p;
    p.page = page;
    page->setObjectName(QStringLiteral("HistorySettings"));
    p.ConnectDatabaseImage =
        MakeLabel(QStringLiteral("ConnectDatabaseImage"), {}, page, QRect(24, 14, 16, 16));
    p.ConnectDatabaseLabel =
        MakeLabel(QStringLiteral("ConnectDatabaseLabel"), {}, page, QRect(48, 12, 460, 20));
    // The indicator takes over the two labels made just above instead of making its own, so they
    // must exist first. Its only step is step 1.
    p.steps = TStepIndicator(p.ConnectDatabaseImage, p.ConnectDatabaseLabel);
    p.Image1 = MakeLabel(QStringLiteral("Image1"), {}, page, QRect(24, 40, 16, 16));
    // This row shows the done picture from the start. It is not part of steps, so ShowStepDone and
    // ShowStepRunning leave it alone.
    p.Image1->setPixmap(StepImage(1));
    p.Label1 =
        MakeLabel(QStringLiteral("Label1"),
                  QStringLiteral("Csatlakozás a kiválasztott bank szerveréhez, alapadatok letöltése..."),
                  page, QRect(48, 38, 460, 20));

    p.lvConnectDatabase = new QTreeWidget(page);
    p.lvConnectDatabase->setObjectName(QStringLiteral("lvConnectDatabase"));
    p.lvConnectDatabase->setGeometry(24, 68, 160, 210);
    p.lvConnectDatabase->setRootIsDecorated(false);
    p.lvConnectDatabase->setHeaderLabels({QStringLiteral("Pénznem")});
    p.lvConnectDatabase->setColumnWidth(0, 75);

    p.HistoryQueryLabel1 = MakeLabel(QStringLiteral("HistoryQueryLabel1"),
                                     QStringLiteral("Lekérdezés kezdőnapja"), page, QRect(208, 70, 200, 20));
    p.meFromDate = MakeDateEdit(QStringLiteral("meFromDate"), page, QRect(208, 92, 100, 24));
    p.HistoryQueryLabel2 = MakeLabel(QStringLiteral("HistoryQueryLabel2"),
                                     QStringLiteral("Lekérdezés zárónapja"), page, QRect(208, 128, 200, 20));
    p.meToDate = MakeDateEdit(QStringLiteral("meToDate"), page, QRect(208, 150, 100, 24));
    return p;
}

// Clearing deletes the old items, so earlier ticks are lost and item pointers kept elsewhere
// become invalid. A code given twice gets two rows.
void THistorySettingsPage::SetCurrencies(const QStringList& codes) {
    lvConnectDatabase->clear();
    for (const QString& code : codes) {
        // Passing the list as parent both appends the row and makes the list its owner.
        auto* item = new QTreeWidgetItem(lvConnectDatabase, QStringList{code});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
}

QStringList THistorySettingsPage::AllCurrencies() const {
    QStringList codes;
    for (int k = 0; k < lvConnectDatabase->topLevelItemCount(); ++k)
        codes << lvConnectDatabase->topLevelItem(k)->text(0);
    return codes;
}

// With EUR ticked, USD unticked and GBP ticked, the result is EUR, GBP.
QStringList THistorySettingsPage::TickedCurrencies() const {
    QStringList codes;
    for (int k = 0; k < lvConnectDatabase->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = lvConnectDatabase->topLevelItem(k);
        if (item->checkState(0) == Qt::Checked) codes << item->text(0);
    }
    return codes;
}

// Counts through TickedCurrencies, so the number and the list follow one rule for what is ticked.
int THistorySettingsPage::CountTickedCurrencies() const {
    return static_cast<int>(TickedCurrencies().size());
}
