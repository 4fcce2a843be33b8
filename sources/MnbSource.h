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

    // The records of a parsed rates document, in its order.
    static QList<FetchedRate> RatesOf(const TCurrencyObjectList& list);

  private:
    std::unique_ptr<TMagyarNemzetiBankObject> Client() const;
    SourceInfo info_;
    QString endpoint_;
};
