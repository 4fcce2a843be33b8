#pragma once
// What start-up builds once for a run and hands to the work and the window: the command line's options as
// read, the keys of the keys file, and the business database's connection target with the loaded client
// library, the run's server settings, standard texts and the owner's error box. Nothing of it is
// process-wide; tests build contexts of their own.

#include <QString>
#include <functional>
#include <memory>

#include "AppKeys.h"
#include "RunLog.h"
#include "StandardTexts.h"
#include "StartupOptions.h"

class TvkDbServerSpecificConnectSettings;  // db/vkNoDBServerSettings.h
struct FbClientLibrary;                    // db/FbClientLoader.h
class RateSources;                         // sources/RateSource.h

// Where, as whom and through which client to connect: the values of "/server", "/d", "/u" and "/p", the
// server settings of the business system's settings file that turn them into the final path and login,
// and the Firebird client library start-up loaded.
struct ConnectionTarget {
    QString serverName;    // empty: the database is a local file
    QString databaseName;  // path of the database (on the server when serverName is given)
    QString userName;
    QString password;
    // Connect settings on the run's server settings (with the highest generation in use); every
    // connection gets a copy of its own, which shares the settings object.
    std::shared_ptr<const TvkDbServerSpecificConnectSettings> serverSettings;
    // The box of a registration in LOCKUSER that failed every time; empty: standard error.
    std::function<void(const QString& text)> registrationErrorBox = {};
    // The run's standard texts, for the access layer's own errors; English when not given.
    TStandardTexts standardTexts = {};
    // The client library every connection works through; loaded once per process by start-up.
    std::shared_ptr<const FbClientLibrary> client = {};
};

struct RunContext {
    TStartupOptions options;
    // The keys the run started with; what the connections need of them is in the target's server settings.
    std::shared_ptr<const AppKeys> keys;
    ConnectionTarget target;
    // The run's record, which the window completes and writes when the run ends; none: no run log.
    RunLogger* runLog = nullptr;
    // The banks the run offers, found by code; none given: the program's own (SourcesOf).
    std::shared_ptr<const RateSources> sources = {};
};

// The target of the command line's connection values with the given client, server settings, standard
// texts and error box.
inline ConnectionTarget ConnectionTargetOf(
    const TStartupOptions& options, std::shared_ptr<const FbClientLibrary> client,
    std::shared_ptr<const TvkDbServerSpecificConnectSettings> serverSettings, TStandardTexts standardTexts,
    std::function<void(const QString& text)> registrationErrorBox = {}) {
    return {options.ServerName,       options.DatabaseName,      options.UserName,
            options.Password,         std::move(serverSettings), std::move(registrationErrorBox),
            std::move(standardTexts), std::move(client)};
}

inline RunContext MakeRunContext(const TStartupOptions& options, std::shared_ptr<const AppKeys> keys,
                                 std::shared_ptr<const FbClientLibrary> client,
                                 std::shared_ptr<const TvkDbServerSpecificConnectSettings> serverSettings,
                                 TStandardTexts standardTexts,
                                 std::function<void(const QString& text)> registrationErrorBox = {}) {
    return {options, std::move(keys),
            ConnectionTargetOf(options, std::move(client), std::move(serverSettings),
                               std::move(standardTexts), std::move(registrationErrorBox))};
}
