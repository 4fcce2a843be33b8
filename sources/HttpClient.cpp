/*
 * Runs HTTP requests to their end inside a local event loop, writing the body to a device as it
 * arrives under limits on silence, total time and size. RunHttpRequest does the work for both
 * request methods of HttpClient and reports how the request ended in an HttpOutcome, whose text
 * methods word the failure in Hungarian. Get uses the proxy of the ini file, restores the target
 * after a failure and throws; PostThroughSystemProxy uses the system's proxy and hands the outcome
 * back. The limits come from environment variables, with built-in values when these are unset or
 * unusable.
 */
#include "HttpClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "IniFile.h"
#include "ProgramPaths.h"
#include "RunInterruption.h"

namespace {
const QString kProxySection = QStringLiteral("Proxy Settings");
}

// Longest silence allowed during a transfer, not its total time. An unset, unreadable, zero or
// negative value gives 30 seconds.
int HttpTransferTimeoutMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ARFOLYAM_HTTP_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

// Longest time for the whole request, 3 minutes unless set to another positive number. It ends an
// answer that trickles in too steadily for the silence limit to notice.
int HttpDeadlineMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ARFOLYAM_HTTP_DEADLINE_MS", &ok);
    return ok && ms > 0 ? ms : 180000;
}

// Parsed from the text as a 64-bit number, because the integer helper used above stops at the
// range of int. The default is 16 MiB, 16777216 bytes.
qint64 HttpMaxAnswerBytes() {
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("ARFOLYAM_MAX_ANSWER_BYTES").trimmed().toLongLong(&ok);
    return ok && bytes > 0 ? bytes : qint64(16) * 1024 * 1024;
}

// Words the failures found by this side's own limits and counts; the others give an empty text.
// Get capitalises the first character of what it receives, so a new kind of failure that reaches
// its default branch needs a text here. The limits are read again from the environment, not kept
// in the outcome.
QString HttpOutcome::limitText() const {
    switch (failure) {
        case Failure::NoProgress:
            return QStringLiteral("időtúllépés: a szerver %1 ezredmásodpercen át nem küldött adatot")
                .arg(HttpTransferTimeoutMs());
        case Failure::Deadline:
            return QStringLiteral("időtúllépés: a válasz %1 ezredmásodperc alatt sem érkezett meg teljesen")
                .arg(HttpDeadlineMs());
        case Failure::TooLarge:
            return QStringLiteral("a válasz túl nagy: legfeljebb %1 bájt fogadható el")
                .arg(HttpMaxAnswerBytes());
        case Failure::SinkFailed:
            return QStringLiteral("a letöltött adat nem írható ki: ") + errorString;
        case Failure::ShortBody:
            return QStringLiteral("a válasz csonka: a bejelentett %1 bájtból %2 érkezett meg")
                .arg(announced)
                .arg(received);
        default:
            return {};
    }
}

// An early close and collected certificate errors come first because they say more than the
// network error code. Codes without a wording of their own fall through to Qt's error text at the
// end.
QString HttpOutcome::transportText() const {
    if (failure == Failure::ClosedEarly) return QStringLiteral("a szerver idő előtt bontotta a kapcsolatot");
    if (failure == Failure::TlsFailed && !sslErrors.isEmpty())
        return QStringLiteral("TLS-hiba: ") + sslErrors.join(QStringLiteral("; "));
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("a szerver elutasította a kapcsolódást");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("a szerver idő előtt bontotta a kapcsolatot");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("a szerver neve nem található");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("időtúllépés a szerver elérése közben");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("nem jött létre titkosított (TLS) kapcsolat a szerverrel");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("a hálózat nem érhető el");
        case QNetworkReply::ProxyConnectionRefusedError:
            return QStringLiteral("a proxy elutasította a kapcsolódást");
        case QNetworkReply::ProxyConnectionClosedError:
            return QStringLiteral("a proxy idő előtt bontotta a kapcsolatot");
        case QNetworkReply::ProxyNotFoundError:
            return QStringLiteral("a proxy neve nem található");
        case QNetworkReply::ProxyTimeoutError:
            return QStringLiteral("időtúllépés a proxy elérése közben");
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QStringLiteral(
                "a proxy bejelentkezést kér, de a megadott felhasználónevet és jelszót nem "
                "fogadta el");
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::ProtocolUnknownError:
            return QStringLiteral("a szerver válasza nem értelmezhető HTTP-válasz");
        default:
            break;
    }
    return errorString.isEmpty() ? QStringLiteral("hálózati hiba")
                                 : QStringLiteral("hálózati hiba (%1)").arg(errorString);
}

