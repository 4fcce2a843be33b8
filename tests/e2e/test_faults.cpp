// The real program, run the way a scheduler runs it ("/silent /exitcode"), against settings that are
// broken in the ways people break them: garbage credentials, an unknown Firebird generation, a file
// without its sections, a proxy that refuses. Every run must end by itself with the status of its kind of
// failure, leave the database as it was, and show none of the passwords it knows in anything it prints
// (standard output, standard error, which also carries the error list and every message box).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "E2eSupport.h"
#include "FbTestServer.h"
#include "ScheduledRun.h"

namespace {

const QString kCommandLinePassword = QStringLiteral("Parancssori-Titok-9");
const QString kProxyPassword = QStringLiteral("Proxy-Titok-42");
const QString kZwinPassword25 = QStringLiteral("Zwin25-Titok-77");

// Every secret a run may know, plain and as stored.
QStringList Secrets() {
    QStringList s = {kCommandLinePassword,
                     kProxyPassword,
                     kZwinPassword25,
                     fbtest::Encipher(kZwinPassword25),
                     TestLoginPassword(),
                     fbtest::Encipher(TestLoginPassword()),
                     fbtest::DerivedFb40Password(TestLoginPassword())};
    // The shipped keys file: default passwords, the stored credentials and the cipher's key material.
    QFile keys(QString::fromLocal8Bit(qgetenv("ARFOLYAM_BIN_DIR")) + QStringLiteral("/arfolyam-keys.ini"));
    if (!keys.open(QIODevice::ReadOnly)) throw std::runtime_error("keys file missing");
    for (const QByteArray& line : keys.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith(';') || eq < 0) continue;
        const QByteArray key = line.left(eq);
        if (key.contains("Password") || key.contains("Cipher") || key.contains("Salt"))
            s << QString::fromLatin1(line.mid(eq + 1).trimmed());
    }
    return s;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
}

// zwin2025.ini as given.
std::function<void(const QString&)> ZwinText(const QByteArray& text) {
    return [text](const QString& folder) { WriteFile(folder + QStringLiteral("/zwin2025.ini"), text); };
}

class FaultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { banks_ = new BankServers; }
    static void TearDownTestSuite() {
        delete banks_;
        banks_ = nullptr;
    }
    static BankServers* banks_;
};
BankServers* FaultTest::banks_ = nullptr;

TEST_F(FaultTest, BrokenSettingsEndTheScheduledRunWithoutShowingASecret) {
    const QByteArray port = QByteArray::number(fbtest::Server::Get().port);
    const QByteArray password25 = fbtest::Encipher(kZwinPassword25).toLatin1();
    const QByteArray password40 = fbtest::Encipher(TestLoginPassword()).toLatin1();
    // The local section of the tests' login with one line changed.
    auto local = [&](const QByteArray& changed) {
        return "[Local InterBase]\nUse=1\nUserName=" + fbtest::Encipher("IMPTEST").toLatin1() +
               "\nPassWord=" + password25 + "\nUserName40=" + fbtest::Encipher("imptest").toLatin1() +
               "\nPassWord40=" + password40 + "\nPortfb40=" + port + "\n" + changed + "\n";
    };
    const QString proxy = QStringLiteral(
                              "[Proxy Settings]\nBasicAuthentication=1\nProxyServer=127.0.0.1\nProxyPort=%1\n"
                              "ProxyUsername=proxyuser\nProxyPassword=%2\n")
                              .arg(FreePort())
                              .arg(kProxyPassword);

    const struct {
        const char* name;
        std::function<void(const QString&)> prepare;
        QStringList switches;
        int status;
    } cases[] = {
        // Not base64 at all; base64 whose bytes decipher to no text.
        {"credentials not base64", ZwinText(local("UserName40=%%%nem-base64%%%")), {}, esSettings},
        {"credentials of garbage bytes",
         ZwinText(local("PassWord40=//79/Pv6+fj39vX08/Lx8A==")),
         {},
         esSettings},
        {"unknown Firebird generation", ZwinText(local("fbprior=fb99")), {}, esSettings},
        {"no sections at all", ZwinText("; üres beállítások\n[Egyéb]\nValami=1\n"), {}, esDatabase},
        {"empty file", ZwinText(""), {}, esDatabase},
        {"OTP through a proxy that refuses",
         [&](const QString& folder) {
             ZwinText(local(""))(folder);
             WriteFile(folder + QStringLiteral("/arfolyam.ini"), proxy.toUtf8());
         },
         {"/bOTP"},
         esBank},
    };
    const QStringList secrets = Secrets();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_fault%1").arg(++n));
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euro', 2)");
        const QList<QStringList> before = db.snapshot();
        ProgramSetup setup;
        setup.prepare = c.prepare;
        const ProgramRun run = RunProgram(
            db.path(),
            QStringList{"/silent", "/exitcode", "/createcurrency", "/uSYSDBA", "/p" + kCommandLinePassword} +
                c.switches,
            *banks_, setup);
        EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        EXPECT_FALSE(run.errors.trimmed().isEmpty()) << "the failure was not told";
        for (const QString& secret : secrets)
            EXPECT_FALSE(run.output.contains(secret))
                << "the output shows a secret: " << secret.toStdString() << "\n"
                << run.output.toStdString();
        EXPECT_EQ(db.snapshot(), before);
    }
}

}  // namespace
