// A range of central-bank rates written into the business database, each under its own formed date.

#include <gtest/gtest.h>

#include "AppError.h"
#include "FetchedRates.h"
#include "HistoryImport.h"
#include "ImportTestSupport.h"

namespace {

// Rows are compared as text in list order, so a missing, extra or misplaced row fails the test and
// the failure prints readable rows.
QStringList Texts(const QList<RateRow>& rows) {
    QStringList out;
    for (const RateRow& r : rows) out << RateRowText(r);
    return out;
}

// Sell comes before buy here, while the tuples given to MnbRates hold buy, sell, middle: a rate
// entered as 399, 401, 400.5 is expected as 401, 399, 400.5. The time is fixed at midnight, so
// rates that carry a time of day need another helper.
RateRow Row(const QString& dat, const QString& dkod, const QString& dkkod, double elad, double vesz,
            double kozep, const QString& bank = "MNB") {
    return {dat + " 00:00:00", bank, dkod, dkkod, elad, vesz, kozep};
}
// For rows whose sell, buy and middle are one number, as in cross and reversed rows, which are
// formed from the middle rate alone.
RateRow Row1(const QString& dat, const QString& dkod, const QString& dkkod, double all) {
    return Row(dat, dkod, dkkod, all, all, all);
}

// The name is the code in lower case, which no import would write, so a test can tell a currency
// row that was there before from one the import created.
void AddCurrencies(const TestBusinessDatabase& db, const QStringList& codes) {
    for (const QString& c : codes)
        db.exec(
            QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)").arg(c, c.toLower()));
}

// The fixture shares only the choices. Each test opens a database under its own name, so no rows
// pass from one test to another.
class HistoryImportTest : public ::testing::Test {
  protected:
    // Date choice 2 stores a rate under its own day, 3 under the next banking day. Tests that want
    // cross or reversed rows switch them on themselves.
    TestHistoryChoices Choices(int dateChoice = 2) const {
        TestHistoryChoices c;
        c.bank = QStringLiteral("MNB");
        c.bankCode = "MNB";
        c.dateChoice = dateChoice;
        return c;
    }
};

TEST_F(HistoryImportTest, WeekWithOffsetPlusOneSkipsGoodFridayAndEasterMonday) {
    TestBusinessDatabase db("history_week");
    AddCurrencies(db, {"EUR", "HUF"});
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    // Monday 14 April 2025 to Maundy Thursday 17 April; 18 April is Good Friday and 21 April Easter
    // Monday, no banking days, so Thursday's rate goes to Tuesday 22 April.
    QList<std::tuple<QString, TDateTime, double, double, double>> rates;
    // The price carries its day, 414 for the 14th, so a stored row shows which rate it came from:
    // 417 found under 22 April is Thursday's.
    for (int day = 14; day <= 17; ++day) rates.append({"EUR", EncodeDate(2025, 4, day), 0, 0, 400 + day});
    // This rate has to move on to the 23rd, or it would meet Thursday's rate, which has been moved
    // onto the 22nd, under one date.
    rates.append({"EUR", EncodeDate(2025, 4, 22), 0, 0, 422});
    // Sell and buy are taken as given: MNB's buy and sell equal the middle rate.
    for (auto& r : rates) std::get<2>(r) = std::get<3>(r) = std::get<4>(r);
    auto mnb = MnbRates(rates);
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, Choices(3), mnb.get());
    EXPECT_EQ(Texts(ReadRates(db.target())),
              Texts({Row1("2025.04.15", "EUR", "HUF", 414), Row1("2025.04.16", "EUR", "HUF", 415),
                     Row1("2025.04.17", "EUR", "HUF", 416), Row1("2025.04.22", "EUR", "HUF", 417),
                     Row1("2025.04.23", "EUR", "HUF", 422)}));
    // The bar counts fetched rates. Here each gives one row, so rates and rows are both five.
    EXPECT_EQ(host.progressMaximum, 5);
    EXPECT_EQ(host.progressPosition, 5);
    // Marks number the rows written. The last row gets no "done" mark even when the import
    // succeeds, so the list ends with "run 5".
    EXPECT_EQ(host.marks, QStringList({"run 1", "done 1", "run 2", "done 2", "run 3", "done 3", "run 4",
                                       "done 4", "run 5"}));
    EXPECT_TRUE(host.result.errors.isEmpty());
}

