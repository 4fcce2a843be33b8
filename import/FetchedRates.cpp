#include "FetchedRates.h"

#include <cmath>

double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay) {
    for (const FetchedRate& rate : rates) {
        // A rate the bank's answer gave no readable number for is no rate to divide by.
        if (rate.code != bookCurrency || rate.rates.middle == 0 || std::isnan(rate.rates.middle)) continue;
        // A bank that dates its rates by the hour gives the day's rates at times of their own (OTP's EUR
        // corrected at 11:45 beside USD valid from 07:00): one day's rates are those of its date.
        if (rateDay && DatePart(rate.day) != DatePart(*rateDay)) continue;
        return rate.rates.middle;
    }
    return 0;
}
