/*
 * Builds the rate list with its two information lines and three option boxes, then adapts them to
 * the kind of review. ShowCurrentRateControls switches the parts that only a current-rate review
 * needs, and SetReviewNote trades list height for a note line. The two calls touch different
 * properties, so their order does not matter to the code here.
 */
#include "SettingsPage.h"

#include <QCheckBox>
#include <QLabel>

#include "PageControls.h"
#include "RateReviewList.h"

TSettingsPage TSettingsPage::Build(QWidget* page) {
    TSettingsPage p;
    p.page = page;
    page->setObjectName(QStringLiteral("Settings"));
    p.SettingsInfoLabel = MakeLabel(
        QStringLiteral("SettingsInfoLabel"),
        QStringLiteral("A pénznem előtti jelölőnégyzet segítségével kiválaszthatja, mely árfolyamokat "
                       "kivánja importálni. A program ezt a beállítást tárolja, a későbbiekben csak a "
                       "változtatásokat kell majd átvezetnie."),
        page, QRect(8, 2, 512, 44));
    p.SettingsInfoLabel->setWordWrap(true);
    p.DateTimeLabel = MakeLabel(QStringLiteral("DateTimeLabel"), {}, page, QRect(8, 46, 512, 18));

    p.ListView = new TRateReviewList(page);
    p.ListView->setObjectName(QStringLiteral("ListView"));
    p.ListView->setGeometry(8, 66, 512, 156);
    // The note sits on the list's top 18 pixels, so it starts hidden and SetReviewNote moves the
    // list down before it can be read without overlap.
    p.ReviewNoteLabel = MakeLabel(QStringLiteral("ReviewNoteLabel"), {}, page, QRect(8, 66, 512, 18));
    p.ReviewNoteLabel->setVisible(false);

    p.cbCreateNonExistsCurrencies = MakeCheckBox(
        QStringLiteral("cbCreateNonExistsCurrencies"),
        QStringLiteral("Nemlétező devizanemek automatikus létrehozása"), page, QRect(8, 225, 512, 20));
    p.cbCreateReversedExchanges =
        MakeCheckBox(QStringLiteral("cbCreateReversedExchanges"),
                     QStringLiteral("Fordított árfolyamok létrehozása"), page, QRect(8, 245, 512, 20));
    p.cbCreateCrossExchanges =
        MakeCheckBox(QStringLiteral("cbCreateCrossExchanges"),
                     QStringLiteral("Keresztárfolyamok létrehozása (nem forint könyvvezetésű cégek esetén)"),
                     page, QRect(8, 265, 512, 20));
    return p;
}

// The boxes for reversed and cross rates stay as they are in both kinds of review. Hiding a check
// box does not untick it, so code that reads cbCreateNonExistsCurrencies still gets its last
// state.
void TSettingsPage::ShowCurrentRateControls(bool show) {
    cbCreateNonExistsCurrencies->setVisible(show);
    SettingsInfoLabel->setVisible(show);
    ListView->ShowCheckBoxes(show);
}

void TSettingsPage::SetReviewNote(const QString& note) {
    // The list gives up the note's line only while there is a note to show.
    ReviewNoteLabel->setText(note);
    ReviewNoteLabel->setVisible(!note.isEmpty());
    // Both shapes end at y = 222 (66 + 156 and 86 + 136), so the list never reaches the first
    // option box at 225.
    ListView->setGeometry(note.isEmpty() ? QRect(8, 66, 512, 156) : QRect(8, 86, 512, 136));
}
