#pragma once
// A source of exchange rates: one interface for every bank. What a bank is (SourceInfo) and what it does
// (fetch today's rates, and where it can, the rates of a range of days), each fetch returning its rates in
// its answer as FetchedRate records. The sources of a run are found by their code in one table
// (RateSources), which start-up builds and hands down through the RunContext; a test adds a source of its
// own to a table of its own.
//
// A source neither writes to the database nor shows anything: it reports steps and boxes through the
// ProgressSink it is given and its failures in its answer (or throws AppError). The checks every answer
// must pass (a day outside the range, a day after today, currencies that did not arrive) are made once,
// by RateSession, for every source alike.

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "AppError.h"
#include "FetchedRate.h"
#include "FormatSettings.h"
#include "HttpClient.h"
#include "ProgressSink.h"
#include "SourceInfo.h"

class QFileDevice;
class QIODevice;

// Where a download lives: its address, which an environment variable replaces when set (the tests' bank
// stand-ins). A source in the format of another bank is handed its own.
struct SourceAddress {
    QString address;
    QString variable;  // empty: none
    QString Resolved() const {
        const QString overridden = variable.isEmpty() ? QString() : qEnvironmentVariable(variable.toLatin1());
        return overridden.isEmpty() ? address : overridden;
    }
};

// The page download: HttpClient::Get unless a test replaces it to bring about failures a loopback
// server cannot (a missing TLS library).
using Download = std::function<HttpOutcome(const QString& address, QIODevice& target,
                                           const std::optional<QSslConfiguration>& tls)>;

// What a fetch is handed by the fetch step.
struct FetchTools {
    ProgressSink& progress;  // boxes in the middle of the step (the missing TLS library)
    HttpClient& http;        // the run's client: proxy, answer cap, timeouts
    const Download& download;
    QSslConfiguration tls;  // this fetch's own TLS settings, for an https address
    QString tempDir;        // where a download may be kept while it is read
    QString tempFile;       // the download's own file there ("fexlor.tmp"), for a source that keeps one
    TDateTime today = 0;
};

// Today's rates of one rate type.
struct CurrentRequest {
    QString rateType;         // one of SourceInfo::rateTypes
    bool onlyMiddle = false;  // the middle rate stands for sell and buy too
};

// The rates of a range of days (both ends included) for the given currencies (upper-case codes; none:
// every currency the bank quotes), of the rate type where the bank has several.
struct RangeRequest {
    TDateTime from = 0;
    TDateTime to = 0;
    QStringList currencies;
    QString rateType;            // one of SourceInfo::rateTypes; empty: the first
    bool onlyMiddle = false;     // the middle rate stands for sell and buy too
    bool everyCurrency = false;  // every currency the bank quotes, whatever currencies says
};

// What a fetch returns: its rates, or its errors.
struct SourceAnswer {
    QList<FetchedRate> rates;  // in the bank's order; one record per currency and day
    TDateTime dateTime = 0;    // the caption's date-time of the rates; 0 leaves the caption as it was
    bool current = true;       // the answer holds today's rates (false: a warning notice)
    QStringList errors;        // entries of the numbered error list; any error and nothing is reviewed
    // What the first of errors is about: Data for an answer that arrived but cannot be stored as it came;
    // Unknown leaves it to the fetch step (the bank could not be reached or read).
    FailureKind errorKind = FailureKind::Unknown;
    QStringList notices;  // warnings shown when the review page is entered

    // Appends an error; the first one's kind is kept.
    void AddError(const QString& text, FailureKind kind = FailureKind::Unknown) {
        if (errors.isEmpty()) errorKind = kind;
        errors << text;
    }
    void AddErrors(const QStringList& texts, FailureKind kind = FailureKind::Unknown) {
        for (const QString& text : texts) AddError(text, kind);
    }
};

// The one download of every source that reads a file: address into file, which the source has opened
// (opened false: it could not be created, and the download fails naming fileName). A failure is reported in
// the answer as the fetch step reports a download's (a missing TLS library is the step's box) and gives
// nullopt; otherwise the file is flushed and at its start, and the result says whether only the server's
// close ended the body.
std::optional<bool> DownloadInto(FetchTools& tools, const QString& address, QFileDevice& file, bool opened,
                                 const QString& fileName, SourceAnswer& answer);

class RateSource {
  public:
    virtual ~RateSource() = default;
    virtual const SourceInfo& Info() const = 0;
    // Today's rates. Throws AppError for a failure that ends the fetch (the central bank's service).
    virtual SourceAnswer FetchCurrent(FetchTools& tools, const CurrentRequest& request) const = 0;
    // The rates of a range of days; only called when Info().answersRange. An answer without a rate is
    // reported as an error naming the range.
    virtual SourceAnswer FetchRange(FetchTools& tools, const RangeRequest& request) const;
    // The last day the bank has published rates of, where the bank can tell (0: none at all); nothing
    // where it cannot. Asked only when a range's answer holds no rate, to tell a range the bank has not
    // published yet (the first days of a year) from a failure. Throws AppError when the bank cannot be
    // asked.
    virtual std::optional<TDateTime> LastPublishedDay(FetchTools& tools) const;
    // The first day the bank published rates of: a current answer dated earlier cannot be the bank's and
    // is refused. 0: not known (a day of the answer is only checked against today).
    virtual TDateTime FirstPublishedDay() const { return 0; }
};

// The sources of a run in the order of the Welcome page's radio group; found by code.
class RateSources {
  public:
    // Appends a source; one of a code already in the table replaces it in its place.
    void Add(std::shared_ptr<const RateSource> source);
    const QList<std::shared_ptr<const RateSource>>& All() const { return sources_; }
    // The source of a code (any case); nullptr when none (IndexOfSourceCode).
    const RateSource* Find(const QString& code) const;
    // What each source is, in the table's order.
    QList<SourceInfo> Infos() const;
    // The source a "/b" value picks (IndexOfSwitch: an unknown value picks the first); nullptr only for an
    // empty table. named (when given) tells whether the value named a source.
    const RateSource* ForSwitch(const QString& value, bool* named = nullptr) const;

  private:
    QList<std::shared_ptr<const RateSource>> sources_;
};
