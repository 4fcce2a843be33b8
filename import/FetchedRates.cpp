#include "FetchedRates.h"

#include <cmath>

double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay) {
    for (const FetchedRate& rate : rates) {
        // A rate the bank's answer gave no readable number for is no rate to divide by.
        if (rate.code != bookCurrency || rate.rates.middle == 0 || std::isnan(rate.rates.middle)) continue;
        if (rateDay && rate.day != *rateDay) continue;
        return rate.rates.middle;
    }
    return 0;
}
