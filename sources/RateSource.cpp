#include "RateSource.h"

#include "AppError.h"
#include "RunContext.h"

SourceAnswer RateSource::FetchRange(FetchTools&, const RangeRequest&) const {
    throw AppError(QStringLiteral("A(z) %1 nem ad árfolyamot időszakra.").arg(Info().caption));
}

std::optional<TDateTime> RateSource::LastPublishedDay(FetchTools&) const {
    return std::nullopt;
}

void RateSources::Add(std::shared_ptr<const RateSource> source) {
    for (auto& existing : sources_)
        if (existing->Info().code.compare(source->Info().code, Qt::CaseInsensitive) == 0) {
            existing = std::move(source);
            return;
        }
    sources_.append(std::move(source));
}

const RateSource* RateSources::Find(const QString& code) const {
    for (const auto& source : sources_)
        if (source->Info().code.compare(code, Qt::CaseInsensitive) == 0) return source.get();
    return nullptr;
}

const RateSource* RateSources::Match(const QString& value) const {
    if (const RateSource* source = Find(value)) return source;
    for (const auto& source : sources_)
        for (const QString& other : source->Info().otherSwitchCodes)
            if (other.compare(value, Qt::CaseInsensitive) == 0) return source.get();
    return nullptr;
}

QList<SourceInfo> RateSources::Infos() const {
    QList<SourceInfo> infos;
    for (const auto& source : sources_) infos << source->Info();
    return infos;
}

const RateSource* RateSources::ForSwitch(const QString& value) const {
    if (const RateSource* source = Match(value)) return source;
    return sources_.isEmpty() ? nullptr : sources_.first().get();
}

std::shared_ptr<const RateSources> SourcesOf(const RunContext& context) {
    if (context.sources) return context.sources;
    // Built once and never changed afterwards.
    static const auto standard = std::make_shared<const RateSources>(StandardRateSources());
    return standard;
}
