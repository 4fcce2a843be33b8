#include "E2eSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QThread>
#include <cmath>

#include "BankingCalendar.h"
#include "FbTestServer.h"
#include "FormatSettings.h"
#include "HeadlessPlatform.h"
#include "main.h"

namespace {
// An unset variable gives an empty string, so the paths built from it begin at the root; the
// callers notice when the copy or the open fails.
QString Env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}
}  // namespace

// ecb is given the folder of otp's CA file, so otp must be declared before ecb in the class.
// Sharing it is what lets AddTo pass a single CA file for both servers.
BankServers::BankServers() : ecb(true, QFileInfo(otp.caFile()).path()) {
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), CurrentRatesDocument());
    mnb.setDocument(QStringLiteral("GetExchangeRates"), HistoryRatesDocument());
    otp.setCsv(OtpCsv());
    ecb.setFile(QStringLiteral("eurofxref-daily.xml"), EcbFile(false, false));
    ecb.setFile(QStringLiteral("eurofxref-hist-90d.xml"), EcbFile(true, false));
    ecb.setFile(QStringLiteral("eurofxref-hist.xml"), EcbFile(true, true));
}

QList<TDateTime> BankServers::EcbDays(TDateTime today) {
    QList<TDateTime> days;
    for (TDateTime day = std::floor(today); days.size() < 2; day -= 1)
        if (IsBankingDay(day)) days << day;
    return days;
}

QByteArray BankServers::EcbFile(bool history, bool lastYear, TDateTime today) {
    const QList<TDateTime> days = EcbDays(today);
    auto time = [](TDateTime day) { return FormatDateTime(QStringLiteral("yyyy-mm-dd"), day); };
    QList<bankfixture::EcbDay> file = {
        {time(days[0]), {{"USD", "1.2500"}, {"JPY", "160.00"}, {"GBP", "0.80000"}, {"HUF", "400.00"}}}};
    if (history) file.append({time(days[1]), {{"USD", "1.2000"}, {"JPY", "160.80"}, {"HUF", "402.00"}}});
    if (lastYear)
        file.append({QStringLiteral("%1-06-02").arg(DateOf(today).year() - 1),
                     {{"USD", "1.1000"}, {"JPY", "150.00"}, {"HUF", "390.00"}}});
    return bankfixture::EcbFixtureServer::BuildFile(file);
}

// Rates have a decimal comma, and the third field is the number of units: JPY is quoted for 100.
QString BankServers::CurrentRatesDocument() {
    const QString d = kMnbCurrentDay;
    return bankfixture::MnbFixtureServer::BuildRatesDocument({{d, "EUR", "1", "400,12"},
                                                              {d, "USD", "1", "360,5"},
                                                              {d, "JPY", "100", "254,12345"},
                                                              {d, "GBP", "1", "470,1"}});
}

QString BankServers::HistoryRatesDocument() {
    // 3 January has no EUR rate, so no cross rates that day.
    return bankfixture::MnbFixtureServer::BuildRatesDocument({{"2025-01-02", "EUR", "1", "410,5"},
                                                              {"2025-01-02", "USD", "1", "395,1"},
                                                              {"2025-01-03", "USD", "1", "396"}},
                                                             true, QStringLiteral("MNBExchangeRates"));
}

