/*
 * Runs the HTTP download client against local fixture servers and checks both what the client
 * hands back and what the servers recorded. Most tests take one path: a server is given a CSV body
 * and an answer mode, a client is built on an ini path, the server's CA file is added, and the
 * body is fetched into a buffer or the failure is caught as an HttpDownloadError. Proxy settings
 * come from an ini file in a temporary directory, while timeouts and size limits come from
 * environment variables that must be set before the request runs. One test drives RunHttpRequest
 * directly, with a network manager whose replies drop transport errors, to see the length check
 * work alone.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>

#include "BankFixture.h"
#include "HttpClient.h"
#include "ProxyFixture.h"
#include "SourcesTestSupport.h"

using bankfixture::Answer;
using bankfixture::MnbFixtureServer;
using bankfixture::OtpFixtureServer;
using bankfixture::RecordedRequest;

namespace {

// The fixture server replaces the ###TODAY### placeholder when it serves the text, as
// RequestHeadersAndBodyOverTls shows by finding today's date in the body. Tests that depend on an
// exact length therefore use bodies without it.
const QByteArray kCsv = "Név;Egység;Közép;Deviza vételi\r\nEUR;1;400,00;###TODAY###\r\n";

// The file is closed when f goes out of scope, so the text is on disk before the caller gets the
// path. The path is usable only while dir lives, since QTemporaryDir deletes its content when
// destroyed. A second call on the same directory replaces the earlier ini.
QString WriteIni(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("arfolyam.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Names a file that nothing creates, so a client built on it has no ini to take a proxy from and
// reaches the fixture servers directly.
QString NoIni(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("missing.ini"));
}

// Downloads with a fresh TLS configuration when the address is https, as the fetch step does.
QByteArray Download(HttpClient& client, const QString& address) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::optional<QSslConfiguration> tls;
    // Stays empty for an http address. Get refuses an https address without a configuration, so
    // leaving this out would turn each https download into an HttpDownloadError.
    if (address.startsWith(QStringLiteral("https://"))) tls = client.MakeTlsConfiguration();
    client.Get(address, buffer, tls);
    return buffer.data();
}

// Turns the expected exception into its message. A download that succeeds gives the marker "(no
// error)", so a caller comparing texts fails with something readable. Any other exception type
// leaves the function uncaught.
QString DownloadError(HttpClient& client, const QString& address) {
    try {
        Download(client, address);
    } catch (const HttpDownloadError& e) {
        EXPECT_EQ(e.kind(), HttpDownloadError::Kind::Failed);
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace

TEST(HttpClient, ProxySectionRules) {
    struct Case {
        const char* what;
        QByteArray ini;
        bool basic;
        const char* server;
        int port;
        const char* user;
        const char* password;
    };
    // The keys count only under the "[Proxy Settings]" header. Whatever is not found keeps its
    // default: no authentication, empty strings and port 0. A value that is not a number counts as
    // missing too, so "ProxyPort=abc" gives 0, while -3 for the authentication flag is non-zero
    // and gives true.
    const Case cases[] = {
        {"keys without the section header are ignored", "ProxyServer=proxy.local\nProxyPort=8080\n", false,
         "", 0, "", ""},
        {"keys in another section are ignored", "[Proxy]\nProxyServer=proxy.local\n", false, "", 0, "", ""},
        {"full section",
         "[Proxy "
         "Settings]\nBasicAuthentication=1\nProxyServer=proxy.local\nProxyPort=8080\nProxyUsername=anna\n"
         "ProxyPassword=titok\n",
         true, "proxy.local", 8080, "anna", "titok"},
        {"names without regard to case, any non-zero is true",
         "[proxy settings]\nbasicauthentication=-3\nPROXYSERVER=10.0.0.1\n", true, "10.0.0.1", 0, "", ""},
        {"defaults", "[Proxy Settings]\nProxyPort=abc\n", false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const ProxySettings p = HttpClient::ReadProxySettings(WriteIni(dir, c.ini));
        EXPECT_EQ(p.basicAuthentication, c.basic) << c.what;
        // An absent key may come back as a null or as an empty QString; the comparison treats both
        // as equal to the "" in the table.
        EXPECT_EQ(p.server, QString::fromUtf8(c.server)) << c.what;
        EXPECT_EQ(p.port, c.port) << c.what;
        EXPECT_EQ(p.username, QString::fromUtf8(c.user)) << c.what;
        EXPECT_EQ(p.password, QString::fromUtf8(c.password)) << c.what;
    }
}

TEST(HttpClient, RequestsGoThroughTheConfiguredProxy) {
    MnbFixtureServer proxy;  // any local HTTP server records what a proxy would receive
    QTemporaryDir dir;
    const QString ini =
        WriteIni(dir, QStringLiteral("[Proxy Settings]\nBasicAuthentication=1\nProxyServer=127.0.0.1\n"
                                     "ProxyPort=%1\nProxyUsername=anna\nProxyPassword=titok\n")
                          .arg(proxy.port())
                          .toUtf8());
    HttpClient client(ini);
    Download(client, QStringLiteral("http://rates.example/csv/2025-08-05"));
    // ASSERT rather than EXPECT, because first() below needs a non-empty list.
    ASSERT_EQ(proxy.requestCount(), 1);
    const RecordedRequest r = proxy.requests().first();
    // A plain http request sent to a proxy names the whole address in its request line, while a
    // direct one carries the path alone, such as "/csv" in
    // WithoutTheSectionHeaderTheServerIsReachedDirectly. The host does not have to exist, since
    // the request ends at the local server.
    EXPECT_EQ(r.target, QByteArray("http://rates.example/csv/2025-08-05"));
    // Credentials are given only when the proxy asks for them; this one never does.
    EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
}

namespace {

// Builds an ini for the local proxy with the user the fixture expects. The default password is the
// matching one; a test passes another to make the login fail. The port fills %1 first, and as it
// holds only digits it cannot bring in a new placeholder for the second arg call.
QString ProxyIni(const QTemporaryDir& dir, quint16 port, const char* password = "titok") {
    return WriteIni(dir, QStringLiteral("[Proxy Settings]\nBasicAuthentication=1\nProxyServer=127.0.0.1\n"
                                        "ProxyPort=%1\nProxyUsername=anna\nProxyPassword=%2\n")
                             .arg(port)
                             .arg(QString::fromUtf8(password))
                             .toUtf8());
}

// Whether any header or body the server received holds the password, plain or in a Basic credential.
bool SawPassword(const QList<RecordedRequest>& requests, const QByteArray& password) {
    for (const RecordedRequest& r : requests) {
        if (r.target.contains(password) || r.body.contains(password)) return true;
        // Stricter than a search for the password: an Authorization or Proxy-Authorization header
        // counts as a hit whatever its value. For other headers the value is searched as it
        // stands, then its last space-separated word is decoded as Base64, which turns "Basic
        // <credential>" into "user:password". split() returns at least one element, so last() is
        // valid for a value without spaces as well.
        for (const auto& [name, value] : r.headers)
            if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0 ||
                name.compare("Authorization", Qt::CaseInsensitive) == 0 || value.contains(password) ||
                QByteArray::fromBase64(value.split(' ').last()).contains(password))
                return true;
    }
    return false;
}

}  // namespace

TEST(HttpClient, ProxyCredentialsReachTheProxyAndNeverTheBank) {
    for (const bool https : {true, false}) {
        SCOPED_TRACE(https ? "https through a CONNECT tunnel" : "plain http forwarded");
        // The login matches the default one in ProxyIni, so only the first, unauthenticated
        // attempt should be turned away.
        bankfixture::ProxyFixtureServer proxy("anna", "titok");
        OtpFixtureServer otp(https);
        otp.setCsv(kCsv);
        QTemporaryDir dir;
        HttpClient client(ProxyIni(dir, proxy.port()));
        client.setExtraCaFile(otp.caFile());
        EXPECT_TRUE(Download(client, otp.baseUrl() + QStringLiteral("/csv")).startsWith("Név"));

        // The proxy challenged the first request and let the one with the credentials through.
        const QList<RecordedRequest> asked = proxy.requests();
        // At least two: the request that was challenged and the one repeated with the login. The
        // checks below look at the first and the last, so further attempts in between would not
        // disturb them.
        ASSERT_GE(asked.size(), 2);
        EXPECT_FALSE(asked.first().hasHeader("Proxy-Authorization"));
        EXPECT_EQ(asked.last().header("Proxy-Authorization"), "Basic " + QByteArray("anna:titok").toBase64());
        // Over https the proxy sees only the CONNECT that opens the tunnel, as the GET travels
        // encrypted inside it. Over http it receives the GET itself and passes it on.
        EXPECT_EQ(asked.last().method, https ? QByteArray("CONNECT") : QByteArray("GET"));
        EXPECT_EQ(proxy.forwardedCount(), 1);
        // The bank got the request, and nothing of the proxy's login.
        ASSERT_EQ(otp.requestCount(), 1);
        EXPECT_FALSE(otp.requests().first().hasHeader("Proxy-Authorization"));
        EXPECT_FALSE(SawPassword(otp.requests(), "titok"));
    }
}

TEST(HttpClient, WrongProxyPasswordFailsWithoutShowingIt) {
    bankfixture::ProxyFixtureServer proxy("anna", "titok");
    OtpFixtureServer otp;
    otp.setCsv(kCsv);
    QTemporaryDir dir;
    HttpClient client(ProxyIni(dir, proxy.port(), "nem-ez-a-jelszo"));
    client.setExtraCaFile(otp.caFile());
    const QString error = DownloadError(client, otp.url());
    // "(no error)" is the marker DownloadError returns when the download went through.
    EXPECT_NE(error, QStringLiteral("(no error)"));
    EXPECT_FALSE(error.contains(QStringLiteral("nem-ez-a-jelszo"))) << error.toStdString();
    // Both counts at zero show that the request stopped at the proxy: it was neither forwarded nor
    // sent directly to the bank's server as a fallback.
    EXPECT_EQ(proxy.forwardedCount(), 0);
    EXPECT_EQ(otp.requestCount(), 0);
}

TEST(HttpClient, WithoutTheSectionHeaderTheServerIsReachedDirectly) {
    MnbFixtureServer proxy;
    OtpFixtureServer otp(false);
    otp.setCsv(kCsv);
    QTemporaryDir dir;
    // The keys name a server that is really listening. If they were honoured without their section
    // header, the request would land there and its count would rise, instead of the setting
    // failing unnoticed.
    HttpClient client(
        WriteIni(dir, QStringLiteral("ProxyServer=127.0.0.1\nProxyPort=%1\n").arg(proxy.port()).toUtf8()));
    Download(client, otp.baseUrl() + QStringLiteral("/csv"));
    EXPECT_EQ(proxy.requestCount(), 0);
    ASSERT_EQ(otp.requestCount(), 1);
    EXPECT_EQ(otp.requests().first().target, QByteArray("/csv"));
}

TEST(HttpClient, RequestHeadersAndBodyOverTls) {
    OtpFixtureServer otp;
    otp.setCsv(kCsv);
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    client.setExtraCaFile(otp.caFile());
    const QByteArray body = Download(client, otp.baseUrl() + QStringLiteral("/csv"));
    EXPECT_TRUE(body.startsWith("Név;Egység"));
    EXPECT_TRUE(body.contains(DateOf(Today()).toString(QStringLiteral("yyyy.MM.dd")).toUtf8()));
    ASSERT_EQ(otp.requestCount(), 1);
    const RecordedRequest r = otp.requests().first();
    EXPECT_EQ(r.method, QByteArray("GET"));
    EXPECT_EQ(r.header("Accept"), QByteArray("text/html, */*"));
    EXPECT_EQ(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // Asks for the body unencoded. When a request sets this header itself, Qt does not decompress
    // the answer on its own, so the bytes received can be counted against the announced length.
    EXPECT_EQ(r.header("Accept-Encoding"), QByteArray("identity"));
    EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(HttpClient, CaFileFromTheEnvironment) {
    OtpFixtureServer otp;
    otp.setCsv(kCsv);
    // The variable is set before the client is built, and setExtraCaFile is not called, so the
    // environment is the only way this test hands over the CA.
    ScopedEnv env("ARFOLYAM_CA_FILE", otp.caFile());
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    EXPECT_TRUE(Download(client, otp.baseUrl() + QStringLiteral("/csv")).startsWith("Név"));
}

TEST(HttpClient, UntrustedCertificateFailsWithTheReasonAndTheClientRecovers) {
    // Where the system store already trusts the fixture CAs, the first download would succeed and
    // there would be no refusal to look at.
    if (bankfixture::TestCasTrustedBySystem()) GTEST_SKIP() << "the system trusts every test CA here";
    OtpFixtureServer otp;
    otp.setCsv(kCsv);
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    const QString error = DownloadError(client, otp.baseUrl() + QStringLiteral("/csv"));
    // The message is a fixed prefix followed by the reason. Only one word of the reason is
    // checked, without regard to case.
    EXPECT_TRUE(error.startsWith(QStringLiteral("TLS-hiba: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << error.toStdString();
    // The same client succeeds once the CA is trusted: the failed connection is not reused.
    client.setExtraCaFile(otp.caFile());
    EXPECT_TRUE(Download(client, otp.baseUrl() + QStringLiteral("/csv")).startsWith("Név"));
}

TEST(HttpClient, PlainHttpAfterHttps) {
    OtpFixtureServer secure;
    OtpFixtureServer plain(false);
    secure.setCsv(kCsv);
    plain.setCsv("plain;body;;\r\n");
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    client.setExtraCaFile(secure.caFile());
    EXPECT_TRUE(Download(client, secure.baseUrl() + QStringLiteral("/csv")).startsWith("Név"));
    // Download passes no TLS configuration for this address, so the client must not carry over the
    // one from the https request before it. The body is compared whole, as it has no placeholder
    // to be replaced.
    EXPECT_EQ(Download(client, plain.url()), QByteArray("plain;body;;\r\n"));
    EXPECT_EQ(plain.requestCount(), 1);
}

TEST(HttpClient, HttpsWithoutTlsSettingsIsRefused) {
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Get is called directly because the Download helper supplies a configuration for every https
    // address and could not produce this case.
    EXPECT_THROW(client.Get(QStringLiteral("https://127.0.0.1:9/csv"), buffer, std::nullopt),
                 HttpDownloadError);
}

TEST(HttpClient, FailureModesBecomeDownloadErrors) {
    // Keeps the NoAnswer case short: the client gives up after 300 ms without progress.
    ScopedEnv timeout("ARFOLYAM_HTTP_TIMEOUT_MS", QStringLiteral("300"));
    // Overrides a cap set in the surrounding environment, because the HugeLength case expects the
    // default of 16777216 bytes (16 * 1024 * 1024).
    ScopedEnv noCap("ARFOLYAM_MAX_ANSWER_BYTES", QString());
    struct Case {
        Answer answer;
        const char* message;  // start of the reason
    };
    // For an unwanted status the reason is the status line itself, and this holds for a redirect
    // as well as for a server error. A connection closed and one reset in the middle of the body
    // share one text, so the message does not depend on how the connection ended.
    const Case cases[] = {
        {Answer::Http500, "HTTP/1.1 500 Internal Server Error"},
        {Answer::Redirect, "HTTP/1.1 302 Found"},
        {Answer::NoAnswer, "Időtúllépés"},
        {Answer::CloseMidBody, "A szerver idő előtt bontotta a kapcsolatot"},
        {Answer::ResetMidBody, "A szerver idő előtt bontotta a kapcsolatot"},
        // refused as soon as the length is announced, long before the no-progress timeout
        {Answer::HugeLength, "A válasz túl nagy: legfeljebb 16777216 bájt fogadható el."},
    };
    for (const Case& c : cases) {
        OtpFixtureServer otp;
        otp.setCsv(kCsv + QByteArray(200, 'x'));
        otp.setAnswer(c.answer);
        QTemporaryDir dir;
        HttpClient client(NoIni(dir));
        client.setExtraCaFile(otp.caFile());
        // Declared outside the try block and passed to Get directly, not through DownloadError, so
        // that its content can still be checked after the exception.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        try {
            client.Get(otp.url(), buffer, client.MakeTlsConfiguration());
            ADD_FAILURE() << "no error for answer " << int(c.answer);
        } catch (const HttpDownloadError& e) {
            EXPECT_EQ(e.kind(), HttpDownloadError::Kind::Failed);
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
        // nothing of a failed or cut-short body is handed on
        EXPECT_TRUE(buffer.data().isEmpty()) << int(c.answer);
        EXPECT_EQ(otp.requestCount(), 1) << "redirects are not followed, nothing is retried";
    }
}

namespace {

// Qt's HTTP transport as it behaves when it finds the socket closed before it sees the reset (and after a
// request it resent by itself): the reply ends without an error however much of the announced body came.
// The answer still comes from the fixture server over a real connection; only the transport's error is
// dropped.
class ResetHidingReply : public QNetworkReply {
  public:
    // Passes on the inner reply's headers, data and end, but not its error: errorOccurred is not
    // connected and setError is not called, so error() stays at NoError even when the connection
    // was reset. The inner reply becomes a child and is deleted with this one.
    explicit ResetHidingReply(QNetworkReply* inner) : inner_(inner) {
        inner_->setParent(this);
        setOperation(inner_->operation());
        setRequest(inner_->request());
        setUrl(inner_->url());
        // QIODevice refuses to read from a device that is not open. Unbuffered mode sends each
        // read straight to readData, so no second copy of the body builds up here.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Status and headers are known only once the inner reply has parsed them, so they are
        // copied at this signal, and before it is emitted again, so that listeners on the outer
        // reply find them in place.
        connect(inner_, &QNetworkReply::metaDataChanged, this, [this] {
            for (const auto& [name, value] : inner_->rawHeaderPairs()) setRawHeader(name, value);
            // The short-body check counts against this length, so it has to survive the wrapping.
            setHeader(QNetworkRequest::ContentLengthHeader,
                      inner_->header(QNetworkRequest::ContentLengthHeader));
            // Only these two attributes are carried over. If the code under test starts to read
            // another one, it has to be added here or the outer reply will report it as unset.
            for (const auto attribute :
                 {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute})
                setAttribute(attribute, inner_->attribute(attribute));
            emit metaDataChanged();
        });
        connect(inner_, &QIODevice::readyRead, this, &QIODevice::readyRead);
        connect(inner_, &QNetworkReply::finished, this, [this] {
            // Set before the signal, so that a slot connected to finished already sees
            // isFinished() as true.
            setFinished(true);
            emit finished();
        });
    }
    // Ending the inner reply is enough, as its finished signal then ends this one through the
    // connection made in the constructor.
    void abort() override { inner_->abort(); }
    // The base class count is added because QIODevice may hold bytes of its own, and an override
    // has to include them.
    qint64 bytesAvailable() const override { return inner_->bytesAvailable() + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override { return inner_->read(data, maxSize); }

  private:
    QNetworkReply* inner_;
};

class ResetHidingManager : public QNetworkAccessManager {
  protected:
    // QNetworkAccessManager creates its replies through this hook, so requests of any method come
    // back wrapped. The caller owns the outer reply, which in turn owns the inner one.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        return new ResetHidingReply(QNetworkAccessManager::createRequest(op, request, data));
    }
};

// Served as it is (no date placeholder), so its length is the one announced.
QByteArray ManyRowsCsv() {
    // The header takes 22 bytes in UTF-8, each of the 40 equal rows 14 and the last row 16, so 598
    // bytes are announced. The last row differs from the others, so its loss would change the
    // rates and not just the number of repeats.
    QByteArray csv = "Név;Egység;Közép\r\n";
    for (int i = 0; i < 40; ++i) csv += "CHF;1;440,23\r\n";
    return csv + "JPY;100;254,12\r\n";
}

}  // namespace

// A body cut inside a row or at a line end, on a reply the transport ended without an error: only the
// count against the announced length finds it (before: taken as whole, CHF read as 44 instead of 440.23,
// or the last row missing).
TEST(HttpClient, ABodyShorterThanItsLengthIsShortEvenWhenTheTransportSaysNothing) {
    const QByteArray csv = ManyRowsCsv();
    const struct {
        const char* what;
        Answer answer;
        bool whole;
    } cases[] = {{"whole", Answer::Ok, true},
                 {"cut inside a row", Answer::ResetInsideRow, false},
                 {"cut at a line end", Answer::ResetAtLineEnd, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OtpFixtureServer otp(false);
        otp.setCsv(csv);
        otp.setAnswer(c.answer);
        ResetHidingManager manager;
        // Keeps a proxy configured on the machine from getting between the manager and the fixture
        // server.
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request{QUrl(otp.url())};
        // RunHttpRequest is used here without the client, so this header has to be set by hand.
        // Otherwise Qt would offer compression by itself and the counts might no longer be those
        // of the bytes on the wire.
        request.setRawHeader("Accept-Encoding", "identity");
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const HttpOutcome outcome = RunHttpRequest(manager, request, "GET", {}, sink);
        EXPECT_EQ(outcome.announced, csv.size());
        // The sink holds exactly the bytes counted, even when the body is short. Keeping a partial
        // body from the caller is thus not done at this level; client.Get is where the buffer
        // stays empty on failure.
        EXPECT_EQ(outcome.received, sink.data().size());
        if (c.whole) {
            EXPECT_TRUE(outcome.succeeded());
            EXPECT_EQ(outcome.received, csv.size());
            continue;
        }
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.failure, HttpOutcome::Failure::ShortBody);
        EXPECT_LT(outcome.received, csv.size());
        // At this level the reason starts in lower case, so that it can follow a prefix. The
        // HttpDownloadError raised by client.Get starts the same sentence with a capital.
        EXPECT_EQ(outcome.limitText(),
                  QStringLiteral("a válasz csonka: a bejelentett %1 bájtból %2 érkezett meg")
                      .arg(csv.size())
                      .arg(outcome.received));
    }
}

// The same cuts through the real transport, over http and https: whichever way it ends them, never as whole,
// and nothing of the body is handed on. A few attempts each, as the way it goes may change from one to the
// next.
TEST(HttpClient, ABodyShorterThanItsLengthIsNeverTakenAsWhole) {
    const QByteArray csv = ManyRowsCsv();
    for (const bool tls : {true, false}) {
        for (const Answer answer : {Answer::ResetInsideRow, Answer::ResetAtLineEnd}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(tls ? "https" : "http",
                                  answer == Answer::ResetInsideRow ? "inside a row" : "at a line end")
                             .toStdString());
            OtpFixtureServer otp(tls);
            otp.setCsv(csv);
            otp.setAnswer(answer);
            QTemporaryDir dir;
            // One client serves all five attempts, so each attempt after the first also shows that
            // the failure before it did not upset the client.
            HttpClient client(NoIni(dir));
            client.setExtraCaFile(otp.caFile());
            for (int attempt = 0; attempt < 5; ++attempt) {
                QBuffer buffer;
                buffer.open(QIODevice::WriteOnly);
                std::optional<QSslConfiguration> tlsConfiguration;
                if (tls) tlsConfiguration = client.MakeTlsConfiguration();
                try {
                    client.Get(otp.url(), buffer, tlsConfiguration);
                    ADD_FAILURE() << "a cut body was taken as whole";
                } catch (const HttpDownloadError& e) {
                    // Two endings are accepted: either the transport reports the broken
                    // connection, or it ends quietly and the count against the announced length
                    // finds the gap.
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("A válasz csonka: a bejelentett ")) ||
                                e.message().startsWith(QStringLiteral("A szerver idő előtt bontotta")))
                        << e.what();
                }
                EXPECT_TRUE(buffer.data().isEmpty()) << "nothing of a cut body is handed on";
            }
        }
    }
}

TEST(HttpClient, CookiesAreSentBack) {
    OtpFixtureServer otp(false);  // sets a session cookie on every answer
    otp.setCsv(kCsv);
    QTemporaryDir dir;
    // Both downloads must go through this one object, since the cookie from the first answer is
    // kept between its requests. A new client for the second download would have nothing to send
    // back.
    HttpClient client(NoIni(dir));
    Download(client, otp.baseUrl() + QStringLiteral("/first"));
    Download(client, otp.baseUrl() + QStringLiteral("/second"));
    ASSERT_EQ(otp.requestCount(), 2);
    EXPECT_FALSE(otp.requests()[0].hasHeader("Cookie"));
    EXPECT_EQ(otp.requests()[1].header("Cookie"), QByteArray("otpsession=fixture"));
}

TEST(HttpClient, AnswerSizeCap) {
    ScopedEnv cap("ARFOLYAM_MAX_ANSWER_BYTES", QStringLiteral("4096"));
    ScopedEnv timeout("ARFOLYAM_HTTP_TIMEOUT_MS", QStringLiteral("60000"));  // only the cap may stop these
    struct Case {
        Answer answer;  // Ok: the length is announced; CloseDelimited: only counting can find the size
        qsizetype size;
        bool accepted;
    };
    // The limit is inclusive: 4096 bytes pass and 4097 fail, whether the length was announced or
    // had to be counted. The last case sends 1048576 bytes, far beyond the cap, with no length to
    // warn of it.
    const Case cases[] = {
        {Answer::Ok, 4096, true},
        {Answer::Ok, 4097, false},
        {Answer::CloseDelimited, 4096, true},
        {Answer::CloseDelimited, 4097, false},
        {Answer::CloseDelimited, 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.answer) << " " << c.size);
        OtpFixtureServer otp(false);
        const QByteArray head = "Név;Egység;Közép;Deviza vételi\r\n";  // served as it is
        // Pads the body to exactly c.size bytes. The head takes 37 bytes in UTF-8, so a size of
        // 4096 gets 4059 bytes of padding.
        const QByteArray body = head + QByteArray(c.size - head.size(), 'x');
        otp.setCsv(body);
        otp.setAnswer(c.answer);
        QTemporaryDir dir;
        HttpClient client(NoIni(dir));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        try {
            const HttpOutcome outcome = client.Get(otp.url(), buffer, std::nullopt);
            EXPECT_TRUE(c.accepted) << "an answer over the cap was taken";
            EXPECT_EQ(outcome.received, c.size);
            EXPECT_EQ(buffer.data().size(), c.size);
            EXPECT_EQ(outcome.closeDelimited, c.answer == Answer::CloseDelimited);
        } catch (const HttpDownloadError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_EQ(e.message(), QStringLiteral("A válasz túl nagy: legfeljebb 4096 bájt fogadható el."));
            // For a close-delimited answer, bytes arrive before the cap is passed, yet none of
            // them may reach the caller.
            EXPECT_TRUE(buffer.data().isEmpty());
        }
    }
}

