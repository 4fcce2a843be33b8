/*
 * Holds rate records and brings their prices to one unit of currency. Central-bank prices are
 * divided once, when FillWithData stores them, whereas OTP records keep the quoted prices and are
 * divided at each RatesOfUnit call.
 */
#include "CurrencyObjects.h"

void TCurrencyObject::FillWithData(const QString& ACode, const QString& AName, const QString& APlace,
                                   TDateTime ADay, uint16_t AUnit, double ABuy, double ASell,
                                   double AMiddle) {
    FCode = ACode;
    FName = AName;
    FPlace = APlace;
    FDay = ADay;
    FUnit = AUnit;
    // A unit of 0 keeps the prices undivided, since dividing would store infinities or NaN; 250
    // for 100 units is stored as 2.5.
    if (AUnit != 0) {
        FBuy = ABuy / AUnit;
        FSell = ASell / AUnit;
        FMiddle = AMiddle / AUnit;
    } else {
        FBuy = ABuy;
        FSell = ASell;
        FMiddle = AMiddle;
    }
}

int TCurrencyObjectList::AddCurrency(std::unique_ptr<TCurrencyObject> AObject) {
    FObjectList.push_back(std::move(AObject));
    // The index of the object just added, valid for GetCurrency until the list is cleared.
    return ListCount() - 1;
}

const TCurrencyObject* TCurrencyObjectList::GetCurrency(int Index) const {
    if (Index < 0 || Index >= ListCount()) return nullptr;
    return FObjectList[static_cast<size_t>(Index)].get();
}

UnitRates RatesOfUnit(const TCurrencyObject& rate) {
    // The values are matched by position: sell comes before buy here, the reverse of
    // FillWithData's parameters.
    return {rate.Sell(), rate.Buy(), rate.Middle()};
}

QuotedPair QuotedPairOf(const TOTPCurrencyRecord& r, int rateType) {
    switch (rateType) {
        case kRateDeviza:
            return {r.CurrencySale, r.CurrencyBuy};
        case kRateValuta:
            return {r.CashSale, r.CashBuy};
        case kRateCsekk:
            return {r.ChequeSale, r.ChequeBuy};
        default:
            return {};
    }
}

UnitRates RatesOfUnit(const TOTPCurrencyRecord& r, int rateType, bool onlyMiddle) {
    UnitRates u;
    if (r.PriceQty == 0) return u;  // no unit, no rate of one unit
    const double qty = r.PriceQty;
    u.middle = r.Middle / qty;
    if (onlyMiddle) {
        // The rate type plays no part here, so even an unknown one gives full rates.
        u.sell = u.buy = u.middle;
        return u;
    }
    const QuotedPair pair = QuotedPairOf(r, rateType);
    u.sell = pair.sell / qty;
    u.buy = pair.buy / qty;
    return u;
}
