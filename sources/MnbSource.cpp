/*
 * Asks the central bank's SOAP service for rates and hands them on as FetchedRate records. Each
 * fetch builds its own client over the run's HttpClient, lets it call the service and parse the
 * reply into its own list, and then converts that list with RatesOf. A range request for every
 * currency first makes a separate call for the codes. The two static XML readers serve that lookup
 * and the last published day; nothing but the SourceInfo and the endpoint is kept between calls.
 */
#include "MnbSource.h"

#include <QXmlStreamReader>

#include "AppError.h"
#include "RateSession.h"
#include "XmlReasonText.h"

MnbSource::MnbSource(QString endpoint)
    : info_{QStringLiteral("MNB"),
            QStringLiteral("Magyar Nemzeti Bank (MNB)"),
            QStringLiteral("Magyar Nemzeti Bank"),
            QStringLiteral("Magyar Nemzeti Bank"),
            {QStringLiteral("Deviza")},
            true,
            true,
            {}},
      endpoint_(std::move(endpoint)) {
    info_.answersRange = true;
}

std::unique_ptr<TMagyarNemzetiBankObject> MnbSource::Client(HttpClient& http) const {
    return std::make_unique<TMagyarNemzetiBankObject>(Service(http));
}

QList<FetchedRate> MnbSource::RatesOf(const TCurrencyObjectList& list) {
    QList<FetchedRate> rates;
    rates.reserve(list.ListCount());
    for (int i = 0; i < list.ListCount(); ++i) {
        const TCurrencyObject* rate = list.GetCurrency(i);
        const UnitRates unit = RatesOfUnit(*rate);
        // The one-unit rates fill both the unit and the quoted slot, while CurrencyUnit still
        // reports the unit of the parsed record. The empty last field means the rate has no
        // version.
        rates.append({rate->Code(), rate->Name(), rate->Day(), rate->CurrencyUnit(), unit, unit, {}});
    }
    return rates;
}

SourceAnswer MnbSource::FetchCurrent(FetchTools& tools, const CurrentRequest&) const {
    const std::unique_ptr<TMagyarNemzetiBankObject> mnb = Client(tools.http);
    mnb->GetCurrentExchangeRates();
    SourceAnswer answer;
    // The list belongs to mnb and dies with it, so the records are built before returning.
    answer.rates = RatesOf(mnb->GetCurrencyObjectList());
    if (answer.rates.isEmpty())
        answer.errors << RateSession::kWebserviceErrorMessage + QStringLiteral("\n\n");
    return answer;
}

QStringList MnbSource::CurrenciesOf(const QString& xml) {
    QXmlStreamReader reader(xml);
    QStringList codes;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Curr"))
            continue;
        // Reading the text moves the reader on to the closing tag; a child element inside "Curr"
        // raises a reader error, caught after the loop.
        const QString code = reader.readElementText().trimmed().toUpper();
        if (!code.isEmpty() && code != QLatin1String("HUF")) codes << code;
    }
    // A broken document throws away the codes already gathered, so a partial list is never used.
    if (reader.hasError())
        throw AppError(
            MNBArfolyamServiceSoap::CallErrorText(QStringLiteral("GetCurrencies"), XmlReasonText(reader)));
    return codes;
}

SourceAnswer MnbSource::FetchRange(FetchTools& tools, const RangeRequest& request) const {
    QStringList currencies = request.currencies;
    // Every currency the bank quotes: the service wants them named.
    if (request.everyCurrency) {
        currencies = CurrenciesOf(Service(tools.http)->GetCurrencies());
    }
    const std::unique_ptr<TMagyarNemzetiBankObject> mnb = Client(tools.http);
    // The codes go as one text, such as "EUR,USD".
    mnb->GetExchangeRates(request.from, request.to, currencies.join(QLatin1Char(',')));
    SourceAnswer answer;
    answer.rates = RatesOf(mnb->GetCurrencyObjectList());
    return answer;
}

TDateTime MnbSource::EndOfDateInterval(const QString& xml) {
    QXmlStreamReader reader(xml);
    TDateTime end = 0;
    bool found = false;
    while (!reader.atEnd() && !found) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QStringLiteral("enddate"))) continue;
        // Set before the date is parsed: an unreadable "enddate" gives 0 and no later element is
        // tried.
        found = true;
        const QDate day = QDate::fromString(attributes.value(QStringLiteral("enddate")).toString().trimmed(),
                                            QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) end = EncodeDate(day.year(), day.month(), day.day());
    }
    // An XML error counts only if no "enddate" came before it, as the loop stops reading there.
    if (!found && reader.hasError())
        throw AppError(
            MNBArfolyamServiceSoap::CallErrorText(QStringLiteral("GetDateInterval"), XmlReasonText(reader)));
    return end;
}

std::unique_ptr<MNBArfolyamServiceSoap> MnbSource::Service(HttpClient& http) const {
    if (endpoint_.isEmpty()) return std::make_unique<MNBArfolyamServiceSoap>(&http);
    return std::make_unique<MNBArfolyamServiceSoap>(endpoint_, &http);
}

std::optional<TDateTime> MnbSource::LastPublishedDay(FetchTools& tools) const {
    return EndOfDateInterval(Service(tools.http)->GetDateInterval());
}

TDateTime MnbSource::FirstPublishedDay() const {
    // The first day of the service's data (its date interval begins there).
    return EncodeDate(1949, 1, 3);
}