// Blocks until the reply finishes, fails or is stopped, and returns the outcome instead of
// throwing for network failures; only an interrupted run throws. After a failure the sink may hold
// part of the body, and undoing that is left to the caller.
HttpOutcome RunHttpRequest(QNetworkAccessManager& manager, const QNetworkRequest& request,
                           const QByteArray& verb, const QByteArray& payload, QIODevice& sink) {
    using Failure = HttpOutcome::Failure;
    const qint64 cap = HttpMaxAnswerBytes();
    QNetworkRequest req(request);
    req.setTransferTimeout(HttpTransferTimeoutMs());
    ThrowIfInterrupted();

    HttpOutcome outcome;
    // Any verb other than "POST" is sent as a GET, and the payload is then ignored.
    QNetworkReply* reply = verb == "POST" ? manager.post(req, payload) : manager.get(req);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    // Qt keeps no more than this much of the body; the rest waits in the socket until drained below.
    reply->setReadBufferSize(64 * 1024);

    QEventLoop loop;
    Failure stopped = Failure::None;  // why this side aborted the reply
    // The first reason wins. stopped is set before abort, because abort makes the reply emit its
    // finishing signals at once, and the code they run must already see that this side ended the
    // request.
    auto stop = [&](Failure why, const QString& text = QString()) {
        if (stopped != Failure::None) return;
        stopped = why;
        outcome.errorString = text;
        reply->abort();
    };
    // The errors are only collected for the message. Nothing tells the reply to ignore them, so a
    // certificate that fails verification still ends the handshake.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&outcome](const QList<QSslError>& errors) {
        for (const QSslError& e : errors) outcome.sslErrors << e.errorString();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a Content-Length announced is -1, which turns off the comparison of lengths at
        // the end. If the body is not chunked either, only the closing of the connection marks its
        // end, and closeDelimited records that.
        outcome.announced = length.isValid() ? length.toLongLong() : -1;
        outcome.closeDelimited =
            !length.isValid() && !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        // A length announced beyond the cap is refused before any of the body is read.
        if (length.isValid() && length.toLongLong() > cap) stop(Failure::TooLarge);
    });
    auto drain = [&] {
        while (stopped == Failure::None && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), 64 * 1024));
            if (chunk.isEmpty()) break;
            // Checked before writing, so the sink never receives more than the cap. A body of
            // exactly cap bytes passes; the chunk that would go one byte over is dropped whole.
            // This also covers answers that announced no length.
            if (outcome.received + chunk.size() > cap) {
                stop(Failure::TooLarge);
                break;
            }
            // A partial write counts as a failure too. received grows only after a full write, so
            // it counts bytes the sink accepted.
            if (sink.write(chunk) != chunk.size()) {
                stop(Failure::SinkFailed, sink.errorString());
                break;
            }
            outcome.received += chunk.size();
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Runs for the whole request and is not restarted by arriving data, unlike the transfer
    // timeout.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { stop(Failure::Deadline); });
    deadline.start(HttpDeadlineMs());
    // A termination signal aborts the call; the run stops with the signal as its reason, not with what the
    // cut answer would look like.
    bool interrupted = false;
    const InterruptionHook onSignal([&] {
        interrupted = true;
        reply->abort();
    });
    // A reply that has already finished will not emit finished again, and the loop would then wait
    // for a quit that never comes. User input is held back so that a click cannot start other work
    // in the window while this call is still waiting.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // Thrown before the reply's error is looked at: the abort leaves OperationCanceledError, which
    // would otherwise be reported below as a server that sent nothing.
    if (interrupted) throw RunInterrupted();
    drain();  // what arrived together with the end

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 means that no status line arrived; Get relies on this to tell an HTTP error from a
    // connection that failed earlier.
    outcome.status = status.isValid() ? status.toInt() : 0;
    outcome.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // Tested after the last drain, which can itself still hit the size cap or a failing sink.
    if (stopped != Failure::None) {
        outcome.failure = stopped;
        return outcome;
    }
    switch (reply->error()) {
        case QNetworkReply::NoError:
            break;
        case QNetworkReply::OperationCanceledError:  // only the transfer timeout cancels besides us
            outcome.failure = Failure::NoProgress;
            break;
        case QNetworkReply::SslHandshakeFailedError:
            // Qt keeps failing on a connection whose handshake failed until the cache is cleared.
            manager.clearConnectionCache();
            outcome.failure = Failure::TlsFailed;
            outcome.errorString = reply->errorString();
            outcome.networkError = reply->error();
            break;
        case QNetworkReply::RemoteHostClosedError:
            outcome.failure = Failure::ClosedEarly;
            outcome.errorString = reply->errorString();
            outcome.networkError = reply->error();
            break;
        // Qt also reports HTTP error statuses as errors of the reply, so a 404 ends up here as
        // Network with status 404. Get tells the two apart by the status.
        default:
            outcome.failure = Failure::Network;
            outcome.errorString = reply->errorString();
            outcome.networkError = reply->error();
            break;
    }
    // Qt ends a reply whose connection is gone without an error when it finds the socket closed before it
    // sees the reset, and a request it resent by itself ends the same way: a cut body then looks whole.
    // Only the count against the announced length tells.
    if (outcome.failure == Failure::None && outcome.announced >= 0 && outcome.received != outcome.announced) {
        outcome.failure = Failure::ShortBody;
        outcome.errorString.clear();
    }
    return outcome;
}

