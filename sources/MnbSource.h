#pragma once
// The central bank (MNB) as a rate source: its SOAP service's current rates and the rates of a range of
// days, middle rates of one unit.

#include "MagyarNemzetiBankObject.h"
#include "RateSource.h"

class MnbSource : public RateSource {
  public:
    // endpoint: the service's address; empty: ARFOLYAM_MNB_URL when set, else the bank's published one.
    explicit MnbSource(QString endpoint = {});

    const SourceInfo& Info() const override { return info_; }
    SourceAnswer FetchCurrent(FetchTools& tools, const CurrentRequest& request) const override;
    SourceAnswer FetchRange(FetchTools& tools, const RangeRequest& request) const override;
    // The "enddate" of the service's stored interval.
    std::optional<TDateTime> LastPublishedDay(FetchTools& tools) const override;
    TDateTime FirstPublishedDay() const override;

    // The records of a parsed rates document, in its order.
    static QList<FetchedRate> RatesOf(const TCurrencyObjectList& list);
    // The "enddate" ("yyyy-mm-dd") of the first element that carries one in a stored-interval document;
    // 0 when there is none or it is no date. AppError when the text is not well-formed XML.
    static TDateTime EndOfDateInterval(const QString& xml);
    // The codes of the "Curr" elements of a currencies document, upper-cased, HUF left out.
    static QStringList CurrenciesOf(const QString& xml);

  private:
    // The service's client over the run's HTTP client.
    std::unique_ptr<TMagyarNemzetiBankObject> Client(HttpClient& http) const;
    std::unique_ptr<MNBArfolyamServiceSoap> Service(HttpClient& http) const;
    SourceInfo info_;
    QString endpoint_;
};
