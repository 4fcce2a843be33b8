#include "BankingCalendar.h"

#include <array>

namespace {
// Good Friday has been a public holiday in Hungary since 2017; before, it was a working day.
constexpr int kFirstYearOfGoodFriday = 2017;
}  // namespace

TDateTime EasterMonday(int year) {
    // Gauss's rule. The century terms give the constants 24 and 5 for 1900-2099 and keep the rule right
    // for Gregorian years outside that range too.
    const int k = year / 100;
    const int p = (13 + 8 * k) / 25;
    const int q = k / 4;
    // For 2024: k = 20, p = 6, q = 5, so M = 24 and N = 5; then a = 4, b = 5 and day = 31, which
    // makes Easter Monday 1 April. Adding 30 before the second % keeps a negative remainder out.
    const int M = ((15 + k - p - q) % 30 + 30) % 30;
    const int N = ((4 + k - q) % 7 + 7) % 7;
    const int golden = year % 19;
    const int a = (19 * golden + M) % 30;
    const int b = (2 * (year % 4) + 4 * (year % 7) + 6 * a + N) % 7;
    int day = 22 + a + b;
    int month = 3;
    if (day > 31) {
        day -= 31;
        month = 4;
    }
    // Gauss's two exceptions: 26 April becomes 19 April, and 25 April can become 18 April, as in
    // 1954 (a = 28, b = 6, golden = 16).
    if (month == 4 && (day == 26 || (a == 28 && b == 6 && golden > 10))) day -= 7;
    return EncodeDate(year, month, day) + 1;
}

bool IsBankingDay(TDateTime date) {
    const QDate d = DateOf(date);
    const TDateTime day = DatePart(date);
    const int y = d.year();
    const TDateTime easterMonday = EasterMonday(y);
    const std::array<TDateTime, 10> holidays = {
        EncodeDate(y, 1, 1),   EncodeDate(y, 3, 15),  easterMonday,          EncodeDate(y, 5, 1),
        easterMonday + 49,     EncodeDate(y, 8, 20),  EncodeDate(y, 10, 23), EncodeDate(y, 11, 1),
        EncodeDate(y, 12, 25), EncodeDate(y, 12, 26),
    };
    for (TDateTime holiday : holidays)
        if (day == holiday) return false;
    if (y >= kFirstYearOfGoodFriday && day == easterMonday - 3) return false;
    const int dow = d.dayOfWeek();  // 1 = Monday ... 7 = Sunday
    return dow != Qt::Saturday && dow != Qt::Sunday;
}

TDateTime FormRateDate(TDateTime rateDay, int offset) {
    // The search only moves forward, even for a negative offset: a Monday rate with offset -1
    // lands on Sunday and returns to Monday, if that is a banking day.
    int k = offset;
    while (!IsBankingDay(rateDay + k)) ++k;
    return rateDay + k;
}

int BankingDaysBetween(TDateTime first, TDateTime last, int atMost) {
    int count = 0;
    for (TDateTime day = DatePart(first) + 1; day < DatePart(last) && count < atMost; day += 1)
        if (IsBankingDay(day)) ++count;
    return count;
}
