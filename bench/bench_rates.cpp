// How long the rate sources take to turn a large answer into records.
//
// A year of central-bank history for every currency is the largest answer the program asks for
// (about 250 days x 33 currencies). BM_DomOnly parses the same text without building records: the
// ratio of the two shows what the walk and the conversions add on top of the XML parser itself.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>

#include "FormatSettings.h"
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
    QStringList lines = {QStringLiteral("OTP Bank Nyrt. árfolyamok"), QStringLiteral("Lekérdezés: 2025.08.05"),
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

void BM_ParseMnbHistoryYear(benchmark::State& state) {
    const QString xml = HistoryYear();
    for (auto _ : state) {
        TCurrencyObjectList list;
        TMagyarNemzetiBankObject::ParseRates(QStringLiteral("GetExchangeRates"), xml, list);
        benchmark::DoNotOptimize(list.ListCount());
    }
}
BENCHMARK(BM_ParseMnbHistoryYear)->Unit(benchmark::kMillisecond);

void BM_DomOnly(benchmark::State& state) {
    const QString xml = HistoryYear();
    for (auto _ : state) {
        QDomDocument doc;
        benchmark::DoNotOptimize(doc.setContent(xml));
    }
}
BENCHMARK(BM_DomOnly)->Unit(benchmark::kMillisecond);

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
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
