#pragma once
// What start-up builds once for a run and hands on: the command line's options as read, and the business
// database's connection target with the server settings loaded from the business system's settings file.
// The window gets the options, the work the whole context; neither reaches for process-wide state.

#include <memory>

#include "BusinessDatabase.h"
#include "StartupOptions.h"

struct RunContext {
    TStartupOptions options;
    ConnectionTarget target;
};

inline RunContext MakeRunContext(const TStartupOptions& options,
                                 std::shared_ptr<const TvkDbServerSpecificConnectSettings> serverSettings) {
    return {options, ConnectionTargetOf(options, std::move(serverSettings))};
}
