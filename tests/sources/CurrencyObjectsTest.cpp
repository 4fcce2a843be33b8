/*
 * Checks how a bank's quote for several units becomes the price of one unit. A TCurrencyObject
 * divides when it is filled, while a TOTPCurrencyRecord keeps the quoted figures and is divided in
 * RatesOfUnit. Both end as UnitRates, whose priced() tells whether there is a usable rate.
 */
#include <gtest/gtest.h>

#include "CurrencyObjects.h"

// A unit of 0 leaves the price undivided, so 250 stays 250, yet CurrencyUnit() still reports the 0
// it was given.
TEST(CurrencyObject, FillWithDataDividesByNonZeroUnit) {
    struct Case {
        uint16_t unit;
        double price;
        double stored;
    };
    for (const Case& c :
         {Case{100, 250, 2.5}, Case{0, 250, 250}, Case{1, 391.2, 391.2}, Case{100, 254.12, 2.5412}}) {
        TCurrencyObject o;
        o.FillWithData(QStringLiteral("JPY"), QString(), QStringLiteral("MNB"), 45721, c.unit, c.price,
                       c.price, c.price);
        EXPECT_DOUBLE_EQ(o.Buy(), c.stored) << c.unit;
        EXPECT_DOUBLE_EQ(o.Sell(), c.stored) << c.unit;
        EXPECT_DOUBLE_EQ(o.Middle(), c.stored) << c.unit;
        EXPECT_EQ(o.CurrencyUnit(), c.unit);
    }
}

// AddCurrency takes over the object and returns its index; an index outside the list, negative
// ones included, gives null.
TEST(CurrencyObjectList, GetCurrencyPastTheEndIsNull) {
    TCurrencyObjectList list;
    EXPECT_EQ(list.GetCurrency(0), nullptr);
    EXPECT_EQ(list.AddCurrency(std::make_unique<TCurrencyObject>()), 0);
    EXPECT_EQ(list.AddCurrency(std::make_unique<TCurrencyObject>()), 1);
    EXPECT_NE(list.GetCurrency(1), nullptr);
    EXPECT_EQ(list.GetCurrency(2), nullptr);
    EXPECT_EQ(list.GetCurrency(-1), nullptr);
}

TEST(RatesOfUnit, OtpRecordByRateTypeAndMiddleOption) {
    TOTPCurrencyRecord r;
    r.PriceQty = 100;
    r.Middle = 250;
    r.CashBuy = 240;
    r.CashSale = 260;
    r.ChequeBuy = 0;  // the page had no cheque column
    r.ChequeSale = 0;
    r.CurrencyBuy = 245;
    r.CurrencySale = 255;
    struct Case {
        int rateType;
        bool onlyMiddle;
        double sell, buy, middle;
        bool priced;
    };
    // With onlyMiddle the middle rate, 250 / 100 = 2.5, stands in for sell and buy, so the cheque
    // row becomes priced although its own columns are 0. Without it, a middle rate alone does not
    // count as priced.
    const Case cases[] = {
        {kRateDeviza, false, 2.55, 2.45, 2.5, true},
        {kRateValuta, false, 2.6, 2.4, 2.5, true},
        {kRateCsekk, false, 0, 0, 2.5, false},
        {kRateCsekk, true, 2.5, 2.5, 2.5, true},
        {7, false, 0, 0, 2.5, false},
    };
    for (const Case& c : cases) {
        const UnitRates u = RatesOfUnit(r, c.rateType, c.onlyMiddle);
        EXPECT_DOUBLE_EQ(u.sell, c.sell) << c.rateType << c.onlyMiddle;
        EXPECT_DOUBLE_EQ(u.buy, c.buy) << c.rateType << c.onlyMiddle;
        EXPECT_DOUBLE_EQ(u.middle, c.middle) << c.rateType << c.onlyMiddle;
        EXPECT_EQ(u.priced(), c.priced) << c.rateType << c.onlyMiddle;
    }
    // A quantity of 0 leaves the record unpriced, unlike the object above, which takes the price
    // as it is.
    r.PriceQty = 0;
    EXPECT_FALSE(RatesOfUnit(r, kRateDeviza, false).priced());
}

TEST(RatesOfUnit, CentralBankObjectGivesItsOwnPerUnitPrices) {
    TCurrencyObject o;
    o.FillWithData(QStringLiteral("KRW"), QString(), QStringLiteral("MNB"), 45721, 100, 26.44, 26.44, 26.44);
    const UnitRates u = RatesOfUnit(o);
    // 26.44 for 100 units was already divided when the object was filled; dividing again would
    // give 0.002644.
    EXPECT_DOUBLE_EQ(u.sell, 0.2644);
    EXPECT_DOUBLE_EQ(u.buy, 0.2644);
    EXPECT_DOUBLE_EQ(u.middle, 0.2644);
    EXPECT_TRUE(u.priced());
    TCurrencyObject zero;
    zero.FillWithData(QStringLiteral("XXX"), QString(), QStringLiteral("MNB"), 0, 1, 0, 0, 0);
    EXPECT_FALSE(RatesOfUnit(zero).priced());
}
