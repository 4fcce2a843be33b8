#pragma once
// The one edge between the wizard window and the work it starts.
//
// The window hands each call its choices as parsed values and a ProgressSink; the call returns one result:
// the error texts of the ErrorFinish page's numbered list (none on success) and what the window is to show
// next. The fetched rates travel in the result and back in the import's choices. Only the window changes
// pages, fills its lists and processes window events. Neither side sees a
// widget or a database of the other.

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

#include "AppError.h"
#include "FetchedRate.h"
#include "FormatSettings.h"
#include "ProgressSink.h"
#include "RunLog.h"
#include "SourceInfo.h"
#include "WrittenRows.h"

// What one call reports: its errors in the order they arose. No errors means the call succeeded.
struct WorkResult {
    QStringList errors;
    // What the first error is about when the work knows better than the step that ran; Unknown leaves it to
    // the step (a scheduled run reports it in its exit status).
    FailureKind firstErrorKind = FailureKind::Unknown;
    // What an import wrote and committed; nothing for any other call or a rolled-back import.
    WrittenRows written;
    // Stored bank rates the bank's answer now gives otherwise (a catch-up's comparison; nothing changed).
    QList<RateRevision> revisions;
    bool ok() const { return errors.isEmpty(); }
};

// Runs the body of one call of the work into a fresh result: an error the body throws joins, as its
// message, the errors it reported before. Every WizardWork call gives its failures back this way.
template <typename Result, typename Body>
Result CollectErrors(Body&& body) {
    Result result;
    try {
        body(result);
    } catch (const std::exception& e) {
        if (result.errors.isEmpty()) result.firstErrorKind = ExceptionKind(e);
        result.errors << ExceptionMessage(e);
    } catch (...) {
        result.errors << QStringLiteral("Ismeretlen hiba történt.");
    }
    return result;
}

// A list read from the business database.
struct ListResult : WorkResult {
    QStringList items;
};

// The business system's banks (VHELY): the items of "banks" and the code of each, in the same order.
struct BankListResult : ListResult {
    QStringList codes;
};

// The text of DateTimeLabel for a moment of the bank's rates ("2025. március 14., Péntek  -  11:00:00"), and
// for a rate day alone.
inline QString DateTimeCaption(TDateTime value) {
    return FormatDateTime(QStringLiteral("yyyy. mmmm dd., dddd  -  hh:nn:ss"), value);
}
inline QString RateDayCaption(TDateTime value) {
    return FormatDateTime(QStringLiteral("yyyy. mmmm dd., dddd"), value);
}

// Which rates a fetch left for the review list.
enum class ReviewRates { None, Current, History };

struct FetchResult : WorkResult {
    ReviewRates review = ReviewRates::None;
    QList<FetchedRate> rates;  // what the review list shows, and what the import is handed back
    QString dateTimeCaption;   // DateTimeLabel's text; empty leaves the label as it is
    QStringList notices;       // warnings shown when the review page is entered
    // A line above the review list ("Nem érkezett árfolyam: CHF, GBP"); standard error when unattended.
    QString reviewNote;
    // The answer's rates of 0, never written; named in reviewNote and in the run log.
    QList<ZeroRate> zeroRates;
    // The range a catch-up asked for (0 for other calls).
    TDateTime from = 0;
    TDateTime to = 0;
    // The bank has published no rate of the asked range yet: there is nothing to write, and that is no
    // failure (only when the query allowed it).
    bool nothingPublished = false;
};

// A row of a list with tick boxes (review list, history currency list).
struct TickedItem {
    QString caption;
    bool ticked = false;
};

// What every query of a bank is asked with, whatever the kind of run; the plan makes it once
// (ChoicesOf) and each query's choices add only what is their own.
struct RateQuery {
    QString bank;             // the source's code ("MNB")
    QString rateType;         // one of the source's rate types ("Deviza"); empty: its first
    bool onlyMiddle = false;  // cbOnlyMiddleExchangeRate: the middle rate stands for sell and buy too
};

// What every import writes with, whatever the kind of run; made once from the plan, like RateQuery.
struct RateImport {
    QString bank;              // the source's code
    QString bankCode;          // code of the selected "banks" item, the rows' BANK; empty: the source's own
    int dateOffset = 0;        // days from the rate day to the date written (T-2 ... T+2)
    QList<FetchedRate> rates;  // the fetch's rates, as reviewed
    bool createCrossRates = false;  // ticked and enabled
    bool createReversedRates = false;
};

struct FetchChoices : RateQuery {};

// The first day of the history range offered and assumed: 1 January of today's year, so that the range
// never spans two calendar years.
inline TDateTime FirstDayOfHistoryRange(TDateTime today) {
    return EncodeDate(DateOf(today).year(), 1, 1);
}

