/*
 * Converts dates, times and numbers to text and back under one shared set of format settings. A
 * date-time is a number: whole days since 1899-12-30, with the time as a fraction of a day.
 * SplitDateTime and JoinDateTime are the pair that handles the fraction of days before that date,
 * and FormatDateTime reaches them through ToQDateTime. RoundToSignificant and FormatGrouped2 round
 * on the shortest decimal digits of a value instead of on the double. The TryStrTo functions write
 * their result only when they return true.
 */
#include "FormatSettings.h"

#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {
// Constant-initialised: other files' static values may be built from dates before this file's run.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);  // 1899-12-30
constexpr double kMsPerDay = 86400000.0;

// The settings are built on the first call, so static values of other files can format or parse
// before this file's own statics are set up.
FormatSettingsData& Installed() {
    static FormatSettingsData settings = FormatSettings::Hungarian();
    return settings;
}

// Pads with zeros but never cuts: 5 at width 2 gives "05", while 123 stays "123".
QString Pad(int value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Reads an unsigned decimal number at pos; false when no digit stands there.
bool ScanNumber(const QString& text, int& pos, int& value, int& digits) {
    value = 0;
    digits = 0;
    // isDigit() also accepts digits of other scripts; the test against 128 keeps the subtraction
    // of '0' below valid.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        // Nine digits, at most 999999999, fit an int; a tenth makes the scan fail instead of
        // overflowing.
        if (digits >= 9) return false;
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// A non-negative number as decimal digits: value = 0.digits x 10^point.
struct Decimal {
    // 402.1 is held as "4021" with point 3, and 0.025 as "25" with point -1. Zero has no digits at
    // all.
    QString digits;
    int point = 0;
};

// The shortest decimal text that reads back as the same double: rates are decimal numbers, and rounding
// them must go by the digits they were given in (2.675 rounds to 2.68 although the nearest double lies
// just below it).
Decimal ShortestDecimal(double nonNegative) {
    if (nonNegative == 0.0) return {};
    const QString e = QString::number(nonNegative, 'e', QLocale::FloatingPointShortest);
    const int ePos = e.indexOf(QLatin1Char('e'));
    Decimal d;
    d.digits = e.left(ePos);
    d.digits.remove(QLatin1Char('.'));
    // The exponent counts from after the first digit, point from before it, hence the 1: 402.1
    // prints as 4.021e+02 and gets point 3.
    d.point = e.mid(ePos + 1).toInt() + 1;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundDecimal(Decimal& d, int keep) {
    if (keep >= d.digits.size()) return;
    // The cut lies at least one place in front of the first digit, so the value is below a tenth
    // of the last place kept and rounds to zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (!up) return;
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == QLatin1Char('9')) d.digits[i--] = QLatin1Char('0');
    // Every kept digit was a 9, or none was kept. 9.995 cut to three digits turns "999" into
    // "1000" and point 1 into 2, which is 10.00; 0.005 cut to no digits becomes "1" with point -1,
    // which is 0.01.
    if (i < 0) {
        d.digits.prepend(QLatin1Char('1'));
        ++d.point;
    } else {
        d.digits[i] = QChar(d.digits[i].unicode() + 1);
    }
}

// Places before the first digit and after the last read as zero, so callers need not check how
// many digits are left.
QChar DigitAt(const Decimal& d, int i) {
    return i >= 0 && i < d.digits.size() ? d.digits[i] : QLatin1Char('0');
}

// Moves pos only on a match, which lets the parsers use it for optional separators by ignoring the
// result.
bool ScanChar(const QString& text, int& pos, QChar c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
}  // namespace

namespace FormatSettings {
FormatSettingsData Hungarian() {
    FormatSettingsData s;
    s.currencyString = QStringLiteral("Ft");
    s.thousandSeparator = QLatin1Char(',');
    s.decimalSeparator = QLatin1Char('.');
    s.dateSeparator = QLatin1Char('.');
    s.timeSeparator = QLatin1Char(':');
    s.shortDateFormat = QStringLiteral("yyyy.MM.dd");
    s.longDateFormat = QStringLiteral("yyyy MMMM dd, dddd");
    s.timeAMString = QStringLiteral("de");
    s.timePMString = QStringLiteral("du");
    s.shortTimeFormat = QStringLiteral("hh:mm");
    s.longTimeFormat = QStringLiteral("hh:mm:ss");
    s.shortMonthNames = {QStringLiteral("jan."), QStringLiteral("febr."), QStringLiteral("márc."),
                         QStringLiteral("ápr."), QStringLiteral("máj."),  QStringLiteral("jún."),
                         QStringLiteral("júl."), QStringLiteral("aug."),  QStringLiteral("szept."),
                         QStringLiteral("okt."), QStringLiteral("nov."),  QStringLiteral("dec.")};
    s.longMonthNames = {QStringLiteral("január"),  QStringLiteral("február"),   QStringLiteral("március"),
                        QStringLiteral("április"), QStringLiteral("május"),     QStringLiteral("június"),
                        QStringLiteral("július"),  QStringLiteral("augusztus"), QStringLiteral("szeptember"),
                        QStringLiteral("október"), QStringLiteral("november"),  QStringLiteral("december")};
    // Both lists of day names start with Sunday because FormatDateTime indexes them with
    // dayOfWeek() % 7.
    s.shortDayNames = {QStringLiteral("Vas"),  QStringLiteral("Hét"),  QStringLiteral("Kedd"),
                       QStringLiteral("Szer"), QStringLiteral("Csüt"), QStringLiteral("Pén"),
                       QStringLiteral("Szom")};
    // Monday is spelled with ô (U+00F4) as the business system has always shown it.
    s.longDayNames = {QStringLiteral("Vasárnap"), QStringLiteral("Hétf\u00F4"), QStringLiteral("Kedd"),
                      QStringLiteral("Szerda"),   QStringLiteral("Csütörtök"),  QStringLiteral("Péntek"),
                      QStringLiteral("Szombat")};
    return s;
}

void InstallHungarian() {
    // Assigns into the existing object, so a reference obtained earlier from Current() stays valid
    // but shows the new values.
    Installed() = Hungarian();
}

const FormatSettingsData& Current() {
    return Installed();
}
}  // namespace FormatSettings

TDateTime EncodeDate(int year, int month, int day) {
    return FromQDate(QDate(year, month, day));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    // The 60.0 makes the whole sum floating. Noon is 43200000 ms of 86400000, or 0.5. Ranges are
    // not checked here; TryStrToTime does that before it calls.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
}

TDateTime FromQDate(const QDate& date) {
    // An impossible date gives 0, which is also the number of 1899-12-30, so a caller that must
    // tell them apart tests the QDate first, as TryStrToDate does.
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

namespace {
// Whole days of a value. Values that are not finite or lie far beyond any date are not converted to an
// integer at all (that conversion is undefined); they give a day no date has.
constexpr double kBeyondEveryDate = 1e15;  // QDate ends near 7.8e11 days

std::optional<qint64> WholeDays(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) >= kBeyondEveryDate) return std::nullopt;
    // Truncation goes towards zero, so -1.25 belongs to day -1.
    return static_cast<qint64>(std::trunc(value));
}
}  // namespace

DaysAndMs SplitDateTime(TDateTime value) {
    // No date lies this far out; such values keep to a day that no conversion accepts.
    if (!WholeDays(value)) return {value < 0 ? -qint64(kBeyondEveryDate) : qint64(kBeyondEveryDate), 0};
    const double whole = std::trunc(value);
    // The fraction runs forward in time on either side of the epoch: -1.25 is day -1 with 21600000
    // ms, 1899-12-29 at 06:00.
    DaysAndMs out{static_cast<qint64>(whole), std::llround(std::fabs(value - whole) * kMsPerDay)};
    // Rounding to milliseconds can fill the day: 2.999999999999 gives 86400000 ms, which becomes
    // day 3 with 0 ms. Without the carry, ms would be no valid time of day.
    if (out.ms >= qint64(kMsPerDay)) {
        out.ms = 0;
        ++out.days;  // the next calendar day, also before 1899-12-30
    }
    return out;
}

TDateTime JoinDateTime(qint64 days, qint64 ms) {
    const double fraction = double(ms) / kMsPerDay;
    // The inverse of SplitDateTime: before the epoch the time is subtracted, so day -1 with
    // 21600000 ms gives -1.25 again.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

TDateTime FromQDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return 0.0;
    return JoinDateTime(kEpoch.daysTo(dateTime.date()), dateTime.time().msecsSinceStartOfDay());
}

QDate DateOf(TDateTime value) {
    const std::optional<qint64> days = WholeDays(value);
    // The time is cut off, not rounded: 2.999999999999 is still day 2 here, while ToQDateTime
    // carries it to day 3.
    return days ? kEpoch.addDays(*days) : QDate();
}

QDateTime ToQDateTime(TDateTime value) {
    // Values no date has split into a day beyond QDate's range, which gives no date here.
    const DaysAndMs split = SplitDateTime(value);
    const QDate date = kEpoch.addDays(split.days);
    if (!date.isValid()) return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(split.ms)));
}

