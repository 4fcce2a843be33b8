#pragma once
// The one record a rate travels in, from whichever bank it came: the fetch returns it, the review list
// shows it, the window hands it back to the import, which writes it. Nobody asks which bank gave it.

#include <QString>
#include <cstdint>
#include <optional>

#include "FormatSettings.h"

// Sell, buy and middle of one unit of currency, in forints.
struct UnitRates {
    double sell = 0;
    double buy = 0;
    double middle = 0;
    // A record counts as priced when all three rates are non-zero. A rate the bank wrote that could not be
    // read is NaN: it counts as priced, so that whoever would use it refuses it rather than passing it over.
    bool priced() const { return sell != 0 && buy != 0 && middle != 0; }
    bool operator==(const UnitRates&) const = default;
};

struct FetchedRate {
    QString code;  // as the bank wrote it
    QString name;
    // The rate day, with the time of day where the bank gives one; 0 when its data gave none (never
    // written).
    TDateTime day = 0;
    // How many units the bank quotes a price for; 0 when the bank did not say (never written).
    uint16_t unit = 0;
    // Of one unit, for the asked rate type (the middle rate thrice when only middle rates are asked for);
    // what the import writes.
    UnitRates rates;
    // The prices the review list shows, as the bank gives them: per one unit (MNB) or per `unit` units
    // (OTP's download). Never written.
    UnitRates shown;
    // The bank's own version number of the rate, where it numbers them.
    std::optional<int> version;

    bool unitKnown() const { return unit != 0; }
};
