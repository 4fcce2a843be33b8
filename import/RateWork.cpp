#include "RateWork.h"

#include "AppError.h"
#include "BankLists.h"
#include "BankingCalendar.h"
#include "CatchUpImport.h"
#include "CurrentRateImport.h"
#include "HistoryImport.h"
#include "StandardRateSources.h"

RateWork::RateWork(const RunContext& context)
    : target_(context.target), runLog_(context.runLog), sources_(SourcesOf(context)), session_(sources_) {}
RateWork::~RateWork() = default;

QList<SourceInfo> RateWork::Sources() const {
    return sources_->Infos();
}

BankListResult RateWork::LoadBankList(ProgressSink& progress) {
    return CollectErrors<BankListResult>([&](BankListResult& r) {
        r.items = ::LoadBankList(target_, r, &progress);
        for (const QString& item : r.items) r.codes << BankCodeOfItem(item);
    });
}

ListResult RateWork::LoadHistoryCurrencyList(ProgressSink& progress) {
    return CollectErrors<ListResult>(
        [&](ListResult& r) { r.items = ::LoadHistoryCurrencyList(target_, progress, r); });
}

void RateWork::RecordZeroRates(const FetchResult& result) {
    if (runLog_) runLog_->record().zeroRates = result.zeroRates;
}

QString RateWork::StaleDayNote(TDateTime day, TDateTime today) {
    return QStringLiteral(
               "Elavult árfolyamok: a bank legutóbbi árfolyamai %1 napiak, pedig azóta legalább %2 banki "
               "nap telt el (ma %3). Beírásra kerülnek, de ellenőrizze, hogy a bank szolgáltatása friss "
               "árfolyamokat ad-e")
        .arg(DateToStr(day))
        .arg(kStaleAfterBankingDays)
        .arg(DateToStr(today));
}

void RateWork::NameStaleDay(FetchResult& result, TDateTime today) {
    if (!result.ok()) return;
    for (const FetchedRate& rate : result.rates) {
        // Today's rates are of one day: the first that has one.
        if (rate.day == 0) continue;
        if (BankingDaysBetween(rate.day, today, kStaleAfterBankingDays) < kStaleAfterBankingDays) return;
        const QString note = StaleDayNote(rate.day, today);
        result.reviewNote =
            result.reviewNote.isEmpty() ? note : result.reviewNote + QStringLiteral(". ") + note;
        if (runLog_) runLog_->record().staleDay = DateOf(rate.day);
        return;
    }
}

FetchResult RateWork::FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) {
    FetchResult result =
        CollectErrors<FetchResult>([&](FetchResult& r) { session_.FetchCurrentRates(progress, choices, r); });
    RecordZeroRates(result);
    NameStaleDay(result, Today());
    return result;
}

FetchResult RateWork::QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) {
    FetchResult result =
        CollectErrors<FetchResult>([&](FetchResult& r) { session_.QueryHistory(progress, choices, r); });
    RecordZeroRates(result);
    return result;
}

WorkResult RateWork::InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCurrentRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

WorkResult RateWork::InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertHistoryRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

FetchResult RateWork::QueryCatchUp(ProgressSink& progress, const CatchUpQueryChoices& choices) {
    FetchResult result = CollectErrors<FetchResult>([&](FetchResult& r) {
        const RateSource* source = sources_->Find(choices.bank);
        if (!source || !source->Info().answersRange)
            throw AppError(
                QStringLiteral("A(z) %1 nem ad árfolyamot időszakra, a hiányzó napok nem pótolhatók.")
                    .arg(choices.bank));
        const QString bankCode = choices.bankCode.isEmpty() ? source->Info().code : choices.bankCode;
        const TDateTime latest = LatestStoredRateDate(target_, r, bankCode, &progress);
        if (!r.ok()) return;
        HistoryQueryChoices range{choices};  // the query every run shares
        range.to = DatePart(choices.today);
        range.from = CatchUpFirstDay(latest, choices.today);
        range.currencies = choices.currencies;
        range.acceptNothingPublished = true;
        range.catchUp = true;
        range.everyCurrency = choices.currencies.isEmpty();
        r.from = range.from;
        r.to = range.to;
        session_.QueryHistory(progress, range, r);
    });
    RecordZeroRates(result);
    return result;
}

WorkResult RateWork::InsertCatchUpRates(ProgressSink& progress, const CatchUpImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCatchUpRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

FixedBank RateWork::RegistrationOf(const QString& code) const {
    const RateSource* source = sources_->Find(code);
    if (!source)
        throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem írhatók be.").arg(code));
    return {source->Info().code, source->Info().registeredName, source->Info().rateName};
}
