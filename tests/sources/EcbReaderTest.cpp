#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QTemporaryDir>
#include <cstring>

#include "AppError.h"
#include "BankFixture.h"
#include "EcbReader.h"
#include "HttpClient.h"
#include "SourcesTestSupport.h"

using bankfixture::EcbDay;
using bankfixture::EcbFixtureServer;

namespace {

EcbRates ReadBytes(const QByteArray& bytes, std::optional<EcbDays> days = std::nullopt) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return EcbReader::Read(buffer, days);
}

const EcbRate* Find(const EcbRates& read, TDateTime day, const QString& code) {
    for (const EcbRate& rate : read.rates)
        if (rate.day == day && rate.code == code) return &rate;
    return nullptr;
}

// The message of the data error that reading bytes raises; empty when it raises none.
QString RefusalOf(const QByteArray& bytes, std::optional<EcbDays> days = std::nullopt) {
    try {
        ReadBytes(bytes, days);
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), FailureKind::Data) << e.message().toStdString();
        return e.message();
    }
    return QString();
}

EcbDay Day(const char* time, QList<std::pair<QString, QString>> rates) {
    return {QString::fromLatin1(time), std::move(rates)};
}

// A sequential device that hands out what it holds a few hundred bytes at a time, as a network reply or
// a slow disk does: every element and attribute of a large file is cut somewhere.
class TrickleDevice : public QIODevice {
  public:
    explicit TrickleDevice(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - at_ + QIODevice::bytesAvailable(); }
    qint64 largestRead() const { return largest_; }

  protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>({max, 333, data_.size() - at_});
        std::memcpy(out, data_.constData() + at_, n);
        at_ += n;
        largest_ = std::max(largest_, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
    qint64 at_ = 0;
    qint64 largest_ = 0;
};

}  // namespace

TEST(EcbReader, DailyFileGivesForintPerOneUnitOfEveryCurrency) {
    const EcbRates read = ReadBytes(ReadFixture(QStringLiteral("ecb/daily.xml")));
    const TDateTime day = EncodeDate(2025, 3, 5);
    EXPECT_TRUE(read.errors.isEmpty());
    EXPECT_EQ(read.newestDay, day);
    EXPECT_EQ(read.oldestDay, day);
    // 30 quotes per euro, HUF among them: the euro itself and 29 others, never HUF against itself.
    ASSERT_EQ(read.rates.size(), 30);
    EXPECT_EQ(read.rates.first().code, QStringLiteral("EUR"));
    EXPECT_EQ(Find(read, day, QStringLiteral("HUF")), nullptr);
    struct Case {
        const char* code;
        double forints;  // worked out by hand from the file: 400.85 / rate
    };
    const Case cases[] = {{"EUR", 400.85},         {"USD", 371.8115202671}, {"GBP", 478.3412887828},
                          {"CHF", 418.2928101847}, {"JPY", 2.4989090456},   {"IDR", 0.0227558120}};
    for (const Case& c : cases) {
        const EcbRate* rate = Find(read, day, QString::fromLatin1(c.code));
        ASSERT_NE(rate, nullptr) << c.code;
        EXPECT_NEAR(rate->middle, c.forints, 1e-9) << c.code;
    }
    for (const EcbRate& rate : read.rates) EXPECT_EQ(rate.day, day) << rate.code.toStdString();
}

