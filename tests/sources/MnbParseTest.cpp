/*
 * Checks how the central bank's XML answers become currency objects, a last published day and a
 * list of currency codes. Rates documents go as text into ParseRates, which fills the caller's
 * list, and ExpectObjects then compares that list with a table of expected values in document
 * order. The documents are built by the fixture server's static builder, written inline or read
 * from a shipped fixture, so no server has to run. A refused rates document must do two things at
 * once, throw an AppError and leave the list empty, and both are checked.
 */
#include <gtest/gtest.h>

#include "AppError.h"
#include "BankFixture.h"
#include "MagyarNemzetiBankObject.h"
#include "MnbSource.h"
#include "SourcesTestSupport.h"

using bankfixture::MnbFixtureServer;
using bankfixture::RateEntry;

namespace {

// perUnit is the price after division by the unit: 254,12 for 100 JPY is expected as 2.5412. With
// unit 0 the price is expected undivided, and a day of 0 stands for a missing or unreadable date.
struct Expected {
    const char* code;
    TDateTime day;
    uint16_t unit;
    double perUnit;
};

// The i-th object is compared with the i-th expectation, so order counts. The size check is an
// ASSERT because GetCurrency must not be asked for an index past the end; it leaves only this
// function, and the calling test goes on.
void ExpectObjects(const TCurrencyObjectList& list, const std::vector<Expected>& expected, const char* what) {
    ASSERT_EQ(list.ListCount(), static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TCurrencyObject* o = list.GetCurrency(static_cast<int>(i));
        EXPECT_EQ(o->Code(), QString::fromUtf8(expected[i].code)) << what << " #" << i;
        EXPECT_DOUBLE_EQ(o->Day(), expected[i].day) << what << " #" << i;
        EXPECT_EQ(o->CurrencyUnit(), expected[i].unit) << what << " #" << i;
        // A rate in the document has one price, which has to arrive in all three of buy, sell and
        // middle.
        EXPECT_DOUBLE_EQ(o->Buy(), expected[i].perUnit) << what << " #" << i;
        EXPECT_DOUBLE_EQ(o->Sell(), expected[i].perUnit) << what << " #" << i;
        EXPECT_DOUBLE_EQ(o->Middle(), expected[i].perUnit) << what << " #" << i;
        EXPECT_EQ(o->Place(), QStringLiteral("MNB"));
        EXPECT_TRUE(o->Name().isEmpty());
    }
}

}  // namespace

