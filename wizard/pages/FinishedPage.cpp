/*
 * Fills the page once with fixed labels: program name, four caption and value rows, and the
 * credits. No pointer is kept, since nothing changes after the constructor and the page deletes
 * its child labels.
 */
#include "FinishedPage.h"

#include <QLabel>
#include <QStringList>

#include "PageControls.h"

TFinishedPage::TFinishedPage(QWidget* page) {
    page->setObjectName(QStringLiteral("Finished"));
    QLabel* programName = MakeLabel(QStringLiteral("ProgramNameLabel"),
                                    QStringLiteral("Varkeno Árfolyam-lekérdező 2025 - verziószám: 20.80"),
                                    page, QRect(24, 16, 480, 20));
    SetBold(programName, true);
    const QStringList captions = {QStringLiteral("Kizárólagos forgalmazó:"), QStringLiteral("Telefon, fax:"),
                                  QStringLiteral("Email:"), QStringLiteral("Honlap:")};
    const QStringList values = {QStringLiteral("Varkeno Szoftverház Kft."), QStringLiteral("+36 1 555 0100"),
                                QStringLiteral("ugyfelszolgalat@varkeno.example"),
                                QStringLiteral("www.varkeno.example")};
    // Pairs the lists by index, so both need the same length and order. Row k sits at y = 50 + 20
    // * k: the rows start at 50, 70, 90 and 110, and the last ends at 128, above the credits title
    // at 148.
    for (int k = 0; k < captions.size(); ++k) {
        MakeLabel(QStringLiteral("DistributorCaption%1").arg(k + 1), captions[k], page,
                  QRect(24, 50 + 20 * k, 160, 18));
        MakeLabel(QStringLiteral("DistributorValue%1").arg(k + 1), values[k], page,
                  QRect(190, 50 + 20 * k, 320, 18));
    }
    auto* creditsTitle =
        MakeLabel(QStringLiteral("CreditsTitleLabel"), QStringLiteral("Felhasznált programrészek"), page,
                  QRect(24, 148, 480, 18));
    SetBold(creditsTitle, true);
    auto* credits =
        MakeLabel(QStringLiteral("CreditsLabel"),
                  QStringLiteral("Qt Network - hálózati és HTTPS kommunikáció (The Qt Company, LGPL v3); "
                                 "OpenSSL - titkosított kapcsolat (Apache License 2.0)."),
                  page, QRect(24, 168, 480, 40));
    // Breaks the sentence within the 480 by 40 box instead of cutting it at the right edge.
    credits->setWordWrap(true);
}
