#include "OtpSource.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cmath>
#include <limits>

#include "AppError.h"
#include "OtpReader.h"
#include "RateSession.h"

namespace {
const QString kRefused = QStringLiteral(", ezért az árfolyamok nem írhatók be. Az adatbázis nem változott.");

// Two unreadable prices are the same text the bank could not be read from.
bool SamePrice(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Two prices of one kind as the message shows them, with the decimals that tell them apart; one the bank
// could not be read from as "olvashatatlan".
QString PricePair(double a, double b) {
    const int decimals = std::isnan(a)   ? DecimalsToTellApart(b, b)
                         : std::isnan(b) ? DecimalsToTellApart(a, a)
                                         : DecimalsToTellApart(a, b);
    auto text = [decimals](double value) {
        return std::isnan(value) ? QStringLiteral("olvashatatlan") : DecimalCommaText(value, decimals);
    };
    return text(a) + QStringLiteral(" és ") + text(b);
}

// The prices in which two rows of one currency differ, each as "név: a és b"; empty when they agree.
QStringList DifferingPrices(const TOTPCurrencyRecord& a, const TOTPCurrencyRecord& b) {
    const struct {
        const char* name;
        double TOTPCurrencyRecord::*field;
    } prices[] = {{"közép", &TOTPCurrencyRecord::Middle},
                  {"deviza eladási", &TOTPCurrencyRecord::CurrencySale},
                  {"deviza vételi", &TOTPCurrencyRecord::CurrencyBuy},
                  {"valuta eladási", &TOTPCurrencyRecord::CashSale},
                  {"valuta vételi", &TOTPCurrencyRecord::CashBuy},
                  {"csekk eladási", &TOTPCurrencyRecord::ChequeSale},
                  {"csekk vételi", &TOTPCurrencyRecord::ChequeBuy}};
    QStringList differing;
    if (a.PriceQty != b.PriceQty)
        differing << QStringLiteral("egység: %1 és %2").arg(a.PriceQty).arg(b.PriceQty);
    for (const auto& price : prices)
        if (!SamePrice(a.*price.field, b.*price.field))
            differing << QString::fromUtf8(price.name) + QStringLiteral(": ") +
                             PricePair(a.*price.field, b.*price.field);
    return differing;
}

// Two rows of one version valid from the same moment with different prices: nothing tells which one the
// bank meant.
[[noreturn]] void RefuseContradiction(const TOTPCurrencyRecord& row, const QStringList& differing) {
    throw AppError(
        QStringLiteral("A bank válasza a(z) %1 %2 napi árfolyamának %3. verzióját (érvényesség: %4) "
                       "kétszer, két különböző értékkel adja meg (%5)%6")
            .arg(row.Code, DateToStr(row.DateTime), QString::number(*row.Version),
                 FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn"), row.DateTime),
                 differing.join(QStringLiteral("; ")), kRefused),
        FailureKind::Data);
}
}  // namespace

SourceInfo OtpSource::OtpBank() {
    SourceInfo info{
        QStringLiteral("OTP"),
        QStringLiteral("OTP Bank (OTP)"),
        QStringLiteral("Országos TakarékPénztár"),
        QStringLiteral("Országos TakarékPénztár"),
        {QStringLiteral("Deviza"), QStringLiteral("Valuta"), QStringLiteral("Csekk")},
        false,
        false,
        // Banks whose rates the program takes from OTP's download.
        {QStringLiteral("BB"), QStringLiteral("CITI"), QStringLiteral("KHB"), QStringLiteral("MKB")}};
    info.answersRange = true;
    return info;
}

OtpSource::OtpSource() : OtpSource(OtpBank(), OtpReader::OwnAddress(), OtpReader::PublicRatesPage()) {}

OtpSource::OtpSource(SourceInfo info, SourceAddress address, QString ratesPage)
    : info_(std::move(info)), address_(std::move(address)), ratesPage_(std::move(ratesPage)) {}

TOTPCurrencyList OtpSource::LatestVersions(const TOTPCurrencyList& rows) {
    TOTPCurrencyList latest;
    QHash<QString, qsizetype> placeOf;
    // Every version of every currency met so far, by its validity: a row that contradicts an earlier one
    // of the same version refuses the answer even when a later version supersedes both.
    QHash<QString, qsizetype> versionOf;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TOTPCurrencyRecord& row = rows[i];
        if (row.Version) {
            const QString key = QStringLiteral("%1|%2|%3")
                                    .arg(row.Code)
                                    .arg(*row.Version)
                                    .arg(qRound64(row.DateTime * 24 * 60 * 60 * 1000));
            const auto seen = versionOf.constFind(key);
            if (seen == versionOf.cend()) {
                versionOf.insert(key, i);
            } else {
                const QStringList differing = DifferingPrices(rows[*seen], row);
                if (!differing.isEmpty()) RefuseContradiction(row, differing);
            }
        }
        const auto found = placeOf.constFind(row.Code);
        if (found == placeOf.cend()) {
            placeOf.insert(row.Code, latest.size());
            latest.append(row);
            continue;
        }
        TOTPCurrencyRecord& kept = latest[*found];
        if (row.Version.value_or(-1) >= kept.Version.value_or(-1)) kept = row;
    }
    return latest;
}

