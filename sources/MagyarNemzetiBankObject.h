#pragma once
// The central bank's rates: calls the exchange-rate service and turns its rates document into
// TCurrencyObjects, kept in one list that lives as long as this object and holds the last query's rates.

#include <QString>
#include <memory>

#include "CurrencyObjects.h"
#include "MagyarNemzetiBankAPI.h"

class TMagyarNemzetiBankObject {
  public:
    TMagyarNemzetiBankObject();  // service on its default endpoint
    explicit TMagyarNemzetiBankObject(std::unique_ptr<MNBArfolyamServiceSoap> api);
    virtual ~TMagyarNemzetiBankObject();

    // Both empty the list, then return the service's text and put its parsed rates into the list; errors
    // raise AppError (the list stays empty then). A second query never sees the rates of the first.
    QString GetCurrentExchangeRates();
    QString GetExchangeRates(TDateTime StartDate, TDateTime EndDate, const QString& Currencies);
    TCurrencyObjectList& GetCurrencyObjectList() { return CurrencyObjectList; }

    // Walks a rates document by position (days, then rates) and appends one object per rate. A unit that is
    // missing, unreadable, 0 or beyond 16 bits is kept as 0, "unknown": the imports refuse such a rate.
    static void ParseRates(const QString& operation, const QString& xml, TCurrencyObjectList& list);

  private:
    std::unique_ptr<MNBArfolyamServiceSoap> MNBAPI;
    TCurrencyObjectList CurrencyObjectList;
};
