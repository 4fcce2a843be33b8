#include "FbClientLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "AppError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The machine a Windows program file (PE image) is made for, from its header; 0 when it is none.
unsigned PeMachine(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = f.read(4096);
    if (head.size() < 0x40 || !head.startsWith("MZ")) return 0;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned>(static_cast<unsigned char>(head[i])); };
    const qsizetype pe =
        static_cast<qsizetype>(byte(0x3c) | byte(0x3d) << 8 | byte(0x3e) << 16 | byte(0x3f) << 24);
    if (pe < 0x40 || pe + 6 > head.size() || head.mid(pe, 4) != QByteArray("PE\0\0", 4)) return 0;
    return byte(pe + 4) | byte(pe + 5) << 8;
}

// --- the platform part: opening a library, finding a routine in it, the registry's installation -------

#ifdef _WIN32

using Handle = HMODULE;

// The system's text of an error about file, whole: the file put where the text names its "%1" (as error
// 193 does: "%1 is not a valid Win32 application").
QString SystemMessage(DWORD code, const QString& file) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text =
        length ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed() : QString();
    if (buffer) LocalFree(buffer);
    text.replace(QStringLiteral("%1"), file);
    // One arg() of both, so that nothing left in the system's text is taken for a place to fill.
    return QStringLiteral("%1 (%2)").arg(text, QString::number(code));
}

// Why LoadLibrary failed, in Hungarian; a code of no known kind keeps the system's own text.
QString LoadErrorText(DWORD code, const QString& file) {
    switch (code) {
        case ERROR_MOD_NOT_FOUND:
            return QStringLiteral("nem található, vagy hiányzik egy DLL, amelyet használ");
        case ERROR_BAD_EXE_FORMAT:
            // A file at a place of its own is looked at: a file that is no program file at all is said so.
            if (QFileInfo(file).isAbsolute() && QFileInfo::exists(file) && PeMachine(file) == 0)
                return QFileInfo(file).size() < 0x40
                           ? QStringLiteral("nem programkönyvtár (a fájl túl rövid)")
                           : QStringLiteral("nem programkönyvtár");
            return QStringLiteral("nem érvényes 64 bites Windows-programkönyvtár (például 32 bites)");
        case ERROR_ACCESS_DENIED:
            return QStringLiteral("nincs jog a megnyitásához");
        case ERROR_PROC_NOT_FOUND:
            return QStringLiteral("hiányzik egy függvény egy DLL-ből, amelyet használ");
        case ERROR_DLL_INIT_FAILED:
            return QStringLiteral("betöltéskor nem indult el");
        default:
            return QStringLiteral("nem tölthető be (a rendszer üzenete: %1)").arg(SystemMessage(code, file));
    }
}

