#include "RateWork.h"

#include "BankLists.h"
#include "CurrentRateImport.h"
#include "HistoryImport.h"
#include "StartupOptions.h"

ConnectionTarget ConnectionTargetOfStartupOptions() {
    const TStartupOptions& options = StartupOptions();
    return {options.ServerName, options.DatabaseName, options.UserName, options.Password};
}

RateWork::RateWork() = default;
RateWork::~RateWork() = default;

QStringList RateWork::LoadBankList(WorkHost& host) {
    return ::LoadBankList(ConnectionTargetOfStartupOptions(), host);
}

QStringList RateWork::LoadHistoryCurrencyList(WorkHost& host) {
    return ::LoadHistoryCurrencyList(ConnectionTargetOfStartupOptions(), host);
}

bool RateWork::FetchCurrentRates(WorkHost& host, const FetchChoices& choices) {
    return session_.FetchCurrentRates(host, choices);
}

bool RateWork::QueryHistory(WorkHost& host, const HistoryQueryChoices& choices) {
    return session_.QueryHistory(host, choices);
}

void RateWork::InsertCurrentRates(WorkHost& host, const CurrentImportChoices& choices) {
    ::InsertCurrentRates(ConnectionTargetOfStartupOptions(), host, choices, session_.CurrencyObjectList(),
                         session_.CurrencyList());
}

void RateWork::InsertHistoryRates(WorkHost& host, const HistoryImportChoices& choices) {
    ::InsertHistoryRates(ConnectionTargetOfStartupOptions(), host, choices, session_.CurrencyObjectList());
}

const TCurrencyObjectList* RateWork::CurrencyObjectList() const {
    return session_.CurrencyObjectList();
}
const TOTPCurrencyList& RateWork::CurrencyList() const {
    return session_.CurrencyList();
}
bool RateWork::CurrencyRatesCurrent() const {
    return session_.CurrencyRatesCurrent();
}
