/*
 * Holds the default behaviour of a bank's source, the list in which sources are found by code or
 * switch, and the download step that sources can share. Lookups search a list of the sources'
 * infos and use the index found there on the sources themselves. A download leaves its content in
 * the caller's file, ready to be read from the start.
 */
#include "RateSource.h"

#include <QDir>
#include <QFileDevice>

#include "AppError.h"
#include "RateSession.h"

SourceAnswer RateSource::FetchRange(FetchTools&, const RangeRequest&) const {
    throw AppError(QStringLiteral("A(z) %1 nem ad árfolyamot időszakra.").arg(Info().caption));
}

// No value means the bank cannot tell, and QueryHistory then keeps an empty answer as an error.
std::optional<TDateTime> RateSource::LastPublishedDay(FetchTools&) const {
    return std::nullopt;
}

void RateSources::Add(std::shared_ptr<const RateSource> source) {
    for (auto& existing : sources_)
        if (existing->Info().code.compare(source->Info().code, Qt::CaseInsensitive) == 0) {
            // A source with a known code takes the old one's place, so the order and the other
            // indexes stay the same.
            existing = std::move(source);
            return;
        }
    sources_.append(std::move(source));
}

const RateSource* RateSources::Find(const QString& code) const {
    const int k = IndexOfSourceCode(Infos(), code);
    return k < 0 ? nullptr : sources_[k].get();
}

// Keeps the order of sources_; Find and ForSwitch rely on it.
QList<SourceInfo> RateSources::Infos() const {
    QList<SourceInfo> infos;
    for (const auto& source : sources_) infos << source->Info();
    return infos;
}

const RateSource* RateSources::ForSwitch(const QString& value, bool* named) const {
    const int k = IndexOfSwitch(Infos(), value, named);
    return k < 0 ? nullptr : sources_[k].get();
}

std::optional<bool> DownloadInto(FetchTools& tools, const QString& address, QFileDevice& file, bool opened,
                                 const QString& fileName, SourceAnswer& answer) {
    const bool useTls = address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    bool closeDelimited = false;
    try {
        // Thrown inside the try so that a file that did not open is reported the same way as a
        // failed download.
        if (!opened)
            throw HttpDownloadError(HttpDownloadError::Kind::Failed,
                                    QStringLiteral("Az ideiglenes fájl nem hozható létre (%1): %2")
                                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        closeDelimited =
            tools.download(address, file, useTls ? std::optional<QSslConfiguration>(tools.tls) : std::nullopt)
                .closeDelimited;
    } catch (const HttpDownloadError& e) {
        if (e.kind() == HttpDownloadError::Kind::SslLibraryMissing)
            tools.progress.MessageDlg(RateSession::kSslLibraryMessage, mtError);
        else
            answer.errors << RateSession::DownloadErrorText(address, e);
        return std::nullopt;
    }
    // The download leaves the position at the end, so a reader would find nothing without the
    // seek.
    file.flush();
    file.seek(0);
    return closeDelimited;
}
