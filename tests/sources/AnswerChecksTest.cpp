// The checks every answer passes before its rates are reviewed, whichever bank sent it.

#include <gtest/gtest.h>

#include <limits>

#include "AnswerChecks.h"
#include "SourcesTestSupport.h"

namespace {

const TDateTime kDay = EncodeDate(2025, 3, 14);

FetchedRate Rate(const char* code, double middle, TDateTime day = kDay, uint16_t unit = 1) {
    const UnitRates rates{middle, middle, middle};
    return {QString::fromUtf8(code), {}, day, unit, rates, rates, {}};
}

QStringList Codes(const QList<FetchedRate>& rates) {
    QStringList codes;
    for (const FetchedRate& rate : rates) codes << rate.code;
    return codes;
}

}  // namespace

// Before these checks a second EUR of the day at another rate replaced the first without a word, and any
// code the bank sent was stored.
TEST(AnswerChecks, AnswersThatContradictThemselvesOrNameWhatWasNotAskedAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QStringList asked{"EUR", "USD"};
    const struct {
        const char* name;
        QList<FetchedRate> rates;
        bool history;         // checked against the asked codes
        const char* refused;  // a piece of the reason; nullptr: passes
        QStringList kept;
    } cases[] = {
        {"one rate each", {Rate("EUR", 400.12), Rate("USD", 360.5)}, true, nullptr, {"EUR", "USD"}},
        {"the same rate twice is one rate",
         {Rate("EUR", 400.12), Rate("USD", 360.5), Rate("EUR", 400.12)},
         false,
         nullptr,
         {"EUR", "USD"}},
        {"one currency on two days",
         {Rate("EUR", 400.12), Rate("EUR", 401, kDay + 1)},
         true,
         nullptr,
         {"EUR", "EUR"}},
        {"the same day at two times of day",
         {Rate("EUR", 400.12, kDay + 0.3), Rate("EUR", 401, kDay + 0.5)},
         false,
         "EUR 2025.03.14",
         {}},
        {"two different rates",
         {Rate("EUR", 400.12), Rate("USD", 360.5), Rate("EUR", 401.5)},
         false,
         "két különböző értékkel adja meg (400,12 és 401,5)",
         {}},
        {"the same rate of another unit",
         {Rate("JPY", 2.5), Rate("JPY", 2.5, kDay, 100)},
         false,
         "két különböző",
         {}},
        {"a code of other characters", {Rate("EUR", 400.12), Rate("E€R", 400.12)}, false, "„E€R”", {}},
        {"a lower-case code", {Rate("eur", 400.12)}, false, "„eur”", {}},
        {"a code of four letters", {Rate("EURO", 400.12)}, false, "„EURO”", {}},
        {"an empty code", {Rate("", 400.12)}, false, "„”", {}},
        {"a code not asked for", {Rate("EUR", 400.12), Rate("CHF", 420)}, true, "CHF 2025.03.14", {}},
        {"an asked rate that cannot be read", {Rate("EUR", nan)}, true, "nem olvasható", {}},
        // Today's rates: a rate that cannot be read is refused by the import, for a currency it writes.
        {"a current rate that cannot be read", {Rate("EUR", nan)}, false, nullptr, {"EUR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FetchedRate> rates = c.rates;
        const std::optional<QString> reason = CheckAnswerRates(rates, c.history ? &asked : nullptr);
        if (!c.refused) {
            EXPECT_FALSE(reason) << reason->toStdString();
            EXPECT_EQ(Codes(rates), c.kept);
            continue;
        }
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(QString::fromUtf8(c.refused))) << reason->toStdString();
        EXPECT_TRUE(reason->endsWith(QStringLiteral("Az adatbázis nem változott."))) << reason->toStdString();
    }
}