TEST(HttpClient, OverallDeadlineStopsAServerThatDrips) {
    // One byte every 100 ms keeps the no-progress timeout (30 s) from ever firing.
    ScopedEnv deadline("ARFOLYAM_HTTP_DEADLINE_MS", QStringLiteral("1000"));
    OtpFixtureServer otp;
    otp.setCsv(kCsv + QByteArray(600, 'x'));  // a minute of dripping
    otp.setAnswer(Answer::Drip);
    QTemporaryDir dir;
    HttpClient client(NoIni(dir));
    client.setExtraCaFile(otp.caFile());
    // At one byte every 100 ms only about ten bytes arrive within the 1000 ms allowed. The message
    // repeats the configured limit, so it changes with the variable above.
    EXPECT_EQ(DownloadError(client, otp.url()),
              QStringLiteral("Időtúllépés: a válasz 1000 ezredmásodperc alatt sem érkezett meg teljesen."));
}

TEST(HttpClient, DeadlineAndCapSettings) {
    struct Case {
        const char* value;
        int deadline;
        qint64 cap;
    };
    // The same text is tried for both settings. A positive number is taken as it is; zero, a
    // negative number or a word falls back to the defaults of 180000 ms (three minutes) and
    // 16777216 bytes.
    const Case cases[] = {
        {nullptr, 180000, 16777216}, {"2500", 2500, 2500},      {"0", 180000, 16777216},
        {"-5", 180000, 16777216},    {"sok", 180000, 16777216},
    };
    for (const Case& c : cases) {
        // Optional, so that the nullptr case touches neither variable and reads the process
        // environment as it stands; that case needs both to be unset outside the test. They are
        // destroyed at the end of each round, before the next value is set.
        std::optional<ScopedEnv> deadline, cap;
        if (c.value) {
            deadline.emplace("ARFOLYAM_HTTP_DEADLINE_MS", QString::fromUtf8(c.value));
            cap.emplace("ARFOLYAM_MAX_ANSWER_BYTES", QString::fromUtf8(c.value));
        }
        EXPECT_EQ(HttpDeadlineMs(), c.deadline) << (c.value ? c.value : "unset");
        EXPECT_EQ(HttpMaxAnswerBytes(), c.cap) << (c.value ? c.value : "unset");
    }
}

