#pragma once
// The banks the program offers: the one place that knows every concrete source. The interface of a source
// (RateSource.h) knows none of them.

#include <memory>

#include "RateSource.h"

struct RunContext;

// The program's own sources: the central bank, OTP and the European Central Bank.
RateSources StandardRateSources();
// The sources of a run: the context's own, or the program's when it was given none.
std::shared_ptr<const RateSources> SourcesOf(const RunContext& context);
