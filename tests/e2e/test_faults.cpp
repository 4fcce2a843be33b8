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

// OTP announces the whole length, sends part of it and resets the connection. The transport may end such a
// reply as whole (when it finds the socket closed before it sees the reset, or after resending the request
// by itself), so a run must count the body against the length; a cut body is a bank error with nothing
// written, never a CHF sell of 44.00 instead of 440.23 or a missing last row. Several runs, as which way
// the transport goes varies from run to run.
TEST_F(FaultTest, OtpBodyShorterThanItsLengthEndsTheRunWithNothingWritten) {
    const struct {
        const char* name;
        bankfixture::Answer answer;
    } cuts[] = {{"cut inside the last row", bankfixture::Answer::ResetInsideRow},
                {"cut at the end of a line", bankfixture::Answer::ResetAtLineEnd}};
    int n = 0;
    for (const auto& cut : cuts) {
        for (int attempt = 1; attempt <= 4; ++attempt) {
            SCOPED_TRACE(
                QStringLiteral("%1, run %2").arg(QLatin1String(cut.name)).arg(attempt).toStdString());
            TestBusinessDatabase db(QStringLiteral("e2e_cut%1").arg(++n));
            for (const char* code : {"EUR", "USD", "JPY", "CHF", "HUF"})
                db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%1', 2)")
                            .arg(QLatin1String(code)));
            const QList<QStringList> before = db.snapshot();
            banks_->otp.setAnswer(cut.answer);
            const ProgramRun run =
                RunProgram(db.path(), {"/silent", "/exitcode", "/bOTP", "/ct1", "/createcurrency"}, *banks_);
            banks_->otp.setAnswer(bankfixture::Answer::Ok);
            EXPECT_TRUE(run.finished) << "the scheduled run did not end by itself";
            EXPECT_EQ(run.exitCode, esBank) << run.output.toStdString();
            EXPECT_EQ(db.snapshot(), before) << run.output.toStdString();
        }
    }
}

// An answer larger than the program takes (a bank announcing 10 GB) is not the network's fault: the report
// says so and tells what to check instead of the network connection.
TEST_F(FaultTest, AnswerTooLargeIsNotBlamedOnTheNetwork) {
    const struct {
        const char* name;
        bankfixture::FixtureServer* server;
        const char* bank;
    } cases[] = {{"OTP", &banks_->otp, "/bOTP"}, {"EKB", &banks_->ecb, "/bEKB"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_too_large%1").arg(++n));
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euro', 2)");
        const QList<QStringList> before = db.snapshot();
        c.server->setAnswer(bankfixture::Answer::HugeLength);
        const ProgramRun run = RunProgram(db.path(), {"/silent", "/exitcode", c.bank}, *banks_);
        c.server->setAnswer(bankfixture::Answer::Ok);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, esBank) << run.output.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("A válasz túl nagy"))) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("ARFOLYAM_MAX_ANSWER_BYTES")))
            << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("hálózati kapcsolatát"))) << run.errors.toStdString();
        EXPECT_EQ(db.snapshot(), before);
    }
}

namespace {
// zwin2025.ini of the tests with more sections after it.
std::function<void(const QString&)> ZwinWithMore(const QByteArray& more) {
    return [more](const QString& folder) {
        const QString path = folder + QStringLiteral("/zwin2025.ini");
        QFile f(path);
        if (!f.open(QIODevice::Append) || f.write("\n" + more) != more.size() + 1)
            throw std::runtime_error("cannot extend zwin2025.ini");
    };
}
}  // namespace