FetchedRate OtpSource::RateOf(const TOTPCurrencyRecord& row, const CurrentRequest& request) const {
    const int rateType = static_cast<int>(info_.rateTypes.indexOf(request.rateType));
    const QuotedPair pair = QuotedPairOf(row, rateType);
    // Prices without a readable unit give no rate of one unit that could be written.
    const double unreadable = std::numeric_limits<double>::quiet_NaN();
    return {row.Code,
            row.Name,
            row.DateTime,
            row.PriceQty,
            row.PriceQty != 0 ? RatesOfUnit(row, rateType, request.onlyMiddle)
                              : UnitRates{unreadable, unreadable, unreadable},
            {pair.sell, pair.buy, row.Middle},
            row.Version};
}

TOTPCurrencyList OtpSource::LatestVersionsPerDay(const TOTPCurrencyList& rows) {
    QHash<qint64, TOTPCurrencyList> ofDay;
    QList<qint64> days;
    for (const TOTPCurrencyRecord& row : rows) {
        // The whole-day number is the key, so 45000.25 and 45000.75 fall into one group. The
        // separate list keeps the days in order of first appearance, which a QHash does not.
        const auto day = static_cast<qint64>(DatePart(row.DateTime));
        if (!ofDay.contains(day)) days.append(day);
        ofDay[day].append(row);
    }
    TOTPCurrencyList latest;
    for (qint64 day : days) latest.append(LatestVersions(ofDay.value(day)));
    return latest;
}

TOTPCurrencyList OtpSource::Download(FetchTools& tools, const QString& address, SourceAnswer& answer) const {
    // The file is removed (a planted link itself, never its target) and made anew below, exclusively.
    QDir().mkpath(tools.tempDir);
    const QString tempPath = tools.tempFile;
    QFile::remove(tempPath);

    QFile temp(tempPath);
    const bool created = temp.open(QIODevice::ReadWrite | QIODevice::NewOnly,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::optional<bool> downloaded = DownloadInto(tools, address, temp, created, tempPath, answer);

    // Only what this fetch wrote is read back, through the handle that created the file, a line at a time;
    // a download that failed after the file was made leaves what arrived to be read as it is.
    TOTPCurrencyList rows;
    if (created) {
        const bool closeDelimited = downloaded.value_or(false);
        if (!downloaded) temp.seek(0);
        OtpReader reader;
        const std::optional<OtpReader::DateResult> date = reader.ReadDate(temp, tools.today);
        temp.close();
        if (date && closeDelimited && reader.EndsInsideRow()) {
            // Only the server's close ended this body, and it ended inside a row: the rest is missing.
            answer.errors << RateSession::DownloadErrorText(address, RateSession::kCutShortMessage);
        } else if (date) {
            answer.current = date->current;
            answer.dateTime = date->dateTime;
            reader.ReadRows(OtpReader::SampleList(), date->dateTime, rows);
        }
    }
    return rows;
}

SourceAnswer OtpSource::FetchCurrent(FetchTools& tools, const CurrentRequest& request) const {
    SourceAnswer answer;
    const QString address = OtpReader::Address(address_.Resolved(), tools.today);
    const TOTPCurrencyList rows = Download(tools, address, answer);
    // Every day the download holds keeps its rows: the fetch step refuses today's rates of more than one
    // day, which taking each currency's latest row alone would hide.
    for (const TOTPCurrencyRecord& row : LatestVersionsPerDay(rows))
        answer.rates.append(RateOf(row, request));
    // The bank's own page of rates to look at; without one, the page the rates were asked from.
    if (answer.rates.isEmpty())
        answer.errors << RateSession::kAnalysisErrorMessage + QStringLiteral("\n\n") +
                             (ratesPage_.isEmpty() ? address : ratesPage_);
    return answer;
}

SourceAnswer OtpSource::FetchRange(FetchTools& tools, const RangeRequest& request) const {
    SourceAnswer answer;
    const TOTPCurrencyList rows =
        Download(tools, OtpReader::RangeAddress(address_.Resolved(), request.from, request.to), answer);
    // Every row of a range says which day it is of: a row without a readable validity could be of any
    // day of the range, and is not taken for the file's day.
    for (const TOTPCurrencyRecord& row : rows)
        if (!row.OwnValidity)
            throw AppError(QStringLiteral("A(z) %1 időszakra szóló letöltésében a(z) %2 egyik sorának "
                                          "„Érvényesség” mezője („%3”) nem olvasható dátumként és időként "
                                          "(éééé.hh.nn óó:pp), így nem tudható, melyik nap árfolyama%4")
                               .arg(info_.code, row.Code, row.ValidityCell, kRefused),
                           FailureKind::Data);
    const CurrentRequest pricing{request.rateType.isEmpty() ? info_.rateTypes.first() : request.rateType,
                                 request.onlyMiddle};
    for (const TOTPCurrencyRecord& row : LatestVersionsPerDay(rows))
        if (request.everyCurrency || request.currencies.contains(row.Code))
            answer.rates.append(RateOf(row, pricing));
    // Whether any day of the range is in it is no matter here; an empty answer is judged by the fetch step.
    answer.current = true;
    answer.dateTime = 0;
    return answer;
}

TDateTime OtpSource::FirstPublishedDay() const {
    // The day the bank was founded; a bank given OTP's format has published no earlier in it.
    return EncodeDate(1949, 3, 1);
}