// USD and CHF leave two rate fields empty, so the reader also meets rows with missing rates.
QByteArray BankServers::OtpCsv() {
    // The bank's own three header lines, then rows of our own.
    QFile f(Env("ARFOLYAM_SOURCE_DIR") + QStringLiteral("/tests/fixtures/otp/rates.csv"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("OTP fixture download missing");
    const QList<QByteArray> lines = f.readAll().split('\n');
    QByteArray csv;
    // value() gives an empty line if the file has fewer than three, where indexing would be out of
    // range. The line break that split() took away is put back.
    for (int k = 0; k < 3; ++k) csv += lines.value(k) + '\n';
    for (const char* row :
         {"EUR;###TODAY### 07:00;1;401,25;384,00;418,50;390,10;412,40;393,22;409,28;1\r\n",
          "USD;###TODAY### 07:00;1;384,60;368,50;400,70;;;376,91;392,29;1\r\n",
          "JPY;###TODAY### 07:00;100;258,30;245,00;271,60;250,00;266,60;253,13;263,47;1\r\n",
          "CHF;###TODAY### 07:00;1;431,60;413,50;449,70;;;422,97;440,23;1\r\n"})
        csv += row;
    return csv;
}

void BankServers::AddTo(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("ARFOLYAM_MNB_URL"), mnb.url());
    env.insert(QStringLiteral("ARFOLYAM_OTP_URL"), otp.url());
    env.insert(QStringLiteral("ARFOLYAM_ECB_URL"), ecb.url());
    env.insert(QStringLiteral("ARFOLYAM_CA_FILE"), otp.caFile());
}

// For tests that run the form in this process. The variables stay set when this object is gone, so
// a test with new servers has to export again.
void BankServers::ExportToThisProcess() const {
    qputenv("ARFOLYAM_MNB_URL", mnb.url().toLocal8Bit());
    qputenv("ARFOLYAM_OTP_URL", otp.url().toLocal8Bit());
    qputenv("ARFOLYAM_ECB_URL", ecb.url().toLocal8Bit());
    qputenv("ARFOLYAM_CA_FILE", otp.caFile().toLocal8Bit());
}

namespace {
// The folder of a run's copy of the program. Under Wine one of drive Z: (the tests' data folder), which is
// the machine's "/": there the database's path, which the server on this machine is given, is the same
// file for the program's own check.
QString ProgramFolderTemplate() {
#ifdef _WIN32
    const QString data = Env("ARFOLYAM_TEST_DIR");
    QDir().mkpath(data);
    return QDir(data).canonicalPath() + QStringLiteral("/program-XXXXXX");
#else
    return QDir::tempPath() + QStringLiteral("/test_e2e-XXXXXX");
#endif
}
}  // namespace

StartedProgram::StartedProgram(const QString& databasePath, const QStringList& switches,
                               const BankServers& banks, const ProgramSetup& setup)
    : folder_(ProgramFolderTemplate()), hangGuardMs_(setup.hangGuardMs) {
    const QString bin = Env("ARFOLYAM_BIN_DIR");
#ifdef _WIN32
    const QString program = QStringLiteral("arfolyam.exe");
#else
    const QString program = QStringLiteral("arfolyam");
#endif
    const QString exe = folder_.filePath(program);
    if (!QFile::copy(bin + QLatin1Char('/') + program, exe) ||
        !QFile::copy(bin + QStringLiteral("/arfolyam-keys.ini"),
                     folder_.filePath(QStringLiteral("arfolyam-keys.ini"))))
        throw std::runtime_error("cannot copy the program from ARFOLYAM_BIN_DIR");
    WriteTestZwinIni(folder_.filePath(QStringLiteral("zwin2025.ini")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef _WIN32
    // The copy finds its DLLs and Qt's plug-ins in the build's folder. It draws on the tests' virtual
    // display (Wine's window system): an unattended run starts with the window's first activation, which
    // Qt's headless window system under Wine never brings.
    // With its drive (a path from "/" is the current drive's, and the copy works in a folder of another).
    const QString binFolder = QDir::toNativeSeparators(QDir(bin).canonicalPath());
    env.insert(QStringLiteral("PATH"), binFolder + QLatin1Char(';') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), binFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
#else
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral(ARFOLYAM_HEADLESS_PLATFORM));
#endif
    env.remove(QStringLiteral("ARFOLYAM_KEYS"));
    banks.AddTo(env);
    // A scheduled run is a process without a window that ends as soon as its record is written; in the
    // sanitizer build LeakSanitizer's own tracer then fails on the database client's embedded-engine
    // threads still winding down (a fatal error of the tracer, not a leak), which turns the run's status
    // into 1. Its leak check is left out; the other checks of the sanitizers stay on, and the run's code is
    // leak-checked in the tests that run it in their own process (tests/run).
    if (switches.contains(QStringLiteral("/exitcode")) && qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    if (setup.prepare) setup.prepare(folder_.path());
    for (const auto& [name, value] : setup.environment) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }

    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(folder_.path());
    // No database: the switches name what the run works on (a list of databases).
    process_.start(
        exe, (databasePath.isEmpty() ? QStringList{} : QStringList{QStringLiteral("/d") + databasePath}) +
                 switches);
    started_ = process_.waitForStarted(30000);
    if (!started_) startError_ = process_.errorString();
}

ProgramRun StartedProgram::wait() {
    ProgramRun run;
    if (!started_) {
        run.output = startError_;
        return run;
    }
    // A hang guard, not a measure: an unattended run that never ends is a failure.
    run.finished = process_.waitForFinished(hangGuardMs_);
    if (!run.finished) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    run.status = process_.exitStatus();
    run.exitCode = process_.exitCode();
    run.errors = QString::fromUtf8(process_.readAllStandardError());
    run.output = QString::fromUtf8(process_.readAllStandardOutput()) + run.errors;
#ifdef _WIN32
    // A Windows program's redirected text ends its lines with "\r\n"; the tests compare lines.
    run.errors.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.output.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return run;
}

// The program object lasts just until wait() returns; a test that acts while the program runs
// needs a StartedProgram of its own.
ProgramRun RunProgram(const QString& databasePath, const QStringList& switches, const BankServers& banks,
                      const ProgramSetup& setup) {
    return StartedProgram(databasePath, switches, banks, setup).wait();
}

// Goes through the same RateRowText as RateLines, so expected and stored rows cannot differ in
// number format alone.
QString RateLine(const QString& dat, const QString& bank, const QString& dkod, const QString& dkkod,
                 double elad, double vesz, double kozep) {
    return RateRowText({dat, bank, dkod, dkkod, elad, vesz, kozep});
}

QStringList RateLines(const TestBusinessDatabase& db) {
    QStringList lines;
    for (const RateRow& r : ReadRates(db.target())) lines << RateRowText(r);
    return lines;
}

// Sorted by code, so the order of insertion does not matter to a comparison.
QStringList CurrencyLines(const TestBusinessDatabase& db) {
    QStringList lines;
    for (const QStringList& r : db.query(QStringLiteral("SELECT KOD, NEV, TIZ FROM DEVIZA ORDER BY KOD")))
        lines << r.join(QLatin1Char(' '));
    return lines;
}

QStringList BankLines(const TestBusinessDatabase& db) {
    QStringList lines;
    for (const QStringList& r : db.query(QStringLiteral("SELECT KOD, NEV FROM VHELY ORDER BY KOD")))
        lines << r.join(QLatin1Char(' '));
    return lines;
}

QString OtpRateDate() {
    // The download's first row is valid from 07:00: the rate date carries that time.
    return FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn:ss"),
                          FormRateDate(Today() + EncodeTime(7, 0, 0), 0));
}

bool WaitUntil(const std::function<bool()>& ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.hasExpired(60000)) return false;
        QThread::msleep(20);
    }
    return true;
}

