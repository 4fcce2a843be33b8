/*
 * Turns a bank's fetched list of rates into one with a single record for each currency and day, or
 * into a Hungarian text saying why the whole list is refused. CheckAnswerRates first walks the
 * list, validating each record and remembering the place of the first one of its currency and day,
 * then removes the repeats in a second pass. The helpers above it compare records and word the
 * refusals.
 */
#include "AnswerChecks.h"

#include <QHash>
#include <cmath>

namespace {

const QString kRefused = QStringLiteral(", ezért az árfolyamok nem írhatók be. Az adatbázis nem változott.");

QString DayText(TDateTime day) {
    return day != 0 ? DateToStr(day) : QStringLiteral("ismeretlen nap");
}

// Sell and buy appear only when one of them differs from the middle, and the unit only when it is
// not 1, so a reference rate reads as a bare number.
QString RatesText(const FetchedRate& rate) {
    const auto number = MessageNumber;
    QString text = number(rate.shown.middle);
    if (rate.shown.sell != rate.shown.middle || rate.shown.buy != rate.shown.middle)
        text +=
            QStringLiteral(" (eladási %1, vételi %2)").arg(number(rate.shown.sell), number(rate.shown.buy));
    if (rate.unit != 1) text += QStringLiteral(" / %1 egység").arg(rate.unit);
    return text;
}

bool SameRate(const FetchedRate& a, const FetchedRate& b) {
    return a.unit == b.unit && a.rates == b.rates && a.shown == b.shown;
}

}  // namespace

bool IsCurrencyCode(const QString& code) {
    if (code.size() != 3) return false;
    for (const QChar c : code)
        if (c.unicode() < 'A' || c.unicode() > 'Z') return false;
    return true;
}

bool IsUnreadable(const UnitRates& rates) {
    return std::isnan(rates.sell) || std::isnan(rates.buy) || std::isnan(rates.middle);
}

std::optional<QString> CheckAnswerRates(QList<FetchedRate>& rates, const QStringList* asked) {
    // A query that named no currency asked for any.
    if (asked && asked->isEmpty()) asked = nullptr;
    QHash<QString, bool> wanted;
    if (asked)
        for (const QString& code : *asked) wanted.insert(code, true);
    // The first record of each currency and day, by its place in rates.
    QHash<QPair<QString, qint64>, qsizetype> first;
    first.reserve(rates.size());
    QList<qsizetype> repeated;
    for (qsizetype i = 0; i < rates.size(); ++i) {
        const FetchedRate& rate = rates[i];
        if (!IsCurrencyCode(rate.code))
            return QStringLiteral(
                       "A bank válaszában egy %1 napi árfolyam devizakódja („%2”) nem három betű "
                       "(A-Z)%3")
                .arg(DayText(rate.day), rate.code, kRefused);
        if (asked && !wanted.contains(rate.code))
            return QStringLiteral(
                       "A bank válasza a(z) %1 %2 napi árfolyamát is tartalmazza, pedig a "
                       "lekérdezés nem kérte%3")
                .arg(rate.code, DayText(rate.day), kRefused);
        // Without asked, an unreadable rate is not refused here and stays in the list, marked as
        // not a number.
        if (asked && IsUnreadable(rate.rates))
            return QStringLiteral("A(z) %1 %2 napi árfolyama nem olvasható a bank válaszából%3")
                .arg(rate.code, DayText(rate.day), kRefused);
        // The floor drops the time of day: records at 45000.25 and 45000.75 share the key 45000
        // and must agree.
        const QPair<QString, qint64> key{rate.code, static_cast<qint64>(std::floor(rate.day))};
        const auto found = first.constFind(key);
        if (found == first.cend()) {
            first.insert(key, i);
            continue;
        }
        const FetchedRate& earlier = rates[*found];
        if (!SameRate(earlier, rate))
            return QStringLiteral(
                       "A bank válasza a(z) %1 %2 napi árfolyamát kétszer, két különböző értékkel "
                       "adja meg (%3 és %4)%5")
                .arg(rate.code, DayText(rate.day), RatesText(earlier), RatesText(rate), kRefused);
        // Places are added in ascending order, which the removal pass relies on. The entry in
        // first stays that of the earliest record: equal records at 0, 2 and 3 give repeated {2,
        // 3}.
        repeated << i;
    }
    // Nothing has changed rates up to here, so a refusal or an answer without repeats leaves the
    // list as it came.
    if (repeated.isEmpty()) return std::nullopt;
    QList<FetchedRate> kept;
    kept.reserve(rates.size() - repeated.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < rates.size(); ++i) {
        if (next < repeated.size() && repeated[next] == i) {
            ++next;
            continue;
        }
        kept.append(std::move(rates[i]));
    }
    rates = std::move(kept);
    return std::nullopt;
}