TEST(MnbRatesDocument, ValuesUnitsAndDays) {
    const TDateTime d5 = EncodeDate(2025, 3, 5), d6 = EncodeDate(2025, 3, 6);
    struct Case {
        const char* what;
        QList<RateEntry> rates;
        std::vector<Expected> expected;
    };
    // Units that do not fit 16 bits become 0 instead of wrapping: 70000 would wrap to 4464 and -1
    // to 65535, and the price would then be divided by that. A date with dots gives day 0 but
    // keeps the rate.
    const std::vector<Case> cases = {
        {"unit 100", {{"2025-03-05", "JPY", "100", "254,12"}}, {{"JPY", d5, 100, 2.5412}}},
        {"unit 0 keeps the value", {{"2025-03-05", "XXX", "0", "254,12"}}, {{"XXX", d5, 0, 254.12}}},
        // A decimal point does not convert: the answer is refused (RateTextThatIsNoNumberRefusesTheAnswer).
        {"five decimals",
         {{"2025-03-05", "IDR", "100", "2,35000"}, {"2025-03-05", "BRL", "1", "65,43000"}},
         {{"IDR", d5, 100, 0.0235}, {"BRL", d5, 1, 65.43}}},
        {"short forms",
         {{"2025-03-05", "EUR", "1", "391,2"}, {"2025-03-05", "GBP", "1", "449"}},
         {{"EUR", d5, 1, 391.2}, {"GBP", d5, 1, 449}}},
        {"missing unit", {{"2025-03-05", "EUR", "", "391,2"}}, {{"EUR", d5, 0, 391.2}}},
        {"unit past 16 bits",
         {{"2025-03-05", "EUR", "70000", "391,2"}, {"2025-03-05", "USD", "-1", "384"}},
         {{"EUR", d5, 0, 391.2}, {"USD", d5, 0, 384}}},
        {"bad date", {{"2025.03.05", "EUR", "1", "391,2"}}, {{"EUR", 0, 1, 391.2}}},
        {"two days of three rates",
         {{"2025-03-05", "EUR", "1", "400,98"},
          {"2025-03-05", "USD", "1", "384,05"},
          {"2025-03-05", "JPY", "100", "258,14"},
          {"2025-03-06", "EUR", "1", "401,5"},
          {"2025-03-06", "USD", "1", "383,2"},
          {"2025-03-06", "JPY", "100", "257,9"}},
         {{"EUR", d5, 1, 400.98},
          {"USD", d5, 1, 384.05},
          {"JPY", d5, 100, 2.5814},
          {"EUR", d6, 1, 401.5},
          {"USD", d6, 1, 383.2},
          {"JPY", d6, 100, 2.579}}},
    };
    for (const Case& c : cases) {
        // Both settings of the builder's flag must give the same objects. The list is made anew
        // for each pass, so that the count covers one document.
        for (const bool declaration : {true, false}) {
            TCurrencyObjectList list;
            TMagyarNemzetiBankObject::ParseRates(QStringLiteral("GetExchangeRates"),
                                                 MnbFixtureServer::BuildRatesDocument(c.rates, declaration),
                                                 list);
            ExpectObjects(list, c.expected, c.what);
        }
    }
}

TEST(MnbRatesDocument, MissingPartsAreStoredEmpty) {
    TCurrencyObjectList list;
    TMagyarNemzetiBankObject::ParseRates(
        QStringLiteral("GetCurrentExchangeRates"),
        QStringLiteral("<R><Day><Rate unit=\"1\">391,2</Rate></Day><Day date=\"2025-03-05\"><Rate "
                       "curr=\"EUR\">400</Rate></Day>"
                       "<Day date=\"2025-03-06\"/></R>"),
        list);
    // Three days give two objects. The first has neither date nor curr, so day 0 and an empty
    // code; the second lacks its unit, so 0 and 400 undivided; the third has no Rate and adds
    // nothing.
    ExpectObjects(list, {{"", 0, 1, 391.2}, {"EUR", EncodeDate(2025, 3, 5), 0, 400}}, "missing parts");
}

// A rate whose text does not read as a number used to be taken as 0 and the currency passed over without a
// word. Now the whole answer is refused, a fault of the data naming the currency and the day.
TEST(MnbRatesDocument, RateTextThatIsNoNumberRefusesTheAnswer) {
    for (const char* text : {"NaN", "Infinity", "-Infinity", "1,2,3", "1e999", "", "391.2"}) {
        SCOPED_TRACE(text);
        TCurrencyObjectList list;
        try {
            TMagyarNemzetiBankObject::ParseRates(
                QStringLiteral("GetCurrentExchangeRates"),
                MnbFixtureServer::BuildRatesDocument({{"2025-03-05", "USD", "1", "360,5"},
                                                      {"2025-03-05", "EUR", "1", QString::fromUtf8(text)}}),
                list);
            // ADD_FAILURE does not return, so the remaining texts are still tried after one of
            // them was accepted.
            ADD_FAILURE() << "read as a number";
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), FailureKind::Data);
            EXPECT_TRUE(e.message().contains(QStringLiteral("EUR 2025.03.05"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("„%1”").arg(QString::fromUtf8(text))))
                << e.message().toStdString();
        }
        // USD stands before the faulty EUR and reads well, so the empty list shows that the caller
        // never gets the good half of a refused answer.
        EXPECT_EQ(list.ListCount(), 0);
    }
}

