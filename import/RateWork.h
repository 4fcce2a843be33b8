#pragma once
// The wizard's work behind the WizardWork edge: fetches through RateSession, list loads and imports against
// the business database of the run. Every call gives its failures back in its result, thrown ones included.

#include "BusinessDatabase.h"
#include "RateSession.h"
#include "RateStatements.h"
#include "RunContext.h"
#include "WizardWork.h"

// The work of one database of a run over many, on the thread that runs that database: the business
// database's lists and imports, and the range of a catch-up, with no bank to ask (the run asks the bank
// once for all of them) and nothing of Qt's network. The steps that only read share one connection until
// ReleaseConnection; an import always makes its own.
class DatabaseWork : public WizardWork {
  public:
    DatabaseWork(ConnectionTarget target, std::shared_ptr<const RateSources> sources);
    ~DatabaseWork() override;
    void ReleaseConnection() override;
    QList<SourceInfo> Sources() const override;
    BankListResult LoadBankList(ProgressSink& progress) override;
    ListResult LoadHistoryCurrencyList(ProgressSink& progress) override;
    FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) override;
    FetchResult QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) override;
    WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) override;
    WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) override;
    WorkResult InsertCatchUpRates(ProgressSink& progress, const CatchUpImportChoices& choices) override;
    FetchResult CatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices) override;

  private:
    FixedBank RegistrationOf(const QString& code) const;
    // The reading connection, made on first use (a failed connect is reported in report and made again by
    // the next step).
    BusinessDatabase& Reading(WorkResult& report, ProgressSink& progress);
    const ConnectionTarget target_;
    const std::shared_ptr<const RateSources> sources_;
    std::unique_ptr<BusinessDatabase> reading_;
};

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
    FetchResult CatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices) override;
    FetchResult ShareOfAnswer(const FetchResult& answer, const HistoryQueryChoices& asked) const override;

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
    // The catch-up's range into r (from, to); false when it cannot be asked (r's errors say why).
    bool FindCatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices, FetchResult& r);
    const ConnectionTarget target_;
    RunLogger* const runLog_;
    const std::shared_ptr<const RateSources> sources_;
    RateSession session_;
};