Handle Open(const QString& file, QString& error) {
    const std::wstring name = QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
    // No system box about a missing DLL: the program reports it itself.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
    // A client in a folder finds the run-time DLLs it needs beside it (an installation keeps them there);
    // a bare name goes through the system's search.
    const Handle handle = QFileInfo(file).isAbsolute()
                              ? LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                              : LoadLibraryW(name.c_str());
    const DWORD code = GetLastError();
    SetThreadErrorMode(oldMode, nullptr);
    if (!handle) error = LoadErrorText(code, QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return handle;
}

template <typename F>
F Routine(Handle handle, const char* name) {
    // Through void(*)(): the one function pointer type any other may be cast from without a warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

void Close(Handle handle) {
    FreeLibrary(handle);
}

// The folder of the default Firebird installation, as its installer records it; empty when none.
QString RegistryInstanceDir() {
    const wchar_t* key = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
    DWORD size = 0;
    // RRF_RT_REG_SZ takes a REG_EXPAND_SZ value as well, its variables expanded; asking for
    // RRF_RT_REG_EXPAND_SZ too would be refused (error 87) unless unexpanded text were wanted.
    const DWORD types = RRF_RT_REG_SZ;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"DefaultInstance", types, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"DefaultInstance", types, nullptr, value.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(value.c_str()).trimmed();
}

QString InstallAdvice() {
    return QStringLiteral(
        "Telepítse a Firebird 3.0-s vagy újabb kliensét (a 64 bites fbclient.dll-t; a Firebird "
        "telepítőjében elég a kliens összetevő). A 3.0-s vagy újabb kliens a Firebird 2.5, 3.0 és 4.0 "
        "szerverhez egyaránt kapcsolódik.");
}

#else

using Handle = void*;

// Why dlopen failed, in Hungarian, from the loader's text ("<file>: <reason>"); a reason of no known kind
// keeps the loader's own text.
QString LoadErrorText(const QString& file, const QString& text) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    const QString subject = colon >= 0 ? text.left(colon) : QString();
    const QString reason = colon >= 0 ? text.mid(colon + 2) : text;
    const bool itself = subject == file || QFileInfo(subject).fileName() == QFileInfo(file).fileName();
    if (reason.startsWith(QLatin1String("cannot open shared object file: No such file or directory")))
        return itself ? QStringLiteral("nem található")
                      : QStringLiteral("hiányzik egy programkönyvtár, amelyet használ: %1").arg(subject);
    if (reason.contains(QLatin1String("Permission denied")))
        return QStringLiteral("nincs jog a megnyitásához");
    if (reason == QLatin1String("file too short"))
        return QStringLiteral("nem programkönyvtár (a fájl túl rövid)");
    if (reason == QLatin1String("invalid ELF header") || reason.contains(QLatin1String("Is a directory")))
        return QStringLiteral("nem programkönyvtár");
    if (reason.startsWith(QLatin1String("wrong ELF class")))
        return QStringLiteral("más gépre készült programkönyvtár (például 32 bites)");
    if (reason.startsWith(QLatin1String("undefined symbol")))
        return QStringLiteral("hiányzik egy függvény, amelyet használ (%1)")
            .arg(reason.mid(reason.indexOf(':') + 1).trimmed());
    return QStringLiteral("nem tölthető be (a rendszer üzenete: %1)").arg(text);
}

Handle Open(const QString& file, QString& error) {
    const Handle handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = LoadErrorText(file, text ? QString::fromLocal8Bit(text) : QStringLiteral("dlopen"));
    }
    return handle;
}

template <typename F>
F Routine(Handle handle, const char* name) {
    return reinterpret_cast<F>(dlsym(handle, name));
}

void Close(Handle handle) {
    dlclose(handle);
}

QString InstallAdvice() {
    return QStringLiteral(
        "Telepítse a Firebird 3.0-s vagy újabb kliensét (libfbclient.so.2; Debianon a libfbclient2 "
        "csomag). A 3.0-s vagy újabb kliens a Firebird 2.5, 3.0 és 4.0 szerverhez egyaránt kapcsolódik.");
}

#endif

// --- the same on every platform -----------------------------------------------------------------------

// dir + '\' + name, in Windows' own notation whatever the platform this runs on.
QString WindowsPath(QString dir, const QString& name) {
    dir.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
    return dir + QLatin1Char('\\') + name;
}

bool IsPath(const QString& file) {
    return file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'));
}

QString Places(const QList<FbClientCandidate>& candidates, const QStringList& reasons) {
    QStringList lines;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        QString line = QStringLiteral("- %1 (%2)").arg(candidates[i].file, candidates[i].where);
        if (i < reasons.size() && !reasons[i].isEmpty()) line += QStringLiteral(": ") + reasons[i];
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// A client that did not load and is a 32-bit one: the program is a 64-bit one and can load none of those.
QString NotLoadedReason(const QString& file, const QString& loaderError) {
    constexpr unsigned kI386 = 0x14c;
    if (!IsPath(file) || PeMachine(file) != kI386) return loaderError;
    return QStringLiteral("32 bites kliens, a 64 bites program csak 64 bites klienst tölthet be (%1)")
        .arg(loaderError);
}

QString LookedFor(const QList<FbClientCandidate>& candidates) {
    return candidates.isEmpty() ? QStringLiteral("fbclient") : QFileInfo(candidates.first().file).fileName();
}

[[noreturn]] void Refuse(const QString& head, const QList<FbClientCandidate>& candidates,
                         const QStringList& reasons) {
    throw AppError(head + QStringLiteral("\n\nA program ezeken a helyeken kereste:\n") +
                       Places(candidates, reasons) + QStringLiteral("\n\n") + InstallAdvice(),
                   FailureKind::Settings);
}

}  // namespace

