/*
 * Turns each exchange-rate operation into one SOAP 1.1 request and gives back the text of its
 * result element. The Get methods only name the operation and its arguments. Call builds the
 * envelope, posts it through FHttp into a memory buffer and decides which failure to report, and
 * ResultOfEnvelope then takes the answer apart. Failures found on that path leave as AppError
 * worded by CallErrorText, so a returned string means that a well-formed envelope held the result
 * element. That string can still be empty.
 */
#include "MagyarNemzetiBankAPI.h"

#include <QBuffer>
#include <QDomDocument>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "AppError.h"
#include "HttpClient.h"
#include "XmlReasonText.h"

namespace {

const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// An empty ns matches any namespace. When nothing matches, the null element returned can itself be
// passed as parent and yields null again, so lookups can be chained without a check in between.
QDomElement FirstChildElementNs(const QDomNode& parent, const QString& ns, const QString& localName) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == localName && (ns.isEmpty() || e.namespaceURI() == ns)) return e;
    return {};
}

}  // namespace

// A variable set to an empty value counts as unset.
QString MNBArfolyamServiceSoap::DefaultEndpoint() {
    const QByteArray overridden = qgetenv("ARFOLYAM_MNB_URL");
    return overridden.isEmpty() ? kMnbDefaultEndpoint : QString::fromUtf8(overridden);
}

MNBArfolyamServiceSoap::MNBArfolyamServiceSoap(HttpClient* http)
    : MNBArfolyamServiceSoap(DefaultEndpoint(), http) {}

// FHttp takes its pointer from FOwnHttp, so FOwnHttp must stay declared before it in the class. A
// client passed in is only borrowed and has to outlive this object.
MNBArfolyamServiceSoap::MNBArfolyamServiceSoap(QString endpoint, HttpClient* http)
    : FEndpoint(std::move(endpoint)),
      FOwnHttp(http ? nullptr : std::make_unique<HttpClient>()),
      FHttp(http ? http : FOwnHttp.get()) {}

// Defined here because the header only forward-declares HttpClient, and destroying FOwnHttp needs
// the complete type.
MNBArfolyamServiceSoap::~MNBArfolyamServiceSoap() = default;

// Both texts are filled in by a single arg call, so a "%1" or "%2" inside a reason that came from
// the server stays as it is.
QString MNBArfolyamServiceSoap::CallErrorText(const QString& operation, const QString& reason) {
    return QStringLiteral("Hiba történt az MNB árfolyam-webszolgáltatás hívása közben (%1): %2")
        .arg(operation, reason);
}

