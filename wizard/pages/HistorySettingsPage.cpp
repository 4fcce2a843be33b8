/*
 * Lets the user pick currencies and a date range for a history query. Fill puts the plan's dates
 * into the fields and SetCurrencies loads the list; Validate checks the ticks and dates, and
 * WriteTo copies them to the plan. The widgets themselves hold this state. WriteTo silently
 * replaces unreadable dates, so Validate has to run first if the user is to hear of them.
 */
#include "HistorySettingsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "PageControls.h"
#include "PageFlow.h"
#include "VkDialogs.h"

THistorySettingsPage::THistorySettingsPage(QWidget* page) {
    page->setObjectName(QStringLiteral("HistorySettings"));
    QLabel* image = MakeLabel(QStringLiteral("ConnectDatabaseImage"), {}, page, QRect(24, 14, 16, 16));
    QLabel* label =
        MakeLabel(QStringLiteral("ConnectDatabaseLabel"), kDatabaseConnectText, page, QRect(48, 12, 460, 20));
    // Wraps the two labels just made, so the indicator has a single step, number 1.
    steps_ = TStepIndicator(image, label);
    QLabel* image1 = MakeLabel(QStringLiteral("Image1"), {}, page, QRect(24, 40, 16, 16));
    // This row is outside steps_ and shows the done picture from the start; step progress doesn't
    // change it.
    image1->setPixmap(StepImage(1));
    MakeLabel(QStringLiteral("Label1"),
              QStringLiteral("Csatlakozás a kiválasztott bank szerveréhez, alapadatok letöltése..."), page,
              QRect(48, 38, 460, 20));

    lvConnectDatabase_ = new QTreeWidget(page);
    lvConnectDatabase_->setObjectName(QStringLiteral("lvConnectDatabase"));
    lvConnectDatabase_->setGeometry(24, 68, 160, 210);
    lvConnectDatabase_->setRootIsDecorated(false);
    lvConnectDatabase_->setHeaderLabels({QStringLiteral("Pénznem")});
    lvConnectDatabase_->setColumnWidth(0, 75);

    MakeLabel(QStringLiteral("HistoryQueryLabel1"), QStringLiteral("Lekérdezés kezdőnapja"), page,
              QRect(208, 70, 200, 20));
    meFromDate_ = MakeDateEdit(QStringLiteral("meFromDate"), page, QRect(208, 92, 100, 24));
    MakeLabel(QStringLiteral("HistoryQueryLabel2"), QStringLiteral("Lekérdezés zárónapja"), page,
              QRect(208, 128, 200, 20));
    meToDate_ = MakeDateEdit(QStringLiteral("meToDate"), page, QRect(208, 150, 100, 24));
}

void THistorySettingsPage::Fill(const RunPlan& plan) {
    // A day of 0 means no date and empties the field.
    meFromDate_->setText(plan.from != 0 ? DateToStr(plan.from) : QString());
    meToDate_->setText(plan.to != 0 ? DateToStr(plan.to) : QString());
}

void THistorySettingsPage::SetCurrencies(const QStringList& codes) {
    lvConnectDatabase_->clear();
    for (const QString& code : codes) {
        auto* item = new QTreeWidgetItem(lvConnectDatabase_, QStringList{code});
        // The flag lets the user change the tick; setting a state is what makes the box appear.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
}

QStringList THistorySettingsPage::TickedCurrencies() const {
    QStringList codes;
    for (int k = 0; k < lvConnectDatabase_->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = lvConnectDatabase_->topLevelItem(k);
        if (item->checkState(0) == Qt::Checked) codes << item->text(0);
    }
    return codes;
}

bool THistorySettingsPage::Validate(const TMessageDialogs& dialogs, TDateTime today) {
    const Validation v =
        ValidateHistoryQuery({CountTickedCurrencies(), meFromDate_->text(), meToDate_->text(), today});
    if (v.ok()) return true;
    dialogs.MessageDlg(v.message, mtError, mbOKOnly, 0);
    // The cast gives the branches a common type, as the list and the line edits have different
    // pointer types. An unlisted focus value yields nullptr, which SecureSetFocus ignores.
    QWidget* control = v.focus == FocusControl::CurrencyList ? static_cast<QWidget*>(lvConnectDatabase_)
                       : v.focus == FocusControl::FromDate   ? meFromDate_
                       : v.focus == FocusControl::ToDate     ? meToDate_
                                                             : nullptr;
    SecureSetFocus(control);
    return false;
}

void THistorySettingsPage::WriteTo(RunPlan& plan) const {
    // Text that is no date, such as an untouched field, falls back to a day computed from today
    // for the start and to today for the end.
    if (!TryStrToDate(meFromDate_->text(), plan.from)) plan.from = FirstDayOfHistoryRange(Today());
    if (!TryStrToDate(meToDate_->text(), plan.to)) plan.to = DatePart(Today());
    plan.currencies = TickedCurrencies();
}
