/*
 * Takes the TLS side of connections whose real server speaks plain HTTP, and moves the decrypted
 * bytes both ways. A lease sends a certificate set and a plain port over a control connection and
 * reads back an HTTPS port, for which the front makes a Relay. The Relay is a child of the control
 * socket, so ending that connection closes the port and its connections. The front works through
 * signals and needs a running event loop in its thread; the lease blocks while it asks.
 */
#include "TlsFront.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

namespace bankfixture {

namespace {

// One HTTPS port: each connection is relayed to the plain stand-in's port.
class Relay : public QTcpServer {
  public:
    Relay(const QSslCertificate& certificate, const QSslKey& key, quint16 plainPort, QObject* parent)
        : QTcpServer(parent), certificate_(certificate), key_(key), plainPort_(plainPort) {}

  protected:
    // The plain socket is a child of the TLS socket, so deleting the TLS socket after its
    // disconnect removes the pair.
    void incomingConnection(qintptr descriptor) override {
        auto* tls = new QSslSocket(this);
        if (!tls->setSocketDescriptor(descriptor)) {
            delete tls;
            return;
        }
        tls->setLocalCertificate(certificate_);
        tls->setPrivateKey(key_);
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(tls, &QSslSocket::sslErrors, tls, [] {});
        auto* plain = new QTcpSocket(tls);
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(tls, &QSslSocket::encrypted, plain,
                         [plain, this] { plain->connectToHost(QHostAddress::LocalHost, plainPort_); });
        QObject::connect(plain, &QTcpSocket::connected, plain, [plain, pending] {
            plain->write(*pending);
            pending->clear();
        });
        QObject::connect(tls, &QIODevice::readyRead, plain, [tls, plain, pending] {
            const QByteArray bytes = tls->readAll();
            if (plain->state() == QAbstractSocket::ConnectedState)
                plain->write(bytes);
            else
                pending->append(bytes);
        });
        QObject::connect(plain, &QIODevice::readyRead, tls, [tls, plain] { tls->write(plain->readAll()); });
        // The stand-in's end of a connection is the client's end: orderly after the last byte.
        QObject::connect(plain, &QAbstractSocket::disconnected, tls, [tls, plain] {
            // Bytes still unread are passed on first; disconnectFromHost then waits until they are
            // written before it closes.
            tls->write(plain->readAll());
            tls->disconnectFromHost();
        });
        QObject::connect(plain, &QAbstractSocket::errorOccurred, tls, [tls](QAbstractSocket::SocketError e) {
            // The peer's ordinary close is left to the disconnected handler above; after another
            // error the client is cut off at once and buffered bytes are dropped.
            if (e != QAbstractSocket::RemoteHostClosedError) tls->abort();
        });
        QObject::connect(tls, &QAbstractSocket::disconnected, plain, [plain] { plain->abort(); });
        QObject::connect(tls, &QAbstractSocket::disconnected, tls, &QObject::deleteLater);
        tls->startServerEncryption();
    }

  private:
    QSslCertificate certificate_;
    QSslKey key_;
    quint16 plainPort_;
};

}  // namespace

struct TlsFront::Impl {
    QDir certificates;
    QTcpServer control;

    void take(QTcpSocket* socket) {
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
            // A line may arrive in pieces; an incomplete one stays in the buffer until the next
            // readyRead.
            if (!socket->canReadLine()) return;
            const QList<QByteArray> words = socket->readLine().trimmed().split(' ');
            const QString set = words.value(0).isEmpty() ? QString() : QString::fromLatin1(words.value(0));
            // For "none 8080" the set is "none" and the port 8080. A port that is missing, not a
            // number or above 65535 becomes 0 and is refused below.
            const quint16 plainPort = words.value(1).toUShort();
            const QDir dir(certificates.filePath(set));
            const auto certificate = QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
            QFile keyFile(dir.filePath(QStringLiteral("server.key")));
            const QSslKey key = keyFile.open(QIODevice::ReadOnly)
                                    ? QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)
                                    : QSslKey();
            if (set.isEmpty() || set.contains(QLatin1Char('/')) || plainPort == 0 || certificate.isEmpty() ||
                key.isNull()) {
                socket->write("0\n");
                socket->disconnectFromHost();
                return;
            }
            // The system picks the port. The control socket stays open after the answer, because
            // it owns the relay.
            auto* relay = new Relay(certificate.first(), key, plainPort, socket);
            if (!relay->listen(QHostAddress::LocalHost, 0)) {
                socket->write("0\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write(QByteArray::number(relay->serverPort()) + '\n');
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }
};

TlsFront::TlsFront(const QString& certificatesDir) : d(std::make_unique<Impl>()) {
    d->certificates = QDir(certificatesDir);
    // Connected before listen, so the first connection already finds its handler.
    QObject::connect(&d->control, &QTcpServer::newConnection, &d->control, [this] {
        while (QTcpSocket* socket = d->control.nextPendingConnection()) d->take(socket);
    });
    if (!d->control.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("TLS front: cannot listen on 127.0.0.1");
}

TlsFront::~TlsFront() = default;

quint16 TlsFront::port() const {
    return d->control.serverPort();
}

TlsFrontLease::TlsFrontLease(const QString& certificateSet, quint16 plainPort)
    : control_(std::make_unique<QTcpSocket>()) {
    // An unset variable or one that is not a port number gives 0.
    const quint16 front = qEnvironmentVariable("ARFOLYAM_TEST_TLS_FRONT").toUShort();
    if (front == 0)
        throw std::runtime_error(
            "an HTTPS stand-in under Wine needs the TLS front (ARFOLYAM_TEST_TLS_FRONT; "
            "scripts/windows/test.sh starts it)");
    control_->connectToHost(QHostAddress::LocalHost, front);
    if (!control_->waitForConnected(10000)) throw std::runtime_error("TLS front: no answer on its port");
    control_->write(certificateSet.toLatin1() + ' ' + QByteArray::number(plainPort) + '\n');
    // The ten seconds apply to each wait for more bytes, not to the whole answer.
    while (!control_->canReadLine())
        if (!control_->waitForReadyRead(10000)) throw std::runtime_error("TLS front: no port given");
    port_ = control_->readLine().trimmed().toUShort();
    if (port_ == 0)
        throw std::runtime_error("TLS front: refused the certificate set " + certificateSet.toStdString());
}

TlsFrontLease::~TlsFrontLease() {
    // The front sees the disconnect and deletes its socket, and the relay with it.
    control_->abort();
}

}  // namespace bankfixture
