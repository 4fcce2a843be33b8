#pragma once
// What an import wrote, by kind: kept by the import's statements and handed on only when the transaction
// was committed, so a rolled-back run reports nothing written. And what a catch-up found the bank saying
// differently of a rate already stored, which it leaves as it is.

#include <QDate>
#include <QList>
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

// A stored bank rate (DKKOD HUF) that the bank's answer now gives with other values; the stored row stays.
struct RateRevision {
    QDate day;                                               // the stored day
    QString currency;                                        // DKOD
    double storedSell = 0, storedBuy = 0, storedMiddle = 0;  // NaN: stored as NULL
    double bankSell = 0, bankBuy = 0, bankMiddle = 0;
};
