#pragma once
// Local stand-ins for the banks, for tests and offline runs: a central-bank SOAP service over HTTP, OTP's
// CSV download and the European Central Bank's rate files over HTTPS, all on 127.0.0.1. Each server runs on
// its own thread, so the thread that owns it may block (a blocking download, QProcess::waitForFinished) while
// the server answers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDate;
class QTcpServer;

namespace bankfixture {

// A TCP server on a thread of its own, listening on 127.0.0.1 (any free port). The server is made and
// deleted on that thread; connections made as its children go with it.
class ServerThread {
  public:
    // makeServer runs on the new thread. Throws std::runtime_error when the server cannot listen.
    explicit ServerThread(const std::function<QTcpServer*()>& makeServer);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;
    quint16 port() const { return port_; }

  private:
    void Stop();
    QThread thread_;
    QObject* context_ = nullptr;  // lives on thread_
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
};

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // as on the request line (an absolute URL when it came through as a proxy)
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // First header of that name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// Takes one whole request (its head and a body of Content-Length bytes) off the front of buffer; nothing,
// and buffer left alone, while it has not all arrived.
std::optional<RecordedRequest> TakeRequest(QByteArray& buffer);

// How the server answers every request until told otherwise.
enum class Answer {
    Ok,                 // the configured content
    Http500,            // "500 Internal Server Error" with a plain-text body
    SoapFault,          // central bank: a SOAP fault (status 500); OTP: same as Ok
    MalformedXml,       // central bank: the result string holds a document that is not well-formed XML
    MalformedEnvelope,  // central bank: the SOAP envelope itself is cut short
    Redirect,           // "302 Found" pointing elsewhere on the same server
    NoAnswer,           // reads the request and stays silent, connection open
    CloseMidBody,       // announces the full length, sends half the body and closes
    CloseDelimited,     // no length and no chunks: the whole body, then the connection is closed
    CloseDelimitedCut,  // no length and no chunks: half the body, then the connection is closed
    Chunked,            // the whole body in chunks of 100 bytes ("Transfer-Encoding: chunked")
    Drip,               // announces the full length, then sends one byte of the body every 100 ms
    ResetMidBody,       // announces the full length, sends half the body and resets the connection
    ResetInsideRow,     // announces the full length, sends the body up to the middle of its last line, resets
    ResetAtLineEnd,     // announces the full length, sends the body up to its last line, resets
    HugeLength,         // announces 10 GB, sends the start of the body and stays silent
};

// What is wrong with the certificate an HTTPS fixture server presents.
enum class CertificateFault {
    None,
    Expired,    // signed by the test CA, but its validity ended yesterday
    WrongName,  // signed by the test CA, but for "wrong.example" only, not 127.0.0.1
};

class FixtureServer {
  public:
    virtual ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>" or "https://..."
    virtual QString url() const = 0;

    void setAnswer(Answer answer);
    Answer answer() const;

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    void clearRequests();
    // Appends every request, readable, to this file as well (for runs of the standalone server).
    void setRequestLog(const QString& path);

  protected:
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    FixtureServer();
    // Serve HTTPS with this certificate and key; call before start().
    void enableTls(const QString& certificatePem, const QString& keyPem);
    void start();  // derived constructors call this last
    void stop();   // derived destructors call this first
    // Called on the server thread for every answer but Http500, Redirect and NoAnswer (CloseMidBody and
    // ResetMidBody then send half of it).
    virtual Reply respond(const RecordedRequest& request, Answer answer) = 0;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One rate of a central-bank rates document.
struct RateEntry {
    QString date;  // "yyyy-mm-dd"
    QString curr;
    QString unit;  // as written into the attribute ("1", "100", ...); empty: no attribute
    QString text;  // the rate as the service writes it ("391,2", "2,54120")
};

class MnbFixtureServer : public FixtureServer {
  public:
    enum class Form { Escaped, Cdata };

    MnbFixtureServer();
    ~MnbFixtureServer() override;

    // "http://127.0.0.1:<port>/arfolyamok.asmx", for ARFOLYAM_MNB_URL.
    QString url() const override;

    // The rates document returned by an operation ("GetCurrentExchangeRates", "GetExchangeRates"); without
    // one the result is an empty string.
    void setDocument(const QString& operation, const QString& ratesXml, Form form = Form::Escaped);
    void setFault(const QString& faultString, const QString& detail);
    // From now on a history query ("GetExchangeRates") is answered, in place of its document, with these
    // rates (their dates ignored) on every weekday of the asked range, for the asked currencies (all when
    // none is asked): a stand-in that answers the question it is asked.
    void answerHistoryInRange(const QList<RateEntry>& rates);
    // The rates of the first day of a rates document.
    static QList<RateEntry> RatesOfFirstDay(const QString& ratesXml);