TDateTime DatePart(TDateTime value) {
    return std::trunc(value);
}

TDateTime Today() {
    return FromQDate(ClockNow().date());
}

TDateTime Now() {
    return FromQDateTime(ClockNow());
}

QString FormatDateTime(const QString& pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings::Current());
}

// Walks the pattern once, taking a run of one letter, in either case, as a field whose length
// picks its form. A value that is no date gives an empty text.
QString FormatDateTime(const QString& pattern, TDateTime value, const FormatSettingsData& s) {
    const QDateTime dt = ToQDateTime(value);
    if (!dt.isValid()) return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int dow = d.dayOfWeek() % 7;  // 0 = Sunday
    QString out;
    QChar lastToken;
    int i = 0;
    const int n = pattern.size();
    auto count = [&](QChar c) {
        int k = 0;
        while (i + k < n && pattern[i + k].toUpper() == c.toUpper()) ++k;
        return k;
    };
    while (i < n) {
        const QChar c = pattern[i];
        QChar token = c.toUpper();
        if (token.unicode() < 128 && token.isLetter()) {
            // An M whose last preceding letter field was an hour means minutes: in "yyyy.MM.dd
            // hh:mm" the first pair is the month, the second the minute. Separators and quoted
            // text do not reset lastToken.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
            // Stored after the change to N, so another M following the minutes is a month again.
            lastToken = token;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && pattern[j] != c) ++j;
            out += pattern.mid(i + 1, j - i - 1);
            // A quote that is never closed takes the rest of the pattern; qMin keeps i from
            // passing the end.
            i = qMin(j + 1, n);
            continue;
        }
        switch (token.unicode()) {
            case 'Y': {
                const int k = count(c);
                // One or two letters give the last two digits of the year, three or more give
                // four: 2025 becomes "25" or "2025".
                out += k <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
                i += k;
                break;
            }
            case 'M': {
                const int k = count(c);
                // For the names, value() returns an empty text when a caller's settings hold too
                // short a list, where indexing would run past the end.
                if (k == 1)
                    out += QString::number(d.month());
                else if (k == 2)
                    out += Pad(d.month(), 2);
                else if (k == 3)
                    out += s.shortMonthNames.value(d.month() - 1);
                else
                    out += s.longMonthNames.value(d.month() - 1);
                i += k;
                break;
            }
            case 'D': {
                const int k = count(c);
                // Five d's or more, like t and c below, call this function again with a pattern
                // taken from s. Such a pattern must not lead back to itself, or the recursion
                // would not end.
                if (k == 1)
                    out += QString::number(d.day());
                else if (k == 2)
                    out += Pad(d.day(), 2);
                else if (k == 3)
                    out += s.shortDayNames.value(dow);
                else if (k == 4)
                    out += s.longDayNames.value(dow);
                else if (k == 5)
                    out += FormatDateTime(s.shortDateFormat, value, s);
                else
                    out += FormatDateTime(s.longDateFormat, value, s);
                i += k;
                break;
            }
            case 'H': {
                const int k = count(c);
                out += k == 1 ? QString::number(t.hour()) : Pad(t.hour(), 2);
                i += k;
                break;
            }
            case 'N': {
                const int k = count(c);
                out += k == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
                i += k;
                break;
            }
            case 'S': {
                const int k = count(c);
                out += k == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
                i += k;
                break;
            }
            case 'Z': {
                const int k = count(c);
                // 7 ms is "7" with one or two letters and "007" with three or more.
                out += k < 3 ? QString::number(t.msec()) : Pad(t.msec(), 3);
                i += k;
                break;
            }
            case 'T': {
                const int k = count(c);
                out += FormatDateTime(k == 1 ? s.shortTimeFormat : s.longTimeFormat, value, s);
                i += k;
                break;
            }
            case 'C':
                out += FormatDateTime(s.shortDateFormat, value, s);
                // At exactly midnight the time is left out: under the Hungarian settings 45000
                // gives "2023.03.15" and 45000.5 gives "2023.03.15 12:00:00".
                if (t.msecsSinceStartOfDay() != 0)
                    out += QLatin1Char(' ') + FormatDateTime(s.longTimeFormat, value, s);
                ++i;
                break;
            // Only "/" and ":" are replaced by the separators of the settings. A dot in a pattern
            // is copied as it stands, so "yyyy.MM.dd" does not follow dateSeparator.
            case '/':
                out += s.dateSeparator;
                ++i;
                break;
            case ':':
                out += s.timeSeparator;
                ++i;
                break;
            default:
                out += c;
                ++i;
                break;
        }
    }
    return out;
}

