#pragma once
// The book-keeping currency's rate among the fetched rates of one unit, whichever bank they came from.

#include <QList>
#include <QString>
#include <optional>

#include "FetchedRate.h"

// Middle rate of one unit of the book-keeping currency: the first non-zero one of the exact code (on the
// date of the rate day, at any time of it, when one is given), or 0.
double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay = std::nullopt);
