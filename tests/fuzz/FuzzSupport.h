#pragma once
// Shared pieces of the fuzz targets: one Qt core application per process, and the fuzzer's bytes as
// text the way the program receives it.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "AppKeys.h"
#include "FormatSettings.h"

namespace fuzz {

// The program installs its formats first thing; the parsers rely on them.
inline void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
}

// The keys of the build's keys file, as the program loads them at start-up; read once, after StartOnce.
inline const AppKeys& Keys() {
    static const AppKeys keys = AppKeys::Load(AppKeys::FilePath());
    return keys;
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Splits the input at its first NUL: the part before it steers the target, the rest is the text.
inline std::pair<QByteArray, QByteArray> SplitAtNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul < 0) return {QByteArray(), bytes};
    return {bytes.left(nul), bytes.mid(nul + 1)};
}

}  // namespace fuzz

// A finding that is not a crash: stops the fuzzer like one.
#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)
