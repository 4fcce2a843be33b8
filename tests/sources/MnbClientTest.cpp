/*
 * Checks the client of the bank's SOAP exchange rate service by running it against a local fixture
 * server. A test registers a rates document under an operation name, may choose a faulty answer,
 * and calls a query on the bank object. It then looks at the request the server recorded, at the
 * currency list filled from the answer, or at the text of the AppError raised. Timeout, deadline
 * and size cap are taken from environment variables, which the tests set before the call.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include "AppError.h"
#include "BankFixture.h"
#include "MagyarNemzetiBankObject.h"
#include "SourcesTestSupport.h"

using bankfixture::Answer;
using bankfixture::MnbFixtureServer;
using bankfixture::RateEntry;
using bankfixture::RecordedRequest;

namespace {

// Namespaces are compared as exact strings, so the trailing slash matters.
const QString kNs = QStringLiteral("http://www.mnb.hu/webservices/");
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The order matters, as later checks find EUR at index 0 and KRW at index 2. The third field is
// the number of units the rate is for: 26,44000 for 100 KRW has to come out as 0.2644 for one.
const QList<RateEntry> kRates = {{"2025-03-05", "EUR", "1", "400,98"},
                                 {"2025-03-05", "JPY", "100", "258,14"},
                                 {"2025-03-05", "KRW", "100", "26,44000"}};

// The operation element inside the request's SOAP body.
QDomElement OperationElement(const RecordedRequest& request, QDomDocument& doc) {
    // The second argument turns on namespace processing; without it localName() and namespaceURI()
    // would give nothing to compare. Each mismatch returns a null element, which the caller can
    // test with isNull().
    if (!doc.setContent(request.body, true)) return {};
    const QDomElement envelope = doc.documentElement();
    if (envelope.localName() != QStringLiteral("Envelope") || envelope.namespaceURI() != kSoapNs) return {};
    // Body has to be the first element of the envelope. A request with a SOAP Header before it
    // would give a null element here.
    const QDomElement body = envelope.firstChildElement();
    if (body.localName() != QStringLiteral("Body") || body.namespaceURI() != kSoapNs) return {};
    return body.firstChildElement();
}

// The bank object takes ownership of the service object. The server stays with the caller and has
// to live as long as calls are made, since only its address is handed over here.
TMagyarNemzetiBankObject ClientOf(const MnbFixtureServer& server) {
    return TMagyarNemzetiBankObject(std::make_unique<MNBArfolyamServiceSoap>(server.url()));
}

}  // namespace

TEST(MnbClient, EndpointDefaultsToTheBankAndFollowsTheEnvironment) {
    // A new service object is built for each check, the second one with the variable already set.
    // The first needs ARFOLYAM_MNB_URL to be unset outside the test. Nothing is sent to either
    // address.
    EXPECT_EQ(MNBArfolyamServiceSoap().endpoint(), QStringLiteral("http://www.mnb.hu/arfolyamok.asmx"));
    ScopedEnv env("ARFOLYAM_MNB_URL", QStringLiteral("http://127.0.0.1:9/arfolyamok.asmx"));
    EXPECT_EQ(MNBArfolyamServiceSoap().endpoint(), QStringLiteral("http://127.0.0.1:9/arfolyamok.asmx"));
}

TEST(MnbClient, GetExchangeRatesRequestAsSent) {
    MnbFixtureServer server;
    server.setDocument(
        QStringLiteral("GetExchangeRates"),
        MnbFixtureServer::BuildRatesDocument(kRates, true, QStringLiteral("MNBExchangeRates")));
    TMagyarNemzetiBankObject mnb = ClientOf(server);
    // The end date carries a time of 15:00 that must not reach the service: endDate is expected
    // below as plain 2025-03-05.
    mnb.GetExchangeRates(EncodeDate(2025, 1, 2), EncodeDate(2025, 3, 5) + EncodeTime(15, 0, 0),
                         QStringLiteral("EUR,USD"));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.requests().first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.target, QByteArray("/arfolyamok.asmx"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    // The quotation marks are part of the header value, so they are expected inside the string as
    // well.
    EXPECT_EQ(r.header("SOAPAction"),
              QByteArray("\"http://www.mnb.hu/webservices/MNBArfolyamServiceSoap/GetExchangeRates\""));
    QDomDocument doc;
    const QDomElement op = OperationElement(r, doc);
    // A null element means that the body was not XML or not the expected envelope, so the raw body
    // is printed and the test stops.
    ASSERT_FALSE(op.isNull()) << r.body.toStdString();
    EXPECT_EQ(op.localName(), QStringLiteral("GetExchangeRates"));
    EXPECT_EQ(op.namespaceURI(), kNs);
    // Names and values are collected in document order, so the comparisons below also fix the
    // order of the arguments and would catch an extra one.
    QStringList names, values;
    for (QDomElement e = op.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.namespaceURI(), kNs) << e.localName().toStdString();
        names << e.localName();
        values << e.text();
    }
    EXPECT_EQ(names, (QStringList{"startDate", "endDate", "currencyNames"}));
    EXPECT_EQ(values, (QStringList{"2025-01-02", "2025-03-05", "EUR,USD"}));
    // Three rates although only EUR and USD were asked for: the fixture serves its document
    // whatever the currencies, and the list follows the answer, not the request.
    EXPECT_EQ(mnb.GetCurrencyObjectList().ListCount(), 3);
}

TEST(MnbClient, GetCurrentExchangeRatesHasNoArguments) {
    MnbFixtureServer server;
    server.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                       MnbFixtureServer::BuildRatesDocument(kRates));
    TMagyarNemzetiBankObject mnb = ClientOf(server);
    const QString text = mnb.GetCurrentExchangeRates();
    // The call returns the rates document itself, with real quotation marks instead of the
    // entities used when it travels escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("curr=\"KRW\"")));
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.requests().first();
    EXPECT_EQ(MnbFixtureServer::OperationOf(r), QStringLiteral("GetCurrentExchangeRates"));
    QDomDocument doc;
    const QDomElement op = OperationElement(r, doc);
    EXPECT_EQ(op.localName(), QStringLiteral("GetCurrentExchangeRates"));
    EXPECT_EQ(op.namespaceURI(), kNs);
    EXPECT_TRUE(op.firstChildElement().isNull());
}

TEST(MnbClient, EscapedAndCdataResultsParseAlikeAndEachQueryReplacesTheLast) {
    MnbFixtureServer server;
    // One object serves all four rounds. If a query added to the list instead of replacing it, the
    // count would go 3, 6, 9, 12.
    TMagyarNemzetiBankObject mnb = ClientOf(server);
    for (const auto form : {MnbFixtureServer::Form::Escaped, MnbFixtureServer::Form::Cdata}) {
        for (const bool declaration : {true, false}) {
            server.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                               MnbFixtureServer::BuildRatesDocument(kRates, declaration), form);
            mnb.GetCurrentExchangeRates();
            const int expected = 3;  // the rates of this query alone
            const TCurrencyObjectList& list = mnb.GetCurrencyObjectList();
            ASSERT_EQ(list.ListCount(), expected);
            // With three rates, expected - 1 is index 2, the KRW row, and expected - 3 is index 0,
            // the EUR row.
            EXPECT_EQ(list.GetCurrency(expected - 1)->Code(), QStringLiteral("KRW"));
            EXPECT_DOUBLE_EQ(list.GetCurrency(expected - 1)->Middle(), 0.2644);
            EXPECT_DOUBLE_EQ(list.GetCurrency(expected - 3)->Middle(), 400.98);
        }
    }
}

TEST(MnbClient, FailuresRaiseTheCallError) {
    // Bounds the NoAnswer case, which ends only when 300 ms pass without progress.
    ScopedEnv timeout("ARFOLYAM_HTTP_TIMEOUT_MS", QStringLiteral("300"));
    struct Case {
        Answer answer;
        const char* reasonPart;
    };
    // The parts starting with "): " also match the end of the prefix, so they show that the reason
    // follows the operation name directly. The position in the MalformedEnvelope text is where the
    // fixture's single line breaks off, so a change to the fixture's text can move it.
    const Case cases[] = {
        {Answer::Http500, "HTTP 500"},
        {Answer::SoapFault, "SOAP-hiba: Nincs ilyen deviza (EUR1)"},
        {Answer::MalformedXml, "nem jól formált"},
        {Answer::MalformedEnvelope,
         "SOAP-válasz nem jól formált XML (1. sor, 448. oszlop: a szöveg idő előtt "
         "véget ér, a válasz csonka)"},
        {Answer::Redirect, "HTTP 302"},
        {Answer::NoAnswer, "időtúllépés"},
        // Answers cut short end in Hungarian, not in the transport's "Connection closed".
        {Answer::CloseMidBody, "): a szerver idő előtt bontotta a kapcsolatot"},
        {Answer::ResetMidBody, "): a szerver idő előtt bontotta a kapcsolatot"},
        {Answer::ResetInsideRow, "): a szerver idő előtt bontotta a kapcsolatot"},
        {Answer::ResetAtLineEnd, "): a szerver idő előtt bontotta a kapcsolatot"},
        {Answer::HugeLength, "a válasz túl nagy: legfeljebb 16777216 bájt fogadható el"},
    };
    for (const Case& c : cases) {
        MnbFixtureServer server;
        server.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                           MnbFixtureServer::BuildRatesDocument(kRates));
        // Set for all cases but visible only in SoapFault, where the message shows the first
        // argument followed by the second in brackets.
        server.setFault(QStringLiteral("Nincs ilyen deviza"), QStringLiteral("EUR1"));
        server.setAnswer(c.answer);
        TMagyarNemzetiBankObject mnb = ClientOf(server);
        try {
            mnb.GetCurrentExchangeRates();
            ADD_FAILURE() << "no error for answer " << int(c.answer);
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "Hiba történt az MNB árfolyam-webszolgáltatás hívása közben (GetCurrentExchangeRates): ")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reasonPart))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("Connection"))) << e.what();
        }
        // The object is new in each case, so an empty list shows that a failed call leaves no
        // partly read rates behind.
        EXPECT_EQ(mnb.GetCurrencyObjectList().ListCount(), 0) << int(c.answer);
    }
}

TEST(MnbClient, UnreachableServiceRaisesTheCallError) {
    quint16 port = 0;
    {
        MnbFixtureServer gone;  // a port that was just free and is closed again
        port = gone.port();
    }
    // Built by hand and not with ClientOf, because the server is already gone and only its port
    // number was kept.
    TMagyarNemzetiBankObject mnb(std::make_unique<MNBArfolyamServiceSoap>(
        QStringLiteral("http://127.0.0.1:%1/arfolyamok.asmx").arg(port)));
    try {
        mnb.GetExchangeRates(EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 3), QStringLiteral("EUR"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Hiba történt az MNB árfolyam-webszolgáltatás hívása közben "
                                              "(GetExchangeRates): a szerver elutasította a kapcsolódást"));
    }
}

TEST(MnbClient, AnswerSizeCap) {
    const QString document = MnbFixtureServer::BuildRatesDocument(kRates);
    // The cap applies to the whole HTTP body, so the size is taken from the full envelope and not
    // from the rates document inside it. The form named here has to match the one setDocument uses
    // by default, or the sizes would differ and the limit would no longer be met to the byte.
    const qsizetype size = MnbFixtureServer::ResponseEnvelope(QStringLiteral("GetCurrentExchangeRates"),
                                                              document, MnbFixtureServer::Form::Escaped)
                               .size();
    // The first cap equals the answer and lets it through; the second is one byte smaller and
    // refuses the same answer.
    for (const qsizetype cap : {size, size - 1}) {
        ScopedEnv capEnv("ARFOLYAM_MAX_ANSWER_BYTES", QString::number(cap));
        MnbFixtureServer server;
        server.setDocument(QStringLiteral("GetCurrentExchangeRates"), document);
        TMagyarNemzetiBankObject mnb = ClientOf(server);
        if (cap == size) {
            mnb.GetCurrentExchangeRates();
            EXPECT_EQ(mnb.GetCurrencyObjectList().ListCount(), 3) << "an answer of just the cap is taken";
            continue;
        }
        try {
            mnb.GetCurrentExchangeRates();
            ADD_FAILURE() << "an answer one byte over the cap was taken";
        } catch (const AppError& e) {
            // CallErrorText puts the operation name and the reason into the full sentence, so the
            // message is compared whole, including the limit in bytes.
            EXPECT_EQ(e.message(),
                      MNBArfolyamServiceSoap::CallErrorText(
                          QStringLiteral("GetCurrentExchangeRates"),
                          QStringLiteral("a válasz túl nagy: legfeljebb %1 bájt fogadható el").arg(cap)));
        }
        EXPECT_EQ(mnb.GetCurrencyObjectList().ListCount(), 0);
    }
}

TEST(MnbClient, OverallDeadlineStopsAServiceThatDrips) {
    ScopedEnv deadline("ARFOLYAM_HTTP_DEADLINE_MS", QStringLiteral("1000"));
    MnbFixtureServer server;
    server.setDocument(QStringLiteral("GetExchangeRates"), MnbFixtureServer::BuildRatesDocument(kRates));
    // The bytes keep coming slowly, so it is the overall deadline of 1000 ms that has to end the
    // call.
    server.setAnswer(Answer::Drip);
    TMagyarNemzetiBankObject mnb = ClientOf(server);
    try {
        mnb.GetExchangeRates(EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 3), QStringLiteral("EUR"));
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        // The same reason as for a plain download, but in lower case and without a full stop, as
        // it follows the prefix with the operation name.
        EXPECT_EQ(e.message(), MNBArfolyamServiceSoap::CallErrorText(
                                   QStringLiteral("GetExchangeRates"),
                                   QStringLiteral("időtúllépés: a válasz 1000 ezredmásodperc alatt sem "
                                                  "érkezett meg teljesen")));
    }
}
