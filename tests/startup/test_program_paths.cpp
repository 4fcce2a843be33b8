// Where the program's own INI file lies: beside the executable while that folder is the user's to write,
// in the user's data folder otherwise; and the executable's folder seen through a link.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramPaths.h"
#include "QtPrint.h"

namespace {
void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;

class ProgramIniPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programDir = dir.filePath(QStringLiteral("program"));
        userDir = dir.filePath(QStringLiteral("user/share/arfolyam"));  // not there yet
        ASSERT_TRUE(QDir().mkpath(programDir));
        exe = programDir + QStringLiteral("/arfolyam");
        beside = programDir + QStringLiteral("/arfolyam.ini");
        own = userDir + QStringLiteral("/arfolyam.ini");
    }
    void TearDown() override {
        QFile(programDir).setPermissions(kReadOnly | QFileDevice::WriteOwner);  // so the folder can go
    }
    // Why a read-only mode stops nobody here, or nullptr: root may write anywhere; on Windows who may write
    // in a folder is its access list, which a read-only mode does not change (and Wine keeps none).
    static const char* ReadOnlyStopsNobody() {
#ifdef _WIN32
        return "a read-only mode does not take a Windows user's right to write (the access list does)";
#else
        return geteuid() == 0 ? "root may write the read-only folder (covered by scripts/package-test.sh)"
                              : nullptr;
#endif
    }

    QTemporaryDir dir;
    QString programDir, userDir, exe, beside, own;
};
}  // namespace

TEST_F(ProgramIniPathTest, BesideTheExecutableWhileItsFolderMayBeWritten) {
    EXPECT_EQ(ProgramIniPathFor(exe, userDir), beside);  // no INI yet: made there on the first save
    Write(beside, "[Proxy Settings]\nProxyServer=proxy.local\n");
    EXPECT_EQ(ProgramIniPathFor(exe, userDir), beside);
    EXPECT_FALSE(QFileInfo::exists(userDir)) << "the user's folder is not touched";
    // The extension of the executable is replaced, as on Windows.
    EXPECT_EQ(ProgramIniPathFor(programDir + QStringLiteral("/ARFOLYAM.EXE"), userDir),
              programDir + QStringLiteral("/ARFOLYAM.ini"));
}

TEST_F(ProgramIniPathTest, UserDataFolderWhenTheProgramFolderIsNotWritable) {
    if (const char* why = ReadOnlyStopsNobody()) GTEST_SKIP() << why;
    ASSERT_TRUE(QFile(programDir).setPermissions(kReadOnly));
    EXPECT_EQ(ProgramIniPathFor(exe, userDir), own);
    EXPECT_FALSE(QFileInfo::exists(own));  // made by the first save
}

// An administrator's INI beside the installed program is still read: it seeds each user's own file once,
// and a user's later changes are never overwritten by it.
TEST_F(ProgramIniPathTest, ReadOnlyIniBesideTheExecutableSeedsTheUsersFile) {
    if (const char* why = ReadOnlyStopsNobody()) GTEST_SKIP() << why;
    Write(beside, "[Proxy Settings]\nProxyServer=proxy.local\nProxyPort=3128\n");
    ASSERT_TRUE(QFile(beside).setPermissions(QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile(programDir).setPermissions(kReadOnly));

    ASSERT_EQ(ProgramIniPathFor(exe, userDir), own);
    EXPECT_EQ(Read(own), Read(beside));
    EXPECT_TRUE(QFileInfo(own).isWritable()) << "the copy must take the user's ticks";

    Write(own, "[Proxy Settings]\nProxyServer=own.local\n");
    EXPECT_EQ(ProgramIniPathFor(exe, userDir), own);
    EXPECT_EQ(Read(own), QByteArray("[Proxy Settings]\nProxyServer=own.local\n"));
}

// A writable INI beside the executable wins even in a read-only folder (an administrator made it so).
TEST_F(ProgramIniPathTest, WritableIniBesideTheExecutableWinsInAReadOnlyFolder) {
    if (const char* why = ReadOnlyStopsNobody()) GTEST_SKIP() << why;
    Write(beside, "");
    ASSERT_TRUE(QFile(programDir).setPermissions(kReadOnly));
    EXPECT_EQ(ProgramIniPathFor(exe, userDir), beside);
    EXPECT_FALSE(QFileInfo::exists(userDir));
}

// A program started through a link finds its files beside the real executable: zwincred reads the keys
// file from its own folder, which the link's folder lacks.
TEST(ExecutableDir, ALinkLeadsToTheRealExecutablesFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a link on Windows is a shortcut, which is opened, not started as a program";
#endif
    QTemporaryDir linkDir;
    ASSERT_TRUE(linkDir.isValid());
    const QString real = qEnvironmentVariable("ARFOLYAM_BIN_DIR") + QStringLiteral("/zwincred");
    ASSERT_TRUE(QFileInfo(real).isExecutable()) << real.toStdString();
    const QString link = linkDir.filePath(QStringLiteral("zwincred"));
    ASSERT_TRUE(QFile::link(real, link));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ARFOLYAM_KEYS"));
    p.setProcessEnvironment(env);
    p.start(link, {QStringLiteral("encipher")});
    ASSERT_TRUE(p.waitForStarted());
    p.write("titok\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.readAllStandardOutput().trimmed().isEmpty());
}
