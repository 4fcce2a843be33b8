/*
 * Checks the conversions between TDateTime or plain numbers and text, the rounding helpers and the
 * replaceable clock. A TDateTime is a double: its whole part counts days from 1899-12-30 and its
 * fraction is the time of day. Calls that name no settings are expected to follow the process-wide
 * Hungarian ones, which the first test installs, while calls with their own separator must leave
 * those alone. The parsing tests share one pattern: the output starts at 42, and a refused text
 * must leave it there. The last tests cover the edges of the date range and days before the epoch.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <cmath>
#include <limits>

#include "Clock.h"
#include "FormatSettings.h"
#include "QtPrint.h"

namespace {
// Hour, minute and second are all single digits, so the patterns below can tell "hh" from "h". The
// sum is 45730 days plus 32707/86400 of a day, about 45730.3786.
const TDateTime kFriday = EncodeDate(2025, 3, 14) + EncodeTime(9, 5, 7);

// Run after calls that were given their own separator: a call that changed the shared settings and
// did not restore them would show up here.
void ExpectProcessWideSeparatorsUntouched() {
    const FormatSettingsData& s = FormatSettings::Current();
    EXPECT_EQ(s.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(s.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(s.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(s.thousandSeparator, QLatin1Char(','));
}
}  // namespace

TEST(FormatSettings, HungarianValues) {
    FormatSettings::InstallHungarian();
    const FormatSettingsData& s = FormatSettings::Current();
    EXPECT_EQ(s.currencyString, QStringLiteral("Ft"));
    ExpectProcessWideSeparatorsUntouched();
    EXPECT_EQ(s.shortDateFormat, QStringLiteral("yyyy.MM.dd"));
    EXPECT_EQ(s.longDateFormat, QStringLiteral("yyyy MMMM dd, dddd"));
    EXPECT_EQ(s.timeAMString, QStringLiteral("de"));
    EXPECT_EQ(s.timePMString, QStringLiteral("du"));
    EXPECT_EQ(s.shortTimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(s.longTimeFormat, QStringLiteral("hh:mm:ss"));
    // Only the number of names is checked here; DayAndMonthNames compares the texts. The lists are
    // indexed by month and day, so a short one must stop the test.
    ASSERT_EQ(s.shortMonthNames.size(), 12);
    ASSERT_EQ(s.longMonthNames.size(), 12);
    ASSERT_EQ(s.shortDayNames.size(), 7);
    ASSERT_EQ(s.longDayNames.size(), 7);
}

TEST(FormatDateTime, Patterns) {
    struct Case {
        const char* pattern;
        TDateTime value;
        const char* expected;
    };
    // A whole number of days: with no time part, "c" prints the date alone.
    const TDateTime midnight = EncodeDate(2025, 3, 14);
    // The run of d letters picks the form: "dd" is the number, "ddd" the short name, "dddd" the
    // long name, "ddddd" the short date format and "dddddd" the long one. "mm" is the month unless
    // an hour came just before it, even across quoted text, so "mm hh" gives "03 09" but "hh' óra
    // 'mm" gives "09 óra 05". "nn" is the minute in either place.
    const Case cases[] = {
        {"yyyy.MM.dd", kFriday, "2025.03.14"},
        {"yyyy MMMM dd, dddd", kFriday, "2025 március 14, Péntek"},
        {"yyyy. mmmm dd., dddd  -  hh:nn:ss", kFriday, "2025. március 14., Péntek  -  09:05:07"},
        {"yyyy-mm-dd", kFriday, "2025-03-14"},
        {"hh:nn", kFriday, "09:05"},
        {"hh:mm", kFriday, "09:05"},  // m right after h is the minute
        {"hh:mm:ss", kFriday, "09:05:07"},
        {"hh' óra 'mm", kFriday, "09 óra 05"},
        {"mm hh", kFriday, "03 09"},
        {"h:n:s", kFriday, "9:5:7"},
        {"d.m.yy", kFriday, "14.3.25"},
        {"mmm ddd", kFriday, "márc. Pén"},
        {"yyyy/mm/dd", kFriday, "2025.03.14"},  // "/" prints the date separator
        {"'yyyy'\"mm\"", kFriday, "yyyymm"},
        {"ddddd", kFriday, "2025.03.14"},
        {"dddddd", kFriday, "2025 március 14, Péntek"},
        {"t|tt", kFriday, "09:05|09:05:07"},
        {"c", kFriday, "2025.03.14 09:05:07"},
        {"c", midnight, "2025.03.14"},
        {"hh:nn:ss.zzz", midnight + EncodeTime(23, 59, 59, 999), "23:59:59.999"},
        {"yyyy.mm.dd", 0.0, "1899.12.30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(FormatDateTime, DayAndMonthNames) {
    // Sunday comes first, to match the dates built in the loop. Monday's last letter is written as
    // an escape because ô is easily mistaken for ő.
    const char* const longDays[] = {"Vasárnap",  "Hétf\u00F4", "Kedd",   "Szerda",
                                    "Csütörtök", "Péntek",     "Szombat"};
    const char* const shortDays[] = {"Vas", "Hét", "Kedd", "Szer", "Csüt", "Pén", "Szom"};
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = EncodeDate(2025, 3, 16 + i);  // Sunday 16 March first
        EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), day), QString::fromUtf8(longDays[i])) << i;
        EXPECT_EQ(FormatDateTime(QStringLiteral("ddd"), day), QString::fromUtf8(shortDays[i])) << i;
    }
    // Tests the code points themselves, so the result does not depend on how the table above is
    // read or retyped.
    const QString monday = FormatDateTime(QStringLiteral("dddd"), EncodeDate(2025, 3, 17));
    EXPECT_TRUE(monday.contains(QChar(0x00F4)));
    EXPECT_FALSE(monday.contains(QChar(0x0151)));  // not ő

    const char* const longMonths[] = {"január", "február",   "március",    "április", "május",    "június",
                                      "július", "augusztus", "szeptember", "október", "november", "december"};
    const char* const shortMonths[] = {"jan.", "febr.", "márc.",  "ápr.", "máj.", "jún.",
                                       "júl.", "aug.",  "szept.", "okt.", "nov.", "dec."};
    // The first of the month exists in each month, and the tables count from 0, hence m - 1.
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), EncodeDate(2025, m, 1)),
                  QString::fromUtf8(longMonths[m - 1]));
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmm"), EncodeDate(2025, m, 1)),
                  QString::fromUtf8(shortMonths[m - 1]));
    }
}

TEST(FormatDateTime, OwnSettingsForOneCall) {
    // A local copy, so changing its separator affects just the calls that are handed it. "/" in a
    // pattern stands for whatever separator the settings in use hold.
    FormatSettingsData dashes = FormatSettings::Hungarian();
    dashes.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/mm/dd"), kFriday, dashes), QStringLiteral("2025-03-14"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/mm/dd"), kFriday), QStringLiteral("2025.03.14"));
    ExpectProcessWideSeparatorsUntouched();
    EXPECT_EQ(DateToStr(kFriday), QStringLiteral("2025.03.14"));
}

TEST(FormatGrouped2, Values) {
    // Halves are rounded away from zero on the decimal number as it is written, not on the binary
    // value behind it: 1.005 is stored slightly below itself and still gives "1.01", and -0.005
    // gives "-0.01". Rounding comes before grouping, so 999.995 carries over into a new group as
    // "1,000.00".
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1,234.50"},
        {0.0, "0.00"},
        {-1234.5, "-1,234.50"},
        {1234567.891, "1,234,567.89"},
        {100.0, "100.00"},
        {999.0, "999.00"},
        {1000.0, "1,000.00"},
        {1e6, "1,000,000.00"},
        {0.1, "0.10"},
        {999.995, "1,000.00"},
        {2.675, "2.68"},  // the nearest double is 2.67499999...; the rate is 2.675
        {1.005, "1.01"},
        {0.015, "0.02"},
        {123456.785, "123,456.79"},
        {0.004, "0.00"},
        {-0.004, "0.00"},  // no minus sign on a zero
        {-0.005, "-0.01"},
        {-999999.999, "-1,000,000.00"},
        {1e-10, "0.00"},
        {395.12345678, "395.12"},
    };
    for (auto [value, expected] : cases)
        EXPECT_EQ(FormatGrouped2(value), QString::fromUtf8(expected)) << value;
}

// Numbers in Hungarian messages: a decimal comma, never the point of the program's format settings.
TEST(MessageNumber, DecimalCommaAndEveryDigitNeeded) {
    // The digits are as few as will read back to the same double: 399.99 stays short, while 0.1 +
    // 0.2 needs seventeen. Large whole amounts such as 4e9, beyond a 32-bit int, are still written
    // out in full; an exponent appears only at the extremes.
    const std::pair<double, const char*> cases[] = {
        {399.99, "399,99"},
        {-5.25, "-5,25"},
        {400.0, "400"},
        {0.0025, "0,0025"},
        {1e9, "1000000000"},
        {371.8135198135, "371,8135198135"},
        {0.1 + 0.2, "0,30000000000000004"},  // read back to the same value, not rounded
        {4e9, "4000000000"},
        {1e-7, "1e-07"},
        {1.7e308, "1,7e+308"},
        {0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (auto [value, expected] : cases)
        EXPECT_EQ(MessageNumber(value), QString::fromUtf8(expected)) << value;
}

TEST(RoundToSignificant, Values) {
    struct Case {
        double value;
        int digits;
        double expected;
    };
    // Digits count from the first nonzero one: 1234.56789 has four before the point, so eight
    // digits leave four decimals, 1234.5679, while the zeros after the point in 1.0 / 395.12 do
    // not count. 99999999.5 carries over to 100000000. Zero has no leading digit and comes back as
    // it is. The comparison is exact, so a result must be the very double that the decimal literal
    // gives.
    const Case cases[] = {
        {1234.56789, 8, 1234.5679},
        {395.12345678, 8, 395.12346},
        {1.0 / 3.0, 8, 0.33333333},
        {1.0 / 395.12, 8, 0.0025308767},
        {2.675, 3, 2.68},
        {-2.675, 3, -2.68},
        {0.000123456789, 3, 0.000123},
        {99999999.5, 8, 100000000.0},
        {100.0, 8, 100.0},
        {0.0, 8, 0.0},
        {1e20 / 3.0, 8, 3.3333333e19},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundToSignificant(c.value, c.digits), c.expected) << c.value;
    // NaN is not equal to itself, so it cannot go into the table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(RoundToSignificant(std::nan(""), 8)));
    // Rounding twice matters here: eight digits turn 1234.5049999 into 1234.505, and two decimals
    // then give 1,234.51. Formatting the first number directly would give 1,234.50.
    EXPECT_EQ(FormatGrouped2(RoundToSignificant(1234.5049999, 8)), QStringLiteral("1,234.51"));
}

TEST(TryStrToDate, Texts) {
    struct Case {
        const char* text;
        bool ok;
        QDate date;
    };
    // The order is year, month, day. Outer blanks, single-digit months and days and one closing
    // separator are accepted; a missing part, a time after the date or a day the calendar lacks is
    // refused, so 2024.02.29 passes and 2025.02.29 does not.
    const Case cases[] = {
        {"2025.03.14", true, QDate(2025, 3, 14)},
        {"2025.3.4", true, QDate(2025, 3, 4)},
        {" 2025.03.14 ", true, QDate(2025, 3, 14)},
        {"2025.03.14.", true, QDate(2025, 3, 14)},
        {"2024.02.29", true, QDate(2024, 2, 29)},
        {"2025.02.29", false, {}},
        {"2025.02.30", false, {}},
        {"2025.13.01", false, {}},
        {"2025.00.10", false, {}},
        {"____.__.__", false, {}},
        {"..", false, {}},  // an empty masked date field
        {"2025.__.__", false, {}},
        {"", false, {}},
        {"2025-03-14", false, {}},
        {"2025.03", false, {}},
        {"14.03.2025", false, {}},
        {"2025.03.14 12:00", false, {}},
        {"2025..14", false, {}},
    };
    for (const Case& c : cases) {
        // 42 is a value none of the accepted texts yields, so an output overwritten on failure is
        // noticed.
        TDateTime out = 42;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? FromQDate(c.date) : 42.0) << c.text;
    }
}

// Today, now and the century of a two-digit year all come from the one clock; a setting runs on from its
// moment, nests, and gives the previous clock back when it ends.
TEST(Clock, ASettingGivesTodayNowAndTheCenturyOfTwoDigitYears) {
    // Returns the full year chosen for a two-digit one. If parsing fails, the output stays 0 and
    // the year is 1899, which matches no expectation.
    auto twoDigitYear = [](const char* text) {
        TDateTime out = 0;
        EXPECT_TRUE(TryStrToDate(QString::fromLatin1(text), out)) << text;
        return DateOf(out).year();
    };
    {
        // Half a second before midnight, so that the sleep further down can carry the running
        // clock into the next day. The setting lasts until the closing brace of its block.
        const ClockSetting goodFriday(QDateTime(QDate(2026, 4, 3), QTime(23, 59, 59, 500)));
        EXPECT_EQ(ClockNow().date(), QDate(2026, 4, 3));
        EXPECT_EQ(Today(), EncodeDate(2026, 4, 3));
        // The window of two-digit years is centred on the clock's year: 2026 takes "77" for 1977.
        EXPECT_EQ(twoDigitYear("77.01.02"), 1977);
        // 1976 and 2076 are both fifty years from 2026, and the later one wins: the window runs
        // from 1977 to 2076.
        EXPECT_EQ(twoDigitYear("76.01.02"), 2076);
        {
            const ClockSetting nextYear(QDateTime(QDate(2027, 1, 4), QTime(6, 0)));
            EXPECT_EQ(Today(), EncodeDate(2027, 1, 4));
            // One year on, the window is 1978 to 2077, so the same text changes century.
            EXPECT_EQ(twoDigitYear("77.01.02"), 2077);
        }
        // Back on the outer setting, which ran on meanwhile: within a few seconds it is past midnight.
        const TDateTime now = Now();
        // The clock may already have passed midnight on a slow run, so a range is checked instead
        // of one moment.
        EXPECT_GE(now, EncodeDate(2026, 4, 3) + EncodeTime(23, 59, 59, 500));
        EXPECT_LT(now, EncodeDate(2026, 4, 4) + EncodeTime(0, 0, 5));
        // At most 500 ms are left until midnight, so 600 ms are enough to cross it.
        QThread::msleep(600);
        EXPECT_EQ(Today(), EncodeDate(2026, 4, 4));
    }
    // No setting: the system's clock.
    EXPECT_LE(qAbs(ClockNow().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(TryStrToDate, OwnSeparatorForOneCall) {
    TDateTime out = 0;
    EXPECT_TRUE(TryStrToDate(QStringLiteral("2025-03-14"), out, QLatin1Char('-')));
    EXPECT_EQ(out, EncodeDate(2025, 3, 14));
    // The given separator replaces the default one instead of being accepted beside it.
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2025.03.14"), out, QLatin1Char('-')));
    ExpectProcessWideSeparatorsUntouched();
    // Without the argument the shared separator applies again, so the text accepted above is now
    // refused.
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2025-03-14"), out));
}

TEST(TryStrToTime, Texts) {
    struct Case {
        const char* text;
        bool ok;
        TDateTime value;
    };
    // Hour and minute are required, seconds are optional and milliseconds may follow them after a
    // point. The hour ends at 23, so 24:00 is refused rather than taken as the next midnight.
    const Case cases[] = {
        {"09:05", true, EncodeTime(9, 5, 0)},
        {"9:5:7", true, EncodeTime(9, 5, 7)},
        {"23:59:59", true, EncodeTime(23, 59, 59)},
        {"12:30:15.250", true, EncodeTime(12, 30, 15, 250)},
        {"00:00", true, 0.0},
        {"24:00", false, 0},
        {"12:60", false, 0},
        {"12:30:60", false, 0},
        {"12", false, 0},
        {"12:30:", false, 0},
        {"12.30", false, 0},
        {"", false, 0},
        {"ab:cd", false, 0},
    };
    for (const Case& c : cases) {
        // Midnight parses to 0.0, so a start value of 0 could not tell success from an untouched
        // output.
        TDateTime out = 42;
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 42.0) << c.text;
    }
    TDateTime out = 0;
    // The text refused in the table for its point passes once the point is named as the separator.
    EXPECT_TRUE(TryStrToTime(QStringLiteral("12.30"), out, QLatin1Char('.')));
    EXPECT_EQ(out, EncodeTime(12, 30, 0));
    ExpectProcessWideSeparatorsUntouched();
}

TEST(TryStrToInt, Texts) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Both ends of the int range are accepted and the next number beyond each is refused, not
    // wrapped or clamped. Blanks are refused too, unlike around a date.
    const Case cases[] = {
        {"123", true, 123},
        {"+5", true, 5},
        {"-2147483648", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int out = 42;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 42) << c.text;
    }
}

TEST(TryStrToFloat, Texts) {
    struct Case {
        const char* text;
        char separator;
        bool ok;
        double value;
    };
    // Only the separator passed in marks decimals, and grouping is not understood, so "1,234.5"
    // fails with a point. Digits may be missing on one side of the separator, as in "1." or ",5",
    // but not on both. A number too large for a double, such as 1e999, is refused instead of
    // becoming infinity.
    const Case cases[] = {
        {"254,12", ',', true, 254.12}, {"254.12", ',', false, 0}, {"254.12", '.', true, 254.12},
        {"-0,5", ',', true, -0.5},     {"395", ',', true, 395.0}, {"1,234.5", '.', false, 0},
        {"", ',', false, 0},           {",", ',', false, 0},      {"1e3", '.', true, 1000.0},
        {"1e", '.', false, 0},         {" 1", '.', false, 0},     {"1 ", '.', false, 0},
        {"1.", '.', true, 1.0},        {",5", ',', true, 0.5},    {"1,2,3", ',', false, 0},
        {"1e999", '.', false, 0},
    };
    for (const Case& c : cases) {
        double out = 42;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), out, QLatin1Char(c.separator)), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 42.0) << c.text;
    }
    ExpectProcessWideSeparatorsUntouched();
}

// Built during static initialisation of this file, before or after the conversion code's own statics.
static const TDateTime kBuiltEarly = EncodeDate(2025, 3, 14);

// The order in which statics of different source files are built is not defined, so EncodeDate
// must not depend on another static being ready. The constant is 45730 whole days after
// 1899-12-30, which a double holds exactly.
TEST(EncodeDate, WorksDuringStaticInitialisation) {
    EXPECT_EQ(kBuiltEarly, 45730.0);
    EXPECT_EQ(DateOf(kBuiltEarly), QDate(2025, 3, 14));
}

// Values beyond the 64-bit integer range once went through an undefined float-to-integer conversion;
// they have no date, and formatting them gives nothing.
TEST(DateConversion, ValuesNoDateHasGiveNoDate) {
    const double inf = std::numeric_limits<double>::infinity();
    // 9.3e18 lies just above the largest 64-bit integer, about 9.22e18. 1e15 and 8e11 would fit
    // such an integer but are more days than QDate can hold, so a check of the integer range alone
    // is not enough.
    const double values[] = {9.3e18, -9.3e18, 1e300, -1e300, inf, -inf, std::nan(""), 1e15, 8e11};
    for (double v : values) {
        EXPECT_FALSE(DateOf(v).isValid()) << v;
        EXPECT_FALSE(ToQDateTime(v).isValid()) << v;
        EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn:ss"), v), QString()) << v;
    }
    // The edges of the real range still convert.
    EXPECT_EQ(DateOf(-693593), QDate(1, 1, 1));
    // The half day on top of the last date must not push it into the year 10000.
    EXPECT_EQ(DateOf(2958465.5), QDate(9999, 12, 31));
    EXPECT_EQ(ToQDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
}

// Before 1899-12-30 the time of day is still a positive fraction; every conversion follows that one rule.
TEST(DateTimeBeforeTheEpoch, OneRuleForEveryConversion) {
    struct Case {
        TDateTime value;
        QDateTime fields;
    };
    // The whole part picks the day and the fraction, without its sign, is added to it: -1.25 is 29
    // December plus a quarter day, 06:00. Read as a plain number line it would be 18:00 on 28
    // December.
    const Case cases[] = {
        {0.25, QDateTime(QDate(1899, 12, 30), QTime(6, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {-2.5, QDateTime(QDate(1899, 12, 28), QTime(12, 0))},
        {-1.0, QDateTime(QDate(1899, 12, 29), QTime(0, 0))},
        // A time that rounds up to midnight is the next calendar day, before the epoch too (not two back).
        {-1.9999999999, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.9999999999, QDateTime(QDate(1900, 1, 2), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToQDateTime(c.value), c.fields) << c.value;
        // Days are counted from 1899-12-30 and milliseconds from that day's midnight: -1.25 splits
        // into -1 and 21600000. A time rounded up to midnight is carried into the days, so
        // -1.9999999999 splits into 0 and 0.
        const DaysAndMs split = SplitDateTime(c.value);
        EXPECT_EQ(QDate(1899, 12, 30).addDays(split.days), c.fields.date()) << c.value;
        EXPECT_EQ(split.ms, c.fields.time().msecsSinceStartOfDay()) << c.value;
        // Back from the fields: the same value (up to the millisecond the fields keep).
        const TDateTime joined = JoinDateTime(split.days, split.ms);
        // Joining must put the time back on the far side of a negative day: -1 and 21600000 give
        // -1.25, where a plain sum would give -0.75.
        EXPECT_EQ(FromQDateTime(c.fields), joined) << c.value;
        EXPECT_EQ(ToQDateTime(joined), c.fields) << c.value;
        // The date part is cut toward zero, not rounded down: -1.25 becomes -1, still 29 December,
        // while rounding down would give -2, the day before.
        EXPECT_EQ(DateOf(DatePart(joined)), c.fields.date()) << c.value;
    }
}