std::unique_ptr<fbtest::HeldTransaction> LockTablesBeingCreated(const TestBusinessDatabase& db) {
    db.exec("DROP TABLE LOCK");
    db.exec("DROP TABLE LOCKUSER");
    db.exec("GRANT CREATE TABLE TO USER IMPTEST");
    auto holder = std::make_unique<fbtest::HeldTransaction>(db.path(), QStringLiteral("IMPTEST"),
                                                            fbtest::DerivedFb40Password(TestLoginPassword()));
    holder->exec(
        "CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL, USERNAME VARCHAR (25), APPID SMALLINT, REMOTEADDR "
        "VARCHAR(255), KORVENUSERNAME VARCHAR(25), MONATTID INTEGER, CONSTRAINT PK_LOCKUSER PRIMARY KEY "
        "(USERID))");
    return holder;
}

RunContext E2eRunContext(const TStartupOptions& options, const TvkRunServerSettings& serverSettings) {
    return MakeRunContext(options, std::make_shared<const AppKeys>(fbtest::Keys()), fbtest::Client(),
                          GetDefaultFBServerSpecificConnectSettings(serverSettings),
                          TStandardTexts::Hungarian());
}

// Processes events until the window is active, has closed itself, or a minute has passed. Work
// hung on activation runs inside processEvents, and the last call delivers what was still queued.
void RunUnattended(TCurrencyExchangeQueryMainForm& form) {
    form.show();
    form.activateWindow();
    QElapsedTimer guard;  // against a hang only
    guard.start();
    while (form.isVisible() && !form.isActiveWindow() && guard.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
}

// The form must have a text field with this object name: findChild returns null otherwise.
QString ErrorMemo(TCurrencyExchangeQueryMainForm& form) {
    return form.findChild<QPlainTextEdit*>(QStringLiteral("ErrorMemo"))->toPlainText();
}

// Splits the memo at its numbered header lines. A header counts when it bears the next expected
// number, so a similar line with another number stays part of the message; lines before the first
// header are dropped.
QStringList ErrorEntries(const QString& memo) {
    QStringList entries;
    const QStringList lines = memo.split(QLatin1Char('\n'));
    int expectedNumber = 1;
    for (const QString& line : lines) {
        if (line == QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(expectedNumber)) {
            entries << QString();
            ++expectedNumber;
        } else if (!entries.isEmpty()) {
            entries.last() += (entries.last().isEmpty() ? QString() : QStringLiteral("\n")) + line;
        }
    }
    // Cuts the line with a single blank that closes an entry: "A\nB\n " becomes "A\nB".
    for (QString& e : entries)
        if (e.endsWith(QStringLiteral("\n "))) e.chop(2);
    return entries;
}

BankServers* ProgramRunTest::banks_ = nullptr;

void ProgramRunTest::Prepare(const TestBusinessDatabase& db) {
    for (const char* code : {"EUR", "USD", "JPY", "HUF"})
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                    .arg(code, QString::fromLatin1(code).toLower()));
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
}

void ProgramRunTest::ExpectEndedByItself(const ProgramRun& run) {
    EXPECT_TRUE(run.finished) << "the unattended run did not end by itself";
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

void ProgramRunTest::ExpectNoConnectionLeft(const TestBusinessDatabase& db) {
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
}

QString OctoberDocument(int first, int last) {
    QList<bankfixture::RateEntry> entries;
    for (const QString& day : kOctoberDays) {
        const int n = day.toInt();
        if (n < first || n > last) continue;
        const QString date = "2026-10-" + day;
        entries << bankfixture::RateEntry{date, "EUR", "1", QString::number(400 + n) + ",5"}
                << bankfixture::RateEntry{date, "USD", "1", QString::number(360 + n) + ",25"}
                << bankfixture::RateEntry{date, "JPY", "100", QString::number(250 + n) + ",1"};
    }
    return bankfixture::MnbFixtureServer::BuildRatesDocument(entries, true, "MNBExchangeRates");
}
