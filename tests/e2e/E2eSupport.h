#pragma once
// The outside world of an end-to-end run: both bank stand-ins with known rates, the program's folder
// (executable, keys file, settings file) and the business database's rows as text.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "BankFixture.h"
#include "ImportTestSupport.h"
#include "RunContext.h"
#include "StartupOptions.h"
#include "vkNoDBServerSettings.h"

class TCurrencyExchangeQueryMainForm;

// The context start-up builds for a run of these options on these server settings: the build's keys and
// the Hungarian standard texts.
RunContext E2eRunContext(const TStartupOptions& options, const TvkRunServerSettings& serverSettings);

// The day of the central bank's current rates served here: Friday 14 March 2025.
inline const QString kMnbCurrentDay = QStringLiteral("2025-03-14");

// libfaketime, preloaded into a program the tests start to fix its "today" (scripts/install-deps.sh
// installs it). A test that runs the program's code in its own process sets the clock with ClockSetting.
#ifdef _WIN32
// It preloads into Linux programs only: under Wine a Windows program's clock cannot be set this way.
inline const QString kFakeTimeLibrary = QStringLiteral("libfaketime.so.1 (Linux programs only)");
#else
inline const QString kFakeTimeLibrary = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
#endif
// The first statement of a test that runs the program as a process on a fixed clock.
#ifdef _WIN32
#define ARFOLYAM_NEEDS_FAKE_CLOCK() \
    GTEST_SKIP() << "the program's clock is fixed with libfaketime, which preloads into Linux programs only"
#else
#define ARFOLYAM_NEEDS_FAKE_CLOCK()                  \
    ASSERT_TRUE(QFileInfo::exists(kFakeTimeLibrary)) \
        << "libfaketime is missing: scripts/install-deps.sh installs it"
#endif
// The environment of a program whose clock starts at the given local date-time ("yyyy-MM-dd hh:mm").
inline QList<QPair<QString, QString>> FakeClock(const QString& dateTime) {
    return {{"LD_PRELOAD", kFakeTimeLibrary},
            {"FAKETIME", "@" + dateTime + ":00"},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            // Else a timed wait on the monotonic clock (QThread::wait, the network thread's end) returns at
            // once, and a thread outlives the program's end.
            {"FAKETIME_FORCE_MONOTONIC_FIX", "0"}};
}

// The central bank's rates of October 2026 from the 13th to the 28th: each banking day EUR 400 + n,
// USD 360 + n and JPY 250 + n per 100, n the day of the month. The 23rd is a public holiday; no rate.
inline const QStringList kOctoberDays = {"13", "14", "15", "16", "19", "20", "21", "22", "26", "27", "28"};
// The answer of those days from first to last (days of the month): exactly the asked days, since a day
// outside the range would make the run fail.
QString OctoberDocument(int first, int last);

struct BankServers {
    BankServers();
    bankfixture::MnbFixtureServer mnb;
    bankfixture::OtpFixtureServer otp;
    bankfixture::EcbFixtureServer ecb;  // over HTTPS with OTP's certificate
    // The variables that point the program at the stand-ins.
    void AddTo(QProcessEnvironment& env) const;
    void ExportToThisProcess() const;
    // What the stand-ins serve: EUR 400.12, USD 360.5, JPY 254.12345 per 100, GBP 470.1; OTP's download
    // of today with EUR, USD, JPY (per 100) and CHF (USD without cheque rates).
    static QString CurrentRatesDocument();
    static QString HistoryRatesDocument();
    static QByteArray OtpCsv();
    // The European Central Bank's files: the day's file of EcbDays()[0] (HUF 400, USD 1.25, JPY 160,
    // GBP 0.8 per euro), both history files with EcbDays()[1] too (HUF 402, USD 1.2, JPY 160.8) and the
    // whole history with a day of last year as well (HUF 390, USD 1.1, JPY 150).
    // A history run counts its days from the day given (the program's own today, fixed by FakeClock).
    static QByteArray EcbFile(bool history, bool lastYear, TDateTime today = Today());
    // The last two banking days up to the day given (newest first).
    static QList<TDateTime> EcbDays(TDateTime today = Today());
};

struct ProgramRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;  // standard output and error
    QString errors;  // standard error alone
};

// Changes to a run's folder and environment.
struct ProgramSetup {
    // Called with the program's folder after the executable, keys file and zwin2025.ini are in place.
    std::function<void(const QString& folder)> prepare;
    // Added to (or, when empty, removed from) the program's environment.
    QList<QPair<QString, QString>> environment;
    // How long the run may take before it counts as hung (and is killed).
    int hangGuardMs = 180000;
};

// Waits (processing nothing; the stand-ins have threads of their own) until ready() or a minute has passed.
bool WaitUntil(const std::function<bool()>& ready);

namespace fbtest {
class HeldTransaction;
}
// A company database as before any program of the business system connected (no lock tables, and the
// test login's right to create them), and another program of that login creating LOCKUSER and not
// committed yet: a connection finds the table missing and cannot create it until the holder ends.
std::unique_ptr<fbtest::HeldTransaction> LockTablesBeingCreated(const TestBusinessDatabase& db);

// Copies build/bin/arfolyam with its keys file into a folder of its own, writes zwin2025.ini beside it
// and runs it with "/d<database>" (nothing for an empty path) and the switches until it ends by itself.
ProgramRun RunProgram(const QString& databasePath, const QStringList& switches, const BankServers& banks,
                      const ProgramSetup& setup = {});

// The same run, started and not waited for: for signals sent to it and for runs side by side.
class StartedProgram {
  public:
    StartedProgram(const QString& databasePath, const QStringList& switches, const BankServers& banks,
                   const ProgramSetup& setup = {});
    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    // Waits until it ends by itself (killed after setup's hang guard) and gives what it left.
    ProgramRun wait();

  private:
    QTemporaryDir folder_;
    QProcess process_;
    int hangGuardMs_ = 180000;
    bool started_ = false;
    QString startError_;
};

// Business rows as compact text lines, for exact comparisons.
QStringList RateLines(const TestBusinessDatabase& db);
QStringList CurrencyLines(const TestBusinessDatabase& db);
QStringList BankLines(const TestBusinessDatabase& db);
QString RateLine(const QString& dat, const QString& bank, const QString& dkod, const QString& dkkod,
                 double elad, double vesz, double kozep);
// The date-time the current OTP rows are stored under: today moved onto a banking day.
QString OtpRateDate();

// Shows the window; its first activation runs the whole unattended walk before it returns. A window
// that reaches Finished closes itself a little later.
void RunUnattended(TCurrencyExchangeQueryMainForm& form);
// The text of the window's error list.
QString ErrorMemo(TCurrencyExchangeQueryMainForm& form);
// Numbered entries of the error list, each without its header and closing blank line.
QStringList ErrorEntries(const QString& memo);

// The fixture of the suites that run the program as a process: the bank stand-ins for the whole suite and
// the business database every one of them starts from.
class ProgramRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { banks_ = new BankServers; }
    static void TearDownTestSuite() {
        delete banks_;
        banks_ = nullptr;
    }
    // DEVIZA EUR, USD, JPY, HUF; book-keeping currency EUR; no bank registered yet.
    static void Prepare(const TestBusinessDatabase& db);
    static void ExpectEndedByItself(const ProgramRun& run);
    // Every step that connected has let go of its connection again.
    static void ExpectNoConnectionLeft(const TestBusinessDatabase& db);

    static BankServers* banks_;
};