TEST(EcbReader, HistoryFileGivesOnlyTheDaysOfTheRangeOldestFirst) {
    const QByteArray file = ReadFixture(QStringLiteral("ecb/hist.xml"));
    // Saturday 2024-12-28 to Monday 2025-01-06: three banking days in the file; newer and older ones are
    // passed over, not refused.
    const EcbRates read = ReadBytes(file, EcbDays{EncodeDate(2024, 12, 28), EncodeDate(2025, 1, 6)});
    EXPECT_TRUE(read.errors.isEmpty());
    EXPECT_EQ(read.newestDay, EncodeDate(2025, 3, 5));
    EXPECT_EQ(read.oldestDay, EncodeDate(1999, 1, 4));
    ASSERT_EQ(read.rates.size(), 3 * 30);
    EXPECT_EQ(read.rates.first().day, EncodeDate(2025, 1, 2));
    EXPECT_EQ(read.rates.last().day, EncodeDate(2025, 1, 6));
    struct Case {
        TDateTime day;
        double usd;
    };
    for (const Case& c :
         {Case{EncodeDate(2025, 1, 2), 371.8135198135}, Case{EncodeDate(2025, 1, 3), 371.8130179719},
          Case{EncodeDate(2025, 1, 6), 371.8125174370}}) {
        const EcbRate* usd = Find(read, c.day, QStringLiteral("USD"));
        ASSERT_NE(usd, nullptr);
        EXPECT_NEAR(usd->middle, c.usd, 1e-9);
    }

    // The whole file: the first day of the euro, with the currencies of its time.
    const EcbRates all = ReadBytes(file);
    const TDateTime first = EncodeDate(1999, 1, 4);
    ASSERT_NE(Find(all, first, QStringLiteral("CYP")), nullptr);
    EXPECT_NEAR(Find(all, first, QStringLiteral("CYP"))->middle, 431.8661881129, 1e-9);
    EXPECT_NEAR(Find(all, first, QStringLiteral("EUR"))->middle, 251.48, 1e-12);
    EXPECT_EQ(all.rates.first().day, first);
    EXPECT_EQ(all.rates.last().day, EncodeDate(2025, 3, 5));

    // A range between the file's days takes nothing and is no error.
    const EcbRates none = ReadBytes(file, EcbDays{EncodeDate(2023, 6, 1), EncodeDate(2023, 6, 30)});
    EXPECT_TRUE(none.rates.isEmpty());
    EXPECT_TRUE(none.errors.isEmpty());
    EXPECT_EQ(none.newestDay, EncodeDate(2025, 3, 5));
}

TEST(EcbReader, DayWithoutForintGivesNoRatesAndAnErrorNamingIt) {
    const QByteArray file = EcbFixtureServer::BuildFile(
        {Day("2025-03-05", {{"USD", "1.0781"}, {"HUF", "400.85"}}),
         Day("2025-03-04", {{"USD", "1.0790"}, {"GBP", "0.8390"}}), Day("2025-03-03", {{"HUF", "401.10"}})});
    const EcbRates read = ReadBytes(file);
    ASSERT_EQ(read.errors.size(), 1);
    EXPECT_EQ(read.errors[0], EcbReader::NoForintText(EncodeDate(2025, 3, 4)));
    EXPECT_TRUE(read.errors[0].contains(QStringLiteral("2025.03.04"))) << read.errors[0].toStdString();
    for (const EcbRate& rate : read.rates) EXPECT_NE(rate.day, EncodeDate(2025, 3, 4));
    // A day with the forint alone still has the euro.
    ASSERT_EQ(read.rates.size(), 3);
    EXPECT_EQ(read.rates[0].code, QStringLiteral("EUR"));
    EXPECT_EQ(read.rates[0].day, EncodeDate(2025, 3, 3));

    // Outside the asked range the day is not looked at, so it is not reported either.
    const EcbRates range = ReadBytes(file, EcbDays{EncodeDate(2025, 3, 5), EncodeDate(2025, 3, 5)});
    EXPECT_TRUE(range.errors.isEmpty());
    EXPECT_EQ(range.rates.size(), 2);
}