// A missing file or section gives default settings, and an empty server name makes the constructor
// choose no proxy.
ProxySettings HttpClient::ReadProxySettings(const QString& iniPath) {
    ProxySettings p;
    IniFile ini(iniPath);
    if (!ini.load() || !ini.hasSection(kProxySection)) return p;
    p.basicAuthentication = ini.readInteger(kProxySection, QStringLiteral("BasicAuthentication"), 0) != 0;
    p.server = ini.readString(kProxySection, QStringLiteral("ProxyServer"));
    p.port = ini.readInteger(kProxySection, QStringLiteral("ProxyPort"), 0);
    p.username = ini.readString(kProxySection, QStringLiteral("ProxyUsername"));
    p.password = ini.readString(kProxySection, QStringLiteral("ProxyPassword"));
    return p;
}

HttpClient::HttpClient() : HttpClient(ProgramIniPath()) {}

HttpClient::HttpClient(const QString& iniPath)
    : FProxy(ReadProxySettings(iniPath)), FManager(std::make_unique<QNetworkAccessManager>()) {
    // An explicit proxy (or none) also keeps any system proxy configuration out of this client.
    if (FProxy.server.isEmpty())
        FManager->setProxy(QNetworkProxy::NoProxy);
    else
        FManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, FProxy.server,
                                         static_cast<quint16>(FProxy.port), FProxy.username,
                                         FProxy.password));
}

HttpClient::~HttpClient() = default;

namespace {
// The operating system's proxy configuration, asked afresh for every request.
class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};
}  // namespace

// Uses a manager of its own because FManager is tied to the ini file's proxy; it is created at the
// first call and kept. Unlike Get, it neither throws for a failed request nor cuts the sink back,
// so the caller has to check the outcome before using what was written.
HttpOutcome HttpClient::PostThroughSystemProxy(const QNetworkRequest& request, const QByteArray& payload,
                                               QIODevice& sink) {
    if (!FSystemProxyManager) {
        FSystemProxyManager = std::make_unique<QNetworkAccessManager>();
        // The manager takes ownership of the factory and deletes it.
        FSystemProxyManager->setProxyFactory(new SystemProxyFactory);
    }
    return RunHttpRequest(*FSystemProxyManager, request, "POST", payload, sink);
}

