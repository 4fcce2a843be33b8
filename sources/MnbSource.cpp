#include "MnbSource.h"

#include "RateSession.h"

MnbSource::MnbSource(QString endpoint)
    : info_{QStringLiteral("MNB"),
            QStringLiteral("Magyar Nemzeti Bank (MNB)"),
            QStringLiteral("Magyar Nemzeti Bank"),
            QStringLiteral("Magyar Nemzeti Bank"),
            {QStringLiteral("Deviza")},
            true,
            true,
            QStringLiteral("ARFOLYAM_MNB_URL"),
            {}},
      endpoint_(std::move(endpoint)) {}

std::unique_ptr<TMagyarNemzetiBankObject> MnbSource::Client() const {
    if (endpoint_.isEmpty()) return std::make_unique<TMagyarNemzetiBankObject>();
    return std::make_unique<TMagyarNemzetiBankObject>(std::make_unique<MNBArfolyamServiceSoap>(endpoint_));
}

QList<FetchedRate> MnbSource::RatesOf(const TCurrencyObjectList& list) {
    QList<FetchedRate> rates;
    rates.reserve(list.ListCount());
    for (int i = 0; i < list.ListCount(); ++i) {
        const TCurrencyObject* rate = list.GetCurrency(i);
        const UnitRates unit = RatesOfUnit(*rate);
        rates.append({rate->Code(), rate->Name(), rate->Day(), rate->CurrencyUnit(), unit, unit, {}});
    }
    return rates;
}

SourceAnswer MnbSource::FetchCurrent(FetchTools&, const CurrentRequest&) const {
    const std::unique_ptr<TMagyarNemzetiBankObject> mnb = Client();
    mnb->GetCurrentExchangeRates();
    SourceAnswer answer;
    answer.rates = RatesOf(mnb->GetCurrencyObjectList());
    if (answer.rates.isEmpty())
        answer.errors << RateSession::kWebserviceErrorMessage + QStringLiteral("\n\n");
    return answer;
}

SourceAnswer MnbSource::FetchRange(FetchTools&, const RangeRequest& request) const {
    const std::unique_ptr<TMagyarNemzetiBankObject> mnb = Client();
    mnb->GetExchangeRates(request.from, request.to, request.currencies.join(QLatin1Char(',')));
    SourceAnswer answer;
    answer.rates = RatesOf(mnb->GetCurrencyObjectList());
    return answer;
}
