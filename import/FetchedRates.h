#pragma once
// The fetched rates of one unit as both imports read them, whichever bank they came from, and the
// book-keeping currency's rate among them.

#include <QList>
#include <QString>
#include <optional>

#include "CurrencyObjects.h"

struct FetchedRate {
    QString code;
    TDateTime day = 0;
    UnitRates rates;
    bool unitKnown = true;  // false for a central-bank rate whose unit the answer did not give
};

// The central bank's list in order (none when it is null).
QList<FetchedRate> FetchedRatesOf(const TCurrencyObjectList* mnbRates);
// The list of the bank: MNB's from mnbRates, OTP's from otpRates with the pair of the rate type (or middle
// rates only); any other bank gives none.
QList<FetchedRate> FetchedRatesOf(int bank, int rateType, bool onlyMiddle,
                                  const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates);

// Middle rate of one unit of the book-keeping currency: the first non-zero one of the exact code (on the
// rate day, when one is given), or 0.
double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay = std::nullopt);
