/*
 * Carries out the wizard's steps for bank rates: listing banks and currencies, asking a bank, and
 * handing rates to the import functions. RateWork asks banks through its RateSession, while
 * DatabaseWork serves one database and answers bank queries with an error. A catch-up first
 * derives its range from the latest stored day and then queries that range; ShareOfAnswer cuts one
 * bank answer down to what one database asked for. Steps that can throw run inside CollectErrors,
 * so a failure comes back in the step's result. Before an import starts, the bank's registration
 * row is looked up among the sources, which both classes hold as shared, constant data.
 */
#include "RateWork.h"

#include <algorithm>

#include "AppError.h"
#include "BankLists.h"
#include "BankingCalendar.h"
#include "CatchUpImport.h"
#include "CurrentRateImport.h"
#include "HistoryImport.h"
#include "StandardRateSources.h"

// session_ is built from sources_, so sources_ must stay declared before it in the class: members
// are initialised in declaration order, not in the order written here.
RateWork::RateWork(const RunContext& context)
    : target_(context.target), runLog_(context.runLog), sources_(SourcesOf(context)), session_(sources_) {}
RateWork::~RateWork() = default;

QList<SourceInfo> RateWork::Sources() const {
    return sources_->Infos();
}

// codes is filled in step with items, so the code at an index belongs to the item at the same
// index.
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

// Replaces what an earlier fetch of the run recorded, even with an empty list. runLog_ may be
// null, and then nothing is recorded.
void RateWork::RecordZeroRates(const FetchResult& result) {
    if (runLog_) runLog_->record().zeroRates = result.zeroRates;
}

// The text names the threshold, not the count of days really passed: rates ten banking days old
// still read "at least 3". It ends without a full stop because NameStaleDay joins notes with ". ".
QString RateWork::StaleDayNote(TDateTime day, TDateTime today) {
    return QStringLiteral(
               "Elavult árfolyamok: a bank legutóbbi árfolyamai %1 napiak, pedig azóta legalább %2 banki "
               "nap telt el (ma %3). Beírásra kerülnek, de ellenőrizze, hogy a bank szolgáltatása friss "
               "árfolyamokat ad-e")
        .arg(DateToStr(day))
        .arg(kStaleAfterBankingDays)
        .arg(DateToStr(today));
}

// Adds a note without turning the result into a failure, so the rates can still be written. The
// first rate with a day decides for the whole result; if all days are 0, no note is made. With the
// threshold at 3, a count of 2 banking days returns silently and a count of 3 adds the note.
void RateWork::NameStaleDay(FetchResult& result, TDateTime today) {
    if (!result.ok()) return;
    for (const FetchedRate& rate : result.rates) {
        // Today's rates are of one day: the first that has one.
        if (rate.day == 0) continue;
        if (BankingDaysBetween(rate.day, today, kStaleAfterBankingDays) < kStaleAfterBankingDays) return;
        const QString note = StaleDayNote(rate.day, today);
        // A note the fetch already left is kept in front of this one.
        result.reviewNote =
            result.reviewNote.isEmpty() ? note : result.reviewNote + QStringLiteral(". ") + note;
        if (runLog_) runLog_->record().staleDay = DateOf(rate.day);
        return;
    }
}

FetchResult RateWork::FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) {
    FetchResult result =
        CollectErrors<FetchResult>([&](FetchResult& r) { session_.FetchCurrentRates(progress, choices, r); });
    // Zero rates are recorded even when the fetch failed, whereas NameStaleDay returns at once for
    // a result that is not ok.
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
    // RegistrationOf is called inside the lambda so that its AppError for an unknown bank ends up
    // in the result. As an argument it is evaluated before the import is entered, so nothing has
    // been written by then.
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCurrentRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

WorkResult RateWork::InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertHistoryRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

namespace {
// The catch-up's range for the database of target: from kCatchUpOverlapDays before the bank's latest stored
// day up to today. False when it cannot be asked.
// The VHELY code a catch-up's rows go under; AppError for a bank that answers no range.
QString CatchUpBankCode(const RateSources& sources, const CatchUpQueryChoices& choices) {
    // choices.bank finds the source, while the code returned is the one the database's rows are
    // looked up by. A bankCode given in choices takes precedence over the source's own code.
    const RateSource* source = sources.Find(choices.bank);
    if (!source || !source->Info().answersRange)
        throw AppError(QStringLiteral("A(z) %1 nem ad árfolyamot időszakra, a hiányzó napok nem pótolhatók.")
                           .arg(choices.bank));
    return choices.bankCode.isEmpty() ? source->Info().code : choices.bankCode;
}

// Shared by RateWork and DatabaseWork, so both derive the same range from the same latest stored
// day. The time of today is cut off the end of the range.
void SetCatchUpRange(TDateTime latestStored, const CatchUpQueryChoices& choices, FetchResult& r) {
    r.to = DatePart(choices.today);
    r.from = CatchUpFirstDay(latestStored, choices.today);
}

bool CatchUpRangeOf(const ConnectionTarget& target, const RateSources& sources, ProgressSink& progress,
                    const CatchUpQueryChoices& choices, FetchResult& r) {
    const QString bankCode = CatchUpBankCode(sources, choices);
    const TDateTime latest = LatestStoredRateDate(target, r, bankCode, &progress);
    // A failed read has put its error into r; going on would build a range from a day that was
    // never read.
    if (!r.ok()) return false;
    SetCatchUpRange(latest, choices, r);
    return true;
}
}  // namespace

// Has no CollectErrors of its own: an AppError from CatchUpBankCode passes through to the caller,
// so call it only from inside one, as CatchUpRange and QueryCatchUp do.
bool RateWork::FindCatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices, FetchResult& r) {
    return CatchUpRangeOf(target_, *sources_, progress, choices, r);
}

