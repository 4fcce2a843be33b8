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
    const bool useTls = address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    // The whole history is several megabytes: it goes to a file of this fetch's own and is read from there
    // as a stream.
    QDir().mkpath(tools.tempDir);
    QTemporaryFile temp(QDir(tools.tempDir).filePath(QStringLiteral("ekb-XXXXXX.xml")));
    try {
        if (!temp.open())
            throw HttpDownloadError(
                HttpDownloadError::Kind::Failed,
                QStringLiteral("Az ideiglenes fájl nem hozható létre (%1): %2")
                    .arg(QDir::toNativeSeparators(temp.fileTemplate()), temp.errorString()));
        tools.download(address, temp, useTls ? std::optional<QSslConfiguration>(tools.tls) : std::nullopt);
    } catch (const HttpDownloadError& e) {
        if (e.kind() == HttpDownloadError::Kind::SslLibraryMissing)
            tools.progress.MessageDlg(RateSession::kSslLibraryMessage, mtError);
        else
            answer.errors << RateSession::DownloadErrorText(address, e.message());
        return std::nullopt;
    }
    temp.flush();
    temp.seek(0);
    try {
        return file == EcbReader::File::Daily ? EcbReader::ReadDaily(temp) : EcbReader::Read(temp, days);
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
