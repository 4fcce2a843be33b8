#include "StandardRateSources.h"

#include "EcbSource.h"
#include "MnbSource.h"
#include "OtpSource.h"
#include "RunContext.h"

// The banks the program offers, in the order of the Welcome page's radio group. A bank in a format of
// one of these is a row here; a bank in a format of its own is a source file of its own and a row here.
RateSources StandardRateSources() {
    RateSources sources;
    sources.Add(std::make_shared<MnbSource>());
    sources.Add(std::make_shared<OtpSource>());
    sources.Add(std::make_shared<EcbSource>());
    return sources;
}

std::shared_ptr<const RateSources> SourcesOf(const RunContext& context) {
    if (context.sources) return context.sources;
    // Built once and never changed afterwards.
    static const auto standard = std::make_shared<const RateSources>(StandardRateSources());
    return standard;
}