QString DateToStr(TDateTime value) {
    return FormatDateTime(FormatSettings::Current().shortDateFormat, value);
}

QString UpperAscii(const QString& text) {
    QString out = text;
    // Letters outside a to z keep their case: "á" stays "á".
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return out;
}

double RoundToSignificant(double value, int digits) {
    // Zero has no digits to round, and a value that is not finite has no decimal form; both go
    // back unchanged, as does a request for no digits.
    if (value == 0.0 || !std::isfinite(value) || digits <= 0) return value;
    Decimal d = ShortestDecimal(std::fabs(value));
    RoundDecimal(d, digits);
    // Rebuilds the number from its digits and point: 2.675 to three digits becomes "268" with
    // point 1, read as 0.268e1, or 2.68. The sign was taken off before and is put back below.
    const double rounded = QStringLiteral("0.%1e%2").arg(d.digits).arg(d.point).toDouble();
    return value < 0 ? -rounded : rounded;
}

QString MessageNumber(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    const double magnitude = std::fabs(value);
    // Outside this range fixed notation would be mostly zeros, so the exponent form is used: 402.1
    // gives "402,1" but 0.0000001 gives "1e-07".
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    QString text = QString::number(value, plain ? 'f' : 'e', QLocale::FloatingPointShortest);
    // The comma is fixed here and does not depend on the installed decimalSeparator.
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {
// Decimals of the shortest text that reads back as value (402.1: 1, 0.025412: 6).
int ShortestDecimals(double value) {
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}
}  // namespace

int DecimalsToTellApart(double a, double b) {
    // Starts from the more precise of the two values, but with no fewer than 2 and no more than 6
    // decimals: 402.1 and 402.15 start, and end, at 2.
    int decimals = std::clamp(std::max(ShortestDecimals(a), ShortestDecimals(b)), 2, 6);
    if (a == b) return decimals;
    // Adds decimals until the two texts differ: 1.00000001 and 1.00000002 look alike at 6 and 7
    // and part at 8. The bound ends the search for values such as 1e-40 and 2e-40.
    for (; decimals < 30; ++decimals)
        if (QString::number(a, 'f', decimals) != QString::number(b, 'f', decimals)) break;
    return decimals;
}

QString DecimalCommaText(double value, int decimals) {
    // Rounds by the double itself, not by its shortest digits as FormatGrouped2 does, so the two
    // can differ in the last place on a tie such as 2.675.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatGrouped2(double value) {
    const FormatSettingsData& s = FormatSettings::Current();
    if (!std::isfinite(value)) return QString::number(value);
    Decimal d = ShortestDecimal(std::fabs(value));
    // Keeps the digits before the point and two after it. Rounding may move d.point, so the loop
    // below has to read it afterwards: 999.995 goes from point 3 to 4 and is shown as 1,000.00.
    RoundDecimal(d, d.point + 2);
    QString whole;
    for (int i = 0; i < d.point; ++i) {
        // A separator goes wherever a multiple of three whole digits is still to come: 1234.5 has
        // three left after its first digit and gives 1,234.50.
        if (i > 0 && (d.point - i) % 3 == 0) whole += s.thousandSeparator;
        whole += DigitAt(d, i);
    }
    // Values below 1 have a point of 0 or less, so the loop adds nothing.
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // For 0.05 the point is -1: DigitAt returns 0 for place -1 and 5 for place 0, giving "05".
    const QString fraction = QString(DigitAt(d, d.point)) + DigitAt(d, d.point + 1);
    // A value that rounds to zero is shown without a sign.
    const bool negative = value < 0 && std::any_of(d.digits.begin(), d.digits.end(),
                                                   [](QChar c) { return c != QLatin1Char('0'); });
    return (negative ? QStringLiteral("-") : QString()) + whole + s.decimalSeparator + fraction;
}

bool TryStrToDate(const QString& text, TDateTime& out, std::optional<QChar> dateSeparator) {
    const QChar sep = dateSeparator.value_or(FormatSettings::Current().dateSeparator);
    const QString s = text.trimmed();
    int pos = 0, y = 0, m = 0, d = 0, yDigits = 0, digits = 0;
    if (!ScanNumber(s, pos, y, yDigits) || !ScanChar(s, pos, sep)) return false;
    if (!ScanNumber(s, pos, m, digits) || !ScanChar(s, pos, sep)) return false;
    if (!ScanNumber(s, pos, d, digits)) return false;
    ScanChar(s, pos, sep);  // a closing separator ("2025.03.14.") is accepted
    // Whatever is left over, such as a time after the date, makes the text no date.
    if (pos != s.size()) return false;
    // Goes by the number of digits typed, not by the value, so "0025" stays the year 25.
    if (yDigits <= 2) {
        // Two-digit years fall in the 100-year window centred on this year.
        const int current = ClockNow().date().year();
        // With 2025 as the current year, 75 becomes 2075 and stays, while 76 becomes 2076, lies
        // more than 50 years ahead and falls back to 1976. The last step serves the later half of
        // a century: in 2060, 05 becomes 2005 and then 2105.
        y += current / 100 * 100;
        if (y > current + 50) y -= 100;
        if (y < current - 50) y += 100;
    }
    const QDate date(y, m, d);
    // The scan checks only the shape; month 13 or 30 February is caught here.
    if (!date.isValid()) return false;
    out = FromQDate(date);
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& out, std::optional<QChar> timeSeparator) {
    const QChar sep = timeSeparator.value_or(FormatSettings::Current().timeSeparator);
    const QString s = text.trimmed();
    int pos = 0, h = 0, m = 0, sec = 0, ms = 0, digits = 0;
    if (!ScanNumber(s, pos, h, digits) || !ScanChar(s, pos, sep) || !ScanNumber(s, pos, m, digits))
        return false;
    // Seconds are optional, but a separator after the minutes requires them.
    if (ScanChar(s, pos, sep)) {
        if (!ScanNumber(s, pos, sec, digits)) return false;
        // The fraction uses the decimal separator of the settings, even when the caller gives its
        // own time separator, and is read as a count of milliseconds.
        if (ScanChar(s, pos, FormatSettings::Current().decimalSeparator) && !ScanNumber(s, pos, ms, digits))
            return false;
    }
    // 24:00 is refused, so an accepted time is always less than a whole day.
    if (pos != s.size() || h > 23 || m > 59 || sec > 59 || ms > 999) return false;
    out = EncodeTime(h, m, sec, ms);
    return true;
}

bool TryStrToInt(const QString& text, int& out) {
    int pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    // A sign alone is no number. Blanks are not trimmed, so a text with one at either end fails as
    // well.
    if (pos >= text.size()) return false;
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c.unicode() < '0' || c.unicode() > '9') return false;
        value = value * 10 + (c.unicode() - '0');
        // One more than INT_MAX is let through because "-2147483648" needs it; the range check
        // after the sign refuses it for a positive number. Stopping here also keeps a long row of
        // digits from overflowing value.
        if (value > qint64(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    out = static_cast<int>(value);
    return true;
}

bool TryStrToFloat(const QString& text, double& out, QChar decimalSeparator) {
    QByteArray c;  // rewritten with '.' so that strtod of the C locale can read it
    int pos = 0;
    const int n = text.size();
    if (pos < n && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+')))
        c += char(text[pos++].unicode());
    int mantissaDigits = 0;
    while (pos < n && text[pos].unicode() >= '0' && text[pos].unicode() <= '9')
        c += char(text[pos++].unicode()), ++mantissaDigits;
    // Any other separator stops the scan, and the test for the end of the text then fails: "402,1"
    // is no number when the separator is a dot.
    if (pos < n && text[pos] == decimalSeparator) {
        c += '.';
        ++pos;
        while (pos < n && text[pos].unicode() >= '0' && text[pos].unicode() <= '9')
            c += char(text[pos++].unicode()), ++mantissaDigits;
    }
    // Digits on either side of the separator count, so ".5" passes this test while "-" or a
    // separator alone does not.
    if (mantissaDigits == 0) return false;
    if (pos < n && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        c += 'e';
        ++pos;
        if (pos < n && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+')))
            c += char(text[pos++].unicode());
        int expDigits = 0;
        while (pos < n && text[pos].unicode() >= '0' && text[pos].unicode() <= '9')
            c += char(text[pos++].unicode()), ++expDigits;
        // An "e" needs an exponent after it: "1e" and "1e+" are refused.
        if (expDigits == 0) return false;
    }
    if (pos != n) return false;
    bool ok = false;
    const double v = QString::fromLatin1(c).toDouble(&ok);
    // A value too large for a double, such as 1e999, is refused instead of being returned as
    // infinity.
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}
