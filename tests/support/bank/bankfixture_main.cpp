// The bank stand-ins as one process, for end-to-end runs and offline demonstrations:
//   bankfixture --dir <outdir> [--mnb-current FILE] [--mnb-history FILE] [--otp-csv FILE] [--ecb-dir DIR]
//   bankfixture --certificates <dir>
//   bankfixture --tls-front <certificates dir> --dir <outdir>
// writes <outdir>/env with the export lines that point the program at them, logs every request to
// <outdir>/mnb-requests.log, <outdir>/otp-requests.log and <outdir>/ecb-requests.log, and runs until
// SIGTERM or SIGINT. The European Central Bank's files are daily.xml, hist-90d.xml and hist.xml of DIR,
// served over HTTPS with OTP's certificate; without DIR, daily.xml of tests/fixtures/ecb and made-up history
// files whose weekdays reach up to today.
// --certificates makes the stand-ins' test CA and server certificate in <dir>/none, and the faulty ones in
// <dir>/expired and <dir>/wrongname, and ends (for the Windows build's tests, which have no openssl tool).
// --tls-front serves HTTPS for the Windows build's stand-ins under Wine with those certificates (see
// TlsFront.h), writes its control port to <outdir>/tls-front-port and runs until SIGTERM or SIGINT.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "BankFixture.h"
#include "Clock.h"
#include "TlsFront.h"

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
    parser.setApplicationDescription(
        QStringLiteral("Local central-bank, OTP and European Central Bank stand-ins on 127.0.0.1"));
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
    const QCommandLineOption ecbOption(QStringLiteral("ecb-dir"),
                                       QStringLiteral("Folder of the European Central Bank's files"),
                                       QStringLiteral("dir"));
    const QCommandLineOption certificatesOption(QStringLiteral("certificates"),
                                                QStringLiteral("Make the test certificates in this folder"),
                                                QStringLiteral("dir"));
    const QCommandLineOption frontOption(
        QStringLiteral("tls-front"),
        QStringLiteral("Serve HTTPS for stand-ins under Wine with these certificates"),
        QStringLiteral("dir"));
    parser.addOptions(
        {dirOption, currentOption, historyOption, csvOption, ecbOption, certificatesOption, frontOption});
    parser.process(app);
    if (parser.isSet(certificatesOption)) {
        const QDir certificates(parser.value(certificatesOption));
        try {
            bankfixture::MakeTestCertificates(certificates.filePath(QStringLiteral("none")));
            bankfixture::MakeTestCertificates(certificates.filePath(QStringLiteral("expired")),
                                              bankfixture::CertificateFault::Expired);
            bankfixture::MakeTestCertificates(certificates.filePath(QStringLiteral("wrongname")),
                                              bankfixture::CertificateFault::WrongName);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bankfixture: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (!parser.isSet(dirOption)) {
        std::fprintf(stderr, "bankfixture: --dir is required\n");
        return 2;
    }
    const QDir out(parser.value(dirOption));
    QDir().mkpath(out.path());

    if (::pipe(g_signalPipe) != 0) return 1;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    if (parser.isSet(frontOption)) {
        try {
            bankfixture::TlsFront front(parser.value(frontOption));
            QSaveFile portFile(out.filePath(QStringLiteral("tls-front-port")));
            if (!portFile.open(QIODevice::WriteOnly)) return 1;
            portFile.write(QByteArray::number(front.port()) + '\n');
            if (!portFile.commit()) return 1;
            std::printf("bankfixture: TLS front on 127.0.0.1:%u\n", unsigned(front.port()));
            std::fflush(stdout);
            return app.exec();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bankfixture: %s\n", e.what());
            return 1;
        }
    }
    const QString fixtures = QStringLiteral(ARFOLYAM_FIXTURE_DIR);
    const QString currentFile = parser.isSet(currentOption) ? parser.value(currentOption)
                                                            : fixtures + QStringLiteral("/mnb/current.xml");
    const QString historyFile = parser.isSet(historyOption) ? parser.value(historyOption)
                                                            : fixtures + QStringLiteral("/mnb/history.xml");
    const QString csvFile =
        parser.isSet(csvOption) ? parser.value(csvOption) : fixtures + QStringLiteral("/otp/rates.csv");
    const QString ecbDir =
        parser.isSet(ecbOption) ? parser.value(ecbOption) : fixtures + QStringLiteral("/ecb");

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
        bankfixture::EcbFixtureServer ecb(true, out.filePath(QStringLiteral("certs")));
        ecb.setFixtureFiles(ecbDir);
        if (!parser.isSet(ecbOption)) {
            // History files that reach up to today, so that a range of this year finds its days.
            const QDate today = ClockNow().date();
            ecb.setFile(QStringLiteral("eurofxref-hist-90d.xml"),
                        bankfixture::EcbFixtureServer::SyntheticHistory(today, 64, 31));
            ecb.setFile(QStringLiteral("eurofxref-hist.xml"),
                        bankfixture::EcbFixtureServer::SyntheticHistory(today, 520, 31));
        }
        ecb.setRequestLog(out.filePath(QStringLiteral("ecb-requests.log")));

        QSaveFile env(out.filePath(QStringLiteral("env")));
        if (!env.open(QIODevice::WriteOnly)) return 1;
        env.write("export ARFOLYAM_MNB_URL=" + ShellQuoted(mnb.url()) + '\n');
        env.write("export ARFOLYAM_OTP_URL=" + ShellQuoted(otp.url()) + '\n');
        env.write("export ARFOLYAM_ECB_URL=" + ShellQuoted(ecb.url()) + '\n');
        env.write("export ARFOLYAM_CA_FILE=" + ShellQuoted(otp.caFile()) + '\n');
        if (!env.commit()) return 1;
        std::printf("bankfixture: MNB %s, OTP %s, ECB %s\n", qPrintable(mnb.url()), qPrintable(otp.baseUrl()),
                    qPrintable(ecb.url()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bankfixture: %s\n", e.what());
        return 1;
    }
}
