#pragma once
// The central bank's rates: calls the exchange-rate service and turns its rates document into
// TCurrencyObjects, appended to one list that lives as long as this object.

#include <QString>
#include <memory>

#include "CurrencyObjects.h"
#include "MagyarNemzetiBankAPI.h"

class TMagyarNemzetiBankObject {
  public:
    TMagyarNemzetiBankObject();  // service on its default endpoint
    explicit TMagyarNemzetiBankObject(std::unique_ptr<MNBArfolyamServiceSoap> api);
    virtual ~TMagyarNemzetiBankObject();

    // Both return the service's text and append the parsed rates; errors raise AppError.
    QString GetCurrentExchangeRates();
    QString GetExchangeRates(TDateTime StartDate, TDateTime EndDate, const QString& Currencies);
    TCurrencyObjectList& GetCurrencyObjectList() { return CurrencyObjectList; }

    // Walks a rates document by position (days, then rates) and appends one object per rate.
    static void ParseRates(const QString& operation, const QString& xml, TCurrencyObjectList& list);

  private:
    std::unique_ptr<MNBArfolyamServiceSoap> MNBAPI;
    TCurrencyObjectList CurrencyObjectList;
};
