// Peak memory of taking one large bank answer, per byte received:
//   bench_answer_memory otp|mnb
// with ARFOLYAM_OTP_URL / ARFOLYAM_MNB_URL (and ARFOLYAM_CA_FILE) pointing at a server that serves the
// answer, e.g. the bankfixture program started with a large --otp-csv or --mnb-history file. Prints the
// answer's size, the growth of the peak resident set while it was fetched and read, and their ratio.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "AppError.h"
#include "FormatSettings.h"
#include "MagyarNemzetiBankObject.h"
#include "RateSession.h"
#include "StandardRateSources.h"

namespace {

class QuietSink : public ProgressSink {
  public:
    void ShowStepRunning(int) override {}
    void ShowStepDone(int) override {}
    void MessageDlg(const QString& text, MessageKind) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void SetProgressRange(int) override {}
    void StepProgress() override {}
};

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (which != QStringLiteral("otp") && which != QStringLiteral("mnb")) {
        std::fprintf(stderr, "usage: bench_answer_memory otp|mnb\n");
        return 2;
    }
    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    RateSession session(std::make_unique<HttpClient>(temp.filePath(QStringLiteral("none.ini"))),
                        std::make_shared<const RateSources>(StandardRateSources()));
    QuietSink progress;
    FetchResult result;
    const long before = PeakKiB();
    qint64 bytes = 0;
    int records = 0;
    try {
        if (which == QStringLiteral("otp")) {
            session.FetchCurrentRates(progress, {QStringLiteral("OTP"), QStringLiteral("Deviza"), false},
                                      result);
            for (const QString& error : result.errors) std::fprintf(stderr, "%s\n", qPrintable(error));
            bytes = QFile(session.TempFilePath()).size();
            records = static_cast<int>(result.rates.size());
        } else {
            TMagyarNemzetiBankObject mnb;
            const QString xml =
                mnb.GetExchangeRates(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31), QStringLiteral("EUR"));
            bytes = xml.toUtf8().size();
            records = mnb.GetCurrencyObjectList().ListCount();
        }
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const long peak = PeakKiB();
    std::printf("%s: %lld bytes, %d records, peak grew by %ld KiB: %.1f bytes of memory per byte\n",
                qPrintable(which), static_cast<long long>(bytes), records, peak - before,
                bytes > 0 ? (peak - before) * 1024.0 / static_cast<double>(bytes) : 0.0);
    return 0;
}
