#pragma once
// The one way every import forms the rows of a day's rates: the current rates, a history range and a
// catch-up alike.

#include <QList>
#include <QString>
#include <functional>

#include "FetchedRate.h"
#include "RateStatements.h"

// What an import forms of its rates.
struct DayRowChoices {
    QString bankCode;      // BANK of the rows
    int dateOffset = 0;    // days from the rate day to the date written
    QString bookCurrency;  // KONYVDEV: what cross rates are quoted in
    bool createCrossRates = false;
    bool createReversedRates = false;
    // Whether the book-keeping currency gets its reversed row (one forint in it) too: a history or
    // catch-up import writes it, a current import does not.
    bool reversedOfBookCurrency = true;
};

// The rows of the priced rates of rates, in order: for each rate its bank row (under the date the date
// rule forms, with the rate day's time of day), then its cross row (quoted in the book-keeping currency's
// middle rate of the same rate day among answer, when there is one; never for a forint book-keeping or
// for the book-keeping currency itself) and its reversed row (one forint in the currency). row is called
// with the rate a row comes from; rateDone after each rate, priced or not.
void FormDayRows(const QList<FetchedRate>& rates, const QList<FetchedRate>& answer,
                 const DayRowChoices& choices,
                 const std::function<void(const FetchedRate& rate, const FormedRateRow& row)>& row,
                 const std::function<void()>& rateDone = {});
