// Finding and loading the Firebird client at run time: the places searched, the client that loads, and the
// Hungarian start-up error for a missing client and for one without the OO API.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "AppError.h"
#include "FbClientLoader.h"
#include "FbTestServer.h"

namespace {

QStringList Files(const QList<FbClientCandidate>& candidates) {
    QStringList files;
    for (const FbClientCandidate& c : candidates) files << c.file;
    return files;
}

// The error of a load that must fail; empty (and a test failure) when it loaded.
AppError LoadFailure(const QList<FbClientCandidate>& candidates) {
    try {
        LoadFbClient(candidates);
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "the load did not fail";
    return AppError(QString());
}

const QString kInstallAdvice = QStringLiteral("Telepítse a Firebird 3.0-s vagy újabb kliensét");

}  // namespace

// The Windows search order, in Windows' notation whatever separators the folders came with.
TEST(FbClientCandidatesTest, WindowsLooksBesideTheProgramThenInTheRegisteredInstallationThenTheSystem) {
    const struct {
        const char* name;
        QString executableDir;
        QString instanceDir;
        QStringList files;
    } cases[] = {
        {"registered installation (its value ends with a backslash)",
         QStringLiteral("C:/Program Files/arfolyam"),
         QStringLiteral("C:\\Program Files\\Firebird\\Firebird_3_0\\"),
         {QStringLiteral("C:\\Program Files\\arfolyam\\fbclient.dll"),
          QStringLiteral("C:\\Program Files\\Firebird\\Firebird_3_0\\fbclient.dll"),
          QStringLiteral("C:\\Program Files\\Firebird\\Firebird_3_0\\bin\\fbclient.dll"),
          QStringLiteral("fbclient.dll")}},
        {"installation without the trailing backslash",
         QStringLiteral("D:\\Varkeno\\"),
         QStringLiteral("D:\\FB40"),
         {QStringLiteral("D:\\Varkeno\\fbclient.dll"), QStringLiteral("D:\\FB40\\fbclient.dll"),
          QStringLiteral("D:\\FB40\\bin\\fbclient.dll"), QStringLiteral("fbclient.dll")}},
        {"no registered installation",
         QStringLiteral("C:/Program Files/arfolyam/"),
         QString(),
         {QStringLiteral("C:\\Program Files\\arfolyam\\fbclient.dll"), QStringLiteral("fbclient.dll")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FbClientCandidate> candidates = WindowsFbClientCandidates(c.executableDir, c.instanceDir);
        EXPECT_EQ(Files(candidates), c.files);
        for (const FbClientCandidate& candidate : candidates) EXPECT_FALSE(candidate.where.isEmpty());
    }
}

TEST(FbClientCandidatesTest, TheVariableNamesTheOneFileToLoad) {
    const QByteArray before = qgetenv(kFbClientVariable);
    const bool wasSet = qEnvironmentVariableIsSet(kFbClientVariable);
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv(kFbClientVariable, before);
        else
            qunsetenv(kFbClientVariable);
    });
    qputenv(kFbClientVariable, "/opt/firebird/lib/libfbclient.so.2");
    EXPECT_EQ(Files(FbClientCandidates(QStringLiteral("/opt/arfolyam"))),
              QStringList{QStringLiteral("/opt/firebird/lib/libfbclient.so.2")});
    qunsetenv(kFbClientVariable);
#ifdef _WIN32
    EXPECT_EQ(Files(FbClientCandidates(QStringLiteral("C:/arfolyam"))).first(),
              QStringLiteral("C:\\arfolyam\\fbclient.dll"));
#else
    EXPECT_EQ(Files(FbClientCandidates(QStringLiteral("/opt/arfolyam"))),
              QStringList{QStringLiteral("libfbclient.so.2")});
#endif
}

// A client file that does not load and is a 32-bit Windows library is named as such: the program is a
// 64-bit one. Any other file that does not load keeps the system loader's reason alone, whole.
TEST(FbClientLoaderTest, AThirtyTwoBitClientIsNamedAsSuch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The headers of a PE image as far as the machine field: "MZ", the offset of "PE\0\0", the machine.
    const auto image = [](quint16 machine) {
        QByteArray bytes(0x200, '\0');
        bytes[0] = 'M';
        bytes[1] = 'Z';
        bytes[0x3c] = 0x40;
        bytes.replace(0x40, 4, QByteArray("PE\0\0", 4));
        bytes[0x44] = static_cast<char>(machine & 0xff);
        bytes[0x45] = static_cast<char>(machine >> 8);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray content;
        bool thirtyTwoBit;
    } cases[] = {
        {"32-bit library (i386)", image(0x14c), true},
        {"a damaged 64-bit one (x64)", image(0x8664), false},
        {"not a program file", QByteArray("not a library\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("%1/fbclient.dll").arg(c.name));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        const QString text = LoadFailure({{file, QStringLiteral("a program mappája")}}).message();
        const QString reason = text.section(QStringLiteral("(a program mappája): "), 1).section('\n', 0, 0);
        EXPECT_FALSE(reason.isEmpty()) << text.toStdString();
        EXPECT_EQ(
            reason.startsWith(QStringLiteral("32 bites kliens, a 64 bites program csak 64 bites klienst "
                                             "tölthet be (")),
            c.thirtyTwoBit)
            << reason.toStdString();
        // No place of the system's text left unfilled, nor filled with something else.
        EXPECT_FALSE(reason.contains(QLatin1Char('%'))) << reason.toStdString();
        EXPECT_TRUE(text.contains(kInstallAdvice)) << text.toStdString();
    }
}

#ifndef _WIN32

// The first candidate that loads is taken; the places before it that had nothing are passed over.
TEST(FbClientLoaderTest, LoadsTheFirstClientThatLoadsAndTakesItsOoApi) {
    const auto client = LoadFbClient({{QStringLiteral("/nonexistent/firebird/libfbclient.so.2"), "a"},
                                      {QStringLiteral("libfbclient.so.2"), "b"}});
    ASSERT_TRUE(client);
    EXPECT_EQ(client->file, QStringLiteral("libfbclient.so.2"));
    ASSERT_NE(client->master, nullptr);
    // The OO API answers: a 3.0 or later client (major version in the high byte).
    EXPECT_GE(client->master->getUtilInterface()->getClientVersion(), 3u << 8);
    // And the older routine taken beside it works: a unique key violation is SQLSTATE 23000.
    const ISC_STATUS vector[] = {isc_arg_gds, isc_unique_key_violation, isc_arg_end};
    char state[FB_SQLSTATE_SIZE] = {};
    client->sqlState(state, vector);
    EXPECT_STREQ(state, "23000");
    EXPECT_NE(client->shutdownCallback, nullptr);
}

TEST(FbClientLoaderTest, NoClientAnywhereIsASettingsErrorNamingEachPlaceAndWhatToInstall) {
    const AppError e = LoadFailure({{QStringLiteral("/nonexistent/firebird/libfbclient.so.2"), "a mappa"},
                                    {QStringLiteral("libfbclient-nowhere.so.2"), "a rendszer könyvtárai"}});
    EXPECT_EQ(e.kind(), FailureKind::Settings);
    const QString text = e.message();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Nem tölthető be a Firebird adatbázis-kliens (libfbclient.so.2)")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("- /nonexistent/firebird/libfbclient.so.2 (a mappa): nincs ilyen fájl")))
        << text.toStdString();
    // The system loader's reason for a name it searched for, in Hungarian.
    EXPECT_TRUE(
        text.contains(QStringLiteral("- libfbclient-nowhere.so.2 (a rendszer könyvtárai): nem található\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("cannot open shared object file"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kInstallAdvice)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2.5, 3.0 és 4.0 szerverhez"))) << text.toStdString();
}

// A client without the OO API (Firebird 2.5) is the one found: it is refused, and the search does not go
// on to a later place, so what the error names is what the program would have used.
TEST(FbClientLoaderTest, ClientWithoutTheOoApiIsRefusedAsTooOld) {
    const QString old = fbtest::NotAClientLibrary();
    const AppError e = LoadFailure({{QStringLiteral("/nonexistent/libfbclient.so.2"), "a program mappája"},
                                    {old, "a telepítés"},
                                    {QStringLiteral("libfbclient.so.2"), "a rendszer könyvtárai"}});
    EXPECT_EQ(e.kind(), FailureKind::Settings);
    const QString text = e.message();
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("A megtalált Firebird adatbázis-kliens (%1) nem használható").arg(old)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Firebird 2.5-ös vagy régebbi kliens"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("- %1 (a telepítés): betölthető, de hiányzik belőle: "
                                             "fb_get_master_interface\n")
                                  .arg(old)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("- /nonexistent/libfbclient.so.2 (a program mappája): nincs ilyen fájl")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("a rendszer könyvtárai"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kInstallAdvice)) << text.toStdString();
}

#endif