// Extra certificates are added to the default authorities, not put in their place. FExtraCaFile
// takes precedence, and the environment variable counts only when that is empty. The file has to
// be in PEM form.
QSslConfiguration HttpClient::MakeTlsConfiguration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    const QString caFile =
        !FExtraCaFile.isEmpty() ? FExtraCaFile : QString::fromLocal8Bit(qgetenv("ARFOLYAM_CA_FILE"));
    if (!caFile.isEmpty()) tls.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    return tls;
}

namespace {
// Takes back what a failed download wrote: files and buffers are cut back to where they stood.
void CutBack(QIODevice& target, qint64 start) {
    if (auto* file = qobject_cast<QFileDevice*>(&target)) {
        // Flushing first brings buffered bytes into the file, so that the resize removes them too.
        // The seek is needed because resizing does not move the position back, and the next write
        // would start beyond the new end.
        file->flush();
        file->resize(start);
        file->seek(start);
    } else if (auto* buffer = qobject_cast<QBuffer*>(&target)) {
        buffer->buffer().truncate(start);
        buffer->seek(start);
    }
}
}  // namespace

// Writes the body at the target's current position and returns only on success; otherwise the
// target is cut back and HttpDownloadError is thrown. An https address needs a TLS configuration
// from the caller, and its absence is refused before anything is sent. For a plain http address
// tls is ignored.
HttpOutcome HttpClient::Get(const QString& address, QIODevice& target,
                            const std::optional<QSslConfiguration>& tls) {
    const QUrl url(address);
    const bool https = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    if (https) {
        if (!QSslSocket::supportsSsl())
            throw HttpDownloadError(HttpDownloadError::Kind::SslLibraryMissing,
                                    QStringLiteral("TLS initialization failed"));
        if (!tls)
            throw HttpDownloadError(
                HttpDownloadError::Kind::Failed,
                QStringLiteral("A https cím titkosított kapcsolat nélkül nem tölthető le."));
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // Our own Accept-Encoding keeps Qt from asking for and unpacking compressed bodies.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are not followed: the redirecting answer itself comes back with its own status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (https) request.setSslConfiguration(*tls);

    // The target may already hold data before this position; only what this request wrote is
    // removed on failure.
    const qint64 start = target.pos();
    const HttpOutcome outcome = RunHttpRequest(*FManager, request, "GET", {}, target);
    if (outcome.succeeded()) return outcome;
    CutBack(target, start);

    using Failure = HttpOutcome::Failure;
    const QString statusLine =
        QStringLiteral("HTTP/1.1 %1 %2").arg(outcome.status).arg(QString::fromLatin1(outcome.reason));
    QString reason;
    switch (outcome.failure) {
        // The exchange itself went through but did not count as a success, so the status line is
        // the reason.
        case Failure::None:
            reason = statusLine;
            break;
        case Failure::TlsFailed:
            reason = outcome.transportText();
            // With certificate errors the text already starts with a capital and ends in their
            // messages. Without them it is one of the lower-case phrases of transportText, which
            // is made into a sentence here.
            if (outcome.sslErrors.isEmpty()) reason = reason[0].toUpper() + reason.mid(1) + QLatin1Char('.');
            break;
        case Failure::ClosedEarly:
            // A body cut short would pass for a whole one; what arrived is not used.
        case Failure::Network:
            // A 404 reads as "HTTP/1.1 404 ..." here, while a connection that failed after a 200,
            // or before any status, is described by its network error. An early close does not use
            // the status at all.
            if (outcome.failure == Failure::Network && outcome.status != 0 &&
                (outcome.status < 200 || outcome.status > 299)) {
                reason = statusLine;
                break;
            }
            reason = outcome.transportText();
            reason = reason[0].toUpper() + reason.mid(1) + QLatin1Char('.');
            break;
        default: {
            reason = outcome.limitText();
            reason[0] = reason[0].toUpper();
            reason += QLatin1Char('.');
            break;
        }
    }
    // The last argument marks an answer over the size cap, so that a caller can tell it apart
    // without parsing the text.
    throw HttpDownloadError(HttpDownloadError::Kind::Failed, reason, outcome.failure == Failure::TooLarge);
}
