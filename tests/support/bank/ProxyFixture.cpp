/*
 * Accepts proxy clients on a ServerThread and gives each connection its own ProxyConnection
 * object. Client bytes gather in a buffer, TakeRequest cuts whole requests from it, and each
 * request is recorded before it is refused, tunnelled or sent on. Upstream bytes go back to the
 * client unchanged. The sockets live on the server thread, while the request list and counter are
 * shared with the calling thread under a mutex.
 */
#include "ProxyFixture.h"

#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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
    // Once a CONNECT is accepted, bytes are no longer parsed. Those arriving before the upstream
    // connects stay in buffer_ until the connected handler sends them.
    void onClientData() {
        buffer_ += client_->readAll();
        if (tunnel_) {
            if (upstream_ && upstream_->state() == QAbstractSocket::ConnectedState) {
                upstream_->write(buffer_);
                buffer_.clear();
            }
            return;
        }
        // One read may hold several requests or only part of one; a partial request stays in
        // buffer_ for the next readyRead.
        while (const std::optional<RecordedRequest> taken = TakeRequest(buffer_)) {
            const RecordedRequest& request = *taken;
            const bool allowed = expected_.isEmpty() || request.header("Proxy-Authorization") == expected_;
            // Recorded before a reply is written, so a client that has seen the answer can rely on
            // the request being in the list.
            record_(request, allowed);
            if (!allowed) {
                client_->write(
                    "HTTP/1.1 407 Proxy Authentication Required\r\n"
                    "Proxy-Authenticate: Basic realm=\"fixture\"\r\nContent-Length: 0\r\n\r\n");
                // The 407 has an empty body and leaves the connection open, so the client can
                // retry with credentials on the same socket.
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
            for (const auto& [name, value] : request.headers)
                if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) != 0 &&
                    name.compare("Proxy-Connection", Qt::CaseInsensitive) != 0)
                    head += name + ": " + value + "\r\n";
            head += "\r\n";
            // The first forwarded request chooses the upstream, and later ones on this connection
            // reuse that socket.
            if (!upstream_) openUpstream(url.host(), static_cast<quint16>(url.port(80)), false);
            pendingForward_ += head + request.body;
            flushForward();
        }
    }

    void openUpstream(const QString& host, quint16 port, bool tunnel) {
        upstream_ = new QTcpSocket(this);
        connect(upstream_, &QAbstractSocket::connected, this, [this, tunnel] {
            // The 200 line must precede tunnelled data, so it is written before buffer_ is
            // released and the upstream can answer.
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
        // A failed connect emits no disconnected signal, so the client is closed from here; it
        // gets no error response.
        connect(upstream_, &QAbstractSocket::errorOccurred, this, [this] {
            if (upstream_->state() != QAbstractSocket::ConnectedState) client_->disconnectFromHost();
        });
        upstream_->connectToHost(host, port);
    }

    // Does nothing until the upstream is connected; the connected handler calls it again to send
    // what was queued.
    void flushForward() {
        if (upstream_ && upstream_->state() == QAbstractSocket::ConnectedState &&
            !pendingForward_.isEmpty()) {
            upstream_->write(pendingForward_);
            pendingForward_.clear();
        }
    }

    void finish() {
        if (upstream_) upstream_->disconnectFromHost();
        // Deferred because this runs inside a signal of client_, which is a child of this object
        // and is deleted with it.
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
        // Runs on the server thread, so the socket and its connection object belong to that
        // thread's event loop.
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
                                                       // Refused requests are listed but not counted: a 407
                                                       // followed by a successful retry gives two requests
                                                       // and a count of 1. An accepted CONNECT counts too.
                                                       if (forwarded) ++o->forwarded;
                                                   });
            connection->setParent(this);
        }

      private:
        Impl* owner_;
    };

    QByteArray expected;
    std::unique_ptr<ServerThread> running;
    mutable QMutex mutex;
    QList<RecordedRequest> requests;
    int forwarded = 0;
};

ProxyFixtureServer::ProxyFixtureServer(const QByteArray& user, const QByteArray& password)
    : d(std::make_unique<Impl>()) {
    // User "a" with password "b" gives "Basic YTpi". An empty user leaves expected empty, which
    // turns authentication off. It is set before the thread starts because connections read it
    // without the lock.
    if (!user.isEmpty()) d->expected = "Basic " + (user + ':' + password).toBase64();
    d->running = std::make_unique<ServerThread>([this] { return new Impl::Listener(d.get()); });
}

ProxyFixtureServer::~ProxyFixtureServer() = default;

quint16 ProxyFixtureServer::port() const {
    return d->running->port();
}

// Returns a copy taken under the lock, so the caller can walk it while the server keeps appending.
QList<RecordedRequest> ProxyFixtureServer::requests() const {
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int ProxyFixtureServer::forwardedCount() const {
    QMutexLocker lock(&d->mutex);
    return d->forwarded;
}

}  // namespace bankfixture