TEST_F(HistoryImportTest, EuroBookKeepingCrossPerDayAndReversedForEuroToo) {
    TestBusinessDatabase db("history_cross");
    AddCurrencies(db, {"EUR", "USD", "HUF"});
    // KONYVDEV names the book-keeping currency, the one that cross rows are formed against.
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    const TDateTime mon = EncodeDate(2025, 3, 10), tue = EncodeDate(2025, 3, 11);
    // Tuesday has no EUR rate: no cross rows that day.
    auto mnb = MnbRates({{"EUR", mon, 399, 401, 400.5},
                         {"USD", mon, 359, 361, 360.45},
                         {"USD", tue, 360, 362, 361.2},
                         {"GBP", tue, 0, 0, 0}});
    TestHistoryChoices choices = Choices();
    choices.createCrossRates = choices.createReversedRates = true;
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
    // On Monday USD in EUR is 360.45 / 400.5 = 0.9, and each reversed row is 1 divided by the
    // middle rate. EUR gets a reversed row but no cross row against itself, and cross rows are not
    // reversed in turn. The expected rows stand in order of date, then DKOD, then DKKOD, as
    // ReadRates returns them.
    EXPECT_EQ(
        Texts(ReadRates(db.target())),
        Texts({Row("2025.03.10", "EUR", "HUF", 401, 399, 400.5), Row1("2025.03.10", "HUF", "EUR", 1 / 400.5),
               Row1("2025.03.10", "HUF", "USD", 1 / 360.45), Row1("2025.03.10", "USD", "EUR", 360.45 / 400.5),
               Row("2025.03.10", "USD", "HUF", 361, 359, 360.45), Row1("2025.03.11", "HUF", "USD", 1 / 361.2),
               Row("2025.03.11", "USD", "HUF", 362, 360, 361.2)}));
    EXPECT_EQ(host.progressPosition, 4);  // the unpriced GBP row steps the bar too
}

// Rates that carry their time of day (OTP's validity): EUR corrected at 11:45 and USD valid from 07:00 are of
// one day, and USD's cross row is formed with that day's EUR, whatever its time.
TEST_F(HistoryImportTest, CrossBaseIsTheBookCurrencysRateOfTheDayWhateverItsTime) {
    TestBusinessDatabase db("history_cross_times");
    AddCurrencies(db, {"EUR", "USD", "HUF"});
    db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    const TDateTime day = EncodeDate(2026, 10, 22);
    // USD stands before EUR both in the list and in time, so its base can only be found by
    // searching the whole day, not just the rates already handled.
    auto rates = MnbRates({{"USD", day + EncodeTime(7, 0, 0, 0), 382.25, 382.25, 382.25},
                           {"EUR", day + EncodeTime(11, 45, 0, 0), 422.5, 422.5, 422.5}});
    TestHistoryChoices choices = Choices();
    choices.createCrossRates = true;
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, choices, rates.get());
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join('\n').toStdString();
    // Row cannot be used here because it always adds midnight.
    auto at = [](const char* time, const char* dkod, const char* dkkod, double all) {
        return RateRow{QStringLiteral("2026.10.22 ") + time, "MNB", dkod, dkkod, all, all, all};
    };
    // The cross row, 382.25 / 422.5 or about 0.905, keeps USD's own 07:00 and does not take over
    // the 11:45 of its base.
    EXPECT_EQ(Texts(ReadRates(db.target())),
              Texts({at("07:00:00", "USD", "EUR", 382.25 / 422.5), at("07:00:00", "USD", "HUF", 382.25),
                     at("11:45:00", "EUR", "HUF", 422.5)}));
}

TEST_F(HistoryImportTest, SameRangeTwiceKeepsOneRowPerCurrencyAndDay) {
    TestBusinessDatabase db("history_twice");
    AddCurrencies(db, {"EUR", "USD", "HUF"});
    auto mnb = MnbRates({{"EUR", EncodeDate(2025, 3, 10), 399, 401, 400},
                         {"USD", EncodeDate(2025, 3, 10), 359, 361, 360},
                         {"EUR", EncodeDate(2025, 3, 11), 398, 402, 401}});
    TestHistoryChoices choices = Choices();
    choices.createReversedRates = true;
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
    const QStringList first = Texts(ReadRates(db.target()));
    // Three rates with a reversed row each make six. Without this check the comparison below would
    // also pass if both runs wrote nothing.
    ASSERT_EQ(first.size(), 6);
    // The second run must replace the rows of the same bank, currencies and days. Adding them
    // again would give twelve.
    InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
    EXPECT_EQ(Texts(ReadRates(db.target())), first);
}

