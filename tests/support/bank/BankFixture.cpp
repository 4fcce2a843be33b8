/*
 * Runs small HTTP and HTTPS servers on the local machine that answer like three banks' rate
 * services, well or deliberately badly. A ServerThread owns the listening socket; Impl gathers a
 * connection's bytes, TakeRequest cuts requests out of them, and answerRequest records each one,
 * usually asks the derived server's respond for a Reply, and sends it in the way the current
 * Answer demands. Tests set data from their own thread while the server thread reads it, so what
 * they share is guarded by mutexes. TLS must be enabled before start, and a derived server stops
 * before its data goes away.
 */
#include "BankFixture.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <stdexcept>

#include "Clock.h"
#include "TlsFront.h"

namespace bankfixture {

// Names compare without regard to case, as HTTP wants, and the first match wins. An absent header
// and one with an empty value both give an empty result; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Cuts one request off the front of the buffer. While the head or the body is still incomplete it
// returns nothing and leaves the buffer untouched, so the caller can append more bytes and try
// again.
std::optional<RecordedRequest> TakeRequest(QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines; the trimming below takes
    // it off.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedRequest request;
    // value() gives an empty string for a part that is not there, so a malformed first line leads
    // to an empty method or target instead of an index out of range.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon and those with nothing before it.
        if (colon <= 0) continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Without the header the text is empty and converts to 0, so the request counts as having no
    // body.
    const qsizetype length = request.header("Content-Length").toLongLong();
    // The 4 is the blank line's CR LF CR LF. For "POST /a HTTP/1.1" with "Content-Length: 3" end
    // is 35, so 35 + 4 + 3 = 42 bytes must have arrived before the request is taken.
    if (buffer.size() < end + 4 + length) return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    // Bytes after the body stay, as they may be the start of the next request on the same
    // connection.
    buffer.remove(0, end + 4 + length);
    return request;
}

namespace {

QByteArray StatusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// How much of body a resetting answer sends: half of it, or up to the middle or the start of its last line.
qsizetype ResetCut(const QByteArray& body, Answer mode) {
    // Trailing line ends are dropped first, else the last line would be the empty one after the
    // final line feed. For "a;1\nb;22\n" the last line starts at 4 and is 4 long: the cut inside
    // the row is at 6, after "b;", and the cut at the line end is at 4.
    QByteArray text = body;
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    // With no line feed in the text lastIndexOf gives -1 and this becomes 0: the whole body is
    // then one line, and a cut at its start sends no body at all.
    const qsizetype lastLine = text.lastIndexOf('\n') + 1;
    switch (mode) {
        case Answer::ResetInsideRow:
            return lastLine + (text.size() - lastLine) / 2;
        case Answer::ResetAtLineEnd:
            return lastLine;
        default:
            return body.size() / 2;
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
ServerThread::ServerThread(const std::function<QTcpServer*()>& makeServer) {
    // An object that lives in the new thread; calls queued to it run there. It is the way into the
    // thread both for starting the server and for deleting it.
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    bool ok = false;
    // The server must be made in the thread whose event loop serves it. The call blocks until that
    // is done, so the references captured here remain valid and port_ is set before the
    // constructor returns. It must not be made from the server thread itself, which would wait for
    // itself.
    QMetaObject::invokeMethod(
        context_,
        [&] {
            server_ = makeServer();
            // Port 0 lets the system pick a free one, so several fixtures can run side by side.
            ok = server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
    // A constructor that throws gets no destructor call, so the running thread has to be ended
    // here.
    if (!ok) {
        Stop();
        throw std::runtime_error("fixture server: cannot listen on 127.0.0.1");
    }
}

ServerThread::~ServerThread() {
    Stop();
}

// The order matters: the server is deleted in its own thread while the event loop still runs, then
// the loop is ended and waited for, and the context object goes last, when no thread can be using
// it any more. The connections are children of the server and are deleted with it.
void ServerThread::Stop() {
    QMetaObject::invokeMethod(
        context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    server_ = nullptr;
    thread_.quit();
    thread_.wait();
    delete context_;
    context_ = nullptr;
}

// ------------------------------------------------------------------------------------------------
struct FixtureServer::Impl {
    // Takes over the raw descriptor before Qt wraps it, so that accept can choose between a TLS
    // and a plain socket. This runs in the server thread.
    class Listener : public QTcpServer {
      public:
        explicit Listener(FixtureServer::Impl* owner) : owner_(owner) {}

      protected:
        void incomingConnection(qintptr descriptor) override { owner_->accept(this, descriptor); }

      private:
        FixtureServer::Impl* owner_;
    };

    // Leads from the hidden part back to the server, whose respond a derived class supplies.
    FixtureServer* self = nullptr;
    QSslCertificate certificate;
    QSslKey key;
    bool tls = false;
    // Null while the server is stopped.
    std::unique_ptr<ServerThread> running;
    // Windows: the certificate set the TLS front presents, and its HTTPS port for this server.
    QString frontSet;
    std::unique_ptr<TlsFrontLease> front;

    // Guards answer, requests and logPath, which tests and the server thread both touch. It is
    // mutable so that the const getters can lock it.
    mutable QMutex mutex;
    Answer answer = Answer::Ok;
    QList<RecordedRequest> requests;
    QString logPath;

    void accept(Listener* server, qintptr descriptor) {
        QTcpSocket* socket = nullptr;
        // With a front, TLS ends there and the connection arrives here as plain HTTP, so it gets
        // an ordinary socket even though tls is set.
        if (tls && !front) {
            auto* ssl = new QSslSocket(server);
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            ssl->setLocalCertificate(certificate);
            ssl->setPrivateKey(key);
            // No certificate is asked of the client.
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            // A client that rejects the certificate just drops the connection.
            QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [] {});
            // Comes after the certificate and key are set, because the handshake uses them.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(server);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        // One buffer per connection, kept alive by the handler below. A request may come in
        // several pieces, so the bytes left over from one read have to last until the next.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            serve(socket, *buffer);
        });
        // Deletion is left to the event loop, since the signal can be sent from inside one of the
        // socket's own functions.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Answers every complete request in buffer.
    void serve(QTcpSocket* socket, QByteArray& buffer) {
        // A single read can bring more than one request; they are answered in the order they came.
        while (const std::optional<RecordedRequest> request = TakeRequest(buffer))
            answerRequest(socket, *request);
    }

    // Records the request first and answers afterwards, so a test finds it in the list even when
    // no answer is sent.
    void answerRequest(QTcpSocket* socket, const RecordedRequest& request) {
        Answer mode;
        QString log;
        {
            // The lock covers only the copying. A call to setAnswer during the work below affects
            // the next request, not this one, and neither the file writing nor respond holds up a
            // test that asks for the requests.
            QMutexLocker lock(&mutex);
            requests.append(request);
            mode = answer;
            log = logPath;
        }
        // Appends one entry per request: the request line, the headers, an empty line, the body
        // and a line of dashes. If the file cannot be opened the request is still answered.
        if (!log.isEmpty()) {
            QFile file(log);
            if (file.open(QIODevice::Append)) {
                QByteArray text = request.method + ' ' + request.target + '\n';
                for (const auto& [k, v] : request.headers) text += k + ": " + v + '\n';
                text += '\n' + request.body + "\n----\n";
                file.write(text);
            }
        }
        // The connection stays open and silent, so the client has to rely on its own time limit.
        if (mode == Answer::NoAnswer) return;

        Reply reply;
        if (mode == Answer::Http500) {
            reply.status = 500;
            reply.reason = StatusText(500);
            reply.headers = {{"Content-Type", "text/plain"}};
            reply.body = "Internal Server Error";
        } else if (mode == Answer::Redirect) {
            reply.status = 302;
            reply.reason = StatusText(302);
            reply.headers = {{"Location", (self->baseUrl() + QStringLiteral("/moved")).toUtf8()},
                             {"Content-Type", "text/html"}};
            reply.body = "<html><body>Moved</body></html>";
        } else {
            // Runs in the server thread, so an override has to lock whatever data it shares with
            // the test. The server error and the redirect above are the same for every bank and do
            // not come this way.
            reply = self->respond(request, mode);
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
        // These modes do not state the true length of the body; each finishes the head by itself
        // and returns.
        switch (mode) {
            case Answer::CloseDelimited:
            case Answer::CloseDelimitedCut:
                // With neither a length nor chunks the body ends where the connection does. For
                // the cut form the client therefore has no sign in the protocol that half of the
                // body is missing and must notice it from the content.
                socket->write(
                    head + "Connection: close\r\n\r\n" +
                    (mode == Answer::CloseDelimited ? reply.body : reply.body.left(reply.body.size() / 2)));
                // Closes only after the bytes waiting in the socket have been written.
                socket->disconnectFromHost();
                return;
            case Answer::Chunked: {
                QByteArray chunks;
                // Pieces of 100 bytes, each with its size in hexadecimal. A body of 250 bytes goes
                // out as chunks headed 64, 64 and 32, and the zero-sized one ends it. An empty
                // body consists of that last chunk alone.
                for (qsizetype at = 0; at < reply.body.size(); at += 100) {
                    const QByteArray piece = reply.body.mid(at, 100);
                    chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
                }
                socket->write(head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
                return;
            }
            case Answer::HugeLength:
                // Announces ten thousand million bytes, more than 32 bits can hold, but sends 16
                // at most and leaves the connection open.
                socket->write(head + "Content-Length: 10000000000\r\n\r\n" + reply.body.left(16));
                return;
            default:
                break;
        }
        // The full length is stated even for the modes below that send less, which lets the client
        // see that something is missing.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += mode == Answer::CloseMidBody ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        switch (mode) {
            case Answer::CloseMidBody:
                socket->write(head + reply.body.left(reply.body.size() / 2));
                socket->disconnectFromHost();
                return;
            case Answer::ResetMidBody:
            case Answer::ResetInsideRow:
            case Answer::ResetAtLineEnd: {
                socket->write(head + reply.body.left(ResetCut(reply.body, mode)));
                // The abort further down throws away what is still unsent, so the part meant to
                // arrive has to leave first; the wait is limited to five seconds.
                socket->waitForBytesWritten(5000);
                // A zero linger time makes the close a reset (RST) instead of an orderly end.
                const struct linger noLinger = {1, 0};
#ifdef _WIN32
                ::setsockopt(static_cast<SOCKET>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                             reinterpret_cast<const char*>(&noLinger), sizeof noLinger);
#else
                ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                             sizeof noLinger);
#endif
                // Has to follow the linger option, which decides how this close looks to the
                // client.
                socket->abort();
                return;
            }
            // Sends the head at once and then one byte every 100 ms. A body of 50 bytes takes
            // about five seconds, yet the connection is not idle for long, so a limit on silence
            // alone does not end it.
            case Answer::Drip: {
                socket->write(head);
                auto* timer = new QTimer(socket);  // goes with the connection
                // Shared with the timer's handler, because reply is gone when this function
                // returns.
                auto rest = std::make_shared<QByteArray>(reply.body);
                QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, rest] {
                    if (rest->isEmpty()) {
                        timer->stop();
                        return;
                    }
                    socket->write(rest->left(1));
                    rest->remove(0, 1);
                });
                timer->start(100);
                return;
            }
            default:
                // Answers that spoil only the content, such as the malformed ones, also end up
                // here: respond has already shaped their body and the transfer itself is regular.
                socket->write(head + reply.body);
                return;
        }
    }
};

// Does not listen yet. The derived constructors call start when their own data exist, because a
// request could arrive at once and respond reads that data.
FixtureServer::FixtureServer() : d(std::make_unique<Impl>()) {
    d->self = this;
}

// To be called before start, which looks at what is set here. Throws if the certificate or key
// cannot be used.
void FixtureServer::enableTls(const QString& certificatePem, const QString& keyPem) {
#ifdef _WIN32
    // Served through the TLS front, with the set these files were copied from.
    QFile set(QFileInfo(certificatePem).dir().filePath(QStringLiteral("front-set")));
    // The file is written by MakeTestCertificates beside the certificate, so its absence means the
    // folder was filled in some other way.
    if (!set.open(QIODevice::ReadOnly) || !QFile::exists(keyPem))
        throw std::runtime_error("fixture server: certificates not made by MakeTestCertificates");
    d->frontSet = QString::fromLatin1(set.readAll().trimmed());
    d->tls = true;
    return;
#endif
    const auto certificates = QSslCertificate::fromPath(certificatePem, QSsl::Pem);
    QFile keyFile(keyPem);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture server: cannot read the server certificate or key");
    const QByteArray keyBytes = keyFile.readAll();
    // QSslKey must be told the algorithm and is null when it does not fit, so elliptic curve is
    // tried first and RSA second.
    d->key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (d->key.isNull()) d->key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (d->key.isNull()) throw std::runtime_error("fixture server: unusable server key");
    d->certificate = certificates.first();
    d->tls = true;
}

// Covers a server without a derived destructor of its own that stops. After an earlier stop there
// is nothing left to do.
FixtureServer::~FixtureServer() {
    stop();
}

// The plain server comes first because the front needs its port to pass connections on to.
void FixtureServer::start() {
    d->running = std::make_unique<ServerThread>([this] { return new Impl::Listener(d.get()); });
    if (d->tls && !d->frontSet.isEmpty())
        d->front = std::make_unique<TlsFrontLease>(d->frontSet, d->running->port());
}

void FixtureServer::stop() {
    // The front goes first, while the port it forwards to is still being served. Resetting an
    // empty pointer does nothing, so stop may be called more than once.
    d->front.reset();
    d->running.reset();
}

// The port a client should connect to: the front's if there is one, otherwise the server's own,
// and 0 while stopped.
quint16 FixtureServer::port() const {
    if (d->front) return d->front->port();
    return d->running ? d->running->port() : 0;
}

// Useful only after start. The port is chosen anew with each start, so an address kept from before
// a restart does not hold.
QString FixtureServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

void FixtureServer::setAnswer(Answer answer) {
    QMutexLocker lock(&d->mutex);
    d->answer = answer;
}

Answer FixtureServer::answer() const {
    QMutexLocker lock(&d->mutex);
    return d->answer;
}

// Returns a copy, which later requests do not change.
QList<RecordedRequest> FixtureServer::requests() const {
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int FixtureServer::requestCount() const {
    QMutexLocker lock(&d->mutex);
    return static_cast<int>(d->requests.size());
}

void FixtureServer::clearRequests() {
    QMutexLocker lock(&d->mutex);
    d->requests.clear();
}

// An empty path turns the log off.
void FixtureServer::setRequestLog(const QString& path) {
    QMutexLocker lock(&d->mutex);
    d->logPath = path;
}

// ------------------------------------------------------------------------------------------------
namespace {
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kMnbNs = QStringLiteral("http://www.mnb.hu/webservices/");
}  // namespace

// Has a mutex of its own, apart from the one in Impl; respond is called with that one already
// released, so the two are not held together on that path.
struct MnbFixtureServer::Data {
    QMutex mutex;
    // Keyed by operation name, as OperationOf takes it from the request.
    QHash<QString, std::pair<QString, Form>> documents;
    QString faultString = QStringLiteral("Server was unable to process request.");
    QString faultDetail;
    // When not empty it takes the place of the stored document for GetExchangeRates.
    QList<RateEntry> historyInRange;
};

MnbFixtureServer::MnbFixtureServer() : m(std::make_unique<Data>()) {
    start();
}

// Stops before m is destroyed. In the base destructor it would be too late: the server thread
// could still be inside this class's respond, using data already gone.
MnbFixtureServer::~MnbFixtureServer() {
    stop();
}

QString MnbFixtureServer::url() const {
    return baseUrl() + QStringLiteral("/arfolyamok.asmx");
}

// Replaces an earlier document for the same operation. An operation for which none was set is
// answered with an empty result, not with an error.
void MnbFixtureServer::setDocument(const QString& operation, const QString& ratesXml, Form form) {
    QMutexLocker lock(&m->mutex);
    m->documents.insert(operation, {ratesXml, form});
}

void MnbFixtureServer::setFault(const QString& faultString, const QString& detail) {
    QMutexLocker lock(&m->mutex);
    m->faultString = faultString;
    m->faultDetail = detail;
}

void MnbFixtureServer::answerHistoryInRange(const QList<RateEntry>& rates) {
    QMutexLocker lock(&m->mutex);
    m->historyInRange = rates;
}

// Reads up to the end of the first Day element and keeps each rate's text as written, without
// converting it. Broken XML raises no error: the reader counts as at its end and the rates found
// so far are returned.
QList<RateEntry> MnbFixtureServer::RatesOfFirstDay(const QString& ratesXml) {
    QList<RateEntry> rates;
    QXmlStreamReader r(ratesXml);
    QString date;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) {
            if (r.isEndElement() && r.name() == QLatin1String("Day")) break;
            continue;
        }
        if (r.name() == QLatin1String("Day")) date = r.attributes().value(QStringLiteral("date")).toString();
        if (r.name() == QLatin1String("Rate")) {
            // The attributes are taken before readElementText, which moves the reader on to the
            // end of the Rate element.
            const QString unit = r.attributes().value(QStringLiteral("unit")).toString();
            const QString curr = r.attributes().value(QStringLiteral("curr")).toString();
            rates.append({date, curr, unit, r.readElementText()});
        }
    }
    return rates;
}

namespace {
// A plain search in the bytes, not an XML parse: it finds the tag only when written without prefix
// or attributes. Entities are left as they are, and an absent element gives an empty string.
QString ElementText(const QByteArray& body, const char* name) {
    const QByteArray open = QByteArray("<") + name + ">";
    const qsizetype from = body.indexOf(open);
    if (from < 0) return {};
    const qsizetype to = body.indexOf(QByteArray("</") + name + ">", from);
    return to < 0 ? QString() : QString::fromUtf8(body.mid(from + open.size(), to - from - open.size()));
}

// The rates on every weekday of the request's range, for its currencies.
QString RatesInRange(const QByteArray& request, const QList<RateEntry>& rates) {
    const QDate start = QDate::fromString(ElementText(request, "startDate"), Qt::ISODate);
    const QDate end = QDate::fromString(ElementText(request, "endDate"), Qt::ISODate);
    const QStringList asked =
        ElementText(request, "currencyNames").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<RateEntry> out;
    // A missing or unreadable date is invalid and ends the loop before its first turn. From Friday
    // 2025-03-07 to Monday 2025-03-10 it yields two days, as Saturday and Sunday are left out.
    for (QDate d = start; d.isValid() && end.isValid() && d <= end; d = d.addDays(1)) {
        if (d.dayOfWeek() >= 6) continue;
        // The entry's own date is ignored: the same rates are repeated for each day. An empty list
        // of asked currencies means all of them.
        for (const RateEntry& rate : rates)
            if (asked.isEmpty() || asked.contains(rate.curr, Qt::CaseInsensitive))
                out.append({d.toString(Qt::ISODate), rate.curr, rate.unit, rate.text});
    }
    return MnbFixtureServer::BuildRatesDocument(out, true, QStringLiteral("MNBExchangeRates"));
}
}  // namespace

QString MnbFixtureServer::BuildRatesDocument(const QList<RateEntry>& rates, bool xmlDeclaration,
                                             const QString& rootName) {
    QStringList dates;
    // Collects the dates in the order they first appear. Entries of one date need not stand
    // together; the loop below gathers them under a single Day.
    for (const RateEntry& r : rates)
        if (!dates.contains(r.date)) dates << r.date;
    QString out;
    QXmlStreamWriter w(&out);
    if (xmlDeclaration) w.writeStartDocument();
    w.writeStartElement(rootName);
    for (const QString& date : dates) {
        w.writeStartElement(QStringLiteral("Day"));
        w.writeAttribute(QStringLiteral("date"), date);
        for (const RateEntry& r : rates) {
            if (r.date != date) continue;
            w.writeStartElement(QStringLiteral("Rate"));
            // An empty unit leaves the attribute out altogether, which lets a test build a rate
            // without one.
            if (!r.unit.isEmpty()) w.writeAttribute(QStringLiteral("unit"), r.unit);
            w.writeAttribute(QStringLiteral("curr"), r.curr);
            w.writeCharacters(r.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    if (xmlDeclaration) w.writeEndDocument();
    return out;
}

// The rates document travels as text inside the Result element and not as child elements, so a
// client has to parse twice. Escaped or as CDATA, it is the same string once read.
QByteArray MnbFixtureServer::ResponseEnvelope(const QString& operation, const QString& ratesXml, Form form) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("s"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    // Declared just before the Response element, so the declaration is written on that element and
    // applies to what is inside it.
    w.writeDefaultNamespace(kMnbNs);
    w.writeStartElement(kMnbNs, operation + QStringLiteral("Response"));
    w.writeStartElement(kMnbNs, operation + QStringLiteral("Result"));
    if (form == Form::Cdata)
        w.writeCDATA(ratesXml);
    else
        w.writeCharacters(ratesXml);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Removes one pair of quotes and keeps what follows the last slash: "a/b/GetExchangeRates" gives
// GetExchangeRates. Without a slash the whole text is the name; without the header it is empty.
QString MnbFixtureServer::OperationOf(const RecordedRequest& request) {
    QByteArray action = request.header("SOAPAction").trimmed();
    if (action.startsWith('"') && action.endsWith('"') && action.size() >= 2)
        action = action.mid(1, action.size() - 2);
    return QString::fromUtf8(action.mid(action.lastIndexOf('/') + 1));
}

FixtureServer::Reply MnbFixtureServer::respond(const RecordedRequest& request, Answer answer) {
    const QString operation = OperationOf(request);
    QString document;
    Form form = Form::Escaped;
    QString faultString, faultDetail;
    {
        QMutexLocker lock(&m->mutex);
        const auto it = m->documents.constFind(operation);
        if (it != m->documents.constEnd()) std::tie(document, form) = *it;
        faultString = m->faultString;
        faultDetail = m->faultDetail;
        // Worked out inside the lock, because it reads the list that a test may be replacing.
        if (operation == QLatin1String("GetExchangeRates") && !m->historyInRange.isEmpty())
            document = RatesInRange(request.body, m->historyInRange);
    }
    Reply reply;
    reply.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    switch (answer) {
        case Answer::SoapFault: {
            reply.status = 500;
            reply.reason = StatusText(500);
            QXmlStreamWriter w(&reply.body);
            w.writeStartDocument();
            w.writeNamespace(kSoapNs, QStringLiteral("soap"));
            w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
            w.writeStartElement(kSoapNs, QStringLiteral("Body"));
            w.writeStartElement(kSoapNs, QStringLiteral("Fault"));
            w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
            w.writeTextElement(QStringLiteral("faultstring"), faultString);
            w.writeTextElement(QStringLiteral("detail"), faultDetail);
            // Also closes Fault, Body and Envelope, which are still open at this point.
            w.writeEndDocument();
            break;
        }
        case Answer::MalformedXml:
            // The envelope stays well formed; the error, a Rate element that is not closed,
            // appears only when the text inside it is parsed. The stored document is not used.
            reply.body =
                ResponseEnvelope(operation,
                                 QStringLiteral("<MNBCurrentExchangeRates><Day date=\"2025-03-05\"><Rate "
                                                "unit=\"1\" curr=\"EUR\">391,2</Day>"),
                                 form);
            break;
        case Answer::MalformedEnvelope: {
            const QByteArray full = ResponseEnvelope(operation, document, form);
            // Cuts off the last third, so here the outer XML itself ends in the middle.
            reply.body = full.left(full.size() * 2 / 3);
            break;
        }
        default:
            reply.body = ResponseEnvelope(operation, document, form);
            break;
    }
    return reply;
}

// ------------------------------------------------------------------------------------------------
bool TestCasTrustedBySystem() {
    return qEnvironmentVariableIntValue("ARFOLYAM_TEST_CAS_IN_ROOT_STORE") == 1;
}

// Returns true when the caller should leave out a case that expects an untrusted certificate,
// since such a case cannot fail as intended where the test CAs are trusted.
bool SkipUntrustedCase(const char* what) {
    if (!TestCasTrustedBySystem()) return false;
    std::printf("[ SKIPPED CASE ] %s: the system trusts every test CA here\n", what);
    // Pushes the line out at once, so that it stays in place among the other output.
    std::fflush(stdout);
    return true;
}

// Fills the folder with a test CA and a server certificate signed by it, sound or with the one
// defect asked for. Existing files of the same names are replaced, and any failure throws.
void MakeTestCertificates(const QString& dir, CertificateFault fault) {
    QDir().mkpath(dir);
#ifdef _WIN32
    // No openssl tool for Windows programs here: the build machine's made a set for each fault beforehand
    // (scripts/windows/test.sh), in ARFOLYAM_TEST_CERTIFICATES/<none|expired|wrongname>.
    const QString made = qEnvironmentVariable("ARFOLYAM_TEST_CERTIFICATES");
    if (made.isEmpty()) throw std::runtime_error("ARFOLYAM_TEST_CERTIFICATES is not set");
    const QString set =
        QDir(made).filePath(fault == CertificateFault::Expired     ? QStringLiteral("expired")
                            : fault == CertificateFault::WrongName ? QStringLiteral("wrongname")
                                                                   : QStringLiteral("none"));
    for (const QString name : {QStringLiteral("ca.pem"), QStringLiteral("ca.key"),
                               QStringLiteral("server.pem"), QStringLiteral("server.key")}) {
        const QString target = QDir(dir).filePath(name);
        // QFile::copy refuses to overwrite, so an older file has to go first.
        QFile::remove(target);
        if (!QFile::copy(QDir(set).filePath(name), target))
            throw std::runtime_error(("cannot copy " + QDir(set).filePath(name)).toStdString());
    }
    QFile front(QDir(dir).filePath(QStringLiteral("front-set")));
    if (!front.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write front-set");
    // Leaves the name of the set for enableTls, which passes it to the TLS front.
    front.write(QFileInfo(set).fileName().toLatin1());
    return;
#endif
    // Runs openssl in the target folder, so the plain file names below end up there. Its error
    // output is merged with the rest and becomes part of the exception's text. A program that
    // cannot be started, runs longer than 60 seconds or returns non-zero counts as a failure.
    auto run = [&dir](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(
                ("openssl " + args.join(QLatin1Char(' ')) + " failed: " + QString::fromLocal8Bit(p.readAll()))
                    .toStdString());
    };
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // First a self-signed CA, because the last step needs its key and certificate for signing.
    run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
        QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=arfolyam test CA"),
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                    QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    run(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ecKey +
        QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                    QStringLiteral("server.csr"), QStringLiteral("-subj"),
                    fault == CertificateFault::WrongName ? QStringLiteral("/CN=wrong.example")
                                                         : QStringLiteral("/CN=127.0.0.1")});
    // The extensions go in through a file of their own, since signing a request does not carry any
    // over from it by default.
    QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write server.ext");
    ext.write(fault == CertificateFault::WrongName ? "subjectAltName=DNS:wrong.example\n"
                                                   : "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.write(
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    // The content has to be on disk before openssl reads the file below.
    ext.close();
    run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
         // A negative validity ends before it starts: the certificate has expired.
         QStringLiteral("-days"),
         fault == CertificateFault::Expired ? QStringLiteral("-1") : QStringLiteral("3"),
         QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

namespace {

// The folder of an HTTPS stand-in's certificates: the one given, or a private temporary one.
struct CertificateFolder {
    // Set only when no folder was given; the temporary folder is deleted together with this
    // object, so the object must live as long as the certificates are needed.
    std::unique_ptr<QTemporaryDir> own;
    QString dir;

    void Choose(const QString& given) {
        dir = given;
        if (!dir.isEmpty()) return;
        own = std::make_unique<QTemporaryDir>();
        if (!own->isValid()) throw std::runtime_error("cannot make a temporary folder for certificates");
        dir = own->path();
    }
    // Empty when no folder was chosen, which is the case for a server without TLS.
    QString caFile() const {
        return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("ca.pem"));
    }
};

}  // namespace

struct OtpFixtureServer::Data {
    CertificateFolder certificates;
    QMutex mutex;
    QByteArray csv;
};

// Certificates are made anew even if the given folder already has some, so the requested fault is
// the one that applies. They must exist before enableTls, and that call must come before start.
OtpFixtureServer::OtpFixtureServer(bool tls, const QString& certDir, CertificateFault fault)
    : m(std::make_unique<Data>()) {
    if (tls) {
        m->certificates.Choose(certDir);
        MakeTestCertificates(m->certificates.dir, fault);
        const QDir dir(m->certificates.dir);
        enableTls(dir.filePath(QStringLiteral("server.pem")), dir.filePath(QStringLiteral("server.key")));
    }
    start();
}

OtpFixtureServer::~OtpFixtureServer() {
    stop();
}

// The day markers stay in the address as they are; replacing them is left to whoever uses it.
QString OtpFixtureServer::url() const {
    return baseUrl() +
           QStringLiteral(
               "/apps/exchangerate/api/downloads/csv/###TODAY###/###TODAY###"
               "?currencies=EUR,USD,GBP,AUD,BGN,CAD,CHF,CNY,CZK,DKK,HRK,JPY,NOK,PLN,RON,RSD,RUB,SEK,TRY,"
               "UAH,ZAR&lang=HU");
}

QString OtpFixtureServer::caFile() const {
    return m->certificates.caFile();
}

void OtpFixtureServer::setCsv(const QByteArray& csv) {
    QMutexLocker lock(&m->mutex);
    m->csv = csv;
}

// Looks at neither the request nor the answer mode: whatever the path, the reply is the CSV last
// set. Modes that concern the transfer still take effect in answerRequest.
FixtureServer::Reply OtpFixtureServer::respond(const RecordedRequest&, Answer) {
    Reply reply;
    QByteArray body;
    {
        QMutexLocker lock(&m->mutex);
        body = m->csv;
    }
    // A marker in the CSV becomes the current day by the program's clock, for example 2025.03.05,
    // so a stored file can pass for today's. The stored text keeps its markers.
    body.replace("###TODAY###", ClockNow().date().toString(QStringLiteral("yyyy.MM.dd")).toUtf8());
    reply.headers = {{"Content-Type", "text/csv; charset=utf-8"},
                     {"Content-Disposition", "attachment; filename=\"arfolyamok.csv\""},
                     {"Set-Cookie", "otpsession=fixture; Path=/"}};
    reply.body = body;
    return reply;
}

// ------------------------------------------------------------------------------------------------
namespace {
const QString kEcbFolder = QStringLiteral("/stats/eurofxref/");
}  // namespace

struct EcbFixtureServer::Data {
    CertificateFolder certificates;
    QMutex mutex;
    // Keyed by the name below the service's folder, without any path.
    QHash<QString, QByteArray> files;
};

EcbFixtureServer::EcbFixtureServer(bool tls, const QString& certDir, CertificateFault fault)
    : m(std::make_unique<Data>()) {
    if (tls) {
        m->certificates.Choose(certDir);
        const QDir dir(m->certificates.dir);
        const QString pem = dir.filePath(QStringLiteral("server.pem"));
        const QString key = dir.filePath(QStringLiteral("server.key"));
        // Certificates already in the folder are kept, so servers sharing a folder can share one
        // CA. The fault has an effect only when they are made here.
        if (!QFile::exists(pem) || !QFile::exists(key)) MakeTestCertificates(m->certificates.dir, fault);
        enableTls(pem, key);
    }
    start();
}

EcbFixtureServer::~EcbFixtureServer() {
    stop();
}

QString EcbFixtureServer::url() const {
    return baseUrl() + kEcbFolder;
}

QString EcbFixtureServer::caFile() const {
    return m->certificates.caFile();
}

void EcbFixtureServer::setFile(const QString& name, const QByteArray& xml) {
    QMutexLocker lock(&m->mutex);
    m->files.insert(name, xml);
}

// Loads the three stored files under the names the service uses. Throws at the first one that
// cannot be read; those before it are already in place.
void EcbFixtureServer::setFixtureFiles(const QString& fixtureDir) {
    const QDir dir(fixtureDir);
    const std::pair<const char*, const char*> files[] = {{"daily.xml", "eurofxref-daily.xml"},
                                                         {"hist-90d.xml", "eurofxref-hist-90d.xml"},
                                                         {"hist.xml", "eurofxref-hist.xml"}};
    for (const auto& [fixture, name] : files) {
        QFile f(dir.filePath(QLatin1String(fixture)));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("fixture server: cannot read " + f.fileName().toStdString());
        setFile(QLatin1String(name), f.readAll());
    }
}

// Drops the query and the folder: "/stats/eurofxref/eurofxref-daily.xml?x" gives
// "eurofxref-daily.xml". A target outside the folder gives an empty name, which respond normally
// finds no file for.
QString EcbFixtureServer::FileOf(const RecordedRequest& request) {
    QString target = QString::fromUtf8(request.target);
    const qsizetype query = target.indexOf(QLatin1Char('?'));
    if (query >= 0) target.truncate(query);
    if (!target.startsWith(kEcbFolder)) return QString();
    return target.mid(kEcbFolder.size());
}

// Times, codes and rates go in exactly as given, without escaping or checking, so a test can also
// write odd values. No days at all gives the bare frame.
QByteArray EcbFixtureServer::BuildFile(const QList<EcbDay>& days) {
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
        "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
        "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
        "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n\t</gesmes:Sender>\n"
        "\t<Cube>\n";
    for (const EcbDay& day : days) {
        out += "\t\t<Cube time=\"" + day.time.toUtf8() + "\">\n";
        for (const auto& [code, rate] : day.rates)
            out += "\t\t\t<Cube currency=\"" + code.toUtf8() + "\" rate=\"" + rate.toUtf8() + "\"/>\n";
        out += "\t\t</Cube>\n";
    }
    return out + "\t</Cube>\n</gesmes:Envelope>\n";
}

// Builds a history of the given number of weekdays, going back from newest. The same arguments
// give the same bytes, as the variation comes from a fixed seed.
QByteArray EcbFixtureServer::SyntheticHistory(const QDate& newest, int days, int currencies) {
    // The bank's currencies with a rate of about their real size per euro; more are made up when asked for.
    static const std::pair<const char*, double> kKnown[] = {
        {"USD", 1.0781}, {"JPY", 160.41},  {"BGN", 1.9558},  {"CZK", 25.008},   {"DKK", 7.4587},
        {"GBP", 0.838},  {"PLN", 4.1743},  {"RON", 4.977},   {"SEK", 11.001},   {"CHF", 0.9583},
        {"ISK", 148.9},  {"NOK", 11.984},  {"TRY", 39.2795}, {"AUD", 1.7165},   {"BRL", 6.3204},
        {"CAD", 1.549},  {"CNY", 7.8221},  {"HKD", 8.3807},  {"IDR", 17615.28}, {"ILS", 3.8923},
        {"INR", 93.922}, {"KRW", 1565.45}, {"MXN", 22.007},  {"MYR", 4.789},    {"NZD", 1.8936},
        {"PHP", 61.839}, {"SGD", 1.44},    {"THB", 36.347},  {"ZAR", 19.741}};
    // The forint is always there, so even a count of 0 gives one currency.
    QList<std::pair<QByteArray, double>> quoted = {{"HUF", 400.85}};
    // HUF and the 29 known ones make 30. The 31st has i = 29: 'A' + 1, 'A' + 3 and 'X' give BDX,
    // with the rate 1.0 + 29 % 17 = 13.
    for (int i = 0; quoted.size() < currencies; ++i) {
        if (i < int(std::size(kKnown)))
            quoted.append({kKnown[i].first, kKnown[i].second});
        else
            quoted.append({QByteArray(1, char('A' + i / 26 % 26)) + char('A' + i % 26) + 'X', 1.0 + i % 17});
    }
    QByteArray out = BuildFile({});
    // Takes off the closing tags so that the days can be added. The text has to match the end of
    // BuildFile's output exactly, since only its length is used.
    out.chop(QByteArrayLiteral("\t</Cube>\n</gesmes:Envelope>\n").size());
    // A rough guess of the final size, 46 bytes a rate and 40 a day, to spare a long history
    // repeated growing.
    out.reserve(out.size() + qsizetype(days) * (currencies * 46 + 40));
    QDate day = newest;
    quint32 seed = 12345;
    // n grows only when a day is written, while the date moves on for weekends as well. Two days
    // from a Monday are that Monday and the Friday before it.
    for (int n = 0; n < days; day = day.addDays(-1)) {
        if (day.dayOfWeek() > 5) continue;
        out += "\t\t<Cube time=\"" + day.toString(Qt::ISODate).toLatin1() + "\">\n";
        for (const auto& [code, rate] : quoted) {
            seed = seed * 1103515245u + 12345u;
            // Ten bits of the seed give 0 to 1023, so the factor lies between 0.9872 and about
            // 1.0128. It applies to the base rate each time and the steps do not add up.
            const double wander = 1.0 + (int(seed >> 16 & 0x3ff) - 512) / 40000.0;  // within 1.3%
            const double value = rate * wander;
            // The number of decimals follows the size of the value: around 1.0781 four, around
            // 160.41 two, and from 1000 up one.
            out += "\t\t\t<Cube currency=\"" + code + "\" rate=\"" +
                   QByteArray::number(value, 'f',
                                      value < 10     ? 4
                                      : value < 1000 ? 2
                                                     : 1) +
                   "\"/>\n";
        }
        out += "\t\t</Cube>\n";
        ++n;
    }
    return out + "\t</Cube>\n</gesmes:Envelope>\n";
}

// A name without a file is answered with 404 whatever the mode, so a test of malformed content has
// to set the file first.
FixtureServer::Reply EcbFixtureServer::respond(const RecordedRequest& request, Answer answer) {
    const QString name = FileOf(request);
    std::optional<QByteArray> file;
    {
        // Copies the file under the lock; the changes below touch the copy and not what later
        // requests get.
        QMutexLocker lock(&m->mutex);
        const auto it = m->files.constFind(name);
        if (it != m->files.constEnd()) file = *it;
    }
    Reply reply;
    if (!file) {
        reply.status = 404;
        reply.reason = StatusText(404);
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><body>Not Found</body></html>";
        return reply;
    }
    reply.headers = {{"Content-Type", "text/xml"}};
    reply.body = *file;
    if (answer == Answer::MalformedXml) {
        const qsizetype rate = reply.body.indexOf("rate=");
        // Looks for the first "/>" after the first rate and takes out its slash, turning
        // rate="1.0781"/> into rate="1.0781">. A file without a rate goes out unchanged.
        const qsizetype close = rate < 0 ? -1 : reply.body.indexOf("/>", rate);
        if (close >= 0) reply.body.remove(close, 1);  // the rate's element is never closed
    } else if (answer == Answer::MalformedEnvelope) {
        // A web page in place of the rates, as a service under maintenance might send; nothing in
        // the status set here gives it away.
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><head><title>Maintenance</title></head><body>Back soon</body></html>";
    }
    return reply;
}

}  // namespace bankfixture