TEST(HttpClient, CloseDelimitedBodyIsTakenWholeAndMarked) {
    // Three ways to mark the end of a body: an announced length, chunks, or just the closing of
    // the connection. Only the last gives no proof that the body is complete, so it alone must set
    // closeDelimited.
    for (const Answer answer : {Answer::Ok, Answer::Chunked, Answer::CloseDelimited}) {
        OtpFixtureServer otp;
        otp.setCsv(kCsv + QByteArray(250, 'x') + "\r\n");  // more than one chunk
        otp.setAnswer(answer);
        QTemporaryDir dir;
        HttpClient client(NoIni(dir));
        client.setExtraCaFile(otp.caFile());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const HttpOutcome outcome = client.Get(otp.url(), buffer, client.MakeTlsConfiguration());
        EXPECT_EQ(outcome.closeDelimited, answer == Answer::CloseDelimited) << int(answer);
        // Compared with the buffer and not with the source text, as filling in the date
        // placeholder can change the length.
        EXPECT_EQ(outcome.received, buffer.data().size());
        EXPECT_TRUE(buffer.data().startsWith("Név;Egység"));
        EXPECT_TRUE(buffer.data().endsWith("\r\n"));
    }
}

TEST(HttpClient, CertificateFaultsAreRefusedWithTheReason) {
    struct Case {
        bankfixture::CertificateFault fault;
        bool trustCa;
        const char* reason;  // part of Qt's own text of the certificate error
    };
    // Each case leaves a single fault. The first certificate is in order but its CA is not
    // trusted, while the other two trust the CA, so that only the expiry or the name can be the
    // reason.
    const Case cases[] = {
        {bankfixture::CertificateFault::None, false, "issuer certificate"},  // signed by an unknown CA
        {bankfixture::CertificateFault::Expired, true, "expired"},
        {bankfixture::CertificateFault::WrongName, true, "host name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Moves on to the next case instead of skipping the test, so the expiry and name checks
        // still run where the system trusts the fixture CAs.
        if (!c.trustCa && bankfixture::SkipUntrustedCase(c.reason)) continue;
        OtpFixtureServer otp(true, QString(), c.fault);
        otp.setCsv(kCsv);
        QTemporaryDir dir;
        HttpClient client(NoIni(dir));
        if (c.trustCa) client.setExtraCaFile(otp.caFile());
        const QString error = DownloadError(client, otp.url());
        EXPECT_TRUE(error.startsWith(QStringLiteral("TLS-hiba: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_EQ(otp.requestCount(), 0) << "nothing was sent over the refused connection";
    }
}
