#pragma once
// The wizard's work behind the WizardWork edge: fetches through RateSession, list loads and imports against
// the business database of the run. Every call gives its failures back in its result, thrown ones included.

#include "BusinessDatabase.h"
#include "RateSession.h"
#include "RunContext.h"
#include "WizardWork.h"

class RateWork : public WizardWork {
  public:
    explicit RateWork(const RunContext& context);
    ~RateWork() override;

    ListResult LoadBankList(ProgressSink& progress) override;
    ListResult LoadHistoryCurrencyList(ProgressSink& progress) override;
    FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) override;
    FetchResult QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) override;
    WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) override;
    WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) override;

    const TCurrencyObjectList* CurrencyObjectList() const override;
    const TOTPCurrencyList& CurrencyList() const override;

  private:
    const ConnectionTarget target_;
    RateSession session_;
};
