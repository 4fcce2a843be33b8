#include "RateWork.h"

#include "BankLists.h"
#include "CurrentRateImport.h"
#include "HistoryImport.h"

RateWork::RateWork(const RunContext& context) : target_(context.target) {}
RateWork::~RateWork() = default;

ListResult RateWork::LoadBankList(ProgressSink&) {
    return CollectErrors<ListResult>([&](ListResult& r) { r.items = ::LoadBankList(target_, r); });
}

ListResult RateWork::LoadHistoryCurrencyList(ProgressSink& progress) {
    return CollectErrors<ListResult>(
        [&](ListResult& r) { r.items = ::LoadHistoryCurrencyList(target_, progress, r); });
}

FetchResult RateWork::FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) {
    return CollectErrors<FetchResult>(
        [&](FetchResult& r) { session_.FetchCurrentRates(progress, choices, r); });
}

FetchResult RateWork::QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) {
    return CollectErrors<FetchResult>([&](FetchResult& r) { session_.QueryHistory(progress, choices, r); });
}

WorkResult RateWork::InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCurrentRates(target_, progress, r, choices, session_.CurrencyObjectList(),
                             session_.CurrencyList());
    });
}

WorkResult RateWork::InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertHistoryRates(target_, progress, r, choices, session_.CurrencyObjectList());
    });
}

const TCurrencyObjectList* RateWork::CurrencyObjectList() const {
    return session_.CurrencyObjectList();
}
const TOTPCurrencyList& RateWork::CurrencyList() const {
    return session_.CurrencyList();
}