FetchResult RateWork::CatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices) {
    return CollectErrors<FetchResult>([&](FetchResult& r) { FindCatchUpRange(progress, choices, r); });
}

FetchResult RateWork::QueryCatchUp(ProgressSink& progress, const CatchUpQueryChoices& choices) {
    FetchResult result = CollectErrors<FetchResult>([&](FetchResult& r) {
        // Without a range the bank is not asked, and r goes back with the errors already in it.
        if (!FindCatchUpRange(progress, choices, r)) return;
        HistoryQueryChoices range{choices};  // the query every run shares
        // FindCatchUpRange left the range in r, and the same r then receives the bank's answer.
        range.to = r.to;
        range.from = r.from;
        range.currencies = choices.currencies;
        range.acceptNothingPublished = true;
        range.catchUp = true;
        // An empty currency list means every currency, not none; ShareOfAnswer reads an empty list
        // the same way.
        range.everyCurrency = choices.currencies.isEmpty();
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

// Works from the answer alone, without asking the bank or a database. A failed answer is returned
// whole, so whoever shares it sees the same errors.
FetchResult RateWork::ShareOfAnswer(const FetchResult& answer, const HistoryQueryChoices& asked) const {
    if (!answer.ok()) return answer;
    FetchResult share;
    share.review = answer.review;
    share.notices = answer.notices;
    share.dateTimeCaption = answer.dateTimeCaption;
    // A bound the answer left at 0 stays 0; otherwise the share carries the asked bound, not the
    // wider one of the answer.
    share.from = answer.from != 0 ? asked.from : 0;
    share.to = answer.to != 0 ? asked.to : 0;
    QStringList codes;
    for (const QString& code : asked.currencies) codes << code.toUpper();
    const bool everyCurrency = asked.everyCurrency || codes.isEmpty();
    // Both end days count whole, since times are cut off before comparing: with a range ending on
    // 12 March, a rate of 12 March 14:30 is kept. Codes match in any case.
    auto wanted = [&](const QString& code, TDateTime day) {
        return (everyCurrency || codes.contains(code.toUpper())) && DatePart(day) >= DatePart(asked.from) &&
               DatePart(day) <= DatePart(asked.to);
    };
    const RateSource* source = sources_->Find(asked.bank);
    const QString bank = source ? source->Info().code : asked.bank;
    if (answer.nothingPublished) {
        share.nothingPublished = true;
        share.reviewNote = answer.reviewNote;
        return share;
    }
    // Taken over all rates of the answer, not just the wanted ones, because it must show how far
    // the bank has published at all.
    TDateTime lastDay = 0;
    for (const FetchedRate& rate : answer.rates) {
        lastDay = std::max(lastDay, DatePart(rate.day));
        if (wanted(rate.code, rate.day)) share.rates << rate;
    }
    if (share.rates.isEmpty()) {
        // As the bank's own answer to this range: nothing published yet, or no rate of what was asked.
        if (asked.acceptNothingPublished && lastDay != 0 && lastDay < DatePart(asked.from)) {
            share.nothingPublished = true;
            share.reviewNote = RateSession::NothingPublishedText(bank, asked.from, asked.to, lastDay);
            return share;
        }
        share.errors << RateSession::NoHistoryRatesText(bank, asked.from, asked.to,
                                                        codes.join(QLatin1Char(',')));
        return share;
    }
    // One rate on any day of the range is enough for a currency to count as arrived. Asked for EUR
    // and USD with only EUR in the share, the note names USD. When no codes were listed, nothing
    // can be missing.
    QStringList missing;
    for (const QString& code : codes) {
        bool arrived = false;
        for (const FetchedRate& rate : share.rates) arrived = arrived || rate.code.toUpper() == code;
        if (!arrived) missing << code;
    }
    // The note is built anew from this share; the answer's own note is taken over only when
    // nothing was published.
    if (!missing.isEmpty()) share.reviewNote = RateSession::MissingRatesNote(missing);
    // zero.day is a calendar date, so it is turned into a TDateTime for the same test the rates
    // went through.
    for (const ZeroRate& zero : answer.zeroRates)
        if (wanted(zero.code, EncodeDate(zero.day.year(), zero.day.month(), zero.day.day())))
            share.zeroRates << zero;
    if (!share.zeroRates.isEmpty()) {
        const QString note = RateSession::ZeroRatesNote(share.zeroRates);
        share.reviewNote = share.reviewNote.isEmpty() ? note : share.reviewNote + QStringLiteral(". ") + note;
    }
    return share;
}

// The code in the row comes from the source found, not from the argument. The values must follow
// the field order of FixedBank, as they are assigned by position.
FixedBank RateWork::RegistrationOf(const QString& code) const {
    const RateSource* source = sources_->Find(code);
    if (!source)
        throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem írhatók be.").arg(code));
    return {source->Info().code, source->Info().registeredName, source->Info().rateName};
}

// --- one database of many ---------------------------------------------------------------------------------

namespace {
// The same lookup as RateWork::RegistrationOf, for DatabaseWork. Change both together, or the two
// will register a bank differently.
FixedBank RegistrationIn(const RateSources& sources, const QString& code) {
    const RateSource* source = sources.Find(code);
    if (!source)
        throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem írhatók be.").arg(code));
    return {source->Info().code, source->Info().registeredName, source->Info().rateName};
}

// Gives the refusal as an error in the result instead of throwing, since its callers do not wrap
// it in CollectErrors.
FetchResult NoBankHere() {
    FetchResult result;
    result.errors << QStringLiteral("A bank ennek az adatbázisnak a munkájában nem kérdezhető.");
    return result;
}
}  // namespace

// Opens no connection; the first step that reads does so through Reading.
DatabaseWork::DatabaseWork(ConnectionTarget target, std::shared_ptr<const RateSources> sources)
    : target_(std::move(target)), sources_(std::move(sources)) {}
DatabaseWork::~DatabaseWork() = default;

// After a failed connect, reading_ still holds an object, so the reference is valid but connected
// is false. The reference lasts until ReleaseConnection or until a later call replaces the
// connection, so don't keep it between steps.
BusinessDatabase& DatabaseWork::Reading(WorkResult& report, ProgressSink& progress) {
    if (!reading_ || !reading_->connected)
        reading_ = std::make_unique<BusinessDatabase>(OpenBusinessDatabase(target_, report, true, &progress));
    return *reading_;
}

// Does nothing when no connection is held; a later reading step opens a new one.
void DatabaseWork::ReleaseConnection() {
    reading_.reset();
}

QList<SourceInfo> DatabaseWork::Sources() const {
    return sources_->Infos();
}

BankListResult DatabaseWork::LoadBankList(ProgressSink& progress) {
    return CollectErrors<BankListResult>([&](BankListResult& r) {
        // After a failed connect the query fails too, as a step of its own connection does.
        r.items = ReadBankList(*Reading(r, progress).query);
        for (const QString& item : r.items) r.codes << BankCodeOfItem(item);
    });
}

ListResult DatabaseWork::LoadHistoryCurrencyList(ProgressSink& progress) {
    return CollectErrors<ListResult>([&](ListResult& r) {
        progress.ShowStepRunning(kCurrencyListLoad);
        r.items = ReadHistoryCurrencyList(*Reading(r, progress).query);
        // Reached only if the read returns: when it throws, the step stays unmarked and the error
        // goes into the result.
        progress.ShowStepDone(kCurrencyListLoad);
    });
}

FetchResult DatabaseWork::FetchCurrentRates(ProgressSink&, const FetchChoices&) {
    return NoBankHere();
}

FetchResult DatabaseWork::QueryHistory(ProgressSink&, const HistoryQueryChoices&) {
    return NoBankHere();
}

FixedBank DatabaseWork::RegistrationOf(const QString& code) const {
    return RegistrationIn(*sources_, code);
}

WorkResult DatabaseWork::InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) {
    // The import gets target_ rather than the connection in reading_, so its transaction stays
    // apart from the reading steps.
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCurrentRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

WorkResult DatabaseWork::InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertHistoryRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

WorkResult DatabaseWork::InsertCatchUpRates(ProgressSink& progress, const CatchUpImportChoices& choices) {
    return CollectErrors<WorkResult>([&](WorkResult& r) {
        ::InsertCatchUpRates(target_, progress, r, choices, RegistrationOf(choices.bank));
    });
}

// The bank is checked before connecting, so one that answers no range fails without touching the
// database. After a failed connect it stops with from and to unset and the error in r. It reads
// over the shared connection, unlike RateWork's version, which passes the target on.
FetchResult DatabaseWork::CatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices) {
    return CollectErrors<FetchResult>([&](FetchResult& r) {
        const QString bankCode = CatchUpBankCode(*sources_, choices);
        BusinessDatabase& business = Reading(r, progress);
        if (!business.connected) return;
        SetCatchUpRange(ReadLatestStoredRateDate(*business.query, bankCode), choices, r);
    });
}