QByteArray MNBArfolyamServiceSoap::RequestEnvelope(const QString& operation,
                                                   const QList<std::pair<QString, QString>>& arguments) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Written before any element is open, the declaration lands on the Envelope start tag, and
    // Envelope and Body both take the soap prefix from it.
    w.writeNamespace(kSoapEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
    // Likewise applies to the next element, the operation, so it and its arguments are written
    // without a prefix.
    w.writeDefaultNamespace(kMnbNamespace);
    w.writeStartElement(kMnbNamespace, operation);
    for (const auto& [name, value] : arguments) w.writeTextElement(kMnbNamespace, name, value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The loops below follow the nesting of the envelope. readNextStartElement returns false at the
// parent's end tag, so every branch must consume its whole element, by reading its text or
// skipping it. Otherwise a loop would stop at the wrong level.
QString MNBArfolyamServiceSoap::ResultOfEnvelope(const QString& operation, const QByteArray& envelope) {
    // Read as a stream, so that the result's text is the only copy of it made. The answer counts only
    // when all of it is well-formed.
    QXmlStreamReader r(envelope);
    const QString responseName = operation + QStringLiteral("Response");
    const QString resultName = operation + QStringLiteral("Result");
    auto is = [&r](const QString& ns, const QString& localName) {
        return r.namespaceUri() == ns && r.name() == localName;
    };
    // The flags make the first occurrence count and later duplicates be skipped. resultSeen also
    // tells an empty result, which is accepted, from a missing one.
    bool isEnvelope = false, bodySeen = false, faultSeen = false, responseSeen = false, resultSeen = false;
    QString faultString, faultDetail, result;
    if (r.readNextStartElement()) {
        isEnvelope = r.name() == QStringLiteral("Envelope");
        while (r.readNextStartElement()) {  // the envelope's children: the first Body counts
            if (bodySeen || !is(kSoapEnvelopeNs, QStringLiteral("Body"))) {
                r.skipCurrentElement();
                continue;
            }
            bodySeen = true;
            while (r.readNextStartElement()) {  // the body's children: a Fault, the operation's response
                if (!faultSeen && is(kSoapEnvelopeNs, QStringLiteral("Fault"))) {
                    faultSeen = true;
                    bool stringSeen = false, detailSeen = false;
                    while (r.readNextStartElement()) {
                        // The fault's children carry no namespace in SOAP 1.1, so the qualified
                        // name is compared: a prefixed faultstring is skipped.
                        if (!stringSeen && r.qualifiedName() == QStringLiteral("faultstring")) {
                            stringSeen = true;
                            faultString = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                        } else if (!detailSeen && r.qualifiedName() == QStringLiteral("detail")) {
                            detailSeen = true;
                            faultDetail = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                        } else {
                            r.skipCurrentElement();
                        }
                    }
                } else if (!responseSeen && is(kMnbNamespace, responseName)) {
                    responseSeen = true;
                    while (r.readNextStartElement()) {
                        if (!resultSeen && is(kMnbNamespace, resultName)) {
                            resultSeen = true;
                            result = r.readElementText(QXmlStreamReader::IncludeChildElements);
                        } else {
                            r.skipCurrentElement();
                        }
                    }
                } else {
                    r.skipCurrentElement();
                }
            }
        }
    }
    while (!r.atEnd()) r.readNext();
    // Tested before the flags, because broken XML may have ended the loops early and left them
    // unset. Reading on to the end first also catches errors that come after the result.
    if (r.hasError())
        throw AppError(CallErrorText(
            operation, QStringLiteral("a SOAP-válasz nem jól formált XML (%1. sor, %2. oszlop: %3)")
                           .arg(r.lineNumber())
                           .arg(r.columnNumber())
                           .arg(XmlReasonText(r))));
    if (!isEnvelope || !bodySeen)
        throw AppError(CallErrorText(operation, QStringLiteral("a válasz nem SOAP-boríték")));
    // A fault wins over a response in the same body. With the string "Timeout" and the detail
    // "db", the reason reads "SOAP-hiba: Timeout (db)".
    if (faultSeen) {
        QString reason = QStringLiteral("SOAP-hiba: ") + faultString;
        if (!faultDetail.isEmpty()) reason += QStringLiteral(" (") + faultDetail + QLatin1Char(')');
        throw AppError(CallErrorText(operation, reason));
    }
    if (!responseSeen || !resultSeen)
        throw AppError(CallErrorText(
            operation, QStringLiteral("a válaszból hiányzik a(z) %1Result elem").arg(operation)));
    return result;
}

QString MNBArfolyamServiceSoap::Call(const QString& operation,
                                     const QList<std::pair<QString, QString>>& arguments) {
    QNetworkRequest request{QUrl(FEndpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    // The quotes are part of the header's value, as SOAP 1.1 wants the action quoted. For GetInfo
    // it ends in MNBArfolyamServiceSoap/GetInfo.
    request.setRawHeader(
        "SOAPAction",
        '"' + (kMnbNamespace + QStringLiteral("MNBArfolyamServiceSoap/") + operation).toUtf8() + '"');
    // Setting this header by hand turns off Qt's own decompression, so the body is asked for
    // uncompressed.
    request.setRawHeader("Accept-Encoding", "identity");

    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    // The service goes through the operating system's proxy configuration, unlike the page download.
    const HttpOutcome outcome =
        FHttp->PostThroughSystemProxy(request, RequestEnvelope(operation, arguments), answer);
    answer.close();
    // Refers to the buffer's own bytes, which stay available after close for as long as answer
    // lives.
    const QByteArray& body = answer.buffer();
    using Failure = HttpOutcome::Failure;
    // A SOAP fault comes with status 500; its own text says more than the status does.
    if (outcome.status == 500 && !body.isEmpty() &&
        (outcome.failure == Failure::None || outcome.failure == Failure::Network)) {
        // Only looks for a Fault, with namespace processing on so that local names can be
        // compared. A 500 with any other body, such as an HTML page, falls through to the checks
        // below.
        QDomDocument probe;
        if (probe.setContent(body, true)) {
            const QDomElement b =
                FirstChildElementNs(probe.documentElement(), kSoapEnvelopeNs, QStringLiteral("Body"));
            if (!FirstChildElementNs(b, kSoapEnvelopeNs, QStringLiteral("Fault")).isNull())
                return ResultOfEnvelope(operation, body);  // throws with the fault's text
        }
    }
    // Limits come before the status: a 404 whose body outgrew the cap is reported as too large,
    // not as HTTP 404.
    const QString limit = outcome.limitText();
    if (!limit.isEmpty()) throw AppError(CallErrorText(operation, limit));
    // Status 0 means that no status line arrived, so it is left to the transport's reason below.
    const int status = outcome.status;
    if (status != 0 && (status < 200 || status > 299))
        throw AppError(CallErrorText(
            operation, QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(outcome.reason))));
    // The transport's own texts are English; the reason is given in Hungarian.
    if (outcome.failure != Failure::None) throw AppError(CallErrorText(operation, outcome.transportText()));
    // A fault sent with a success status is still thrown from here.
    return ResultOfEnvelope(operation, body);
}

QString MNBArfolyamServiceSoap::GetCurrencies() {
    return Call(QStringLiteral("GetCurrencies"), {});
}

QString MNBArfolyamServiceSoap::GetCurrencyUnits(const QString& currencyNames) {
    return Call(QStringLiteral("GetCurrencyUnits"), {{QStringLiteral("currencyNames"), currencyNames}});
}

QString MNBArfolyamServiceSoap::GetCurrentExchangeRates() {
    return Call(QStringLiteral("GetCurrentExchangeRates"), {});
}

QString MNBArfolyamServiceSoap::GetDateInterval() {
    return Call(QStringLiteral("GetDateInterval"), {});
}

// The dates go out as given, without a check; TMagyarNemzetiBankObject formats them as yyyy-mm-dd.
QString MNBArfolyamServiceSoap::GetExchangeRates(const QString& startDate, const QString& endDate,
                                                 const QString& currencyNames) {
    return Call(QStringLiteral("GetExchangeRates"), {{QStringLiteral("startDate"), startDate},
                                                     {QStringLiteral("endDate"), endDate},
                                                     {QStringLiteral("currencyNames"), currencyNames}});
}

QString MNBArfolyamServiceSoap::GetInfo() {
    return Call(QStringLiteral("GetInfo"), {});
}
