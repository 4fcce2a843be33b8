#pragma once
// The Firebird client library, found and loaded at run time; the program is not linked with it. On Windows
// the client comes with the office's Firebird installation, not with this program, so the loader looks for
// it where an installation puts it. Start-up loads it once, before any connection, and hands what it took
// from it down to the access layer (RunContext, ConnectionTarget, each connection). The library stays
// loaded until the process ends: its threads and exit handlers would not survive an unload.
//
// The one platform part of finding and loading it is in FbClientLoader.cpp.

#include <firebird/Interface.h>
#include <ibase.h>

#include <QList>
#include <QString>
#include <memory>

// What the access layer takes from the loaded client: the OO API's master interface and the two routines
// of the older API it still calls.
struct FbClientLibrary {
    QString file;  // the file that loaded, as it was asked for
    Firebird::IMaster* master = nullptr;
    decltype(&fb_sqlstate) sqlState = nullptr;
    decltype(&fb_shutdown_callback) shutdownCallback = nullptr;
};

// One place the client is looked for: the file as the system's loader is given it (a bare name is found by
// the system's own search), and the place in words, for the error text.
struct FbClientCandidate {
    QString file;
    QString where;
};

// Names the one file to load instead of the search (tests, or a client kept elsewhere).
inline constexpr char kFbClientVariable[] = "ARFOLYAM_FBCLIENT";

// The Windows search, in order: fbclient.dll in the executable's folder; in the Firebird installation the
// registry names (instanceDir: the value DefaultInstance of the key
// HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances; empty: none), its root folder and then its
// bin folder, where a 2.5 installation keeps it; the system's search path.
QList<FbClientCandidate> WindowsFbClientCandidates(const QString& executableDir, const QString& instanceDir);

// This platform's search: the file of ARFOLYAM_FBCLIENT alone when it is set; otherwise on Windows the one
// above, elsewhere libfbclient.so.2 through the system's library search.
QList<FbClientCandidate> FbClientCandidates(const QString& executableDir);

// Loads the first candidate that loads and takes the master interface and the routines from it. When none
// loads, or the one that loads has no OO API (a Firebird 2.5 client) or lacks a routine, throws AppError
// (kind Settings) in Hungarian: what was looked for, where, why each place failed, which client to install.
std::shared_ptr<const FbClientLibrary> LoadFbClient(const QList<FbClientCandidate>& candidates);
