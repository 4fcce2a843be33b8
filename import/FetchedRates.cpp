#include "FetchedRates.h"

QList<FetchedRate> FetchedRatesOf(const TCurrencyObjectList* mnbRates) {
    QList<FetchedRate> list;
    if (!mnbRates) return list;
    for (int i = 0; i < mnbRates->ListCount(); ++i) {
        const TCurrencyObject* rate = mnbRates->GetCurrency(i);
        list.append({rate->Code(), rate->Day(), RatesOfUnit(*rate), rate->CurrencyUnit() != 0});
    }
    return list;
}

QList<FetchedRate> FetchedRatesOf(int bank, int rateType, bool onlyMiddle,
                                  const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates) {
    if (bank == kBankMNB) return FetchedRatesOf(mnbRates);
    QList<FetchedRate> list;
    if (bank == kBankOTP)
        for (const TOTPCurrencyRecord& record : otpRates)
            list.append({record.Code, record.DateTime, RatesOfUnit(record, rateType, onlyMiddle)});
    return list;
}

double FindBookCurrencyRate(const QString& bookCurrency, const QList<FetchedRate>& rates,
                            std::optional<TDateTime> rateDay) {
    for (const FetchedRate& rate : rates) {
        if (rate.code != bookCurrency || rate.rates.middle == 0) continue;
        if (rateDay && rate.day != *rateDay) continue;
        return rate.rates.middle;
    }
    return 0;
}
