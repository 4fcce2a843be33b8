#include <gtest/gtest.h>

#include "Banks.h"

namespace {

TEST(BanksTest, EachBankDescribedOnceInIndexOrder) {
    const QList<BankInfo>& banks = Banks();
    ASSERT_EQ(banks.size(), 2);
    const BankInfo& mnb = banks[kBankMNB];
    EXPECT_EQ(mnb.index, kBankMNB);
    EXPECT_EQ(mnb.caption, QStringLiteral("Magyar Nemzeti Bank (MNB)"));
    EXPECT_EQ(mnb.code, QStringLiteral("MNB"));
    EXPECT_EQ(mnb.registeredName, QStringLiteral("Magyar Nemzeti Bank"));
    EXPECT_EQ(mnb.selectionSection, QStringLiteral("Magyar Nemzeti Bank"));
    EXPECT_EQ(mnb.rateTypes, QStringList{"Deviza"});
    EXPECT_TRUE(mnb.middleRatesOnly);
    EXPECT_TRUE(mnb.offersHistory);

    const BankInfo& otp = banks[kBankOTP];
    EXPECT_EQ(otp.index, kBankOTP);
    EXPECT_EQ(otp.caption, QStringLiteral("OTP Bank (OTP)"));
    EXPECT_EQ(otp.code, QStringLiteral("OTP"));
    EXPECT_EQ(otp.registeredName, QStringLiteral("Országos TakarékPénztár"));
    EXPECT_EQ(otp.selectionSection, QStringLiteral("Országos TakarékPénztár"));
    // The rate types in the order of RateType.
    ASSERT_EQ(otp.rateTypes.size(), 3);
    EXPECT_EQ(otp.rateTypes[kRateDeviza], QStringLiteral("Deviza"));
    EXPECT_EQ(otp.rateTypes[kRateValuta], QStringLiteral("Valuta"));
    EXPECT_EQ(otp.rateTypes[kRateCsekk], QStringLiteral("Csekk"));
    EXPECT_FALSE(otp.middleRatesOnly);
    EXPECT_FALSE(otp.offersHistory);
}

TEST(BanksTest, FindBankKnowsOnlyTheTwoBanks) {
    EXPECT_EQ(FindBank(kBankMNB), &Banks()[0]);
    EXPECT_EQ(FindBank(kBankOTP), &Banks()[1]);
    for (int index : {-1, 2, 5}) EXPECT_EQ(FindBank(index), nullptr) << index;
}

TEST(BanksTest, QuotedPairOfEachRateType) {
    TOTPCurrencyRecord r;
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
    for (const auto& c : cases) {
        const QuotedPair pair = QuotedPairOf(r, c.rateType);
        EXPECT_EQ(pair.sell, c.sell) << c.rateType;
        EXPECT_EQ(pair.buy, c.buy) << c.rateType;
        // The rates of one unit come from the same pair.
        const UnitRates unit = RatesOfUnit(r, c.rateType, false);
        EXPECT_EQ(unit.sell, c.sell / 100) << c.rateType;
        EXPECT_EQ(unit.buy, c.buy / 100) << c.rateType;
    }
}

}  // namespace
