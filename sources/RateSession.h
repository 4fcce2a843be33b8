#pragma once
// The rate-fetching work of one wizard run: the current-rate fetch step (OTP download or the central
// bank's current rates) and the central bank's history query, with the clients and lists they fill.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "CurrencyObjects.h"
#include "HttpClient.h"
#include "MagyarNemzetiBankObject.h"
#include "OtpReader.h"
#include "SampleFuncs.h"
#include "WizardWork.h"

class RateSession {
  public:
    RateSession();  // HTTP client over the program's INI file, service on its default endpoint
    RateSession(std::unique_ptr<HttpClient> http, std::unique_ptr<TMagyarNemzetiBankObject> mnb);
    ~RateSession();

    // The Connect page's current-rate fetch: the rates can be reviewed when result holds no error. Errors of
    // the central bank's service escape as AppError; what was reported before stays in result. The lists
    // hold this fetch's rates alone.
    void FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices, FetchResult& result);
    // The central bank's history query (bank 0 only; any other bank does nothing and leaves no rates). An
    // answer without a rate is reported in result, naming the range.
    void QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices, FetchResult& result);

    // The page download of the fetch step: HttpClient::Get unless replaced, as the tests do to bring about
    // failures that a loopback server cannot, such as a missing TLS library.
    using Download = std::function<HttpOutcome(const QString& address, QIODevice& target,
                                               const std::optional<QSslConfiguration>& tls)>;
    void SetDownload(Download download) { FDownload = std::move(download); }

    const TCurrencyObjectList* CurrencyObjectList() const { return FCurrencyObjectList; }
    const TOTPCurrencyList& CurrencyList() const { return FCurrencyList; }
    bool CurrencyRatesCurrent() const { return FCurrencyRatesCurrent; }
    const TCurrencySampleList& OTPCurrencySampleList() const { return FOTPCurrencySampleList; }
    HttpClient& Http() { return *FHttp; }
    TMagyarNemzetiBankObject& MagyarNemzetiBankObject() { return *FMnb; }

    // "fexlor.tmp" in the temporary folder taken at creation.
    QString TempFilePath() const;
    // The caption of DateTimeLabel for a rate date-time.
    static QString DateTimeCaption(TDateTime value);
    // The download error's report text.
    static QString DownloadErrorText(const QString& address, const QString& reason);
    // The report of a history query whose answer held no rate.
    static QString NoHistoryRatesText(TDateTime start, TDateTime end, const QString& currencies);

    static const QString kSslLibraryMessage;
    static const QString kWebserviceErrorMessage;
    static const QString kAnalysisErrorMessage;
    static const QString kNoRatesYetMessage;
    static const QString kStaleRatesMessage;
    // The reason of a download that the server's close ended inside a row.
    static const QString kCutShortMessage;

  private:
    bool AnyPriced(const FetchChoices& choices) const;

    std::unique_ptr<HttpClient> FHttp;
    std::unique_ptr<TMagyarNemzetiBankObject> FMnb;
    Download FDownload;
    const TCurrencyObjectList* FCurrencyObjectList = nullptr;
    TOTPCurrencyList FCurrencyList;
    TCurrencySampleList FOTPCurrencySampleList;
    bool FCurrencyRatesCurrent = true;
    QString FTempDir;
    OtpReader FReader;
};