TEST_F(HistoryImportTest, EmptyRangeStillRegistersCreatesHufAndCleansUp) {
    TestBusinessDatabase db("history_empty");
    AddCurrencies(db, {"EUR"});
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('SOPBA', 'Sopron Bank')");
    // 1899-12-30 is day zero of TDateTime. The row belongs to another bank, which shows that the
    // cleanup of such rows is not limited to the bank being imported.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('1899-12-30 00:00:00', 'SOPBA', 'EUR', 'HUF', 1, 1, 1)");
    // The list lives on the stack: the import only reads through the pointer and must not take
    // ownership of it.
    TCurrencyObjectList empty;
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, Choices(), &empty);
    EXPECT_TRUE(ReadRates(db.target()).isEmpty());
    EXPECT_EQ(host.progressMaximum, 0);
    EXPECT_EQ(host.progressPosition, 0);
    // The cleanup removes Sopron Bank's undated rate but leaves the bank itself registered, and
    // MNB is added although it has no rates to store.
    EXPECT_EQ(db.query("SELECT KOD, NEV FROM VHELY ORDER BY KOD"),
              QList<QStringList>({{"MNB", "Magyar Nemzeti Bank"}, {"SOPBA", "Sopron Bank"}}));
    // EUR keeps the name it had, so currencies already present are not rewritten. HUF is created
    // even with no rate that needs it.
    EXPECT_EQ(db.query("SELECT KOD, NEV, TIZ FROM DEVIZA ORDER BY KOD"),
              QList<QStringList>({{"EUR", "eur", "2"}, {"HUF", "Magyar forint", "2"}}));
}

TEST_F(HistoryImportTest, UnattendedRunWithoutMnbItemWritesUnderTheRegisteredCode) {
    TestBusinessDatabase db("history_nobank");
    AddCurrencies(db, {"EUR", "HUF"});
    auto mnb = MnbRates({{"EUR", EncodeDate(2025, 3, 10), 399, 401, 400}});
    TestHistoryChoices choices = Choices();
    // With no code chosen, the import must still use one code in both places: the bank row it
    // registers and the BANK column of the rates.
    choices.bankCode.clear();  // the database had no bank item beginning with "MNB"
    RecordingHost host;
    InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
    EXPECT_EQ(Texts(ReadRates(db.target())), Texts({Row("2025.03.10", "EUR", "HUF", 401, 399, 400)}));
    EXPECT_EQ(db.query("SELECT KOD FROM VHELY"), QList<QStringList>({{"MNB"}}));
}

TEST_F(HistoryImportTest, StatementRejectedHalfWayLeavesTheDatabaseAsItWas) {
    TestBusinessDatabase db("history_rollback");
    AddCurrencies(db, {"EUR", "USD"});
    db.rejectRatesOf("USD");
    // Taken after the setup, so any difference found later comes from the import alone.
    const QList<QStringList> before = db.snapshot();
    auto mnb = MnbRates({{"EUR", EncodeDate(2025, 3, 10), 399, 401, 400},
                         {"EUR", EncodeDate(2025, 3, 11), 399, 401, 400},
                         {"USD", EncodeDate(2025, 3, 11), 359, 361, 360}});
    TestHistoryChoices choices = Choices();
    choices.createReversedRates = true;
    RecordingHost host;
    try {
        InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
        // This records the failure without leaving the test, so the checks after the catch still
        // run.
        ADD_FAILURE() << "the rejected row did not stop the import";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(kRejectedMessage)) << e.what();
    }
    EXPECT_EQ(db.snapshot(), before);
    // Marks count rows while the bar counts finished rates. EUR and its reversed row on two days
    // make four rows from two rates, so the rejected USD row is the fifth and the bar stands at 2.
    EXPECT_EQ(host.marks.value(host.marks.size() - 1), "run 5");
    EXPECT_EQ(host.progressPosition, 2);
    // The failed run must leave no lock row behind either.
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
}