    // Rates grouped into day elements in order of first appearance of each date.
    static QString BuildRatesDocument(const QList<RateEntry>& rates, bool xmlDeclaration = true,
                                      const QString& rootName = QStringLiteral("MNBCurrentExchangeRates"));
    static QByteArray ResponseEnvelope(const QString& operation, const QString& ratesXml, Form form);
    // The operation named by a request's SOAPAction header (the part after the last "/").
    static QString OperationOf(const RecordedRequest& request);

  protected:
    Reply respond(const RecordedRequest& request, Answer answer) override;

  private:
    struct Data;
    std::unique_ptr<Data> m;
};

class OtpFixtureServer : public FixtureServer {
  public:
    // tls true: HTTPS with a server certificate for 127.0.0.1 and localhost, signed by a CA made for this
    // server in certDir (a private temporary folder when empty).
    explicit OtpFixtureServer(bool tls = true, const QString& certDir = QString(),
                              CertificateFault fault = CertificateFault::None);
    ~OtpFixtureServer() override;

    // The download address with "###TODAY###" placeholders, for ARFOLYAM_OTP_URL.
    QString url() const override;
    // PEM file of the CA that signed the server certificate (empty for plain HTTP), for ARFOLYAM_CA_FILE.
    QString caFile() const;

    // The body served for every GET; "###TODAY###" in it becomes today's date as "yyyy.MM.dd" when served.
    // Every answer also sets the cookie "otpsession=fixture".
    void setCsv(const QByteArray& csv);

  protected:
    Reply respond(const RecordedRequest& request, Answer answer) override;

  private:
    struct Data;
    std::unique_ptr<Data> m;
};

// One day of a European Central Bank rate file: its "time" and its (currency, rate) pairs as written.
struct EcbDay {
    QString time;
    QList<std::pair<QString, QString>> rates;
};

class EcbFixtureServer : public FixtureServer {
  public:
    // tls true: HTTPS as OtpFixtureServer. A certDir that already holds server.pem and server.key (made for
    // another stand-in) is used as it is, so that one CA file serves both.
    explicit EcbFixtureServer(bool tls = true, const QString& certDir = QString(),
                              CertificateFault fault = CertificateFault::None);
    ~EcbFixtureServer() override;

    // The folder of the files, "<base>/stats/eurofxref/", for ARFOLYAM_ECB_URL.
    QString url() const override;
    QString caFile() const;

    // The body served for a GET of the folder's file of that name ("eurofxref-daily.xml", ...); any other
    // address is answered "404 Not Found". MalformedXml serves the file with its first rate left open,
    // MalformedEnvelope an HTML page instead of it; SoapFault is the same as Ok.
    void setFile(const QString& name, const QByteArray& xml);
    // The three files of tests/fixtures/ecb under their names at the bank.
    void setFixtureFiles(const QString& fixtureDir);
    // The name of the file that a request asked for ("" when it asked for none in the folder).
    static QString FileOf(const RecordedRequest& request);

    // A file in the bank's own shape holding these days in this order.
    static QByteArray BuildFile(const QList<EcbDay>& days);
    // A plausible history: the weekdays from newest backwards, each with HUF and currencies-1 others, the
    // rates wandering a little from day to day, in the whole history file's shape.
    static QByteArray SyntheticHistory(const QDate& newest, int days, int currencies);

  protected:
    Reply respond(const RecordedRequest& request, Answer answer) override;

  private:
    struct Data;
    std::unique_ptr<Data> m;
};

// Makes ca.pem, ca.key, server.pem and server.key in dir with the openssl command; throws std::runtime_error.
void MakeTestCertificates(const QString& dir, CertificateFault fault = CertificateFault::None);

// True where the system trusts every test CA anyway, so that no stand-in's certificate can be untrusted:
// the Windows build's tests under Wine, whose Schannel trusts only the system's store, where
// scripts/windows/test.sh put the CAs (it sets ARFOLYAM_TEST_CAS_IN_ROOT_STORE). The cases of an untrusted
// certificate are left out there, each with a line on standard output.
bool TestCasTrustedBySystem();
bool SkipUntrustedCase(const char* what);  // TestCasTrustedBySystem(), and the line when true

}  // namespace bankfixture
