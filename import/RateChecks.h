#pragma once
// What an import checks before it writes anything: a rate the books would hold wrongly, or the business
// database could not hold at all, stops the run with a Hungarian message naming the row, and the database
// stays as it was. Internal to the import library.

#include <QString>

#include "CurrencyObjects.h"
#include "FormatSettings.h"

// HUF in any case: the forint, which the bank rates are priced in.
inline bool IsHuf(const QString& code) {
    return code.compare(QLatin1String("HUF"), Qt::CaseInsensitive) == 0;
}

// One rate as an import is about to write it.
struct RateToStore {
    QString code;           // the currency priced (ARFOLYAM.DKOD)
    TDateTime day = 0;      // the bank's rate day; 0 when the bank's data gave none
    UnitRates rates;        // of one unit
    bool unitKnown = true;  // false for a central-bank rate whose unit was missing, unreadable or 0
    // What the bank calls its one rate where sell, buy and middle are one ("referencia-árfolyam"); empty:
    // the messages name the sell, buy or middle rate.
    QString rateName{};
};

// The bounds of a plausible forint price of one unit: above 1/kRateLimit and below kRateLimit, so that the
// price and its reverse are both finite normal numbers far from the ends of the double range.
inline constexpr double kRateLimit = 1e9;
bool IsPlausibleRate(double value);

// Raises AppError for the first fault of rate, in this order: no currency code, unknown unit, no rate day,
// a sell, buy or middle price that is not plausible, a code that DEVIZA and ARFOLYAM cannot hold.
void RequireStorableRate(const RateToStore& rate);
// A currency code the program stores (DEVIZA.KOD, ARFOLYAM.DKOD and DKKOD): at most five characters of
// Windows-1250, the database's character set. context names the row in the message.
void RequireStorableCurrencyCode(const QString& code, const QString& context);
// The DEVIZA row the program creates for code: the upper-cased code and, as its name, the lower-cased code.
void RequireCreatableCurrency(const QString& code);
// A bank code (VHELY.KOD, ARFOLYAM.BANK): at most ten characters of Windows-1250.
void RequireStorableBankCode(const QString& code);
