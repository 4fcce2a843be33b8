#pragma once
// The wizard's work: fetches through RateSession, list loads and imports against the business database
// named on the command line.

#include "BusinessDatabase.h"
#include "RateSession.h"
#include "WizardInterfaces.h"

// The connection values of the command line ("/server", "/d", "/u", "/p").
ConnectionTarget ConnectionTargetOfStartupOptions();

class RateWork : public WizardWork {
  public:
    RateWork();
    ~RateWork() override;

    QStringList LoadBankList(WorkHost& host) override;
    QStringList LoadHistoryCurrencyList(WorkHost& host) override;
    bool FetchCurrentRates(WorkHost& host, const FetchChoices& choices) override;
    bool QueryHistory(WorkHost& host, const HistoryQueryChoices& choices) override;
    void InsertCurrentRates(WorkHost& host, const CurrentImportChoices& choices) override;
    void InsertHistoryRates(WorkHost& host, const HistoryImportChoices& choices) override;

    const TCurrencyObjectList* CurrencyObjectList() const override;
    const TOTPCurrencyList& CurrencyList() const override;
    bool CurrencyRatesCurrent() const override;

  private:
    RateSession session_;
};