TEST(EcbReader, HostileValuesRefuseTheWholeFile) {
    struct Case {
        const char* what;
        QList<EcbDay> days;
        const char* named;  // what the message must name
    };
    const auto withUsd = [](const char* rate) {
        return QList<EcbDay>{Day("2025-03-05", {{"HUF", "400.85"}, {"USD", QString::fromLatin1(rate)}})};
    };
    const auto withCode = [](const char* code) {
        return QList<EcbDay>{Day("2025-03-05", {{"HUF", "400.85"}, {QString::fromLatin1(code), "1.5"}})};
    };
    const Case cases[] = {
        {"NaN", withUsd("NaN"), "\"NaN\""},
        {"infinity", withUsd("Infinity"), "\"Infinity\""},
        {"negative", withUsd("-1"), "\"-1\""},
        {"zero", withUsd("0.0000"), "\"0.0000\""},
        {"commas", withUsd("1,2,3"), "\"1,2,3\""},
        {"empty", withUsd(""), "USD"},
        {"exponent", withUsd("1e3"), "\"1e3\""},
        {"blank", withUsd(" 1.5"), "\" 1.5\""},
        {"two points", withUsd("1.2.3"), "\"1.2.3\""},
        {"longer than any rate", withUsd("1234567890123456789012345678901234567890.5"), "USD"},
        {"forint NaN", {Day("2025-03-05", {{"HUF", "NaN"}, {"USD", "1.0781"}})}, "HUF"},
        {"lower case code", withCode("usd"), "\"usd\""},
        {"two letters", withCode("US"), "\"US\""},
        {"four letters", withCode("USDX"), "\"USDX\""},
        {"empty code", withCode(""), "\"\""},
        {"the euro itself", withCode("EUR"), "\"EUR\""},
        {"currency twice, two rates",
         {Day("2025-03-05", {{"HUF", "400.85"}, {"USD", "1.0781"}, {"USD", "1.0900"}})},
         "\"1.0900\""},
        {"forint twice, two rates",
         {Day("2025-03-05", {{"HUF", "400.85"}, {"USD", "1.0781"}, {"HUF", "380.00"}})},
         "\"380.00\""},
        {"no such day", {Day("2025-02-30", {{"HUF", "400.85"}})}, "\"2025-02-30\""},
        {"day not yyyy-mm-dd", {Day("2025-3-05", {{"HUF", "400.85"}})}, "\"2025-3-05\""},
        {"day with time", {Day("2025-03-05T16:00", {{"HUF", "400.85"}})}, "\"2025-03-05T16:00\""},
        {"empty day", {Day("", {{"HUF", "400.85"}})}, "\"\""},
        {"day twice",
         {Day("2025-03-05", {{"HUF", "400.85"}}), Day("2025-03-05", {{"HUF", "400.85"}})},
         "2025.03.05"},
    };
    for (const Case& c : cases) {
        const QString message = RefusalOf(EcbFixtureServer::BuildFile(c.days));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Hibás adat az Európai Központi Bank"))) << c.what;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.named))) << c.what << ": " << message.toStdString();
    }

    // The same currency twice with the same rate says nothing new and is taken once.
    const EcbRates same = ReadBytes(EcbFixtureServer::BuildFile(
        {Day("2025-03-05", {{"HUF", "400.85"}, {"USD", "1.0781"}, {"USD", "1.0781"}})}));
    EXPECT_EQ(same.rates.size(), 2);

    // A rate outside any day, a file cut short, and a page that is no rate file at all.
    EXPECT_TRUE(
        RefusalOf("<gesmes:Envelope xmlns:gesmes=\"g\"><Cube><Cube currency=\"USD\" rate=\"1.1\"/></Cube>"
                  "</gesmes:Envelope>")
            .contains(QStringLiteral("USD")));
    const QByteArray daily = ReadFixture(QStringLiteral("ecb/daily.xml"));
    EXPECT_TRUE(RefusalOf(daily.left(daily.size() / 2)).contains(QStringLiteral("nem jól formált")));
    EXPECT_TRUE(RefusalOf("<html><body>Maintenance</body></html>").contains(QStringLiteral("html")));
}

