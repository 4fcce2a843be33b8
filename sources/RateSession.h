#pragma once
// The fetch step of one wizard run: the Connect page's current rates and history query, over the run's
// sources. It marks the page's steps, asks the chosen source, and checks every answer alike before its
// rates go to the review list: a day the question did not ask for is refused (today's rates are of one day,
// neither after today nor before the bank began publishing), currencies that did not arrive are named, a
// list without a priced rate is no list to review.

#include <QString>
#include <memory>

#include "HttpClient.h"
#include "RateSource.h"
#include "WizardWork.h"

class RateSession {
  public:
    // HTTP client over the program's INI file.
    explicit RateSession(std::shared_ptr<const RateSources> sources);
    RateSession(std::unique_ptr<HttpClient> http, std::shared_ptr<const RateSources> sources);
    ~RateSession();

    // The Connect page's current-rate fetch: the rates can be reviewed when result holds no error. A
    // source's thrown errors escape as AppError; what was reported before stays in result.
    void FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices, FetchResult& result);
    // The history query of a source that answers ranges (any other does nothing and leaves no rates). An
    // answer without a rate, or with a day outside the range, is reported in result, naming the range.
    void QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices, FetchResult& result);

    // The page download: HttpClient::Get unless replaced, as the tests do to bring about failures that a
    // loopback server cannot, such as a missing TLS library.
    void SetDownload(Download download) { download_ = std::move(download); }
    HttpClient& Http() { return *http_; }
    const RateSources& Sources() const { return *sources_; }

    // "fexlor.tmp" in the temporary folder taken at creation.
    QString TempFilePath() const;
    // The caption of DateTimeLabel for a rate date-time.
    static QString DateTimeCaption(TDateTime value);
    // The download error's report text; with tooLarge (an answer beyond the size taken) its advice is about
    // the answer, not the network.
    static QString DownloadErrorText(const QString& address, const QString& reason, bool tooLarge = false);
    static QString DownloadErrorText(const QString& address, const HttpDownloadError& e) {
        return DownloadErrorText(address, e.message(), e.tooLarge());
    }
    // The report of a history query whose answer held no rate; bank: the source's code.
    // The notice of an unattended range query the bank has published nothing of yet.
    static QString NothingPublishedText(const QString& bank, TDateTime start, TDateTime end,
                                        TDateTime lastPublished);
    static QString NoHistoryRatesText(const QString& bank, TDateTime start, TDateTime end,
                                      const QString& currencies);
    // The report of an answer holding a day the question did not ask for.
    static QString DayOutsideRangeText(TDateTime day, TDateTime start, TDateTime end);
    static QString DayAfterTodayText(TDateTime day, TDateTime today);
    // The report of today's rates holding a second day, and of a day before the bank's first.
    static QString CurrentOfManyDaysText(TDateTime first, TDateTime second);
    static QString DayBeforeFirstPublishedText(TDateTime day, const QString& bank, TDateTime firstPublished);
    // The line above the review list naming the asked currencies that did not arrive.
    static QString MissingRatesNote(const QStringList& codes);
    // The part of that line naming the rates of 0, which are not written ("Nulla értékű árfolyam, nem
    // kerül beírásra: EUR 2026.01.05").
    static QString ZeroRatesNote(const QList<ZeroRate>& zeros);

    static const QString kSslLibraryMessage;
    static const QString kWebserviceErrorMessage;
    static const QString kAnalysisErrorMessage;
    static const QString kNoRatesYetMessage;
    static const QString kStaleRatesMessage;
    // The reason of a download that the server's close ended inside a row.
    static const QString kCutShortMessage;
    // The reason of a download without a length that the server's close ended before the file's end.
    static const QString kClosedBeforeEndMessage;

  private:
    const RateSource& SourceOf(const QString& code) const;  // AppError for a code of no source
    FetchTools Tools(ProgressSink& progress);

    std::unique_ptr<HttpClient> http_;
    std::shared_ptr<const RateSources> sources_;
    Download download_;
    QString tempDir_;
};
