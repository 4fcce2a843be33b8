/*
 * Runs small HTTP servers on the local machine that play the banks' rate services for the tests.
 * FixtureServer does the transport: a thread of its own accepts connections, cuts requests out of
 * the byte stream, records them and sends the reply in the chosen Answer mode, broken ones
 * included. The derived servers supply the content through respond(), one as SOAP envelopes and
 * one as a CSV file, optionally over TLS with certificates made on the spot. Setters run on the
 * test's thread and respond() on the server's, so what they share is behind mutexes. A derived
 * class starts the server once its own data is ready and stops it before that data goes.
 */
#include "BankFixture.h"

#include <sys/socket.h>

#include <QDate>
#include <QDir>
#include <QFile>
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
#include <stdexcept>

namespace bankfixture {

// The first header of that name wins, whatever its letter case. A missing header and an empty one
// both give an empty array; hasHeader tells them apart.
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

// Cuts one complete request off the front of the buffer. Until the whole body has arrived it
// returns nothing and leaves the buffer alone, so the caller can append more bytes and try again.
// With the head ending at byte 100 and a Content-Length of 20 it waits for 124 bytes, the 4 being
// the blank line's "\r\n\r\n".
std::optional<RecordedRequest> TakeRequest(QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedRequest request;
    // value() gives an empty array for a part that is not there, so a short request line leaves
    // method or target empty instead of reading past the list.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon or without a name before it. Only the first colon splits, so
        // a Host value keeps its port.
        if (colon <= 0) continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Without the header, or with one that is no number, this is 0 and the request ends at the
    // blank line.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < end + 4 + length) return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    // Bytes after the body belong to the next request on the same connection and have to stay.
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
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
ServerThread::ServerThread(const std::function<QTcpServer*()>& makeServer) {
    // This object exists only to have code run in the new thread: a call invoked on it executes
    // where it lives. It has no parent, since moveToThread refuses objects that have one.
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    bool ok = false;
    // The server is created inside its thread so that it and its sockets get their events there.
    // The blocking call makes the captured locals safe to use by reference and has port_ filled in
    // before the constructor goes on.
    QMetaObject::invokeMethod(
        context_,
        [&] {
            server_ = makeServer();
            // Port 0 lets the system pick a free port, so test programs running side by side do
            // not collide. The number is known only after listen.
            ok = server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        // A constructor that throws gets no destructor call, so the thread has to be ended here;
        // destroying a QThread that is still running aborts the program.
        Stop();
        throw std::runtime_error("fixture server: cannot listen on 127.0.0.1");
    }
}

ServerThread::~ServerThread() {
    Stop();
}

void ServerThread::Stop() {
    // The server has to be deleted in the thread that owns it, and its sockets go with it as its
    // children. The call waits for that thread's event loop, so Stop must not be called from the
    // server's own thread, and it works once only, while context_ still exists.
    QMetaObject::invokeMethod(
        context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    server_ = nullptr;
    thread_.quit();
    thread_.wait();
    // Deleted only after the thread has finished, when no event can reach it any more.
    delete context_;
    context_ = nullptr;
}

// ------------------------------------------------------------------------------------------------
struct FixtureServer::Impl {
    // Takes over the raw descriptor before QTcpServer makes a socket of its own, so that accept
    // can choose between a plain and a TLS socket.
    class Listener : public QTcpServer {
      public:
        explicit Listener(FixtureServer::Impl* owner) : owner_(owner) {}

      protected:
        void incomingConnection(qintptr descriptor) override { owner_->accept(this, descriptor); }

      private:
        FixtureServer::Impl* owner_;
    };

    // Leads back to the outer object, whose virtual respond() supplies the content.
    FixtureServer* self = nullptr;
    // The certificate, key and tls flag are read on the server's thread without the mutex, so they
    // have to be set before start().
    QSslCertificate certificate;
    QSslKey key;
    bool tls = false;
    std::unique_ptr<ServerThread> running;

    // Guards the four fields down to logPath, which the test's thread and the server's thread both
    // use.
    mutable QMutex mutex;
    Answer answer = Answer::Ok;
    QList<RecordedRequest> requests;
    QString logPath;

    // Runs on the server's thread. The sockets are made children of the listener, so stopping the
    // server also closes the connections that are still open.
    void accept(Listener* server, qintptr descriptor) {
        QTcpSocket* socket = nullptr;
        if (tls) {
            auto* ssl = new QSslSocket(server);
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            ssl->setLocalCertificate(certificate);
            ssl->setPrivateKey(key);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            // A client that rejects the certificate just drops the connection.
            QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [] {});
            // The handshake goes on in the background. readyRead then delivers decrypted bytes, so
            // everything below is the same for both kinds of socket.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(server);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        // One buffer for each connection, kept between reads because a request can arrive in
        // pieces. The lambda holds it, so it goes when the socket does.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            serve(socket, *buffer);
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Answers every complete request in buffer.
    void serve(QTcpSocket* socket, QByteArray& buffer) {
        // A client may send its next request before the first is answered, and one read can then
        // bring several.
        while (const std::optional<RecordedRequest> request = TakeRequest(buffer))
            answerRequest(socket, *request);
    }

    // Records the request, then builds and sends the reply. The settings are copied under the lock
    // and the rest works on the copies, so a slow disk or respond() does not block the setters.
    // Recording comes before any byte of the answer, so a client that has its reply finds the
    // request already counted.
    void answerRequest(QTcpSocket* socket, const RecordedRequest& request) {
        Answer mode;
        QString log;
        {
            QMutexLocker lock(&mutex);
            requests.append(request);
            mode = answer;
            log = logPath;
        }
        if (!log.isEmpty()) {
            // The file is opened for each request and closed at the end of this block, so the
            // entry is written out before the reply is sent. An entry is the request line, the
            // headers, a blank line, the body and a line of dashes.
            QFile file(log);
            if (file.open(QIODevice::Append)) {
                QByteArray text = request.method + ' ' + request.target + '\n';
                for (const auto& [k, v] : request.headers) text += k + ": " + v + '\n';
                text += '\n' + request.body + "\n----\n";
                file.write(text);
            }
        }
        // The request is recorded but the connection stays open in silence, so the client has to
        // give up by its own time limit.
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
            // The target is on this same server, so a client that follows the redirect shows up as
            // a further recorded request for "/moved".
            reply.headers = {{"Location", (self->baseUrl() + QStringLiteral("/moved")).toUtf8()},
                             {"Content-Type", "text/html"}};
            reply.body = "<html><body>Moved</body></html>";
        } else {
            // Modes that spoil the content are handled inside respond(); those that spoil the
            // transfer are applied to its reply below.
            reply = self->respond(request, mode);
        }
        // The blank line that ends the head is still missing here, because the modes below differ
        // in how they announce the body's length.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
        switch (mode) {
            case Answer::CloseDelimited:
                // No length is sent, so the end of the connection marks the end of the body.
                // disconnectFromHost first sends what is still waiting.
                socket->write(head + "Connection: close\r\n\r\n" + reply.body);
                socket->disconnectFromHost();
                return;
            case Answer::Chunked: {
                QByteArray chunks;
                // Sizes are written in hexadecimal as chunked coding demands. A body of 250 bytes
                // becomes pieces of 100, 100 and 50, announced as 64, 64 and 32, and a chunk of
                // size 0 closes it.
                for (qsizetype at = 0; at < reply.body.size(); at += 100) {
                    const QByteArray piece = reply.body.mid(at, 100);
                    chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
                }
                socket->write(head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
                return;
            }
            case Answer::HugeLength:
                // Announces ten thousand million bytes, sends at most 16 and keeps the connection
                // open. A client has to judge by the announced length or it will wait for the
                // rest.
                socket->write(head + "Content-Length: 10000000000\r\n\r\n" + reply.body.left(16));
                return;
            default:
                break;
        }
        // From here on the full length is announced, also in the modes that send less. With 250
        // bytes announced and 125 sent, the client can tell that the body was cut short.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += mode == Answer::CloseMidBody ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        switch (mode) {
            case Answer::CloseMidBody:
                socket->write(head + reply.body.left(reply.body.size() / 2));
                socket->disconnectFromHost();
                return;
            case Answer::ResetMidBody: {
                socket->write(head + reply.body.left(reply.body.size() / 2));
                // abort() throws away what has not been sent yet, so the half body has to leave
                // first for the client to see a break in the middle. The wait ends after 5 seconds
                // at the latest.
                socket->waitForBytesWritten(5000);
                // A zero linger time makes the close a reset (RST) instead of an orderly end.
                const struct linger noLinger = {1, 0};
                ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                             sizeof noLinger);
                socket->abort();
                return;
            }
            case Answer::Drip: {
                // Sends the head at once and then one byte every 100 ms, so 250 bytes take about
                // 25 seconds. The connection is never quiet for long, so only a limit on the whole
                // transfer ends it early, not one on idle time.
                socket->write(head);
                auto* timer = new QTimer(socket);  // goes with the connection
                // The rest of the body has to outlive this call, so the lambda shares its
                // ownership.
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
                // Also serves the modes that respond() has already dealt with; for the transport
                // they are ordinary, complete replies.
                socket->write(head + reply.body);
                return;
        }
    }
};

FixtureServer::FixtureServer() : d(std::make_unique<Impl>()) {
    d->self = this;
}

// Has to be called before start(), since the server's thread reads these fields unlocked. It
// throws if a file cannot be read or the key is unusable, and the tls flag is set last, so a
// failed call leaves the server on plain HTTP.
void FixtureServer::enableTls(const QString& certificatePem, const QString& keyPem) {
    const auto certificates = QSslCertificate::fromPath(certificatePem, QSsl::Pem);
    QFile keyFile(keyPem);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture server: cannot read the server certificate or key");
    const QByteArray keyBytes = keyFile.readAll();
    d->key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    // QSslKey has to be told the algorithm and gives a null key for the wrong one, so EC is tried
    // first and RSA after it.
    if (d->key.isNull()) d->key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (d->key.isNull()) throw std::runtime_error("fixture server: unusable server key");
    d->certificate = certificates.first();
    d->tls = true;
}

// A derived class has to call stop() in its own destructor as well: by the time this one runs, its
// respond() and its data are already gone.
FixtureServer::~FixtureServer() {
    stop();
}

void FixtureServer::start() {
    d->running = std::make_unique<ServerThread>([this] { return new Impl::Listener(d.get()); });
}

// Ends the thread and closes the connections. The recorded requests stay readable, port() falls
// back to 0, and a later start() gets a new port, so URLs have to be asked for again.
void FixtureServer::stop() {
    d->running.reset();
}

quint16 FixtureServer::port() const {
    return d->running ? d->running->port() : 0;
}

// Uses the numeric address, which the test certificate has to name for a TLS client to accept it.
QString FixtureServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

// Counts for requests recorded from now on; one already being answered keeps the mode it copied.
void FixtureServer::setAnswer(Answer answer) {
    QMutexLocker lock(&d->mutex);
    d->answer = answer;
}

Answer FixtureServer::answer() const {
    QMutexLocker lock(&d->mutex);
    return d->answer;
}

// Returns a copy taken under the lock, so the caller's list stays the same while the server goes
// on recording.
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

// An empty path switches the log off.
void FixtureServer::setRequestLog(const QString& path) {
    QMutexLocker lock(&d->mutex);
    d->logPath = path;
}

// ------------------------------------------------------------------------------------------------
namespace {
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kMnbNs = QStringLiteral("http://www.mnb.hu/webservices/");
}  // namespace

// Content of the answers, under a mutex of its own, apart from the one FixtureServer uses for its
// transport settings.
struct MnbFixtureServer::Data {
    QMutex mutex;
    // The key is the operation's name, the value its rates XML and the form in which that text is
    // put into the envelope.
    QHash<QString, std::pair<QString, Form>> documents;
    QString faultString = QStringLiteral("Server was unable to process request.");
    QString faultDetail;
    QList<RateEntry> historyInRange;
};

MnbFixtureServer::MnbFixtureServer() : m(std::make_unique<Data>()) {
    // Started only now that the data exists, because a request may call respond() at once.
    start();
}

MnbFixtureServer::~MnbFixtureServer() {
    // Waits for the server's thread to end, so no respond() is still reading the data when it is
    // destroyed.
    stop();
}

QString MnbFixtureServer::url() const {
    return baseUrl() + QStringLiteral("/arfolyamok.asmx");
}

// Replaces an earlier document for the same operation. An operation that was given none is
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

// A list that is not empty takes the place of the GetExchangeRates document; an empty one brings
// that document back.
void MnbFixtureServer::answerHistoryInRange(const QList<RateEntry>& rates) {
    QMutexLocker lock(&m->mutex);
    m->historyInRange = rates;
}

// Stops at the first closing Day, so later days are ignored. On broken XML the reader reports its
// end, and the rates read up to there are returned.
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
            // The attributes have to be read first, because readElementText moves the reader on to
            // the closing tag.
            const QString unit = r.attributes().value(QStringLiteral("unit")).toString();
            const QString curr = r.attributes().value(QStringLiteral("curr")).toString();
            rates.append({date, curr, unit, r.readElementText()});
        }
    }
    return rates;
}

namespace {
QString ElementText(const QByteArray& body, const char* name) {
    // A plain search for bytes, not a parser: the opening tag has to carry no prefix and no
    // attributes, and entities in the text stay as they are. If either tag is missing, the result
    // is empty.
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
    // A date that is missing or unreadable is invalid, and the document then has no days. From
    // Friday 2025-03-07 to Monday 2025-03-10 two days come out, as 6 and 7 are Saturday and
    // Sunday.
    for (QDate d = start; d.isValid() && end.isValid() && d <= end; d = d.addDays(1)) {
        if (d.dayOfWeek() >= 6) continue;
        // The date stored with a rate is not used: the same rates are repeated for each day. An
        // empty currency list in the request asks for all of them.
        for (const RateEntry& rate : rates)
            if (asked.isEmpty() || asked.contains(rate.curr, Qt::CaseInsensitive))
                out.append({d.toString(Qt::ISODate), rate.curr, rate.unit, rate.text});
    }
    return MnbFixtureServer::BuildRatesDocument(out, true, QStringLiteral("MNBExchangeRates"));
}
}  // namespace

// Groups the rates by date, with the days in the order in which their dates first appear, so the
// list need be neither sorted nor grouped. A rate with an empty unit gets no unit attribute.
QString MnbFixtureServer::BuildRatesDocument(const QList<RateEntry>& rates, bool xmlDeclaration,
                                             const QString& rootName) {
    QStringList dates;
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

// The rates XML travels as text inside the result element, not as child elements. Escaped or as
// CDATA, a parser hands the client the same string. For an operation GetX the elements are
// GetXResponse and, inside it, GetXResult.
QByteArray MnbFixtureServer::ResponseEnvelope(const QString& operation, const QString& ratesXml, Form form) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("s"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    // Written before the start element, the declaration lands on that element, so it and the
    // result element appear without a prefix.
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

// Strips one pair of quotes and takes what follows the last slash, so a quoted "services/GetX"
// gives GetX. Without a slash lastIndexOf gives -1 and the whole text is the name.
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
        // Takes what the setters can change in one step, so a reply never mixes old and new
        // values.
        QMutexLocker lock(&m->mutex);
        const auto it = m->documents.constFind(operation);
        if (it != m->documents.constEnd()) std::tie(document, form) = *it;
        faultString = m->faultString;
        faultDetail = m->faultDetail;
        // Replaces only the text; the form still comes from setDocument, or is Escaped if none was
        // set.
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
            // Closes the detail's three open parents, Fault, Body and Envelope, as well.
            w.writeEndDocument();
            break;
        }
        case Answer::MalformedXml:
            // The envelope itself is sound and only the rates text inside is broken, as its Rate
            // is never closed. The client's first parse succeeds and the second has to fail.
            reply.body =
                ResponseEnvelope(operation,
                                 QStringLiteral("<MNBCurrentExchangeRates><Day date=\"2025-03-05\"><Rate "
                                                "unit=\"1\" curr=\"EUR\">391,2</Day>"),
                                 form);
            break;
        case Answer::MalformedEnvelope: {
            const QByteArray full = ResponseEnvelope(operation, document, form);
            // Of 900 bytes 600 are left, so the closing tags are gone. The length announced later
            // is that of the shortened body, so the transfer itself looks complete.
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
void MakeTestCertificates(const QString& dir, CertificateFault fault) {
    // Makes a small certificate authority, a server key with a request, and a server certificate
    // signed by that authority. A fault touches only the server's certificate, so a client
    // trusting ca.pem meets just that one problem.
    QDir().mkpath(dir);
    auto run = [&dir](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        // waitForFinished also returns false when openssl cannot be started. Its two output
        // channels are merged, so the exception carries its error text.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(
                ("openssl " + args.join(QLatin1Char(' ')) + " failed: " + QString::fromLocal8Bit(p.readAll()))
                    .toStdString());
    };
    // "-nodes" leaves the keys unencrypted, so openssl asks for no passphrase and enableTls can
    // read the key without one.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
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
    QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write server.ext");
    ext.write(fault == CertificateFault::WrongName ? "subjectAltName=DNS:wrong.example\n"
                                                   : "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.write(
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // The extensions are handed over in a file here because signing a request does not take them
    // from the request by default.
    run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
         // A negative validity ends before it starts: the certificate has expired.
         QStringLiteral("-days"),
         fault == CertificateFault::Expired ? QStringLiteral("-1") : QStringLiteral("3"),
         QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

struct OtpFixtureServer::Data {
    // Set only when the server made the folder itself; the folder is then deleted together with
    // this object.
    std::unique_ptr<QTemporaryDir> ownDir;
    QString dir;
    QMutex mutex;
    QByteArray csv;
};

OtpFixtureServer::OtpFixtureServer(bool tls, const QString& certDir, CertificateFault fault)
    : m(std::make_unique<Data>()) {
    if (tls) {
        m->dir = certDir;
        if (m->dir.isEmpty()) {
            m->ownDir = std::make_unique<QTemporaryDir>();
            if (!m->ownDir->isValid())
                throw std::runtime_error("cannot make a temporary folder for certificates");
            m->dir = m->ownDir->path();
        }
        // The order matters: the files have to exist before enableTls reads them, and TLS has to
        // be on before start().
        MakeTestCertificates(m->dir, fault);
        const QDir dir(m->dir);
        enableTls(dir.filePath(QStringLiteral("server.pem")), dir.filePath(QStringLiteral("server.key")));
    }
    start();
}

OtpFixtureServer::~OtpFixtureServer() {
    // As with the other server, the thread has to end before the CSV and the certificate folder
    // go.
    stop();
}

// The date placeholders are left unfilled in the address. The server does not look at the path, so
// any target gets the same CSV.
QString OtpFixtureServer::url() const {
    return baseUrl() +
           QStringLiteral(
               "/apps/exchangerate/api/downloads/csv/###TODAY###/###TODAY###"
               "?currencies=EUR,USD,GBP,AUD,BGN,CAD,CHF,CNY,CZK,DKK,HRK,JPY,NOK,PLN,RON,RSD,RUB,SEK,TRY,"
               "UAH,ZAR&lang=HU");
}

// Empty without TLS. Otherwise it names the authority's certificate, which a client has to trust
// to accept this server.
QString OtpFixtureServer::caFile() const {
    return m->dir.isEmpty() ? QString() : QDir(m->dir).filePath(QStringLiteral("ca.pem"));
}

void OtpFixtureServer::setCsv(const QByteArray& csv) {
    QMutexLocker lock(&m->mutex);
    m->csv = csv;
}

// The mode is ignored because CSV has no faults of its own here; the modes that break the transfer
// still work on the reply afterwards.
FixtureServer::Reply OtpFixtureServer::respond(const RecordedRequest&, Answer) {
    Reply reply;
    QByteArray body;
    {
        QMutexLocker lock(&m->mutex);
        body = m->csv;
    }
    // Filled in on a copy for each answer, so the stored CSV keeps its placeholder and a test need
    // not know the date. On 5 March 2025 it becomes 2025.03.05.
    body.replace("###TODAY###", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toUtf8());
    reply.headers = {{"Content-Type", "text/csv; charset=utf-8"},
                     {"Content-Disposition", "attachment; filename=\"arfolyamok.csv\""},
                     {"Set-Cookie", "otpsession=fixture; Path=/"}};
    reply.body = body;
    return reply;
}

}  // namespace bankfixture