// A history served in place of the day's file gave thousands of days of "today's" rates; it is refused at
// its second day, long before the rest of it is read.
TEST(EcbReader, DailyFileHoldsOneDay) {
    const EcbRates one = [] {
        QBuffer buffer;
        buffer.setData(ReadFixture(QStringLiteral("ecb/daily.xml")));
        buffer.open(QIODevice::ReadOnly);
        return EcbReader::ReadDaily(buffer);
    }();
    EXPECT_EQ(one.rates.size(), 30);
    EXPECT_EQ(one.newestDay, EncodeDate(2025, 3, 5));

    const QByteArray history = EcbFixtureServer::SyntheticHistory(QDate(2026, 12, 14), 6000, 31);
    TrickleDevice device(history);
    try {
        EcbReader::ReadDaily(device);
        FAIL() << "a history was taken for the day's file";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), FailureKind::Data);
        EXPECT_EQ(e.message(),
                  EcbReader::DailyFileOfManyDaysText(EncodeDate(2026, 12, 14), EncodeDate(2026, 12, 11)));
    }
    EXPECT_LT(device.pos(), 100'000) << "the whole history was read";
    // Two days are one too many as well; the same file as a history is read whole.
    const QByteArray two = EcbFixtureServer::BuildFile(
        {Day("2025-03-05", {{"HUF", "400.85"}}), Day("2025-03-04", {{"HUF", "401"}})});
    QBuffer buffer;
    buffer.setData(two);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(EcbReader::ReadDaily(buffer), AppError);
    EXPECT_EQ(ReadBytes(two).rates.size(), 2);
}

// A file whose elements are nested wrongly (a rate left open, as a garbled file has it) was reported as a
// day that is no date; it is a file that is not the bank's shape, named with its line.
TEST(EcbReader, WronglyNestedFileIsMalformedNotAnInvalidDate) {
    QByteArray openRate = ReadFixture(QStringLiteral("ecb/hist-90d.xml"));
    const qsizetype close = openRate.indexOf("/>", openRate.indexOf("rate="));
    openRate.remove(close, 1);  // the first rate is never closed
    QByteArray dayInDay = EcbFixtureServer::BuildFile(
        {Day("2025-03-05", {{"HUF", "400.85"}}), Day("2025-03-04", {{"HUF", "401.10"}})});
    dayInDay.replace(dayInDay.indexOf("</Cube>", dayInDay.indexOf("2025-03-05")), 7, "");
    for (const QByteArray& file : {openRate, dayInDay}) {
        const QString message = RefusalOf(file);
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("Az Európai Központi Bank árfolyamfájlja hibás szerkezetű")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral(". sor"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("dátum"))) << message.toStdString();
    }
}

TEST(EcbReader, FileOfAQuery) {
    const TDateTime today = EncodeDate(2026, 12, 15);
    struct Case {
        std::optional<TDateTime> start;
        EcbReader::File file;
    };
    const Case cases[] = {
        {std::nullopt, EcbReader::File::Daily},
        {today, EcbReader::File::Last90Days},
        {today + 3, EcbReader::File::Last90Days},                       // a range not begun: the newest file
        {EncodeDate(2026, 9, 17), EcbReader::File::Last90Days},         // the 90th day up to today
        {EncodeDate(2026, 9, 16), EcbReader::File::Full},               // the 91st
        {EncodeDate(2026, 9, 17) + 0.75, EcbReader::File::Last90Days},  // a time of day changes nothing
        {EncodeDate(1999, 1, 4), EcbReader::File::Full},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EcbReader::FileFor(c.start, today), c.file)
            << (c.start ? DateToStr(*c.start).toStdString() : "-");

    {
        ScopedEnv unset("ARFOLYAM_ECB_URL", QString());
        EXPECT_EQ(EcbReader::Address(EcbReader::File::Daily),
                  QStringLiteral("https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"));
        EXPECT_EQ(EcbReader::Address(EcbReader::File::Last90Days),
                  QStringLiteral("https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist-90d.xml"));
        EXPECT_EQ(EcbReader::Address(EcbReader::File::Full),
                  QStringLiteral("https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist.xml"));
    }
    for (const char* folder : {"http://127.0.0.1:8080/ecb", "http://127.0.0.1:8080/ecb/"}) {
        ScopedEnv set("ARFOLYAM_ECB_URL", QString::fromLatin1(folder));
        EXPECT_EQ(EcbReader::Address(EcbReader::File::Full),
                  QStringLiteral("http://127.0.0.1:8080/ecb/eurofxref-hist.xml"));
    }
}

