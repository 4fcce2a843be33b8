#pragma once
// The rate-fetching work of one wizard run: the current-rate fetch step (OTP download or the central
// bank's current rates) and the central bank's history query, with the clients and lists they fill.

#include <QString>
#include <memory>

#include "CurrencyObjects.h"
#include "HttpClient.h"
#include "MagyarNemzetiBankObject.h"
#include "OtpReader.h"
#include "SampleFuncs.h"
#include "WizardInterfaces.h"

class RateSession {
  public:
    RateSession();  // HTTP client over the program's INI file, service on its default endpoint
    RateSession(std::unique_ptr<HttpClient> http, std::unique_ptr<TMagyarNemzetiBankObject> mnb);
    ~RateSession();

    // The Connect page's current-rate fetch: true when the rates can be reviewed, false after reporting an
    // error on host. Errors of the central bank's service escape as AppError.
    bool FetchCurrentRates(WorkHost& host, const FetchChoices& choices);
    // The central bank's history query (bank 0 only; any other bank does nothing and gives false).
    bool QueryHistory(WorkHost& host, const HistoryQueryChoices& choices);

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

    static const QString kSslLibraryMessage;
    static const QString kWebserviceErrorMessage;
    static const QString kAnalysisErrorMessage;
    static const QString kNoRatesYetMessage;
    // The reason of a download that the server's close ended inside a row.
    static const QString kCutShortMessage;

  private:
    void Report(WorkHost& host, const QString& text);
    bool AnyPriced(const FetchChoices& choices) const;

    std::unique_ptr<HttpClient> FHttp;
    std::unique_ptr<TMagyarNemzetiBankObject> FMnb;
    const TCurrencyObjectList* FCurrencyObjectList = nullptr;
    TOTPCurrencyList FCurrencyList;
    TCurrencySampleList FOTPCurrencySampleList;
    bool FCurrencyRatesCurrent = true;
    QString FTempDir;
    OtpReader FReader;
};
