#pragma once
// Client of the central bank's SOAP 1.1 exchange-rate service (document/literal). Every operation returns
// the service's string result; failures raise AppError with a Hungarian message naming the operation.

#include <QString>
#include <memory>

class HttpClient;

inline const QString kMnbNamespace = QStringLiteral("http://www.mnb.hu/webservices/");
inline const QString kMnbDefaultEndpoint = QStringLiteral("http://www.mnb.hu/arfolyamok.asmx");

class MNBArfolyamServiceSoap {
  public:
    // Calls go through http, the run's client; without one, through a client of its own on the program's
    // INI file. The endpoint is ARFOLYAM_MNB_URL when set, else the bank's published address.
    explicit MNBArfolyamServiceSoap(HttpClient* http = nullptr);
    explicit MNBArfolyamServiceSoap(QString endpoint, HttpClient* http = nullptr);
    virtual ~MNBArfolyamServiceSoap();
    MNBArfolyamServiceSoap(const MNBArfolyamServiceSoap&) = delete;
    MNBArfolyamServiceSoap& operator=(const MNBArfolyamServiceSoap&) = delete;

    static QString DefaultEndpoint();
    const QString& endpoint() const { return FEndpoint; }

    QString GetCurrencies();
    QString GetCurrencyUnits(const QString& currencyNames);
    QString GetCurrentExchangeRates();
    QString GetDateInterval();
    QString GetExchangeRates(const QString& startDate, const QString& endDate, const QString& currencyNames);
    QString GetInfo();

    // The envelope of one request; arguments are (name, value) pairs in order.
    static QByteArray RequestEnvelope(const QString& operation,
                                      const QList<std::pair<QString, QString>>& arguments);
    // The "<operation>Result" text of a response envelope; throws AppError on a fault or a bad envelope.
    static QString ResultOfEnvelope(const QString& operation, const QByteArray& envelope);
    // "Hiba történt az MNB árfolyam-webszolgáltatás hívása közben (<operation>): " + reason.
    static QString CallErrorText(const QString& operation, const QString& reason);

  private:
    QString Call(const QString& operation, const QList<std::pair<QString, QString>>& arguments);

    QString FEndpoint;
    std::unique_ptr<HttpClient> FOwnHttp;  // only when none was given
    HttpClient* FHttp;
};
