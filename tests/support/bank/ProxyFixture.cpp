#include "ProxyFixture.h"

#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <functional>
#include <stdexcept>

namespace bankfixture {

namespace {

// One client connection: requests are read and answered (407), tunnelled (CONNECT) or forwarded with an
// origin-form request line and without the proxy's own headers.
class ProxyConnection : public QObject {
  public:
    using Record = std::function<void(const RecordedRequest&, bool forwarded)>;

    ProxyConnection(QTcpSocket* client, QByteArray expectedAuthorization, Record record)
        : client_(client), expected_(std::move(expectedAuthorization)), record_(std::move(record)) {
        client_->setParent(this);
        connect(client_, &QIODevice::readyRead, this, &ProxyConnection::onClientData);
        connect(client_, &QAbstractSocket::disconnected, this, &ProxyConnection::finish);
    }

  private:
    void onClientData() {
        buffer_ += client_->readAll();
        if (tunnel_) {
            if (upstream_ && upstream_->state() == QAbstractSocket::ConnectedState) {
                upstream_->write(buffer_);
                buffer_.clear();
            }
            return;
        }
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = buffer_.left(end).split('\n');
            RecordedRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            QList<QByteArray> kept;  // header lines passed on when forwarding
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) continue;
                const QByteArray name = line.left(colon).trimmed();
                request.headers.append({name, line.mid(colon + 1).trimmed()});
                if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) != 0 &&
                    name.compare("Proxy-Connection", Qt::CaseInsensitive) != 0)
                    kept << line;
            }
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer_.size() < end + 4 + length) return;
            request.body = buffer_.mid(end + 4, length);
            buffer_.remove(0, end + 4 + length);

            const bool allowed = expected_.isEmpty() || request.header("Proxy-Authorization") == expected_;
            record_(request, allowed);
            if (!allowed) {
                client_->write(
                    "HTTP/1.1 407 Proxy Authentication Required\r\n"
                    "Proxy-Authenticate: Basic realm=\"fixture\"\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            if (request.method == "CONNECT") {
                tunnel_ = true;
                const QList<QByteArray> hostPort = request.target.split(':');
                openUpstream(QString::fromLatin1(hostPort.value(0)), hostPort.value(1).toUShort(), true);
                return;  // what follows belongs to the tunnel
            }
            const QUrl url(QString::fromLatin1(request.target));
            QByteArray head = request.method + ' ' +
                              url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
            for (const QByteArray& line : kept) head += line + "\r\n";
            head += "\r\n";
            if (!upstream_) openUpstream(url.host(), static_cast<quint16>(url.port(80)), false);
            pendingForward_ += head + request.body;
            flushForward();
        }
    }

    void openUpstream(const QString& host, quint16 port, bool tunnel) {
        upstream_ = new QTcpSocket(this);
        connect(upstream_, &QAbstractSocket::connected, this, [this, tunnel] {
            if (tunnel) {
                client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!buffer_.isEmpty()) {
                    upstream_->write(buffer_);
                    buffer_.clear();
                }
            }
            flushForward();
        });
        connect(upstream_, &QIODevice::readyRead, this, [this] { client_->write(upstream_->readAll()); });
        connect(upstream_, &QAbstractSocket::disconnected, this, [this] { client_->disconnectFromHost(); });
        connect(upstream_, &QAbstractSocket::errorOccurred, this, [this] {
            if (upstream_->state() != QAbstractSocket::ConnectedState) client_->disconnectFromHost();
        });
        upstream_->connectToHost(host, port);
    }

    void flushForward() {
        if (upstream_ && upstream_->state() == QAbstractSocket::ConnectedState &&
            !pendingForward_.isEmpty()) {
            upstream_->write(pendingForward_);
            pendingForward_.clear();
        }
    }

    void finish() {
        if (upstream_) upstream_->disconnectFromHost();
        deleteLater();
    }

    QTcpSocket* client_;
    QPointer<QTcpSocket> upstream_;
    QByteArray expected_;
    Record record_;
    QByteArray buffer_;
    QByteArray pendingForward_;
    bool tunnel_ = false;
};

}  // namespace

struct ProxyFixtureServer::Impl {
    class Listener : public QTcpServer {
      public:
        explicit Listener(Impl* owner) : owner_(owner) {}

      protected:
        void incomingConnection(qintptr descriptor) override {
            auto* socket = new QTcpSocket;
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            auto* connection = new ProxyConnection(socket, owner_->expected,
                                                   [o = owner_](const RecordedRequest& r, bool forwarded) {
                                                       QMutexLocker lock(&o->mutex);
                                                       o->requests.append(r);
                                                       if (forwarded) ++o->forwarded;
                                                   });
            connection->setParent(this);
        }

      private:
        Impl* owner_;
    };

    QByteArray expected;
    QThread thread;
    QObject* context = nullptr;
    Listener* listener = nullptr;
    quint16 port = 0;
    mutable QMutex mutex;
    QList<RecordedRequest> requests;
    int forwarded = 0;
};

ProxyFixtureServer::ProxyFixtureServer(const QByteArray& user, const QByteArray& password)
    : d(std::make_unique<Impl>()) {
    if (!user.isEmpty()) d->expected = "Basic " + (user + ':' + password).toBase64();
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
    bool ok = false;
    QMetaObject::invokeMethod(
        d->context,
        [this, &ok] {
            d->listener = new Impl::Listener(d.get());
            ok = d->listener->listen(QHostAddress::LocalHost, 0);
            d->port = d->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        d->thread.quit();
        d->thread.wait();
        throw std::runtime_error("proxy fixture: cannot listen on 127.0.0.1");
    }
}

ProxyFixtureServer::~ProxyFixtureServer() {
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            delete d->listener;  // its connections go with it
            d->listener = nullptr;
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete d->context;
}

quint16 ProxyFixtureServer::port() const {
    return d->port;
}

QList<RecordedRequest> ProxyFixtureServer::requests() const {
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int ProxyFixtureServer::forwardedCount() const {
    QMutexLocker lock(&d->mutex);
    return d->forwarded;
}

}  // namespace bankfixture
