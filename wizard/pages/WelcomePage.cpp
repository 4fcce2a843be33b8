/*
 * Builds the choices that start a query: two radio groups and a drop-down list for the bank and
 * rate type, a radio group for the date rule, and two check boxes. Only the date rule gets its
 * items and a preset choice here. The bank, banks and tipus controls are left without items for
 * the caller to fill.
 */
#include "WelcomePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "PageControls.h"
#include "RadioGroup.h"

TWelcomePage TWelcomePage::Build(QWidget* page) {
    TWelcomePage p;
    p.page = page;
    page->setObjectName(QStringLiteral("Welcome"));
    p.Label2 =
        MakeLabel(QStringLiteral("Label2"),
                  QStringLiteral("Kérem, a lekérdezés indítása előtt ellenőrizze a számitógép dátumát!"),
                  page, QRect(8, 4, 512, 42));
    p.Label2->setWordWrap(true);
    p.Label2->setAlignment(Qt::AlignCenter);
    // font() gives a copy, so the new size takes effect only through setFont; the palette below
    // works the same way.
    QFont f = p.Label2->font();
    f.setPixelSize(16);
    p.Label2->setFont(f);
    QPalette pal = p.Label2->palette();
    // WindowText is the role a QLabel draws its text with by default.
    pal.setColor(QPalette::WindowText, Qt::red);
    p.Label2->setPalette(pal);

    p.bank = new TRadioGroup(QStringLiteral("Bank választás"), 2, page);
    p.bank->setObjectName(QStringLiteral("bank"));
    p.bank->setGeometry(8, 48, 512, 46);

    p.Label3 = MakeLabel(QStringLiteral("Label3"), QStringLiteral("Bank kódja a Varkeno rendszerében"), page,
                         QRect(12, 100, 220, 24));
    p.banks = new QComboBox(page);
    p.banks->setObjectName(QStringLiteral("banks"));
    // The user can pick only an entry of the list, so there is nothing to choose until it has been
    // filled.
    p.banks->setEditable(false);
    p.banks->setGeometry(236, 100, 284, 24);

    p.tipus = new TRadioGroup(QStringLiteral("Árfolyam-típus"), 1, page);
    p.tipus->setObjectName(QStringLiteral("tipus"));
    p.tipus->setGeometry(8, 130, 130, 126);

    p.datum = new TRadioGroup(QStringLiteral("Dátum képzés"), 1, page);
    p.datum->setObjectName(QStringLiteral("datum"));
    p.datum->setGeometry(146, 130, 374, 126);
    // The items run from two days before the bank's rate day to two days after it. Counted from 0,
    // index 2 is T, and the offset in days is the index minus 2, so a new item in front would
    // shift both the preset and that relation.
    p.datum->setItems({QStringLiteral("T-2 nap (banki árfolyamnapot megelőző nap előtti nap)"),
                       QStringLiteral("T-1 nap (banki árfolyamnapot megelőző nap)"),
                       QStringLiteral("T (banki árfolyamnappal egyező nap)"),
                       QStringLiteral("T+1 nap (banki árfolyamnapot követő nap)"),
                       QStringLiteral("T+2 nap (banki árfolyamnapot követő nap utáni nap)")});
    p.datum->setItemIndex(2);

    // The two boxes share the row at y = 262, just under the groups, which end at 256.
    p.cbOnlyMiddleExchangeRate =
        MakeCheckBox(QStringLiteral("cbOnlyMiddleExchangeRate"),
                     QStringLiteral("Csak a középárfolyam használata"), page, QRect(12, 262, 250, 20));
    p.cbQueryExchangeHistory =
        MakeCheckBox(QStringLiteral("cbQueryExchangeHistory"), QStringLiteral("Visszamenőleges lekérdezés"),
                     page, QRect(270, 262, 250, 20));
    return p;
}
