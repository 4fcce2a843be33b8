#include "DayRows.h"

#include <QHash>

#include "BankingCalendar.h"
#include "FetchedRates.h"
#include "RateChecks.h"

void FormDayRows(const QList<FetchedRate>& rates, const QList<FetchedRate>& answer,
                 const DayRowChoices& choices,
                 const std::function<void(const FetchedRate& rate, const FormedRateRow& row)>& row,
                 const std::function<void()>& rateDone) {
    const QString& bookCurrency = choices.bookCurrency;
    const QString huf = QStringLiteral("HUF");
    // The book currency's middle rate of each day, looked up once per day rather than once per rate.
    QHash<TDateTime, double> crossBaseOfDay;
    for (const FetchedRate& rate : rates) {
        const QString& code = rate.code;
        const UnitRates& unit = rate.rates;
        if (unit.priced()) {
            const TDateTime d = FormRateDate(rate.day, choices.dateOffset);
            const TDateTime day = DatePart(rate.day);
            if (!crossBaseOfDay.contains(day))
                crossBaseOfDay.insert(
                    day, IsHuf(bookCurrency) ? 0 : FindBookCurrencyRate(bookCurrency, answer, rate.day));
            const double crossBase = crossBaseOfDay.value(day);
            // All three rows of a rate under one date-time: the formed date, with the time of day of a
            // bank that dates its rates by the hour (OTP's validity), midnight for the others.
            row(rate, {RateRowKind::Bank, {d, choices.bankCode, code, huf}, unit});
            if (crossBase != 0 && choices.createCrossRates && code != bookCurrency) {
                const double middle = unit.middle / crossBase;
                row(rate, {RateRowKind::Cross,
                           {d, choices.bankCode, code, bookCurrency},
                           {middle, middle, middle}});
            }
            if (choices.createReversedRates && (choices.reversedOfBookCurrency || code != bookCurrency)) {
                const double middle = 1 / unit.middle;
                row(rate,
                    {RateRowKind::Reversed, {d, choices.bankCode, huf, code}, {middle, middle, middle}});
            }
        }
        if (rateDone) rateDone();
    }
}
