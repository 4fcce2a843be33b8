#include "HttpClient.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>

#include "IniFile.h"
#include "ProgramPaths.h"

namespace {
const QString kProxySection = QStringLiteral("Proxy Settings");
}

int HttpTransferTimeoutMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ARFOLYAM_HTTP_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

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

QSslConfiguration HttpClient::MakeTlsConfiguration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    const QString caFile =
        !FExtraCaFile.isEmpty() ? FExtraCaFile : QString::fromLocal8Bit(qgetenv("ARFOLYAM_CA_FILE"));
    if (!caFile.isEmpty()) tls.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    return tls;
}

void HttpClient::Get(const QString& address, QIODevice& target, const std::optional<QSslConfiguration>& tls) {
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(HttpTransferTimeoutMs());
    if (FProxy.basicAuthentication && !FProxy.server.isEmpty())
        request.setRawHeader(
            "Proxy-Authorization",
            "Basic " + (FProxy.username + QLatin1Char(':') + FProxy.password).toLatin1().toBase64());
    if (https) request.setSslConfiguration(*tls);

    QNetworkReply* reply = FManager->get(request);
    QStringList sslErrors;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&sslErrors](const QList<QSslError>& errors) {
        for (const QSslError& e : errors) sslErrors << e.errorString();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString statusLine =
        QStringLiteral("HTTP/1.1 %1 %2")
            .arg(status.toInt())
            .arg(QString::fromLatin1(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    switch (reply->error()) {
        case QNetworkReply::NoError:
            if (status.toInt() < 200 || status.toInt() > 299)
                throw HttpDownloadError(HttpDownloadError::Kind::Failed, statusLine);
            break;
        case QNetworkReply::OperationCanceledError:
            throw HttpDownloadError(
                HttpDownloadError::Kind::Failed,
                QStringLiteral("Időtúllépés: a szerver %1 ezredmásodpercen át nem küldött adatot.")
                    .arg(HttpTransferTimeoutMs()));
        case QNetworkReply::SslHandshakeFailedError:
            // Qt keeps failing on a connection whose handshake failed until the cache is cleared.
            FManager->clearConnectionCache();
            throw HttpDownloadError(
                HttpDownloadError::Kind::Failed,
                sslErrors.isEmpty() ? reply->errorString()
                                    : QStringLiteral("TLS-hiba: ") + sslErrors.join(QStringLiteral("; ")));
        case QNetworkReply::RemoteHostClosedError:
            // A body cut short would pass for a whole one; what arrived is not used.
            throw HttpDownloadError(
                HttpDownloadError::Kind::Failed,
                QStringLiteral("A szerver idő előtt bontotta a kapcsolatot: ") + reply->errorString());
        default:
            if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
                throw HttpDownloadError(HttpDownloadError::Kind::Failed, statusLine);
            throw HttpDownloadError(HttpDownloadError::Kind::Failed, reply->errorString());
    }
    const QByteArray body = reply->readAll();
    if (target.write(body) != body.size())
        throw HttpDownloadError(HttpDownloadError::Kind::Failed,
                                QStringLiteral("A letöltött adat nem írható ki: ") + target.errorString());
}
