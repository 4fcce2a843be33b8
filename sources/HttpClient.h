#pragma once
// The blocking HTTP client of the page download: cookies kept, redirects not followed, no decompression,
// an optional proxy from the program's INI file, TLS only where the caller attaches it.

#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <optional>

#include "AppError.h"

class QIODevice;
class QNetworkAccessManager;

// A failed download; the message is the reason shown after "Hibaüzenet: ".
class HttpDownloadError : public AppError {
  public:
    enum class Kind { SslLibraryMissing, Failed };
    HttpDownloadError(Kind kind, QString message) : AppError(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

struct ProxySettings {
    bool basicAuthentication = false;
    QString server;  // empty: no proxy
    int port = 0;
    QString username;
    QString password;
};

// Milliseconds a transfer may go without progress before it fails (ARFOLYAM_HTTP_TIMEOUT_MS, else 30 s).
int HttpTransferTimeoutMs();

class HttpClient {
  public:
    // Reads the section "Proxy Settings" of iniPath once.
    explicit HttpClient(const QString& iniPath);
    HttpClient();  // the program's own INI file
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static ProxySettings ReadProxySettings(const QString& iniPath);
    const ProxySettings& proxySettings() const { return FProxy; }

    // A fresh TLS configuration for one fetch: the system's CAs, plus the PEM file of ARFOLYAM_CA_FILE or
    // of setExtraCaFile; peers and host names are verified.
    QSslConfiguration MakeTlsConfiguration() const;
    // Overrides ARFOLYAM_CA_FILE; an empty path goes back to the environment.
    void setExtraCaFile(const QString& path) { FExtraCaFile = path; }

    // GET address; on success the body is written to target. An https address needs tls. Throws
    // HttpDownloadError.
    void Get(const QString& address, QIODevice& target, const std::optional<QSslConfiguration>& tls);

  private:
    ProxySettings FProxy;
    QString FExtraCaFile;
    std::unique_ptr<QNetworkAccessManager> FManager;
};
