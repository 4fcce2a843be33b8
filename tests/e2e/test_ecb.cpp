// The real program, unattended, taking the European Central Bank's reference rates from its stand-in:
// today's file and a range of the history, with cross and reversed rates.

#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "EcbReader.h"

namespace {

class EcbProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { banks_ = new BankServers; }
    static void TearDownTestSuite() {
        delete banks_;
        banks_ = nullptr;
    }
    // DEVIZA EUR, USD, JPY, HUF; book-keeping currency EUR.
    static void Prepare(const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "USD", "JPY", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    }
    static void ExpectEndedByItself(const ProgramRun& run) {
        EXPECT_TRUE(run.finished) << "the unattended run did not end by itself";
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    static QStringList FilesAsked() {
        QStringList files;
        for (const bankfixture::RecordedRequest& request : banks_->ecb.requests())
            files << bankfixture::EcbFixtureServer::FileOf(request);
        return files;
    }
    static QString Day(TDateTime day) { return FormatDateTime(QStringLiteral("yyyy.mm.dd 00:00:00"), day); }
    static BankServers* banks_;
};
BankServers* EcbProgramTest::banks_ = nullptr;

TEST_F(EcbProgramTest, CurrentRatesWithCrossAndReversedRates) {
    TestBusinessDatabase db("e2e_ecb");
    Prepare(db);
    banks_->ecb.clearRequests();
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/bEKB", "/cross", "/reversed", "/createcurrency"}, *banks_);
    ExpectEndedByItself(run);
    EXPECT_EQ(FilesAsked(), QStringList({"eurofxref-daily.xml"}));
    // Forint per unit from the quotes per euro: 400 / 1.25 and 400 / 160. GBP is not in DEVIZA.
    const QString d = Day(BankServers::EcbDays()[0]);
    const double eur = 400, usd = 320, jpy = 2.5;
    auto all = [&](const char* dkod, const char* dkkod, double v) {
        return RateLine(d, "EKB", dkod, dkkod, v, v, v);
    };
    EXPECT_EQ(RateLines(db),
              QStringList({all("EUR", "HUF", eur), all("HUF", "JPY", 1 / jpy), all("HUF", "USD", 1 / usd),
                           all("JPY", "EUR", jpy / eur), all("JPY", "HUF", jpy), all("USD", "EUR", usd / eur),
                           all("USD", "HUF", usd)}));
    EXPECT_EQ(BankLines(db), QStringList({"EKB Európai Központi Bank"}));
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
}

TEST_F(EcbProgramTest, HistoryTakesTheRangesDaysOfTheFileThatHoldsThem) {
    TestBusinessDatabase db("e2e_ecb_history");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('EKB', 'Európai Központi Bank')");
    banks_->ecb.clearRequests();
    const ProgramRun run =
        RunProgram(db.path(), {"/silent", "/history", "/bEKB", "/cross", "/reversed"}, *banks_);
    ExpectEndedByItself(run);
    // The range is 1 January to today: the last 90 days' file only while the year is that young. The
    // whole history's day of last year is passed over, not refused.
    const TDateTime today = Today(), first = EncodeDate(DateOf(today).year(), 1, 1);
    EXPECT_EQ(FilesAsked(),
              QStringList({today - first < 90 ? "eurofxref-hist-90d.xml" : "eurofxref-hist.xml"}));

    const QList<TDateTime> days = BankServers::EcbDays();
    auto all = [](TDateTime day, const char* dkod, const char* dkkod, double v) {
        return RateLine(Day(day), "EKB", dkod, dkkod, v, v, v);
    };
    auto rows = [&](TDateTime day, double eur, double usd, double jpy) {
        return QStringList({all(day, "EUR", "HUF", eur), all(day, "HUF", "EUR", 1 / eur),
                            all(day, "HUF", "JPY", 1 / jpy), all(day, "HUF", "USD", 1 / usd),
                            all(day, "JPY", "EUR", jpy / eur), all(day, "JPY", "HUF", jpy),
                            all(day, "USD", "EUR", usd / eur), all(day, "USD", "HUF", usd)});
    };
    EXPECT_EQ(RateLines(db), rows(days[1], 402, 335, 402 / 160.8) + rows(days[0], 400, 320, 2.5));
    EXPECT_EQ(BankLines(db), QStringList({"EKB Európai Központi Bank"}));
}

TEST_F(EcbProgramTest, DayWithoutForintIsAnErrorAndNothingIsWritten) {
    TestBusinessDatabase db("e2e_ecb_nohuf");
    Prepare(db);
    BankServers banks;
    const TDateTime day = BankServers::EcbDays()[0];
    banks.ecb.setFile(QStringLiteral("eurofxref-daily.xml"),
                      bankfixture::EcbFixtureServer::BuildFile(
                          {{FormatDateTime(QStringLiteral("yyyy-mm-dd"), day), {{"USD", "1.2500"}}}}));
    const ProgramRun run = RunProgram(db.path(), {"/silent", "/exitcode", "/bEKB"}, banks);
    EXPECT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(EcbReader::NoForintText(day))) << run.output.toStdString();
    EXPECT_TRUE(RateLines(db).isEmpty());
}

}  // namespace