// An answer without rates is no fault at this level: nothing is thrown and the list stays empty.
// Telling the user about it is the session's task.
TEST(MnbRatesDocument, EmptyOrRatelessDocumentsAddNothing) {
    for (const char* xml :
         {"", "  ", "<MNBCurrentExchangeRates/>",
          "<MNBCurrentExchangeRates><Day date=\"2025-03-05\"/></MNBCurrentExchangeRates>"}) {
        TCurrencyObjectList list;
        TMagyarNemzetiBankObject::ParseRates(QStringLiteral("GetCurrentExchangeRates"),
                                             QString::fromUtf8(xml), list);
        EXPECT_EQ(list.ListCount(), 0) << xml;
    }
}

// Only the closing tag of R is missing, so the fault comes after a complete EUR rate. That rate
// must not stay in the list.
TEST(MnbRatesDocument, NotWellFormedRaisesAndAddsNothing) {
    TCurrencyObjectList list;
    try {
        TMagyarNemzetiBankObject::ParseRates(
            QStringLiteral("GetCurrentExchangeRates"),
            QStringLiteral("<R><Day date=\"2025-03-05\"><Rate unit=\"1\" curr=\"EUR\">391,2</Rate></Day>"),
            list);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "Hiba történt az MNB árfolyam-webszolgáltatás hívása közben (GetCurrentExchangeRates): ")))
            << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nem jól formált"))) << e.what();
    }
    EXPECT_EQ(list.ListCount(), 0);
}

TEST(MnbRatesDocument, ShippedCurrentRatesFixture) {
    const QByteArray xml = ReadFixture(QStringLiteral("mnb/current.xml"));
    // An empty fixture would parse without an error, just like a rateless document, so it is ruled
    // out first.
    ASSERT_FALSE(xml.isEmpty());
    TCurrencyObjectList list;
    TMagyarNemzetiBankObject::ParseRates(QStringLiteral("GetCurrentExchangeRates"), QString::fromUtf8(xml),
                                         list);
    ASSERT_GE(list.ListCount(), 30);
    int hundreds = 0;
    for (int i = 0; i < list.ListCount(); ++i) {
        const TCurrencyObject* o = list.GetCurrency(i);
        EXPECT_TRUE(RatesOfUnit(*o).priced()) << o->Code().toStdString();
        EXPECT_DOUBLE_EQ(o->Day(), EncodeDate(2025, 3, 5));
        if (o->CurrencyUnit() == 100) ++hundreds;
    }
    EXPECT_EQ(hundreds, 3);  // JPY, IDR, KRW
}

// An empty, unreadable or absent end date gives 0, while text that is not well-formed throws.
// Callers have to handle both outcomes.
TEST(MnbSource, LastPublishedDayIsTheStoredIntervalsEndDate) {
    const struct {
        const char* xml;
        TDateTime expected;
    } cases[] = {
        {"<MNBStoredInterval><DateInterval startdate=\"1949-01-03\" enddate=\"2026-12-31\" /></MNBStoredInterval>",
         EncodeDate(2026, 12, 31)},
        {"<MNBStoredInterval><DateInterval startdate=\"1949-01-03\" enddate=\"\" /></MNBStoredInterval>", 0},
        {"<MNBStoredInterval><DateInterval startdate=\"1949-01-03\" enddate=\"2026.12.31\" /></MNBStoredInterval>",
         0},
        {"<MNBStoredInterval />", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MnbSource::EndOfDateInterval(QString::fromUtf8(c.xml)), c.expected) << c.xml;
    EXPECT_THROW(MnbSource::EndOfDateInterval(QStringLiteral("<MNBStoredInterval><DateInterval")), AppError);
}

// Codes are trimmed and put in upper case, " usd " becoming USD, and keep the order of the answer.
// HUF is dropped, being the currency the rates are expressed in.
TEST(MnbSource, CurrenciesOfTheServiceLeaveOutTheForint) {
    EXPECT_EQ(MnbSource::CurrenciesOf(QStringLiteral(
                  "<MNBCurrencies><Currencies><Curr>HUF</Curr><Curr>EUR</Curr><Curr> usd </Curr></Currencies>"
                  "</MNBCurrencies>")),
              QStringList({"EUR", "USD"}));
}