// A recent-server count far beyond the items it lists, or a file of many servers, must not hold start-up:
// the file is read once and the list holds the items present. A settings file of binary garbage is a
// start-up error that names the file, not a run with default connections.
TEST_F(FaultTest, SettingsFileOfHugeCountManyServersOrGarbage) {
    QByteArray hugeCount = "[Recent IBServers]\nCount=100000\nItem0=SRV0\nItem1=SRV1\n";
    // About a megabyte of other settings, as a long-used file carries.
    for (int i = 0; i < 20000; ++i) hugeCount += "[Firm" + QByteArray::number(i) + "]\nLastFirm=ceg\n";
    QByteArray manyServers = "[Recent IBServers]\nCount=100000\n";
    for (int i = 0; i < 100000; ++i)
        manyServers += "Item" + QByteArray::number(i) + "=SRV" + QByteArray::number(i) + "\n";
    QByteArray garbage;
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    const struct {
        const char* name;
        std::function<void(const QString&)> prepare;
        int status;
    } cases[] = {
        {"Count=100000 with two items in a 1 MB file", ZwinWithMore(hugeCount), esFinished},
        {"100000 recent servers", ZwinWithMore(manyServers), esFinished},
        // Walking every index up to the count never ended, the memory growing all the while.
        {"Count=2147483647 with an Item2147483646",
         ZwinWithMore("[Recent IBServers]\nCount=2147483647\nItem0=SRV0\nItem2147483646=SRV1\n"), esFinished},
        {"binary garbage", ZwinText(garbage), esSettings},
        {"the tests' file with a NUL byte in it", ZwinWithMore(QByteArray("[Egyéb]\nX=a") + '\0' + "b\n"),
         esSettings},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_zwin%1").arg(++n));
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euro', 2)");
        const QList<QStringList> before = db.snapshot();
        ProgramSetup setup;
        setup.prepare = c.prepare;
        setup.hangGuardMs = 90000;  // the unbounded reading ran for minutes
        const ProgramRun run = RunProgram(db.path(), {"/silent", "/exitcode", "/bMNB"}, *banks_, setup);
        EXPECT_TRUE(run.finished) << "start-up did not end";
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        if (c.status == esSettings) {
            EXPECT_TRUE(run.errors.contains(QStringLiteral("zwin2025.ini"))) << run.errors.toStdString();
            EXPECT_EQ(db.snapshot(), before);
        } else {
            EXPECT_FALSE(RateLines(db).isEmpty()) << run.output.toStdString();
        }
    }
}

// A scheduled run tells on standard error what it does with a switch other than it says, and goes on.
TEST_F(FaultTest, ScheduledRunWarnsOfEverySwitchItReplacesOrIgnores) {
    const QStringList common = {"/silent", "/exitcode", "/cross", "/createcurrency"};
    const struct {
        const char* name;
        QStringList switches;
        QStringList warnings;  // lines expected on standard error, in order
    } cases[] = {
        {"nothing replaced", {"/bMNB", "/ct0", "/uSYSDBA"}, {}},
        {"unknown bank, rate type out of range",
         {"/bXYZ", "/ct4"},
         // The bank is the run's table of sources' to resolve: its warning follows the command line's.
         {"Figyelmeztetés: /ct: \u201E4\u201D nem 0, 1, 2 vagy 3; helyette: 0",
          "Figyelmeztetés: /b: ismeretlen bankkód (\u201EXYZ\u201D); helyette: MNB"}},
        {"rate type with a leading zero, empty login values, an interactive switch, a typo, a second /b",
         {"/bMNB", "/ct01", "/u", "/p", "/crossenabled", "/histroy", "/bOTP", "-x=Titok"},
         {"Figyelmeztetés: /ct: \u201E01\u201D nem 0, 1, 2 vagy 3; helyette: 0",
          "Figyelmeztetés: /u: üres érték; helyette: SYSDBA",
          "Figyelmeztetés: /p: üres érték; helyette: a kulcsfájl alapértelmezett jelszava",
          "Figyelmeztetés: /crossenabled: felügyelet nélküli futásban nem számít; helyette: a /cross "
          "kapcsoló",
          "Figyelmeztetés: /histroy: ismeretlen kapcsoló; helyette: semmi, figyelmen kívül marad",
          "Figyelmeztetés: /b: ismét megadva (12. argumentum), nem számít; helyette: az első, a(z) 6. "
          "argumentum",
          "Figyelmeztetés: a(z) 13. argumentum: ismeretlen kapcsoló; helyette: semmi, figyelmen kívül "
          "marad"}},
        {"a server port the connection does not use",
         {"/bMNB", "/server127.0.0.1/nem-port"},
         {"Figyelmeztetés: /server: a megadott port (\u201Enem-port\u201D) nem számít; helyette: a(z) " +
          QString::number(fbtest::Server::Get().port) + " port"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_warn%1").arg(++n));
        db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euro', 2)");
        const ProgramRun run = RunProgram(db.path(), common + c.switches, *banks_);
        EXPECT_TRUE(run.finished);
        // The run goes on as before: the central bank's rates are written.
        EXPECT_EQ(run.exitCode, esFinished) << run.output.toStdString();
        EXPECT_FALSE(RateLines(db).isEmpty());
        QStringList warnings;
        for (const QString& line : run.errors.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("Figyelmeztetés"))) warnings << line;
        EXPECT_EQ(warnings, c.warnings) << run.errors.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("Titok")));
    }
}

}  // namespace
