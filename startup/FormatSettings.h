#pragma once
// Process-wide Hungarian number and date formats, and every date/number conversion of the program.
//
// Dates travel as TDateTime: days since 1899-12-30, the fraction being the time of day; 0 means unknown.
// Patterns are the classic Pascal-style ones: y/yy/yyyy year, m/mm month (minutes right after h),
// mmm/mmmm short/long month name, d/dd day, ddd/dddd short/long day name, h/hh hour, n/nn minute,
// s/ss second, z/zzz millisecond, "." and ":" print the current date/time separators... see
// FormatDateTime for the exact rules.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

using TDateTime = double;

struct FormatSettingsData {
    QString currencyString;
    QChar thousandSeparator;
    QChar decimalSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QString timeAMString;
    QString timePMString;
    QString shortTimeFormat;
    QString longTimeFormat;
    QStringList shortMonthNames;  // January first
    QStringList longMonthNames;
    QStringList shortDayNames;  // Sunday first
    QStringList longDayNames;
};

namespace FormatSettings {
// The Hungarian values the program installs at load, whatever the system's regional settings say.
FormatSettingsData Hungarian();
// Installs the Hungarian values as the process-wide settings (done once, first thing at start).
void InstallHungarian();
const FormatSettingsData& Current();
}  // namespace FormatSettings

// --- TDateTime <-> Qt --------------------------------------------------------------------------------
// A TDateTime counts days from 1899-12-30. Before that day the time of day is still a positive fraction
// (-1.25 is 1899-12-29 06:00, not 1899-12-28 18:00). Every conversion goes through these two.
struct DaysAndMs {
    qint64 days = 0;  // whole days from 1899-12-30
    qint64 ms = 0;    // milliseconds of the day, 0 to 86399999
};
// A time of day that rounds up to midnight gives the next calendar day.
DaysAndMs SplitDateTime(TDateTime value);
TDateTime JoinDateTime(qint64 days, qint64 ms);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime FromQDate(const QDate& date);
TDateTime FromQDateTime(const QDateTime& dateTime);  // local time fields, no zone conversion
// The calendar date of the whole-day part; invalid for values no date has (not finite, beyond QDate).
QDate DateOf(TDateTime value);
// Local date and time fields, to the millisecond; invalid where DateOf is.
QDateTime ToQDateTime(TDateTime value);
TDateTime DatePart(TDateTime value);  // midnight of the same day
TDateTime Today();
TDateTime Now();

// --- Formatting -----------------------------------------------------------------------------------
// FormatDateTime with a Pascal-style pattern and the process-wide names and separators; empty for a
// value no date has.
QString FormatDateTime(const QString& pattern, TDateTime value);
// Same, with the date separator (the pattern's "/" and the short date format's separators)... for one call.
QString FormatDateTime(const QString& pattern, TDateTime value, const FormatSettingsData& settings);
// The short date format, "yyyy.MM.dd" with the Hungarian settings.
QString DateToStr(TDateTime value);
// "#,##0.00": thousands grouping and exactly two decimals (1,234.50).
QString FormatGrouped2(double value);
// A number in a Hungarian message: a decimal comma, no grouping, as many digits as read back to the same
// value (399,99; -5,25; 0,0025; 1000000000); an exponent only far from the ends of a rate (1,5e+20).
// Not finite values as Qt writes them ("nan", "inf").
QString MessageNumber(double value);
// Decimals that show two values of one kind side by side in a message: two, or as many as either has up to
// six, and more still where it takes more to tell two different values apart (402,10 and 402,35;
// 375,2500001 and 375,2500000).
int DecimalsToTellApart(double a, double b);
// A number with that many decimals and a decimal comma (402,10).
QString DecimalCommaText(double value, int decimals);
// Rounds to the given number of significant digits (used before showing rates).
double RoundToSignificant(double value, int digits);

// Upper case of the ASCII letters only (names, codes and switches are compared this way).
QString UpperAscii(const QString& text);

// --- Parsing ---------------------------------------------------------------------------------------
// A date in the short date order (year, month, day) separated by dateSeparator (the process-wide one
// when not given). Only this call uses the given separator; the process-wide settings are untouched.
bool TryStrToDate(const QString& text, TDateTime& out, std::optional<QChar> dateSeparator = std::nullopt);
// A time "h:m" or "h:m:s" (optionally ".zzz" milliseconds), separated by timeSeparator.
bool TryStrToTime(const QString& text, TDateTime& out, std::optional<QChar> timeSeparator = std::nullopt);
// An integer: optional sign and decimal digits, nothing else (no blanks).
bool TryStrToInt(const QString& text, int& out);
// A floating value with the given decimal separator and no thousands separator: optional sign, digits,
// optional separator and digits, optional exponent. Blanks around the number are not accepted.
bool TryStrToFloat(const QString& text, double& out, QChar decimalSeparator);
