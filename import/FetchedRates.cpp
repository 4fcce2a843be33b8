#include "FetchedRates.h"

double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay) {
    for (const FetchedRate& rate : rates) {
        if (rate.code != bookCurrency || rate.rates.middle == 0) continue;
        if (rateDay && rate.day != *rateDay) continue;
        return rate.rates.middle;
    }
    return 0;
}
