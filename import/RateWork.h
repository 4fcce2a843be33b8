#pragma once
// The wizard's work behind the WizardWork edge: fetches through RateSession, list loads and imports against
// the business database of the run. Every call gives its failures back in its result, thrown ones included.

#include "BusinessDatabase.h"
#include "RateSession.h"
#include "RateStatements.h"
#include "RunContext.h"
#include "WizardWork.h"

class RateWork : public WizardWork {
  public:
    explicit RateWork(const RunContext& context);
    ~RateWork() override;

    QList<SourceInfo> Sources() const override;
    BankListResult LoadBankList(ProgressSink& progress) override;
    ListResult LoadHistoryCurrencyList(ProgressSink& progress) override;
    FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) override;
    FetchResult QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) override;
    WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) override;
    WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) override;
    FetchResult QueryCatchUp(ProgressSink& progress, const CatchUpQueryChoices& choices) override;
    WorkResult InsertCatchUpRates(ProgressSink& progress, const CatchUpImportChoices& choices) override;

    // The VHELY row written for the source of code when no row carries its code; AppError for a code of
    // no source.
    FixedBank RegistrationOf(const QString& code) const;

    // Today's rates of a day with at least this many banking days between it and today are the bank's
    // latest, and written, but named as stale: a service that stopped publishing is not today's success.
    static constexpr int kStaleAfterBankingDays = 3;
    // The note of such rates ("A bank legutóbbi árfolyamai 2025.03.14 napiak, ...").
    static QString StaleDayNote(TDateTime day, TDateTime today);

  private:
    // Puts the fetch's rates of 0 into the run's record.
    void RecordZeroRates(const FetchResult& result);
    // Names today's rates of a day too long ago in the result's note and the run's record.
    void NameStaleDay(FetchResult& result, TDateTime today);
    const ConnectionTarget target_;
    RunLogger* const runLog_;
    const std::shared_ptr<const RateSources> sources_;
    RateSession session_;
};
