#pragma once
// What an import wrote, by kind: kept by the import's statements and handed on only when the transaction
// was committed, so a rolled-back run reports nothing written.

#include <QDate>
#include <QSet>
#include <QStringList>

struct WrittenRows {
    int bankRates = 0;       // rate rows of the bank against the forint
    int crossRates = 0;      // rows quoted in the book-keeping currency
    int reversedRates = 0;   // one forint in a currency
    int newCurrencies = 0;   // DEVIZA rows created (HUF included)
    int newBanks = 0;        // VHELY rows registered
    QSet<QDate> days;        // the rate days of the rate rows written
    QStringList currencies;  // codes of the bank rates written, in the order written, each once

    int rateRows() const { return bankRates + crossRates + reversedRates; }
};
