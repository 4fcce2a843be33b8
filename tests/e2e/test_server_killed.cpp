// The Firebird server killed in the middle of a history import: the window with the real work runs an
// unattended history import of a year of central-bank rates into a database on a server of the test's own,
// and the server is killed (SIGKILL) as soon as a given number of rates have been written. The run must end
// on the error page with a numbered entry and the database failure's exit status, and the database, once
// the server is up again, must hold exactly what it held before the import.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "BankingCalendar.h"
#include "Clock.h"
#include "E2eSupport.h"
#include "FbTestServer.h"
#include "FormatSettings.h"
#include "RateWork.h"
#include "RunContext.h"
#include "ScheduledRun.h"
#include "StartupOptions.h"
#include "VkDialogs.h"
#include "main.h"
#include "vkNoDBServerSettings.h"

namespace {

// Per unit, as the central bank lists them; JPY is quoted per 100.
const struct {
    const char* code;
    const char* unit;
    double rate;
} kCurrencies[] = {{"EUR", "1", 405.2},   {"USD", "1", 372.9}, {"GBP", "1", 481.3}, {"CHF", "1", 421.7},
                   {"JPY", "100", 245.1}, {"CZK", "1", 16.12}, {"PLN", "1", 94.8},  {"SEK", "1", 35.4},
                   {"NOK", "1", 33.9},    {"DKK", "1", 54.3}};

// An unattended history run asks for this year up to today; the run's clock is set to this day, a year of
// few banking days yet, so that the helpers below must make up currencies.
const QDateTime kToday(QDate(2026, 1, 9), QTime(10, 0));

int Year() {
    return kToday.date().year();
}
// "yyyy.mm.dd" of a day of this year (or, with yearsBack, of an earlier one).
QString DayText(int month, int day, int yearsBack = 0) {
    return QDate(Year() - yearsBack, month, day).toString(QStringLiteral("yyyy.MM.dd"));
}
// This year's first banking day.
QString FirstBankingDay() {
    QDate day(Year(), 1, 1);
    while (!IsBankingDay(EncodeDate(day.year(), day.month(), day.day()))) day = day.addDays(1);
    return day.toString(QStringLiteral("yyyy.MM.dd"));
}

// This year's banking days up to today.
QList<QDate> BankingDaysOfTheYear() {
    QList<QDate> days;
    for (QDate day(Year(), 1, 1); day <= kToday.date(); day = day.addDays(1))
        if (IsBankingDay(EncodeDate(day.year(), day.month(), day.day()))) days << day;
    return days;
}

// The rates the import must be killed among: enough that it is well inside the import.
constexpr int kKillAfter = 1000;

struct Currency {
    QString code, unit;
    double rate;
};
// The currencies above, and made-up ones besides ("QAA", "QAB", ... "QZZ") while the year's banking days
// are too few, so that the answer holds more than twice the rates the import is killed after.
QList<Currency> Currencies() {
    QList<Currency> currencies;
    for (const auto& c : kCurrencies)
        currencies.append({QString::fromLatin1(c.code), QString::fromLatin1(c.unit), c.rate});
    const qsizetype days = BankingDaysOfTheYear().size();
    for (int k = 0; k < 26 * 26 && currencies.size() * days <= 2 * kKillAfter + 100; ++k)
        currencies.append({QStringLiteral("Q%1%2").arg(QChar('A' + k / 26)).arg(QChar('A' + k % 26)),
                           QStringLiteral("1"), 10.0 + k});
    return currencies;
}

// The central bank's rates of every banking day of this year up to today for the currencies above, each a
// little different; every day's rates are stored under that day.
QString YearOfRatesDocument(int& rateCount) {
    QList<bankfixture::RateEntry> rates;
    int dayIndex = 0;
    const QList<Currency> currencies = Currencies();
    for (const QDate& day : BankingDaysOfTheYear()) {
        ++dayIndex;
        for (const Currency& c : currencies) {
            const double rate = c.rate * (1 + dayIndex / 10000.0);
            rates.append({day.toString(Qt::ISODate), c.code, c.unit,
                          QString::number(rate, 'f', 4).replace(QLatin1Char('.'), QLatin1Char(','))});
        }
    }
    rateCount = static_cast<int>(rates.size());
    return bankfixture::MnbFixtureServer::BuildRatesDocument(rates, true, QStringLiteral("MNBExchangeRates"));
}

class ServerKilledTest : public ::testing::Test {
  protected:
    // An unattended history run as a scheduler starts it, with cross and reversed rates, on the database's
    // server settings.
    void SetOptions(const TestBusinessDatabase& db) {
        TStartupOptions o;
        o.DatabaseName = db.path();
        o.UserName = "SYSDBA";
        o.Password = "brovelin";
        o.Silent = true;
        o.ExitCodes = true;
        o.QueryHistory = true;
        o.BankCode = QStringLiteral("MNB");
        o.CreateCrossRates = o.CrossRatesEnabled = o.CreateReversedRates = true;
        options_ = o;
        serverSettings_ = db.serverSettings();
    }

