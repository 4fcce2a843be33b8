/*
 * Runs texts through the descriptor-driven sample functions and compares the outcome with tables
 * of expected results. A descriptor ties a braced name to a field type, precision, separator and
 * length range; CheckCurrencySample says whether a text is admitted and ConvertCurrencySample
 * turns it into a SampleValue. The two are tested side by side because they can disagree on the
 * same text. Number cases use a one-entry list or the list from OtpReader, while the date and time
 * cases also watch the process-wide FormatSettings, which a call must leave as it was.
 */
#include <gtest/gtest.h>

#include "OtpReader.h"
#include "SampleFuncs.h"

namespace {

// Fixes the type and the comma so that a case varies only the precision and the length bounds.
TCurrencySampleList PriceList(uint8_t precision, uint16_t minLength, uint16_t maxLength) {
    return {{kSampleCurrencyPrice, cftDouble, precision, QLatin1Char(','), minLength, maxLength}};
}

}  // namespace

TEST(SampleFuncs, CheckPriceByPrecisionLengthAndSeparator) {
    struct Case {
        const char* text;
        uint8_t precision;
        uint16_t minLength, maxLength;
        bool passes;
    };
    // "1234,567" is exactly eight characters long, so passing with maxLength 8 shows that the
    // upper bound is inclusive. The row beside it changes only the precision.
    const Case cases[] = {
        {"1234,567", 3, 0, 8, true},   {"1234,567", 2, 0, 8, false},  // three decimals, two allowed
        {"1234,5678", 4, 0, 8, false},                                // nine characters
        {"-", 2, 0, 8, true},                                         // not a number, admitted by MinLength 0
        {"-", 2, 1, 8, false},                                        // not a number, MinLength 1
        {"", 2, 0, 6, true},           {"395,5", 2, 0, 6, true},
        {"395.50", 2, 0, 6, true},    // not a number with ",", but MinLength 0 lets it through
        {"1234567", 2, 0, 6, false},  // too long
        {"12,", 2, 0, 6, true},
    };
    // The precision is cast to int in the message because a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(CheckCurrencySample(QStringLiteral("{CurrencyPrice}"), QString::fromUtf8(c.text),
                                      PriceList(c.precision, c.minLength, c.maxLength)),
                  c.passes)
            << c.text << " precision " << int(c.precision) << " lengths " << c.minLength << ".."
            << c.maxLength;
}

TEST(SampleFuncs, OtpDescriptorsCheckAndConvert) {
    const TCurrencySampleList list = OtpReader::SampleList();
    struct Case {
        const char* name;
        const char* text;
        bool passes;
        SampleValue value;
    };
    // A passing check does not promise a number: "395.50" passes for the price yet converts to
    // 0.0. The quantity reports unusable text as std::monostate instead, and so does a name the
    // list does not resolve.
    const Case cases[] = {
        {"{CurrencyCode}", "eur", true, QStringLiteral("eur")},
        {"{CurrencyCode}", "EURO", false, QStringLiteral("EURO")},  // converts though it fails the check
        {"{CurrencyPriceQty}", "100", true, 100},
        {"{CurrencyPriceQty}", "12345", false, 12345},
        {"{CurrencyPriceQty}", "1x", false, std::monostate{}},
        {"{CurrencyPriceQty}", "", false, std::monostate{}},
        {"{CurrencyPrice}", "395,5", true, 395.5},
        {"{CurrencyPrice}", "395.50", true, 0.0},
        {"{CurrencyPrice}", "-", true, 0.0},
        {"{currencyprice}", "254,12", true, 254.12},  // names match without regard to case
        {"{CurrencyRate}", "254,12", false, std::monostate{}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name), text = QString::fromUtf8(c.text);
        EXPECT_EQ(CheckCurrencySample(name, text, list), c.passes) << c.name << " " << c.text;
        EXPECT_EQ(ConvertCurrencySample(name, text, list), c.value) << c.name << " " << c.text;
    }
}

TEST(SampleFuncs, FirstDescriptorOfANameWins) {
    TCurrencySampleList list = PriceList(2, 0, 6);
    // Differs from the first entry's name only in case, and has another field type so that the
    // result shows which entry was found.
    list.append({QStringLiteral("{CURRENCYPRICE}"), cftInteger, 0, QChar(), 1, 2});
    const TCurrencySampleProperies* found = FindCurrencySample(list, QStringLiteral("{currencyPrice}"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->FieldType, cftDouble);
    EXPECT_EQ(FindCurrencySample(list, QStringLiteral("CurrencyPrice")),
              nullptr);  // braces belong to the name
}

TEST(SampleFuncs, DateAndTimeUseTheDescriptorsSeparatorOnlyForThatCall) {
    // Both length bounds are 0, yet the ten-character date and the five-character time pass below,
    // so the bounds do not limit these field types.
    const TCurrencySampleList list = {
        {QStringLiteral("{D}"), cftDate, 0, QLatin1Char('-'), 0, 0},
        {QStringLiteral("{T}"), cftTime, 0, QLatin1Char('.'), 0, 0},
    };
    const QChar dateSepBefore = FormatSettings::Current().dateSeparator;
    EXPECT_TRUE(CheckCurrencySample(QStringLiteral("{D}"), QStringLiteral("2025-03-05"), list));
    EXPECT_FALSE(CheckCurrencySample(QStringLiteral("{D}"), QStringLiteral("2025.03.05"), list));
    EXPECT_EQ(ConvertCurrencySample(QStringLiteral("{D}"), QStringLiteral("2025-03-05"), list),
              SampleValue(SampleDateTime{EncodeDate(2025, 3, 5)}));
    // The separators are right but February has no 30th; a failed date conversion gives the
    // integer 0, not std::monostate.
    EXPECT_EQ(ConvertCurrencySample(QStringLiteral("{D}"), QStringLiteral("2025-02-30"), list),
              SampleValue(0));
    EXPECT_TRUE(CheckCurrencySample(QStringLiteral("{T}"), QStringLiteral("10.30"), list));
    EXPECT_EQ(ConvertCurrencySample(QStringLiteral("{T}"), QStringLiteral("10.30"), list),
              SampleValue(SampleDateTime{EncodeTime(10, 30, 0)}));
    // The descriptor's dot replaces the colon for this call, so the usual time notation is
    // refused.
    EXPECT_EQ(ConvertCurrencySample(QStringLiteral("{T}"), QStringLiteral("10:30"), list), SampleValue(0));
    EXPECT_EQ(FormatSettings::Current().dateSeparator, dateSepBefore);
}