QList<FbClientCandidate> WindowsFbClientCandidates(const QString& executableDir, const QString& instanceDir) {
    const QString dll = QStringLiteral("fbclient.dll");
    QList<FbClientCandidate> candidates{
        {WindowsPath(executableDir, dll), QStringLiteral("a program mappája")}};
    if (!instanceDir.trimmed().isEmpty()) {
        const QString where = QStringLiteral(
            "a Firebird telepítése, amelyet a rendszerleíró adatbázis megnevez (DefaultInstance)");
        candidates << FbClientCandidate{WindowsPath(instanceDir.trimmed(), dll), where}
                   << FbClientCandidate{WindowsPath(instanceDir.trimmed(), QStringLiteral("bin\\") + dll),
                                        where + QStringLiteral(", bin mappa")};
    }
    candidates << FbClientCandidate{
        dll, QStringLiteral("a rendszer keresési útvonala: a Windows rendszermappái és a PATH mappái")};
    return candidates;
}

QList<FbClientCandidate> FbClientCandidates(const QString& executableDir) {
    const QString chosen = qEnvironmentVariable(kFbClientVariable);
    if (!chosen.isEmpty())
        return {{chosen, QStringLiteral("az %1 környezeti változó").arg(QLatin1String(kFbClientVariable))}};
#ifdef _WIN32
    return WindowsFbClientCandidates(executableDir, RegistryInstanceDir());
#else
    Q_UNUSED(executableDir);
    return {{QStringLiteral("libfbclient.so.2"), QStringLiteral("a rendszer könyvtárai")}};
#endif
}

std::shared_ptr<const FbClientLibrary> LoadFbClient(const QList<FbClientCandidate>& candidates) {
    QStringList reasons;
    for (const FbClientCandidate& candidate : candidates) {
        QString error;
        if (IsPath(candidate.file) && !QFileInfo::exists(candidate.file)) {
            reasons << QStringLiteral("nincs ilyen fájl");
            continue;
        }
        const Handle handle = Open(candidate.file, error);
        if (!handle) {
            reasons << NotLoadedReason(candidate.file, error);
            continue;
        }
        // The first client that loads is the one found: it must speak the OO API (Firebird 3.0 or later).
        auto library = std::make_shared<FbClientLibrary>();
        library->file = candidate.file;
        const auto masterOf =
            Routine<decltype(&Firebird::fb_get_master_interface)>(handle, "fb_get_master_interface");
        library->sqlState = Routine<decltype(&fb_sqlstate)>(handle, "fb_sqlstate");
        library->shutdownCallback = Routine<decltype(&fb_shutdown_callback)>(handle, "fb_shutdown_callback");
        if (masterOf) library->master = masterOf();
        QStringList missing;
        if (!library->master) missing << QStringLiteral("fb_get_master_interface");
        if (!library->sqlState) missing << QStringLiteral("fb_sqlstate");
        if (!library->shutdownCallback) missing << QStringLiteral("fb_shutdown_callback");
        if (missing.isEmpty()) return library;

        Close(handle);
        reasons << QStringLiteral("betölthető, de hiányzik belőle: ") + missing.join(QStringLiteral(", "));
        const QString what =
            masterOf ? QString()
                     : QStringLiteral(
                           " Nincs benne a Firebird 3.0-val megjelent programozói felület (OO API): "
                           "Firebird 2.5-ös vagy régebbi kliens, vagy nem is Firebird kliens.");
        Refuse(QStringLiteral("A megtalált Firebird adatbázis-kliens (%1) nem használható, ezért a program "
                              "nem tud az adatbázishoz kapcsolódni.")
                       .arg(candidate.file) +
                   what,
               candidates.mid(0, reasons.size()), reasons);
    }
    Refuse(QStringLiteral("Nem tölthető be a Firebird adatbázis-kliens (%1), ezért a program nem tud az "
                          "adatbázishoz kapcsolódni.")
               .arg(LookedFor(candidates)),
           candidates, reasons);
}
