// How long the rate sources take to turn a large answer into records.
//
// A year of central-bank history for every currency is the largest answer the program asks for
// (about 250 days x 33 currencies, a SOAP envelope of about 0.6 MB). BM_MnbEnvelopeToRates takes the
// envelope to rate objects as the client does; BM_XmlScanOnly, its baseline, only reads the same bytes
// with QXmlStreamReader (the envelope, then the rates document it carries). BM_ReadOtpDownload reads OTP's
// download into records; BM_SplitOnly, its baseline, only splits the same lines at the semicolons.
// BM_EcbHistoryToRates reads the European Central Bank's whole history (6,000 banking days of 31 quotes,
// about 7.5 MB, the size of the bank's own file) into forint rates, from a file on disk as the program
// does; bench/run.py parse compares it with Python's ElementTree on the same bytes.
//
//   bench_rates [Google Benchmark flags]     bench_rates --write-envelope FILE   (for bench/run.py parse)
//   bench_rates --write-ecb-history FILE     (the same history file, for bench/run.py parse)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <cstring>

#include "BankFixture.h"
#include "EcbReader.h"
#include "FormatSettings.h"
#include "MagyarNemzetiBankAPI.h"
#include "MagyarNemzetiBankObject.h"
#include "OtpReader.h"

namespace {
const char* const kCodes[] = {"AUD", "BGN", "BRL", "CAD", "CHF", "CNY", "CZK", "DKK", "EUR", "GBP", "HKD",
                              "IDR", "ILS", "INR", "ISK", "JPY", "KRW", "MXN", "MYR", "NOK", "NZD", "PHP",
                              "PLN", "RON", "RSD", "RUB", "SEK", "SGD", "THB", "TRY", "UAH", "USD", "ZAR"};

QString HistoryYear() {
    QString xml = QStringLiteral("<MNBExchangeRates>");
    QDate day(2024, 1, 2);
    int days = 0;
    while (days < 250) {
        if (day.dayOfWeek() <= 5) {
            xml += QStringLiteral("<Day date=\"%1\">").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
            int k = 0;
            for (const char* code : kCodes) {
                const bool hundred = !qstrcmp(code, "JPY") || !qstrcmp(code, "IDR") || !qstrcmp(code, "KRW");
                xml += QStringLiteral("<Rate unit=\"%1\" curr=\"%2\">%3,%4</Rate>")
                           .arg(hundred ? 100 : 1)
                           .arg(QLatin1String(code))
                           .arg(100 + k * 7 + days % 13)
                           .arg(k % 2 ? QStringLiteral("12") : QStringLiteral("34567"));
                ++k;
            }
            xml += QStringLiteral("</Day>");
            ++days;
        }
        day = day.addDays(1);
    }
    return xml + QStringLiteral("</MNBExchangeRates>");
}

QStringList OtpDownload(int versions) {
    QStringList lines = {
        QStringLiteral("OTP Bank Nyrt. árfolyamok"), QStringLiteral("Lekérdezés: 2025.08.05"),
        QStringLiteral("Név;Érvényesség;Egység;Közép;Valuta vételi;Valuta eladási;Csekk vételi;"
                       "Csekk eladási;Deviza vételi;Deviza eladási;Verzió")};
    for (int v = 0; v < versions; ++v)
        for (const char* code : kCodes)
            lines << QStringLiteral("%1;2025.08.05 %2:00;1;395,50;380,10;410,90;;;390,25;400,75;%3")
                         .arg(QLatin1String(code))
                         .arg(7 + v % 10, 2, 10, QLatin1Char('0'))
                         .arg(v + 1);
    return lines;
}

QByteArray HistoryEnvelope() {
    return bankfixture::MnbFixtureServer::ResponseEnvelope(QStringLiteral("GetExchangeRates"), HistoryYear(),
                                                           bankfixture::MnbFixtureServer::Form::Escaped);
}

void BM_MnbEnvelopeToRates(benchmark::State& state) {
    const QByteArray envelope = HistoryEnvelope();
    for (auto _ : state) {
        TCurrencyObjectList list;
        const QString xml =
            MNBArfolyamServiceSoap::ResultOfEnvelope(QStringLiteral("GetExchangeRates"), envelope);
        TMagyarNemzetiBankObject::ParseRates(QStringLiteral("GetExchangeRates"), xml, list);
        benchmark::DoNotOptimize(list.ListCount());
    }
    state.SetBytesProcessed(state.iterations() * envelope.size());
}
BENCHMARK(BM_MnbEnvelopeToRates)->Unit(benchmark::kMillisecond);

void BM_XmlScanOnly(benchmark::State& state) {
    const QByteArray envelope = HistoryEnvelope();
    for (auto _ : state) {
        QString inner;
        QXmlStreamReader outer(envelope);
        while (!outer.atEnd())
            if (outer.readNext() == QXmlStreamReader::Characters && outer.text().size() > 1000)
                inner = outer.text().toString();
        QXmlStreamReader rates(inner);
        int elements = 0;
        while (!rates.atEnd())
            if (rates.readNext() == QXmlStreamReader::StartElement) ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * envelope.size());
}
BENCHMARK(BM_XmlScanOnly)->Unit(benchmark::kMillisecond);

void BM_ReadOtpDownload(benchmark::State& state) {
    const QStringList lines = OtpDownload(static_cast<int>(state.range(0)));
    const TCurrencySampleList samples = OtpReader::SampleList();
    const TDateTime today = EncodeDate(2025, 8, 5);
    for (auto _ : state) {
        OtpReader reader;
        const auto date = reader.ReadDate(lines, today);
        TOTPCurrencyList records;
        reader.ReadRows(samples, date.dateTime, records);
        benchmark::DoNotOptimize(records.size());
    }
}
BENCHMARK(BM_ReadOtpDownload)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SplitOnly(benchmark::State& state) {
    const QStringList lines = OtpDownload(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qsizetype fields = 0;
        for (const QString& line : lines) fields += line.split(QLatin1Char(';')).size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_SplitOnly)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

QByteArray EcbHistory() {
    return bankfixture::EcbFixtureServer::SyntheticHistory(QDate(2026, 12, 14), 6000, 31);
}

void BM_EcbHistoryToRates(benchmark::State& state) {
    QTemporaryFile file;
    if (!file.open() || file.write(EcbHistory()) <= 0 || !file.flush()) {
        state.SkipWithError("cannot write the history file");
        return;
    }
    for (auto _ : state) {
        file.seek(0);
        const EcbRates rates = EcbReader::Read(file);
        benchmark::DoNotOptimize(rates.rates.size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_EcbHistoryToRates)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    if (argc == 3 && std::strcmp(argv[1], "--write-envelope") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(HistoryEnvelope()) > 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-ecb-history") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(EcbHistory()) > 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