// A day element the service gave without a readable date yields day 0; stored anyway, its rates would
// land in January 1900 (the first banking day after the zero date), where no cleanup reaches them.
TEST_F(HistoryImportTest, RateWithoutADayStopsTheImportAndWritesNothing) {
    TestBusinessDatabase db("history_noday");
    AddCurrencies(db, {"EUR", "USD"});
    const QList<QStringList> before = db.snapshot();
    // The EUR rate is valid and comes first, so an import that checked each rate only as it wrote
    // it would already have stored something.
    auto mnb = MnbRates({{"EUR", EncodeDate(2025, 3, 10), 399, 401, 400}, {"USD", 0, 359, 361, 360}});
    RecordingHost host;
    try {
        InsertHistoryRates(db.target(), host, host.result, Choices(), mnb.get());
        ADD_FAILURE() << "a rate without a day was written";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains("USD")) << e.what();
    }
    EXPECT_EQ(db.snapshot(), before);
}

// A rate of unknown unit, an implausible price and a code the database cannot hold each stop the whole
// range before its first write, with a Hungarian message naming the row.
TEST_F(HistoryImportTest, RefusedRateAnywhereInTheRangeWritesNothing) {
    const TDateTime mon = EncodeDate(2025, 3, 10), tue = EncodeDate(2025, 3, 11);
    // One refused rate and the pieces of text its message must contain. Whole messages are not
    // compared, so their wording may change around these pieces.
    struct Case {
        const char* name;
        QString code;
        int unit;
        double value;  // as the bank gave it, for unit units
        QStringList message;
    } cases[] = {
        {"unit missing or unreadable",
         "JPY",
         0,
         240.1,
         {"A(z) JPY árfolyamának egysége ismeretlen", "2025.03.11"}},
        {"negative", "USD", 1, -5.25, {"A(z) USD eladási árfolyama", "-5,25"}},
        {"huge", "USD", 1, 1.7e308, {"A(z) USD", "1,7e+308"}},
        {"tiny", "USD", 1, 1e-300, {"A(z) USD", "1e-300"}},
        {"no code", "", 1, 360, {"nem tartozik devizakód", "2025.03.11"}},
        {"Cyrillic code", "ЕВР", 1, 400, {"„ЕВР” devizakód", "Windows-1250"}},
        {"code too long", "EURO12", 1, 400, {"„EURO12” devizakód", "legfeljebb 5 karakter"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case a database of its own, so a case that did write
        // something could not affect the next.
        TestBusinessDatabase db(QStringLiteral("history_refused%1").arg(++n));
        AddCurrencies(db, {"EUR", "USD"});
        const QList<QStringList> before = db.snapshot();
        // Two good rates of Monday stand ahead of the refused one of Tuesday, so checking day by
        // day would write Monday before finding the fault.
        auto mnb = MnbRates({{"EUR", mon, 399, 401, 400}, {"USD", mon, 359, 361, 360}});
        // Built by hand because the tuples of MnbRates have no place for a unit. The one value
        // serves as all three prices.
        auto refused = std::make_unique<TCurrencyObject>();
        refused->FillWithData(c.code, QString(), "MNB", tue, static_cast<uint16_t>(c.unit), c.value, c.value,
                              c.value);
        mnb->AddCurrency(std::move(refused));
        RecordingHost host;
        TestHistoryChoices choices = Choices();
        // With reversed rows on, an accepted price would also be inverted: 1e-300 would give
        // 1e300.
        choices.createReversedRates = true;
        try {
            InsertHistoryRates(db.target(), host, host.result, choices, mnb.get());
            ADD_FAILURE() << "the range was written";
        } catch (const std::exception& e) {
            const QString message = ExceptionMessage(e);
            for (const QString& part : c.message)
                EXPECT_TRUE(message.contains(part)) << message.toStdString() << " / " << part.toStdString();
        }
        EXPECT_EQ(db.snapshot(), before);
        // The bar has not moved for the good rates either, so the check covers the whole range
        // before the first row is begun.
        EXPECT_EQ(host.progressPosition, 0) << "refused before the first rate";
    }
}

// A return of 0 means there is no rate for that day, the case in which no cross rows are formed.
// Monday's unpriced EUR entry is passed over for the 400 after it, Tuesday gives 401 and not the 5
// of "eur", and a null list counts as an empty one.
TEST(FindBookCurrencyRateOfDayTest, MatchesCodeAndDay) {
    const TDateTime mon = EncodeDate(2025, 3, 10), tue = EncodeDate(2025, 3, 11);
    auto mnb = MnbRates(
        {{"EUR", mon, 0, 0, 0}, {"EUR", mon, 1, 1, 400}, {"EUR", tue, 1, 1, 401}, {"eur", tue, 1, 1, 5}});
    const QList<FetchedRate> rates = FetchedRatesOf(mnb.get());
    EXPECT_EQ(FindBookCurrencyRate("EUR", rates, mon), 400);
    EXPECT_EQ(FindBookCurrencyRate("EUR", rates, tue), 401);
    EXPECT_EQ(FindBookCurrencyRate("EUR", rates, EncodeDate(2025, 3, 12)), 0);
    EXPECT_EQ(FindBookCurrencyRate("EUR", FetchedRatesOf(nullptr), mon), 0);
}

}  // namespace

namespace {

// The current import and the history import form a day's rows one way: the same bank, cross and reversed
// rows of the same rates under the same date, but for one row: the book-keeping currency's reversed rate
// (one forint in euro), which a history import writes and a current import does not.
TEST(DayRowsTest, CurrentAndHistoryImportsAgreeButOnTheBookCurrencysReversedRow) {
    const TDateTime friday = EncodeDate(2025, 3, 14);
    const QList<std::tuple<QString, TDateTime, double, double, double>> day = {
        {"EUR", friday, 398, 402, 400}, {"USD", friday, 358, 362, 360}, {"GBP", friday, 468, 472, 470}};
    // HUF and the bank are registered beforehand, so both databases start out alike and only the
    // rate rows are left to compare.
    auto prepare = [](const TestBusinessDatabase& db) {
        AddCurrencies(db, {"EUR", "USD", "GBP", "HUF"});
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    };
    for (const int dateChoice : {2, 3}) {  // T, and T+1 (Friday's rates go to Monday)
        SCOPED_TRACE(dateChoice);
        TestBusinessDatabase current(QStringLiteral("dayrows_current%1").arg(dateChoice));
        TestBusinessDatabase history(QStringLiteral("dayrows_history%1").arg(dateChoice));
        prepare(current);
        prepare(history);
        auto mnb = MnbRates(day);

        TestCurrentChoices now;
        now.bank = now.bankCode = QStringLiteral("MNB");
        now.silent = true;
        now.dateChoice = dateChoice;
        now.createCrossRates = now.createReversedRates = true;
        RecordingHost host;
        // Both imports get the same fetched list, each with its own database and host, so a
        // difference in the rows can only come from the way they are formed.
        InsertCurrentRates(current.target(), host, host.result, now, mnb.get(), {});
        ASSERT_TRUE(host.result.ok()) << host.result.errors.join('\n').toStdString();

        TestHistoryChoices range;
        range.bank = range.bankCode = QStringLiteral("MNB");
        range.dateChoice = dateChoice;
        range.createCrossRates = range.createReversedRates = true;
        RecordingHost historyHost;
        InsertHistoryRates(history.target(), historyHost, historyHost.result, range, mnb.get());
        ASSERT_TRUE(historyHost.result.ok()) << historyHost.result.errors.join('\n').toStdString();

        const QString dat = dateChoice == 2 ? QStringLiteral("2025.03.14") : QStringLiteral("2025.03.17");
        const QStringList currentRows = Texts(ReadRates(current.target()));
        QStringList historyRows = Texts(ReadRates(history.target()));
        // One forint in euro: 1 / 400 = 0.0025.
        const QString bookReversed = RateRowText(Row1(dat, "HUF", "EUR", 1.0 / 400));
        // The row has to be present before it is taken out: removeAll does nothing when there is
        // no match, so the known difference would otherwise go unproved.
        ASSERT_TRUE(historyRows.contains(bookReversed)) << historyRows.join('\n').toStdString();
        EXPECT_FALSE(currentRows.contains(bookReversed));
        historyRows.removeAll(bookReversed);
        // With that one row removed, the two lists must agree in every row and in order.
        EXPECT_EQ(currentRows, historyRows);
        // Every kind is there: three bank rows, two cross rows and the reversed rows of USD and GBP.
        EXPECT_EQ(currentRows.size(), 3 + 2 + 2) << currentRows.join('\n').toStdString();
        // USD in EUR is 360 / 400 = 0.9, under the stored date, which is Monday's when the choice
        // is T+1.
        EXPECT_TRUE(currentRows.contains(RateRowText(Row1(dat, "USD", "EUR", 360.0 / 400))));
    }
}

}  // namespace
