/*
 * Decides whether the texts and prices an import is about to write can be stored, touching neither
 * the database nor its input. InsertCurrentRates and InsertHistoryRates call these checks before
 * their first write; each check returns silently or throws an AppError of kind Data, which ends
 * the run. Currency codes, currency names and bank codes all pass through one helper that tests
 * length first and character set second. Prices go through RequireStorableRate, which stops at the
 * first fault, so its order decides which message the user sees.
 */
#include "RateChecks.h"

#include <cmath>

#include "AppError.h"
#include "RateStatements.h"
#include "Windows1250.h"

namespace {

constexpr int kCurrencyCodeLength = 5;   // DEVIZA.KOD, ARFOLYAM.DKOD and DKKOD
constexpr int kCurrencyNameLength = 30;  // DEVIZA.NEV
constexpr int kBankCodeLength = 10;      // VHELY.KOD, ARFOLYAM.BANK
const QString kNotWritten = QStringLiteral(", ezért az árfolyamok nem írhatók be.");

bool FitsCharacterSet(const QString& text) {
    bool representable = false;
    // The encoder reports through the flag whether the whole text has a Windows-1250 form. A NUL
    // character does have one, so it is looked for separately in the bytes.
    const QByteArray bytes = EncodeWindows1250(text, &representable);
    return representable && !bytes.contains('\0');
}

QString ValueText(double value) {
    return MessageNumber(value);
}

// Length and character set of a text for a column; what names the text in the message.
void RequireStorableText(const QString& text, int length, const QString& what) {
    // Only an upper limit is tested: an empty text passes, so a caller that needs a non-empty code
    // has to check that itself.
    if (text.size() > length)
        throw AppError(QStringLiteral("%1 nem fér el a Varkeno Ügyviteli Rendszer 2025 adatbázisában: "
                                      "legfeljebb %2 karakter lehet%3")
                           .arg(what)
                           .arg(length)
                           .arg(kNotWritten),
                       FailureKind::Data);
    if (!FitsCharacterSet(text))
        throw AppError(
            QStringLiteral("%1 olyan karaktert tartalmaz, amelyet a Varkeno Ügyviteli Rendszer 2025 "
                           "adatbázisa nem tud tárolni (Windows-1250 kódolás)%2")
                .arg(what, kNotWritten),
            FailureKind::Data);
}

}  // namespace

bool IsPlausibleRate(double value) {
    // FormDayRows stores 1 / middle as the reversed rate, so the reverse has to be in bounds too.
    // A price of 400 passes with its reverse 0.0025; 0.0000000005 is below the limit itself but
    // fails because its reverse is 2000000000. NaN already fails isfinite.
    return std::isfinite(value) && value > 0 && std::isnormal(1 / value) && value < kRateLimit &&
           1 / value < kRateLimit;
}

void RequireStorableCurrencyCode(const QString& code, const QString& context) {
    RequireStorableText(code, kCurrencyCodeLength,
                        QStringLiteral("A(z) „%1” devizakód (%2)").arg(code, context));
}

void RequireCreatableCurrency(const QString& code) {
    const QString context = QStringLiteral("új devizanem");
    // The code is checked in the case CreateCurrency writes it, because changing case can change
    // the length: a five-character code ending in ß becomes six characters in upper case.
    RequireStorableCurrencyCode(code.toUpper(), context);
    RequireStorableText(code.toLower(), kCurrencyNameLength,
                        QStringLiteral("A(z) „%1” devizanév (%2)").arg(code.toLower(), context));
}

void RequireStorableBankCode(const QString& code) {
    RequireStorableText(code, kBankCodeLength, QStringLiteral("A(z) „%1” bankkód").arg(code));
}

void RequireStorableRate(const RateToStore& rate) {
    // Day 0 is tested for only further down, so the messages before that need a wording for it
    // instead of a date of 1899.
    const QString dayText = rate.day != 0 ? DateToStr(rate.day) : QStringLiteral("ismeretlen nap");
    if (rate.code.isEmpty())
        throw AppError(QStringLiteral("A bank egyik árfolyamához (%1, középárfolyam: %2) nem tartozik "
                                      "devizakód%3")
                           .arg(dayText, ValueText(rate.rates.middle), kNotWritten),
                       FailureKind::Data);
    // The bank wrote a rate (or its unit) that could not be read: no rate of one unit can be formed.
    if (!rate.rateName.isEmpty() && std::isnan(rate.rates.middle))
        throw AppError(QStringLiteral("A(z) %1 %2a (%3) nem olvasható a bank válaszából%4")
                           .arg(rate.code, rate.rateName, dayText, kNotWritten),
                       FailureKind::Data);
    // Catches a NaN in sell or buy as well, and in middle when the rate has no name of its own. It
    // has to come before the plausibility test, which would also refuse NaN but call the price
    // unacceptable instead of unreadable.
    if (std::isnan(rate.rates.sell) || std::isnan(rate.rates.buy) || std::isnan(rate.rates.middle))
        throw AppError(QStringLiteral("A(z) %1 árfolyama (%2) nem olvasható a bank válaszából (eladási: %3, "
                                      "vételi: %4, közép: %5)%6")
                           .arg(rate.code, dayText, ValueText(rate.rates.sell), ValueText(rate.rates.buy),
                                ValueText(rate.rates.middle), kNotWritten),
                       FailureKind::Data);
    if (!rate.unitKnown)
        throw AppError(QStringLiteral("A(z) %1 árfolyamának egysége ismeretlen (%2): a bank nem adta meg, "
                                      "hány egységre szól a(z) %3 forintos árfolyam%4")
                           .arg(rate.code, dayText, ValueText(rate.rates.middle), kNotWritten),
                       FailureKind::Data);
    RequireRateDay(rate.day, rate.code);
    const std::pair<QString, double> prices[] = {{QStringLiteral("eladási árfolyama"), rate.rates.sell},
                                                 {QStringLiteral("vételi árfolyama"), rate.rates.buy},
                                                 {QStringLiteral("középárfolyama"), rate.rates.middle}};
    // Tested in the order sell, buy, middle: with 410, 0 and 400 the message names the buy rate. A
    // rate with a name of its own is called by that name whichever of the three fails.
    for (const auto& [kind, value] : prices)
        if (!IsPlausibleRate(value))
            throw AppError(
                QStringLiteral("A(z) %1 %2 (%3) nem elfogadható: %4. Egy egység ára csak "
                               "0-nál nagyobb véges szám lehet, amely és amelynek a fordítottja is "
                               "kisebb, mint %5%6")
                    .arg(rate.code, rate.rateName.isEmpty() ? kind : rate.rateName + QStringLiteral("a"),
                         dayText, ValueText(value), ValueText(kRateLimit), kNotWritten),
                FailureKind::Data);
    RequireStorableCurrencyCode(rate.code, dayText);
}
