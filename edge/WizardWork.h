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
#include "WrittenRows.h"

// What one call reports: its errors in the order they arose. No errors means the call succeeded.
struct WorkResult {
    QStringList errors;
    // What the first error is about when the work knows better than the step that ran; Unknown leaves it to
    // the step (a scheduled run reports it in its exit status).
    FailureKind firstErrorKind = FailureKind::Unknown;
    // What an import wrote and committed; nothing for any other call or a rolled-back import.
    WrittenRows written;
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

// Which rates a fetch left for the review list.
enum class ReviewRates { None, Current, History };

struct FetchResult : WorkResult {
    ReviewRates review = ReviewRates::None;
    QList<FetchedRate> rates;  // what the review list shows, and what the import is handed back
    QString dateTimeCaption;   // DateTimeLabel's text; empty leaves the label as it is
    QStringList notices;       // warnings shown when the review page is entered
    // A line above the review list ("Nem érkezett árfolyam: CHF, GBP"); standard error when unattended.
    QString reviewNote;
};

// A row of a list with tick boxes (review list, history currency list).
struct TickedItem {
    QString caption;
    bool ticked = false;
};

struct FetchChoices {
    QString bank;             // the source's code ("MNB")
    QString rateType;         // one of the source's rate types ("Deviza")
    bool onlyMiddle = false;  // cbOnlyMiddleExchangeRate
};

// The first day of the history range offered and assumed: 1 January of today's year, so that the range
// never spans two calendar years.
inline TDateTime FirstDayOfHistoryRange(TDateTime today) {
    return EncodeDate(DateOf(today).year(), 1, 1);
}

struct HistoryQueryChoices {
    QString bank;  // the source's code
    TDateTime from = 0;  // first and last day of the range
    TDateTime to = 0;
    QStringList currencies;  // codes to ask for, in list order
};

struct CurrentImportChoices {
    QString bank;        // the source's code
    QString bankCode;    // code of the selected "banks" item; empty when none
    int dateOffset = 0;  // days from the rate day to the date written (T-2 ... T+2)
    QList<FetchedRate> rates;  // the fetch's rates, as reviewed
    bool createMissingCurrencies = false;
    bool createCrossRates = false;  // ticked and enabled
    bool createReversedRates = false;
    bool silent = false;
    QList<TickedItem> reviewRows;  // review list rows in order: caption = currency code
};

struct HistoryImportChoices {
    QString bank;  // the source's code
    QString bankCode;
    int dateOffset = 0;
    QList<FetchedRate> rates;
    bool createCrossRates = false;
    bool createReversedRates = false;
};

class WizardWork {
  public:
    virtual ~WizardWork() = default;
    // Items of "banks" ("MNB   - Magyar Nemzeti Bank").
    virtual ListResult LoadBankList(ProgressSink& progress) = 0;
    // Captions of lvConnectDatabase (upper-case codes), all to be ticked.
    virtual ListResult LoadHistoryCurrencyList(ProgressSink& progress) = 0;
    // The Connect page's work: the rates to review.
    virtual FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) = 0;
    virtual FetchResult QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices) = 0;
    // The DatabaseInsert page's work.
    virtual WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) = 0;
    virtual WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) = 0;
};
