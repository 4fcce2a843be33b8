/*
 * Checks the banking calendar: the date of Easter Monday, which days are banking days, the day a
 * rate is stored under, and the first day of a catch-up. Expected values come from fixed tables
 * and from an Easter calculation kept apart from the program's, so a mistake in the program's rule
 * cannot slip into them. The tests share no state and run in any order. Date-times count days with
 * the time as a fraction, so adding 1 moves to the next day and adding EncodeTime sets the hour on
 * a midnight value.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "BankingCalendar.h"
#include "WizardWork.h"

namespace {
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

QString Show(TDateTime v) {
    // The weekday is included because a wrong result is mostly understood by whether it fell on a
    // weekend.
    return ToQDateTime(v).toString(QStringLiteral("yyyy-MM-dd ddd hh:mm:ss"));
}

// Easter Sunday by the anonymous Gregorian algorithm (Meeus/Jones/Butcher), written independently of
// the program's rule.
QDate MeeusEasterSunday(int year) {
    // For 2025: a = 11, b = 20, c = 25, d = 5, e = 0, g = 6, h = 23, l = 6 and m = 0, so 23 + 6 +
    // 114 = 143 gives month 4 and day 19 + 1, that is 20 April.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    // The 32 keeps the sum from going below zero, as h is at most 29 and k at most 3; a negative
    // operand would make % return a negative remainder.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // Is 1 only for a few late dates and then moves Easter a week earlier: for 1954 it turns 25
    // April into 18 April.
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}
}  // namespace

TEST(EasterMonday, KnownYears) {
    struct Case {
        int year;
        QDate easterMonday;
    };
    // 1954 and 1981 need the one-week correction, 2038 has the latest Easter Monday possible, and
    // in 2024 the Sunday is 31 March, so the Monday falls in the next month.
    const Case cases[] = {
        {2024, QDate(2024, 4, 1)},  {2025, QDate(2025, 4, 21)}, {1981, QDate(1981, 4, 20)},
        {1954, QDate(1954, 4, 19)}, {2019, QDate(2019, 4, 22)}, {2038, QDate(2038, 4, 26)},
        {2011, QDate(2011, 4, 25)}, {2008, QDate(2008, 3, 24)},
    };
    for (const Case& c : cases) EXPECT_EQ(DateOf(EasterMonday(c.year)), c.easterMonday) << c.year;
}

TEST(EasterMonday, IsAtMidnight) {
    const TDateTime v = EasterMonday(2025);
    // The other Easter tests compare through DateOf, which drops the time, and would not notice a
    // stray fraction of a day.
    EXPECT_EQ(v, DatePart(v));
}

TEST(EasterMonday, AgreesWithIndependentAlgorithm1900To2099) {
    for (int year = 1900; year <= 2099; ++year) {
        const QDate expected = MeeusEasterSunday(year).addDays(1);
        EXPECT_EQ(DateOf(EasterMonday(year)), expected) << year;
        // Needs no reference date, so it would also catch an error that both calculations share.
        EXPECT_EQ(DateOf(EasterMonday(year)).dayOfWeek(), Qt::Monday) << year;
    }
}

// Outside 1900-2099 the century terms of the rule take over; it must still match the Gregorian Easter.
TEST(EasterMonday, AgreesWithIndependentAlgorithmOutsideTheCentury) {
    // 1583 is the first full year of the Gregorian calendar; the years of the test above are
    // skipped.
    for (int year = 1583; year <= 4099; ++year) {
        if (year >= 1900 && year <= 2099) continue;
        EXPECT_EQ(DateOf(EasterMonday(year)), MeeusEasterSunday(year).addDays(1)) << year;
    }
}

TEST(IsBankingDay, Table) {
    struct Case {
        QDate date;
        bool banking;
        const char* why;
    };
    // Holidays stand beside ordinary neighbours, and Good Friday on both sides of its change, so a
    // missing holiday fails as surely as one too many. 3 August 2024 fixes that a Saturday stays
    // closed even when declared a working day.
    const Case cases[] = {
        {QDate(2025, 4, 18), false, "Good Friday"},
        {QDate(2025, 4, 17), true, "Maundy Thursday"},
        {QDate(2016, 3, 25), true, "Good Friday 2016, before it became a holiday"},
        {QDate(2017, 4, 14), false, "Good Friday 2017, the first as a holiday"},
        {QDate(2025, 4, 21), false, "Easter Monday"},
        {QDate(2025, 6, 9), false, "Whit Monday"},
        {QDate(2025, 6, 8), false, "Whit Sunday, a Sunday"},
        {QDate(2025, 6, 10), true, "Tuesday after Whit Monday"},
        {QDate(2024, 5, 20), false, "Whit Monday 2024"},
        {QDate(2024, 12, 24), true, "24 December, a Tuesday"},
        {QDate(2024, 12, 31), true, "31 December, a Tuesday"},
        {QDate(2024, 12, 25), false, "Christmas"},
        {QDate(2024, 12, 26), false, "Christmas, second day"},
        {QDate(2025, 1, 1), false, "New Year"},
        {QDate(2024, 3, 15), false, "National day, a Friday"},
        {QDate(2025, 5, 1), false, "Labour day"},
        {QDate(2025, 8, 20), false, "State foundation day"},
        {QDate(2025, 10, 23), false, "National day"},
        {QDate(2024, 11, 1), false, "All Saints, a Friday"},
        {QDate(2025, 1, 2), true, "ordinary Thursday"},
        {QDate(2024, 8, 19), true, "bridge Monday before 20 August is a banking day"},
        {QDate(2024, 8, 3), false, "a Saturday the state declared a working day"},
        {QDate(2025, 3, 15), false, "15 March on a Saturday"},
        {QDate(2025, 3, 14), true, "Friday before"},
        {QDate(2025, 3, 17), true, "Monday after"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBankingDay(FromQDate(c.date)), c.banking) << c.why;
}

TEST(IsBankingDay, NoWeekendDayIsEverABankingDay) {
    for (QDate d(2023, 1, 1); d <= QDate(2026, 12, 31); d = d.addDays(1)) {
        // Qt numbers the days from Monday as 1, so this takes Saturday (6) and Sunday (7).
        if (d.dayOfWeek() >= Qt::Saturday) {
            EXPECT_FALSE(IsBankingDay(FromQDate(d))) << d.toString(Qt::ISODate).toStdString();
        }
    }
}

// 2025: 104 weekend days; of the eleven holidays, 15 March and 1 November fall on a Saturday.
TEST(IsBankingDay, BankingDaysOf2025) {
    int count = 0;
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1)) count += IsBankingDay(FromQDate(d));
    // Nine holidays fall on weekdays, which leaves 252. The total also catches a closed day that
    // no table row names.
    EXPECT_EQ(count, 365 - 104 - 9);
}

// Good Friday, Easter Sunday less two days by the independent algorithm, is a holiday from 2017 on and a
// banking day before; a rate day's offset never forms a stored day onto it.
TEST(IsBankingDay, GoodFridayFrom2017AgreesWithIndependentAlgorithm) {
    for (int year = 2000; year <= 2099; ++year) {
        const QDate goodFriday = MeeusEasterSunday(year).addDays(-2);
        // Guards the test's own reference date; if it were wrong, the checks below would say
        // nothing about the calendar.
        ASSERT_EQ(goodFriday.dayOfWeek(), Qt::Friday) << year;
        EXPECT_EQ(IsBankingDay(FromQDate(goodFriday)), year < 2017) << year;
        // Holds in each year because this Thursday lies between 19 March and 22 April, clear of
        // the holidays on 15 March and 1 May. The Tuesday used below, 24 March to 27 April, is
        // clear of them too.
        EXPECT_TRUE(IsBankingDay(FromQDate(goodFriday.addDays(-1)))) << "Maundy Thursday " << year;
        if (year < 2017) continue;
        // Maundy Thursday: T+1 and T+2 both go past the holidays to the Tuesday after Easter Monday.
        const TDateTime thursday = FromQDate(goodFriday.addDays(-1));
        const TDateTime tuesday = FromQDate(goodFriday.addDays(4));
        EXPECT_EQ(FormRateDate(thursday, +1), tuesday) << year;
        // Thursday 11:45 plus two days is Saturday 11:45; the search moves on by whole days and
        // keeps the time.
        EXPECT_EQ(FormRateDate(thursday + EncodeTime(11, 45, 0), +2), tuesday + EncodeTime(11, 45, 0))
            << year;
        EXPECT_EQ(FormRateDate(FromQDate(goodFriday), 0), tuesday) << year;
        // the Tuesday after: T-2 would be Easter Sunday, T-1 Easter Monday
        EXPECT_EQ(FormRateDate(tuesday, -2), tuesday) << year;
    }
}

TEST(IsBankingDay, TimeOfDayDoesNotHideAHoliday) {
    // A holiday compared with the full value instead of its day would match at midnight only, and
    // these would pass as banking days.
    EXPECT_FALSE(IsBankingDay(D(2025, 4, 21) + EncodeTime(11, 30, 0)));
    EXPECT_FALSE(IsBankingDay(D(2025, 12, 25) + EncodeTime(23, 59, 59)));
    EXPECT_TRUE(IsBankingDay(D(2025, 4, 22) + EncodeTime(11, 30, 0)));
    EXPECT_FALSE(IsBankingDay(D(2025, 4, 19) + EncodeTime(11, 30, 0)));
}

TEST(FormRateDate, Examples) {
    struct Case {
        TDateTime rateDay;
        int offset;
        TDateTime expected;
    };
    // The offset counts calendar days, and the search from there goes forward even when the offset
    // is negative. Wednesday 23 April less two is Easter Monday, which moves on to the 22nd;
    // Monday 17 March less one is a Sunday, which returns to the 17th.
    const Case cases[] = {
        {D(2025, 3, 14), +1, D(2025, 3, 17)}, {D(2025, 3, 14), 0, D(2025, 3, 14)},
        {D(2025, 3, 17), -1, D(2025, 3, 17)}, {D(2025, 3, 17), -2, D(2025, 3, 17)},
        {D(2025, 4, 23), -2, D(2025, 4, 22)}, {D(2024, 12, 24), +1, D(2024, 12, 27)},
        {D(2025, 5, 31), 0, D(2025, 6, 2)},   {D(2025, 3, 19), -2, D(2025, 3, 17)},
        {D(2025, 3, 18), -2, D(2025, 3, 17)}, {D(2024, 12, 31), +1, D(2025, 1, 2)},
        {D(2025, 6, 6), +1, D(2025, 6, 10)},  {D(2025, 4, 17), +2, D(2025, 4, 22)},
        {D(2025, 4, 17), +1, D(2025, 4, 22)}, {D(2025, 4, 16), +2, D(2025, 4, 22)},
        {D(2025, 4, 16), +1, D(2025, 4, 17)}, {D(2016, 3, 24), +1, D(2016, 3, 25)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormRateDate(c.rateDay, c.offset), c.expected)
            << Show(c.rateDay).toStdString() << " " << c.offset << " gave "
            << Show(FormRateDate(c.rateDay, c.offset)).toStdString();
}

TEST(FormRateDate, KeepsTheTimeOfDay) {
    const TDateTime time = EncodeTime(11, 15, 30);
    EXPECT_EQ(FormRateDate(D(2025, 3, 14) + time, 0), D(2025, 3, 14) + time);
    EXPECT_EQ(FormRateDate(D(2025, 3, 14) + time, 1), D(2025, 3, 17) + time);
    // A publication time on Easter Monday still moves to the next banking day.
    EXPECT_EQ(FormRateDate(D(2025, 4, 21) + time, 0), D(2025, 4, 22) + time);
}

// Every record starts from the chosen offset again; the result is the first banking day on or after
// rate day + offset, never before it.
TEST(FormRateDate, FirstBankingDayOnOrAfterTheTarget) {
    for (QDate d(2024, 12, 1); d <= QDate(2025, 12, 31); d = d.addDays(1)) {
        for (int offset = -2; offset <= 2; ++offset) {
            const TDateTime r = FromQDate(d);
            const TDateTime got = FormRateDate(r, offset);
            // Stops the test at a result before the target, since the loop below would then have
            // nothing to look at and would pass.
            ASSERT_GE(got, r + offset) << d.toString(Qt::ISODate).toStdString() << " " << offset;
            EXPECT_TRUE(IsBankingDay(got));
            // Together with the two checks above this leaves one possible answer: on or after the
            // target, a banking day, and no banking day skipped. It does not run at all when the
            // target itself is a banking day.
            for (TDateTime between = r + offset; between < got; between += 1)
                EXPECT_FALSE(IsBankingDay(between)) << Show(between).toStdString();
        }
    }
}

TEST(FormRateDate, SeveralRecordsDoNotInfluenceEachOther) {
    // 7 March is a Friday, so the weekend stretches its one day to three; the next record, Monday
    // the 10th, must still move by one day to the 11th.
    const TDateTime rateDays[] = {D(2025, 3, 7), D(2025, 3, 10), D(2025, 3, 14), D(2025, 3, 17)};
    const TDateTime expected[] = {D(2025, 3, 10), D(2025, 3, 11), D(2025, 3, 17), D(2025, 3, 18)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FormRateDate(rateDays[i], +1), expected[i]) << i;
}

TEST(CatchUpFirstDay, AWeekBeforeTheLatestStoredDayAtMostAYearBack) {
    // A latest of 0 stands for nothing stored and gives 1 January of today's year. The fractions
    // on some inputs check that the result is a whole day. A latest of 20 November less a week
    // would be 13 November, past today, so today is expected instead.
    const struct {
        const char* name;
        TDateTime latest, today, expected;
    } cases[] = {
        {"a week before the latest", D(2026, 10, 20) + 0.5, D(2026, 10, 28) + 0.4, D(2026, 10, 13)},
        {"nothing stored: 1 January", 0, D(2026, 10, 28), D(2026, 1, 1)},
        {"nothing stored on 1 January", 0, D(2027, 1, 1) + 0.25, D(2027, 1, 1)},
        {"across the turn of the year", D(2026, 12, 31), D(2027, 1, 4), D(2026, 12, 24)},
        {"at most 366 days back", D(2024, 3, 1), D(2026, 10, 28), D(2026, 10, 28) - 366},
        {"a stored day after today: today", D(2026, 11, 20), D(2026, 10, 28), D(2026, 10, 28)},
    };
    for (const auto& c : cases) EXPECT_EQ(CatchUpFirstDay(c.latest, c.today), c.expected) << c.name;
}
