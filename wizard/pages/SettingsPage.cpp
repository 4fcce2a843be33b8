/*
 * Shows fetched rates for review and carries the import options between the plan and the check
 * boxes. Fill sets the boxes, ShowFetched the caption, list and note, and WriteTo reads boxes and
 * rows back. The widgets are the only store in between, so what the user changes after Fill is
 * what WriteTo returns. Remembered ticks are left to the list, which loads and saves them by path
 * and section.
 */
#include "SettingsPage.h"

#include <QCheckBox>
#include <QLabel>

#include "PageControls.h"
#include "RateListRows.h"
#include "RateReviewList.h"

TSettingsPage::TSettingsPage(QWidget* page) {
    page->setObjectName(QStringLiteral("Settings"));
    settingsInfoLabel_ = MakeLabel(
        QStringLiteral("SettingsInfoLabel"),
        QStringLiteral("A pénznem előtti jelölőnégyzet segítségével kiválaszthatja, mely árfolyamokat "
                       "kivánja importálni. A program ezt a beállítást tárolja, a későbbiekben csak a "
                       "változtatásokat kell majd átvezetnie."),
        page, QRect(8, 2, 512, 44));
    settingsInfoLabel_->setWordWrap(true);
    dateTimeLabel_ = MakeLabel(QStringLiteral("DateTimeLabel"), {}, page, QRect(8, 46, 512, 18));

    listView_ = new TRateReviewList(page);
    listView_->setObjectName(QStringLiteral("ListView"));
    listView_->setGeometry(8, 66, 512, 156);
    // Placed at the list's own top line, so it stays hidden until SetReviewNote moves the list
    // down.
    reviewNoteLabel_ = MakeLabel(QStringLiteral("ReviewNoteLabel"), {}, page, QRect(8, 66, 512, 18));
    reviewNoteLabel_->setVisible(false);

    createMissing_ = MakeCheckBox(QStringLiteral("cbCreateNonExistsCurrencies"),
                                  QStringLiteral("Nemlétező devizanemek automatikus létrehozása"), page,
                                  QRect(8, 225, 512, 20));
    createReversed_ =
        MakeCheckBox(QStringLiteral("cbCreateReversedExchanges"),
                     QStringLiteral("Fordított árfolyamok létrehozása"), page, QRect(8, 245, 512, 20));
    createCross_ =
        MakeCheckBox(QStringLiteral("cbCreateCrossExchanges"),
                     QStringLiteral("Keresztárfolyamok létrehozása (nem forint könyvvezetésű cégek esetén)"),
                     page, QRect(8, 265, 512, 20));
}

void TSettingsPage::Fill(const RunPlan& plan) {
    createMissing_->setChecked(plan.createMissingCurrencies);
    createReversed_->setChecked(plan.createReversedRates);
    // Offered and ticked are independent: a box that isn't offered is greyed but still shows the
    // plan's tick.
    createCross_->setEnabled(plan.crossRatesOffered);
    createCross_->setChecked(plan.createCrossRates);
}

void TSettingsPage::ShowFetched(const FetchResult& result, bool list, bool pairs, bool checkBoxes) {
    // The caption names the day the rows are written under, and their time where they all share one.
    const QString caption = ReviewCaption(result.rates, result.review, result.dateTimeCaption);
    if (!caption.isEmpty()) dateTimeLabel_->setText(caption);
    // Without list the rows are cleared; with list and rates to review they are replaced; with
    // list and ReviewRates::None the rows already shown stay.
    if (!list)
        listView_->Clear();
    else if (result.review != ReviewRates::None)
        listView_->Fill(result.rates, result.review, pairs, checkBoxes);
    // Runs on each fetch, so an empty note also removes the previous one.
    SetReviewNote(result.reviewNote);
}

void TSettingsPage::ShowCurrentRateControls(bool show) {
    createMissing_->setVisible(show);
    settingsInfoLabel_->setVisible(show);
    listView_->ShowCheckBoxes(show);
}

void TSettingsPage::OfferCrossRates(bool offered) {
    createCross_->setEnabled(offered);
}

void TSettingsPage::LoadSelection(const QString& path, const QString& section) {
    listView_->LoadSelection(path, section);
}

bool TSettingsPage::SaveSelection(const QString& path, const QString& section) const {
    return listView_->SaveSelection(path, section);
}

void TSettingsPage::WriteTo(RunPlan& plan) const {
    plan.createMissingCurrencies = createMissing_->isChecked();
    plan.createReversedRates = createReversed_->isChecked();
    // The enabled state serves as the plan's flag, including changes by OfferCrossRates. Qt also
    // reports a box as disabled while its parent is, so call this with the page enabled.
    plan.crossRatesOffered = createCross_->isEnabled();
    plan.createCrossRates = createCross_->isChecked();
    plan.reviewRows = listView_->Rows();
}

void TSettingsPage::SetReviewNote(const QString& note) {
    // The list gives up the note's line only while there is a note to show.
    reviewNoteLabel_->setText(note);
    reviewNoteLabel_->setVisible(!note.isEmpty());
    // Both rectangles end at y = 222 (66 + 156 and 86 + 136), just above the first check box at
    // 225; change top and height together.
    listView_->setGeometry(note.isEmpty() ? QRect(8, 66, 512, 156) : QRect(8, 86, 512, 136));
}
