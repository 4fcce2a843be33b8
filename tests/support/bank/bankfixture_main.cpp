// Both bank stand-ins as one process, for end-to-end runs and offline demonstrations:
//   bankfixture --dir <outdir> [--mnb-current FILE] [--mnb-history FILE] [--otp-csv FILE]
// writes <outdir>/env with the export lines that point the program at them, logs every request to
// <outdir>/mnb-requests.log and <outdir>/otp-requests.log, and runs until SIGTERM or SIGINT.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "BankFixture.h"

namespace {

// Carries a signal from the handler to the event loop: OnSignal writes to [1], and the notifier in
// main watches [0]. Both stay -1 until main has called pipe().
int g_signalPipe[2] = {-1, -1};

// A signal may interrupt any code, so the handler does nothing but write(), which is
// async-signal-safe; quitting Qt from here would not be. The result is dropped because a handler
// has no way to report it.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// Ends the process with status 2 instead of returning an error. All its calls in main come before
// the env file is written, so an unreadable input leaves no new env file behind.
QByteArray ReadFileOrDie(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bankfixture: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return f.readAll();
}

// Single quotes keep "?", "&" and "#" of the addresses away from the shell.
QByteArray ShellQuoted(const QString& text) {
    QString quoted = text;
    // A quote inside the text closes the string, adds an escaped quote and opens the string again:
    // a'b becomes 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return ('\'' + quoted + '\'').toUtf8();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local central-bank and OTP stand-ins on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Output folder"),
                                       QStringLiteral("dir"));
    const QCommandLineOption currentOption(QStringLiteral("mnb-current"),
                                           QStringLiteral("Rates document of GetCurrentExchangeRates"),
                                           QStringLiteral("file"));
    const QCommandLineOption historyOption(QStringLiteral("mnb-history"),
                                           QStringLiteral("Rates document of GetExchangeRates"),
                                           QStringLiteral("file"));
    const QCommandLineOption csvOption(QStringLiteral("otp-csv"),
                                       QStringLiteral("OTP download (###TODAY### is replaced)"),
                                       QStringLiteral("file"));
    parser.addOptions({dirOption, currentOption, historyOption, csvOption});
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below runs only with options it knows.
    parser.process(app);
    // Status 2 stands for bad input, as in ReadFileOrDie; a failure during the setup below returns
    // 1.
    if (!parser.isSet(dirOption)) {
        std::fprintf(stderr, "bankfixture: --dir is required\n");
        return 2;
    }
    const QDir out(parser.value(dirOption));
    QDir().mkpath(out.path());
    // Each input falls back to this compiled-in folder on its own, so a run can replace one file
    // and keep the other two.
    const QString fixtures = QStringLiteral(ARFOLYAM_FIXTURE_DIR);
    const QString currentFile = parser.isSet(currentOption) ? parser.value(currentOption)
                                                            : fixtures + QStringLiteral("/mnb/current.xml");
    const QString historyFile = parser.isSet(historyOption) ? parser.value(historyOption)
                                                            : fixtures + QStringLiteral("/mnb/history.xml");
    const QString csvFile =
        parser.isSet(csvOption) ? parser.value(csvOption) : fixtures + QStringLiteral("/otp/rates.csv");

    // The pipe must exist before the handlers are installed, or an early signal would be written
    // to descriptor -1 and lost. A signal that comes before exec() waits as a byte in the pipe and
    // ends the loop as soon as it starts.
    if (::pipe(g_signalPipe) != 0) return 1;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    // quit() makes exec() return, so after a signal main leaves the try block normally and the
    // destructors of both servers run.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    try {
        bankfixture::MnbFixtureServer mnb;
        mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                        QString::fromUtf8(ReadFileOrDie(currentFile)));
        mnb.setDocument(QStringLiteral("GetExchangeRates"), QString::fromUtf8(ReadFileOrDie(historyFile)));
        // Without a history file of the caller's own, a history query is answered with the days it asks
        // for, each priced as the fixture's first day.
        if (!parser.isSet(historyOption))
            mnb.answerHistoryInRange(bankfixture::MnbFixtureServer::RatesOfFirstDay(
                QString::fromUtf8(ReadFileOrDie(historyFile))));
        mnb.setRequestLog(out.filePath(QStringLiteral("mnb-requests.log")));
        bankfixture::OtpFixtureServer otp(true, out.filePath(QStringLiteral("certs")));
        otp.setCsv(ReadFileOrDie(csvFile));
        otp.setRequestLog(out.filePath(QStringLiteral("otp-requests.log")));

        // Written after both servers exist, because their addresses go into it. QSaveFile puts the
        // file in place on commit(), so a script waiting for env does not read half of it.
        QSaveFile env(out.filePath(QStringLiteral("env")));
        if (!env.open(QIODevice::WriteOnly)) return 1;
        env.write("export ARFOLYAM_MNB_URL=" + ShellQuoted(mnb.url()) + '\n');
        env.write("export ARFOLYAM_OTP_URL=" + ShellQuoted(otp.url()) + '\n');
        env.write("export ARFOLYAM_CA_FILE=" + ShellQuoted(otp.caFile()) + '\n');
        if (!env.commit()) return 1;
        std::printf("bankfixture: MNB %s, OTP %s\n", qPrintable(mnb.url()), qPrintable(otp.baseUrl()));
        // Output to a pipe or file is buffered, so without the flush this line would not show
        // while exec() runs.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bankfixture: %s\n", e.what());
        return 1;
    }
}