TEST(EcbReader, WholeHistoryIsReadAsItArrives) {
    // The size of the bank's whole history: 6,000 banking days of 31 quotes (one of them the forint).
    const QByteArray file = EcbFixtureServer::SyntheticHistory(QDate(2026, 12, 14), 6000, 31);
    ASSERT_GT(file.size(), 7'000'000);
    TrickleDevice device(file);
    const EcbRates read = EcbReader::Read(device);
    EXPECT_LE(device.largestRead(), 333);  // never more than one trickle at once
    EXPECT_TRUE(read.errors.isEmpty());
    ASSERT_EQ(read.rates.size(), 6000 * 31);  // the euro in the forint's place
    EXPECT_EQ(read.newestDay, EncodeDate(2026, 12, 14));
    EXPECT_EQ(read.rates.last().day, read.newestDay);
    EXPECT_EQ(read.rates.first().day, read.oldestDay);
    for (qsizetype i = 1; i < read.rates.size(); i += 997)
        ASSERT_LE(read.rates[i - 1].day, read.rates[i].day) << i;
    // Every EUR rate is the day's forint quote, within the generator's wander of 400.85.
    for (qsizetype i = 0; i < read.rates.size(); i += 31) {
        ASSERT_EQ(read.rates[i].code, QStringLiteral("EUR")) << i;
        ASSERT_NEAR(read.rates[i].middle, 400.85, 400.85 * 0.014) << i;
    }

    // A month of the same file, through the same kind of device.
    TrickleDevice again(file);
    const EcbRates month = EcbReader::Read(again, EcbDays{EncodeDate(2026, 11, 1), EncodeDate(2026, 11, 30)});
    EXPECT_EQ(month.rates.size(), 21 * 31);  // November 2026 has 21 weekdays
    EXPECT_EQ(month.newestDay, EncodeDate(2026, 12, 14));
}

TEST(EcbFixture, ServesTheFolderOverHttpAndHttpsWithItsFaults) {
    for (const bool tls : {false, true}) {
        EcbFixtureServer ecb(tls);
        ecb.setFixtureFiles(FixturePath(QStringLiteral("ecb")));
        SCOPED_TRACE(tls ? "https" : "http");
        QTemporaryDir dir;  // no INI file: no proxy
        HttpClient http(dir.filePath(QStringLiteral("none.ini")));
        http.setExtraCaFile(ecb.caFile());
        const std::optional<QSslConfiguration> config =
            tls ? std::optional<QSslConfiguration>(http.MakeTlsConfiguration()) : std::nullopt;
        auto get = [&](const QString& name) {
            QBuffer body;
            body.open(QIODevice::ReadWrite);
            http.Get(ecb.url() + name, body, config);
            body.seek(0);
            return EcbReader::Read(body);
        };
        EXPECT_EQ(get(QStringLiteral("eurofxref-daily.xml")).rates.size(), 30);
        EXPECT_EQ(get(QStringLiteral("eurofxref-hist-90d.xml")).rates.size(), 5 * 30);
        EXPECT_EQ(EcbFixtureServer::FileOf(ecb.requests().last()), QStringLiteral("eurofxref-hist-90d.xml"));
        EXPECT_THROW(get(QStringLiteral("eurofxref-none.xml")), HttpDownloadError);
        ecb.setAnswer(bankfixture::Answer::MalformedXml);
        EXPECT_THROW(get(QStringLiteral("eurofxref-hist.xml")), AppError);
        ecb.setAnswer(bankfixture::Answer::Chunked);
        // Five days of 30 rates, one of 2022 with HRK and RUB too, the euro's first day with 18 currencies.
        EXPECT_EQ(get(QStringLiteral("eurofxref-hist.xml")).rates.size(), 5 * 30 + 32 + 19);
    }
}
