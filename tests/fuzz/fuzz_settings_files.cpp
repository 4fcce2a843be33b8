// The two INI files of the program: its own (UTF-8; proxy settings and remembered ticks) and the
// business system's zwin2025.ini (Windows-1250; enciphered credentials, server entries).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "AppError.h"
#include "FuzzSupport.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "zwinsettingsCore.h"

namespace {
QString WriteInput(const QByteArray& bytes, const QString& name) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    const QByteArray bytes = fuzz::Bytes(data, size);

    // The program's own INI file.
    const QString own = WriteInput(bytes, QStringLiteral("arfolyam.ini"));
    (void)HttpClient::ReadProxySettings(own);
    IniFile ini(own);
    if (ini.load()) {
        for (const QString& section :
             {QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("Proxy Settings")})
            for (const QString& key : ini.keys(section)) {
                (void)ini.readString(section, key);
                (void)ini.readInteger(section, key, -1);
            }
        // What the program writes back must read back the same.
        ini.writeString(QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("EUR"), QStringLiteral("1"));
        if (ini.save()) {
            IniFile again(own);
            FUZZ_CHECK(again.load());
            FUZZ_CHECK(again.readString(QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("EUR")) ==
                       QStringLiteral("1"));
        }
    }

    // The business system's settings file.
    const QString zwin = WriteInput(bytes, QStringLiteral("zwin2025.ini"));
    try {
        TVarkenoIniSettings settings;
        settings.Load(zwin, fuzz::Keys());
        (void)settings.GetRemoteConnectionInfosByServername(QStringLiteral("SRV01"));
    } catch (const AppError&) {
        // Unreadable values are refused with a message; anything else would escape and be found.
    }
    return 0;
}