struct HistoryQueryChoices : RateQuery {
    TDateTime from = 0;  // first and last day of the range
    TDateTime to = 0;
    QStringList currencies;  // codes to ask for, in list order
    // A catch-up: asked of any source that answers a range, not only of those the window offers history
    // of; with everyCurrency, of every currency the bank quotes.
    bool catchUp = false;
    bool everyCurrency = false;
    // An unattended run: an answer without a rate because the bank has published nothing of the range yet
    // (the first days of a year) is reported as nothingPublished with a note, not as an error.
    bool acceptNothingPublished = false;
};

// How far back a catch-up asks: this many days before the latest stored rate date of the bank, so that a
// rate the bank corrected or published late within a week is not missed.
inline constexpr int kCatchUpOverlapDays = 7;
// and never more than this many days before today.
inline constexpr int kCatchUpMaxDays = 366;

// The first day a catch-up asks for: kCatchUpOverlapDays before latestStored (a date of ARFOLYAM, 0 when
// the bank has no row), 1 January of today's year when there is none; at most kCatchUpMaxDays back and
// never after today.
inline TDateTime CatchUpFirstDay(TDateTime latestStored, TDateTime today) {
    const TDateTime last = DatePart(today);
    TDateTime first =
        latestStored != 0 ? DatePart(latestStored) - kCatchUpOverlapDays : FirstDayOfHistoryRange(today);
    if (first < last - kCatchUpMaxDays) first = last - kCatchUpMaxDays;
    if (first > last) first = last;
    return first;
}

// An unattended run that fills the days missing from the database: the range is found in the database.
struct CatchUpQueryChoices : RateQuery {
    QString bankCode;        // code of the selected "banks" item, the rows' BANK; empty: the source's code
    QStringList currencies;  // codes to ask for (those of DEVIZA); none: every code the bank quotes
    TDateTime today = 0;
};

struct CurrentImportChoices : RateImport {
    bool createMissingCurrencies = false;
    bool silent = false;
    QList<TickedItem> reviewRows;  // review list rows in order: caption = currency code
};

struct HistoryImportChoices : RateImport {};

// A catch-up writes the rows the history import would form of its rates, but only those whose key is not
// stored yet, and only of the currencies of DEVIZA, as an unattended current run; a stored row is never
// changed, and one the bank now gives otherwise is reported in the result's revisions.
struct CatchUpImportChoices : HistoryImportChoices {};

class WizardWork {
  public:
    virtual ~WizardWork() = default;
    // The banks the run offers, in the order of the Welcome page's "bank" group.
    virtual QList<SourceInfo> Sources() const = 0;
    // Items of "banks" ("MNB   - Magyar Nemzeti Bank") and their codes.
    virtual BankListResult LoadBankList(ProgressSink& progress) = 0;
    // Captions of lvConnectDatabase (upper-case codes), all to be ticked.
    virtual ListResult LoadHistoryCurrencyList(ProgressSink& progress) = 0;
    // The Connect page's work: the rates to review.
    virtual FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) = 0;
    virtual FetchResult QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) = 0;
    // The DatabaseInsert page's work.
    virtual WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) = 0;
    virtual WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) = 0;
    // The unattended catch-up: its query (the range found in the database) and its import.
    virtual FetchResult QueryCatchUp(ProgressSink& progress, const CatchUpQueryChoices& choices);
    virtual WorkResult InsertCatchUpRates(ProgressSink& progress, const CatchUpImportChoices& choices);
    // The range a catch-up of the choices asks for (the result's from and to), found in the database; no
    // rates. A run over many databases asks the bank once, for every database's range together.
    virtual FetchResult CatchUpRange(ProgressSink& progress, const CatchUpQueryChoices& choices);
    // Lets go of a connection the work keeps between the steps that only read (a run over many databases
    // reads a database's lists over one); the next step connects anew.
    virtual void ReleaseConnection() {}
    // One database's share of a range answer fetched for many at once: what a query of asked alone would
    // have got (its days, its currencies, the notes naming them); an answer that failed fails it alike.
    virtual FetchResult ShareOfAnswer(const FetchResult& answer, const HistoryQueryChoices& asked) const {
        (void)asked;
        return answer;
    }
};

inline FetchResult WizardWork::QueryCatchUp(ProgressSink&, const CatchUpQueryChoices&) {
    FetchResult result;
    result.errors << QStringLiteral("A hiányzó napok pótlása nem érhető el.");
    return result;
}

inline FetchResult WizardWork::CatchUpRange(ProgressSink&, const CatchUpQueryChoices&) {
    FetchResult result;
    result.errors << QStringLiteral("A hiányzó napok pótlása nem érhető el.");
    return result;
}

inline WorkResult WizardWork::InsertCatchUpRates(ProgressSink&, const CatchUpImportChoices&) {
    WorkResult result;
    result.errors << QStringLiteral("A hiányzó napok pótlása nem érhető el.");
    return result;
}