    // The context start-up builds for the run, with the standard texts it builds.
    RunContext Context() const { return E2eRunContext(options_, serverSettings_); }

    TStartupOptions options_;
    TvkRunServerSettings serverSettings_;
    QStringList boxes_;
    // The run's boxes: recorded and answered OK.
    TMessageDialogs dialogs_{[this](const MessageDlgCall& call) {
                                 boxes_ << call.text;
                                 return static_cast<int>(mrOk);
                             },
                             TStandardTexts::Hungarian()};
};

TEST_F(ServerKilledTest, HistoryImportEndsOnTheErrorPageAndTheDatabaseKeepsWhatItHad) {
#ifdef _WIN32
    GTEST_SKIP() << "the test's own server is started and killed by a Linux script (scripts/fbserver.sh), "
                    "which a Windows program under Wine cannot run";
#endif
    const QString testData = qEnvironmentVariable("ARFOLYAM_TEST_DIR");
    ASSERT_TRUE(QDir().mkpath(testData));
    QTemporaryDir folder(testData + QStringLiteral("/fbkilled-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const auto keepLogOfAFailure = qScopeGuard([&] { folder.setAutoRemove(!HasFailure()); });
    // Not the shared server: the other tests keep running on that one.
    fbtest::OwnServer server(folder.path());

    const ClockSetting clock(kToday);
    TestBusinessDatabase db(QStringLiteral("killed_history"));
    for (const Currency& c : Currencies())
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                    .arg(c.code, c.code.toLower()));
    db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'forint', 2)");
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    // Rows the import replaces early on (deleted, then written anew) and one it does not touch.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('" +
        FirstBankingDay() + "', 'MNB', 'EUR', 'HUF', 399, 398, 398.5)");
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('" +
        FirstBankingDay() + "', 'MNB', 'HUF', 'EUR', 0.0025, 0.0025, 0.0025)");
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('" +
        DayText(12, 31, 1) + "', 'MNB', 'EUR', 'HUF', 411, 410, 410.5)");
    const QList<QStringList> before = db.snapshot();

    BankServers banks;
    banks.ExportToThisProcess();
    int rateCount = 0;
    banks.mnb.setDocument(QStringLiteral("GetExchangeRates"), YearOfRatesDocument(rateCount));
    SetOptions(db);

    // Well inside the import: the rates of the first months are written (in the open transaction), the
    // rest are not, when the server goes.
    const int killAfter = kKillAfter;
    ASSERT_GT(rateCount, 2 * killAfter);
    bool killed = false;
    {
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.BuildPages();  // the progress bar's page is watched before the run gets to it
        auto* progress = form.findChild<QProgressBar*>(QStringLiteral("pbDatabaseInsert"));
        ASSERT_NE(progress, nullptr);
        QObject::connect(progress, &QProgressBar::valueChanged, [&](int written) {
            if (written != killAfter || killed) return;
            killed = true;
            server.Kill();
        });
        RunUnattended(form);

        ASSERT_TRUE(killed) << "the import never reached rate " << killAfter << "\n"
                            << ErrorMemo(form).toStdString();
        EXPECT_EQ(progress->maximum(), rateCount);
        EXPECT_EQ(progress->value(), killAfter) << "rates were counted as written after the server was gone";
        EXPECT_EQ(form.PageIndex(), pgErrorFinish);
        const QStringList entries = ErrorEntries(ErrorMemo(form));
        EXPECT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
        EXPECT_FALSE(entries.value(0).trimmed().isEmpty()) << ErrorMemo(form).toStdString();
        EXPECT_EQ(form.ExitStatus(), esDatabase);
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
        form.close();
    }

    // Up again on the same database files: nothing of the import stayed, nothing of before was lost.
    server.Restart();
    serverSettings_ = TestServerSettings();  // the server's new port
    EXPECT_EQ(db.snapshot(), before);

    // The database is whole: the same run, now undisturbed, writes the whole year.
    {
        boxes_.clear();
        const RunContext context = Context();
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        EXPECT_EQ(form.ExitStatus(), esFinished);
        form.close();
    }
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM ARFOLYAM WHERE BANK = 'MNB' AND DKKOD = 'HUF' AND DKOD <> 'HUF' "
                       "AND DAT >= '" +
                       DayText(1, 1) + "'"),
              QList<QStringList>({{QString::number(rateCount)}}));
    EXPECT_EQ(db.query("SELECT KOZEP FROM ARFOLYAM WHERE DAT = '" + FirstBankingDay() +
                       "' AND BANK = 'MNB' AND DKOD = 'EUR' AND DKKOD = 'HUF'"),
              QList<QStringList>({{QStringLiteral("405.2405")}}));
    EXPECT_EQ(db.query("SELECT KOZEP FROM ARFOLYAM WHERE DAT = '" + DayText(12, 31, 1) +
                       "' AND BANK = 'MNB' AND DKOD = 'EUR' AND DKKOD = 'HUF'"),
              QList<QStringList>({{QStringLiteral("410.5")}}));
}

}  // namespace
