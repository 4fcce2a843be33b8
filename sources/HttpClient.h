#pragma once
// The blocking HTTP edge of both banks. RunHttpRequest is the one way a request is sent and waited for (the
// page download and the central bank's service calls both go through it): the answer is streamed into a
// device as it arrives, under a cap on its size, a no-progress timeout and an overall deadline.
// HttpClient is the page download on top of it: cookies kept, redirects not followed, no decompression,
// an optional proxy from the program's INI file, TLS only where the caller attaches it.

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "AppError.h"

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

// A failed download; the message is the reason shown after "Hibaüzenet: ".
class HttpDownloadError : public AppError {
  public:
    enum class Kind { SslLibraryMissing, Failed };
    HttpDownloadError(Kind kind, QString message) : AppError(std::move(message)), kind_(kind) {}
    HttpDownloadError(Kind kind, QString message, bool tooLarge)
        : AppError(std::move(message)), kind_(kind), tooLarge_(tooLarge) {}
    Kind kind() const { return kind_; }
    // The answer was larger than the program takes: the network is not to blame.
    bool tooLarge() const { return tooLarge_; }

  private:
    Kind kind_;
    bool tooLarge_ = false;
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
// Milliseconds a whole request may take, however steadily data arrives (ARFOLYAM_HTTP_DEADLINE_MS, else
// 3 minutes).
int HttpDeadlineMs();
// The largest answer accepted, in bytes (ARFOLYAM_MAX_ANSWER_BYTES, else 16 MiB).
qint64 HttpMaxAnswerBytes();

// What became of one request.
struct HttpOutcome {
    enum class Failure {
        None,         // the answer arrived whole (its status may still be an error)
        NoProgress,   // nothing arrived for HttpTransferTimeoutMs
        Deadline,     // not done within HttpDeadlineMs
        TooLarge,     // announced or grew beyond HttpMaxAnswerBytes
        SinkFailed,   // the body could not be written where it was going
        TlsFailed,    // the TLS handshake failed (the certificate's faults in sslErrors)
        ClosedEarly,  // the server closed the connection before the announced end of the body
        ShortBody,    // the reply ended without error, but not with as many bytes as its length announced
        Network,      // any other transport error
    };
    Failure failure = Failure::None;
    int status = 0;  // 0: no HTTP status line arrived
    QByteArray reason;
    QString errorString;    // the transport's own text of a Network, TlsFailed or ClosedEarly failure
    int networkError = 0;   // the transport's error code of such a failure (QNetworkReply::NetworkError)
    QStringList sslErrors;  // what the certificate check found
    // The body came with neither a length nor chunks, so only the server's close ended it; a cut in the
    // middle cannot be told from the end.
    bool closeDelimited = false;
    qint64 received = 0;    // bytes of the body written to the sink
    qint64 announced = -1;  // the answer's Content-Length; -1 when it had none

    bool succeeded() const { return failure == Failure::None && status >= 200 && status <= 299; }
    // Hungarian reason of a NoProgress, Deadline, TooLarge, SinkFailed or ShortBody failure, starting in
    // lower case; empty for the others.
    QString limitText() const;
    // Hungarian reason of a TlsFailed, ClosedEarly or Network failure, starting in lower case: the
    // transport's own texts are English ("Connection closed"); an error of no known kind keeps its text in
    // brackets after the Hungarian words.
    QString transportText() const;
};

// Sends one request (verb "GET" or "POST" with payload) and waits on a nested event loop that leaves user
// input queued. The body is written to sink as it arrives, whatever the status; nothing is kept in memory
// beyond a small read buffer. Never throws.
HttpOutcome RunHttpRequest(QNetworkAccessManager& manager, const QNetworkRequest& request,
                           const QByteArray& verb, const QByteArray& payload, QIODevice& sink);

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

    // GET address; the body is written to target as it arrives. An https address needs tls. On failure
    // whatever was written is taken back (a file or buffer target is cut back to where it stood) and
    // HttpDownloadError is thrown. Proxy credentials are given to the proxy alone, when it asks for them.
    HttpOutcome Get(const QString& address, QIODevice& target, const std::optional<QSslConfiguration>& tls);

    // POSTs payload as request says; the body is written to sink as it arrives, whatever the status. It
    // goes through the operating system's proxy configuration, not the INI's: the central bank's service
    // always has. Never throws.
    HttpOutcome PostThroughSystemProxy(const QNetworkRequest& request, const QByteArray& payload,
                                       QIODevice& sink);

  private:
    ProxySettings FProxy;
    QString FExtraCaFile;
    std::unique_ptr<QNetworkAccessManager> FManager;
    std::unique_ptr<QNetworkAccessManager> FSystemProxyManager;  // made on its first request
};
