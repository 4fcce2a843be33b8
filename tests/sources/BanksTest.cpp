/*
 * Checks the table of banks that StandardRateSources builds, and how a quoted OTP record turns
 * into a sell and buy pair. Each table test builds its own RateSources, so the source one of them
 * adds is not seen by the others. The position in All() matters throughout: it is the order of the
 * banks, and its first entry is the fallback of ForSwitch. Find and ForSwitch are compared by
 * pointer with the entries of All(), so they must hand back the table's own objects.
 */
#include <gtest/gtest.h>

#include "MnbSource.h"
#include "OtpReader.h"
#include "OtpSource.h"
#include "StandardRateSources.h"

namespace {

TEST(BanksTest, EachBankDescribedOnceInTheWelcomePagesOrder) {
    const RateSources sources = StandardRateSources();
    ASSERT_EQ(sources.All().size(), 3);
    // A reference into the source, which the table must outlive.
    const SourceInfo& mnb = sources.All()[0]->Info();
    EXPECT_EQ(mnb.caption, QStringLiteral("Magyar Nemzeti Bank (MNB)"));
    EXPECT_EQ(mnb.code, QStringLiteral("MNB"));
    EXPECT_EQ(mnb.registeredName, QStringLiteral("Magyar Nemzeti Bank"));
    EXPECT_EQ(mnb.selectionSection, QStringLiteral("Magyar Nemzeti Bank"));
    EXPECT_EQ(mnb.rateTypes, QStringList{"Deviza"});
    EXPECT_TRUE(mnb.middleRatesOnly);
    EXPECT_TRUE(mnb.offersHistory);

    const SourceInfo& otp = sources.All()[1]->Info();
    EXPECT_EQ(otp.caption, QStringLiteral("OTP Bank (OTP)"));
    EXPECT_EQ(otp.code, QStringLiteral("OTP"));
    EXPECT_EQ(otp.registeredName, QStringLiteral("Országos TakarékPénztár"));
    EXPECT_EQ(otp.selectionSection, QStringLiteral("Országos TakarékPénztár"));
    // The rate types in the order of RateType.
    ASSERT_EQ(otp.rateTypes.size(), 3);
    // The RateType constants are indexes into this list and also pick the pair in QuotedPairOf, so
    // a caption moved here would stand for another pair's rates: "Valuta" at kRateValuta goes with
    // CashSale and CashBuy.
    EXPECT_EQ(otp.rateTypes[kRateDeviza], QStringLiteral("Deviza"));
    EXPECT_EQ(otp.rateTypes[kRateValuta], QStringLiteral("Valuta"));
    EXPECT_EQ(otp.rateTypes[kRateCsekk], QStringLiteral("Csekk"));
    EXPECT_FALSE(otp.middleRatesOnly);
    EXPECT_FALSE(otp.offersHistory);
    // Its download is the table row's: OTP's own address, which the tests' variable replaces.
    EXPECT_EQ(OtpReader::OwnAddress().variable, QStringLiteral("ARFOLYAM_OTP_URL"));

    const SourceInfo& ecb = sources.All()[2]->Info();
    EXPECT_EQ(ecb.caption, QStringLiteral("Európai Központi Bank (EKB)"));
    EXPECT_EQ(ecb.code, QStringLiteral("EKB"));
    EXPECT_EQ(ecb.registeredName, QStringLiteral("Európai Központi Bank"));
    EXPECT_EQ(ecb.selectionSection, QStringLiteral("Európai Központi Bank"));
    EXPECT_EQ(ecb.rateTypes, QStringList{"Referencia"});
    EXPECT_TRUE(ecb.middleRatesOnly);
    EXPECT_TRUE(ecb.offersHistory);
    // With no further switch codes, EKB is picked by its own code alone; "ECB" falls to the first
    // bank.
    EXPECT_TRUE(ecb.otherSwitchCodes.isEmpty());
}

TEST(BanksTest, FindKnowsOnlyTheCodesOfTheTable) {
    const RateSources sources = StandardRateSources();
    // Letter case does not matter, but an unknown or empty code gives nullptr here, where
    // ForSwitch gives the first bank.
    EXPECT_EQ(sources.Find("MNB"), sources.All()[0].get());
    EXPECT_EQ(sources.Find("otp"), sources.All()[1].get());
    EXPECT_EQ(sources.Find("ekb"), sources.All()[2].get());
    for (const char* code : {"", "CITI", "OTPX", "ECB"}) EXPECT_EQ(sources.Find(code), nullptr) << code;
}

// "/b": a bank's code picks it, the other banks served by OTP's download pick OTP, anything else the first.
TEST(BanksTest, SwitchCodes) {
    const RateSources sources = StandardRateSources();
    const RateSource* mnb = sources.All()[0].get();
    const RateSource* otp = sources.All()[1].get();
    const RateSource* ecb = sources.All()[2].get();
    const std::pair<const char*, const RateSource*> cases[] = {
        {"MNB", mnb}, {"mnb", mnb},  {"OTP", otp}, {"otp", otp}, {"BB", otp},   {"CiTi", otp},
        {"khb", otp}, {"MKB", otp},  {"XYZ", mnb}, {"", mnb},    {" OTP", mnb}, {"OTP ", mnb},
        {"OT", mnb},  {"OTPX", mnb}, {"1", mnb},   {"EKB", ecb}, {"Ekb", ecb},  {"ECB", mnb},
    };
    // The whole text must match: blanks are not trimmed, so "OTP " gives MNB, and neither "OT" nor
    // "OTPX" counts as OTP. "1" is no position in the list either.
    for (auto [code, source] : cases) EXPECT_EQ(sources.ForSwitch(code), source) << code;
}

// A source of a code already in the table takes its place; a new code comes last.
TEST(BanksTest, AddReplacesByCodeOrAppends) {
    RateSources sources = StandardRateSources();
    auto mnb = std::make_shared<MnbSource>(QStringLiteral("http://127.0.0.1:9/arfolyamok.asmx"));
    sources.Add(mnb);
    // Still three: the new source took over MNB's place, and with it the role of first bank.
    ASSERT_EQ(sources.All().size(), 3);
    EXPECT_EQ(sources.All()[0].get(), mnb.get());
    EXPECT_EQ(sources.Find("MNB"), mnb.get());
}

TEST(BanksTest, QuotedPairOfEachRateType) {
    TOTPCurrencyRecord r;
    // The quotes are for 100 units, and the six prices all differ, so a mixed-up field shows.
    r.PriceQty = 100;
    r.CurrencySale = 11;
    r.CurrencyBuy = 12;
    r.CashSale = 13;
    r.CashBuy = 14;
    r.ChequeSale = 15;
    r.ChequeBuy = 16;
    const struct {
        int rateType;
        double sell, buy;
    } cases[] = {{kRateDeviza, 11, 12}, {kRateValuta, 13, 14}, {kRateCsekk, 15, 16}, {7, 0, 0}};
    // Type 7 is outside the list and yields a pair of zeros.
    for (const auto& c : cases) {
        const QuotedPair pair = QuotedPairOf(r, c.rateType);
        EXPECT_EQ(pair.sell, c.sell) << c.rateType;
        EXPECT_EQ(pair.buy, c.buy) << c.rateType;
        // The rates of one unit come from the same pair.
        const UnitRates unit = RatesOfUnit(r, c.rateType, false);
        // Worked for kRateDeviza: 11 / 100 = 0.11 to sell. The comparison is exact, so the result
        // must equal this very division.
        EXPECT_EQ(unit.sell, c.sell / 100) << c.rateType;
        EXPECT_EQ(unit.buy, c.buy / 100) << c.rateType;
    }
}

}  // namespace
