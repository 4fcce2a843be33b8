#include "EcbSource.h"

#include <QDir>
#include <QTemporaryFile>

#include "AppError.h"
#include "RateSession.h"

namespace {

FetchedRate RateOf(const EcbRate& rate) {
    const UnitRates reference{rate.middle, rate.middle, rate.middle};
    return {rate.code, QString(), rate.day, 1, reference, reference, std::nullopt};
}

}  // namespace

EcbSource::EcbSource()
    : info_{QStringLiteral("EKB"),
            QStringLiteral("Európai Központi Bank (EKB)"),
            QStringLiteral("Európai Központi Bank"),
            QStringLiteral("Európai Központi Bank"),
            {QStringLiteral("Referencia")},
            true,
            true,
            {}} {
    info_.answersRange = true;
    // The euro reference rate stands for sell, buy and middle alike; it is none of them.
    info_.rateName = QStringLiteral("referencia-árfolyam");
}

std::optional<EcbRates> EcbSource::Fetch(FetchTools& tools, EcbReader::File file, std::optional<EcbDays> days,
                                         SourceAnswer& answer) const {
    const QString address = EcbReader::Address(file);
    // The whole history is several megabytes: it goes to a file of this fetch's own and is read from there
    // as a stream.
    QDir().mkpath(tools.tempDir);
    QTemporaryFile temp(QDir(tools.tempDir).filePath(QStringLiteral("ekb-XXXXXX.xml")));
    const bool opened = temp.open();
    const std::optional<bool> downloaded =
        DownloadInto(tools, address, temp, opened, temp.fileTemplate(), answer);
    if (!downloaded) return std::nullopt;
    const bool closeDelimited = *downloaded;
    try {
        return file == EcbReader::File::Daily ? EcbReader::ReadDaily(temp) : EcbReader::Read(temp, days);
    } catch (const EcbFileEndsEarly& e) {
        // Only the server's close ended this body, before the file's end: the rest did not arrive, as with
        // any other download cut short. A file that came whole to its announced length and still ends early
        // is the bank's.
        if (closeDelimited)
            answer.errors << RateSession::DownloadErrorText(address, RateSession::kClosedBeforeEndMessage);
        else
            answer.AddError(e.message() + QStringLiteral("\n\n") + address, e.kind());
        return std::nullopt;
    } catch (const AppError& e) {
        answer.AddError(e.message() + QStringLiteral("\n\n") + address, e.kind());
        return std::nullopt;
    }
}

SourceAnswer EcbSource::FetchCurrent(FetchTools& tools, const CurrentRequest&) const {
    SourceAnswer answer;
    const std::optional<EcbRates> read = Fetch(tools, EcbReader::File::Daily, std::nullopt, answer);
    if (!read) return answer;
    // A day without a forint rate gives no rates to store: a fault of the data.
    answer.AddErrors(read->errors, FailureKind::Data);
    // The bank publishes in the afternoon; until then its file holds the last banking day's rates, which
    // are the ones in force.
    answer.dateTime = read->newestDay;
    for (const EcbRate& rate : read->rates) answer.rates.append(RateOf(rate));
    return answer;
}

SourceAnswer EcbSource::FetchRange(FetchTools& tools, const RangeRequest& request) const {
    SourceAnswer answer;
    const EcbDays days{DatePart(request.from), DatePart(request.to)};
    EcbReader::File file = EcbReader::FileFor(request.from, tools.today);
    std::optional<EcbRates> read = Fetch(tools, file, days, answer);
    // The last 90 days' file may begin after the range does (it was made days ago): then the range's first
    // days are only in the whole history.
    if (read && file == EcbReader::File::Last90Days && (read->oldestDay == 0 || read->oldestDay > days.from))
        read = Fetch(tools, EcbReader::File::Full, days, answer);
    if (!read) return answer;
    answer.AddErrors(read->errors, FailureKind::Data);
    for (const EcbRate& rate : read->rates)
        if (request.currencies.isEmpty() || request.currencies.contains(rate.code))
            answer.rates.append(RateOf(rate));
    return answer;
}

std::optional<TDateTime> EcbSource::LastPublishedDay(FetchTools& tools) const {
    SourceAnswer answer;
    const std::optional<EcbRates> read = Fetch(tools, EcbReader::File::Daily, std::nullopt, answer);
    if (!read || !answer.errors.isEmpty()) return std::nullopt;
    return read->newestDay;
}

TDateTime EcbSource::FirstPublishedDay() const {
    // The euro's first reference rates.
    return EncodeDate(1999, 1, 4);
}
