// Current rates written into the business database: which codes, which rows, which values, and that a
// failed run leaves nothing behind.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "AppError.h"
#include "CurrentRateImport.h"
#include "FetchedRates.h"
#include "ImportTestSupport.h"

namespace {

// Runs InsertCurrentRates against throwaway databases and compares what the tables hold afterwards
// with hand-worked rows. A test fills DEVIZA, VHELY and CNFKOZOS, sets a TestCurrentChoices in
// place of the user's answers, and hands over fetched rates either as an MNB list or as OTP
// records. RecordingHost collects the step marks, the errors and the counts of written rows, while
// ReadRates reads ARFOLYAM back for comparison as text. The refusal tests take a snapshot before
// the run and expect the same snapshot after it. The last test calls FindBookCurrencyRate directly
// and needs no database.
const TDateTime kFriday = EncodeDate(2025, 3, 14);
// The list ends on "run 5" with no "done 5", both for a run that succeeds and for one stopped by a
// rejected statement, so the marks alone do not tell the two apart. A failed login stops earlier,
// at "run 2".
const QStringList kAllMarks = {"run 1",  "done 1", "run 2",  "done 2", "run 3",
                               "done 3", "run 4",  "done 4", "run 5"};

// Rows are compared through RateRowText, so two doubles count as equal when their texts agree. The
// order counts too: expected lists must follow the order in which ReadRates returns the rows.
QStringList Texts(const QList<RateRow>& rows) {
    QStringList out;
    for (const RateRow& r : rows) out << RateRowText(r);
    return out;
}

// The prices go in as sell, buy, middle, while the fetched tuples of ImportCase give buy, sell,
// middle. A fetched {398, 402, 400} is therefore expected as Row(..., 402, 398, 400).
RateRow Row(const QString& dat, const QString& bank, const QString& dkod, const QString& dkkod, double elad,
            double vesz, double kozep) {
    return {dat, bank, dkod, dkkod, elad, vesz, kozep};
}
// For rows with one value in all three price columns, which is how cross and reversed rates are
// stored: they are worked out from middle rates and have no spread.
RateRow Row(const QString& dat, const QString& bank, const QString& dkod, const QString& dkkod, double all) {
    return Row(dat, bank, dkod, dkkod, all, all, all);
}

// Ticked codes come first, then the unticked ones, each group in the order given. An unticked code
// is still on the review list, which lets a test tell "offered but declined" from "not offered".
QList<TickedItem> Ticks(const QStringList& ticked, const QStringList& unticked = {}) {
    QList<TickedItem> rows;
    for (const QString& c : ticked) rows.append({c, true});
    for (const QString& c : unticked) rows.append({c, false});
    return rows;
}

// Quotes are doubled because the code is pasted into an SQL literal: X'Y becomes 'X''Y'. The copy
// is needed since replace changes the string in place. The code keeps its letter case, which the
// test with "usd" relies on; the name is its lower-case form.
void AddCurrencies(const TestBusinessDatabase& db, const QStringList& codes) {
    for (const QString& c : codes)
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                    .arg(QString(c).replace("'", "''"), c.toLower().replace("'", "''")));
}

// Deleting first leaves exactly one configuration row, whatever the table held before.
void SetBookCurrency(const TestBusinessDatabase& db, const QString& code) {
    db.exec("DELETE FROM CNFKOZOS");
    db.exec(QStringLiteral("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, '%1')")
                .arg(QString(code).replace("'", "''")));
}

// Prices are for qty units, not for one, and buy comes before sale in each pair. qty is narrowed
// to 16 bits, so it has to stay within 0 to 65535.
TOTPCurrencyRecord Otp(const QString& code, TDateTime at, int qty, double middle, double currencyBuy,
                       double currencySale, double cashBuy, double cashSale, double chequeBuy,
                       double chequeSale) {
    TOTPCurrencyRecord r;
    r.DateTime = at;
    r.Code = code;
    r.Name = code.toLower();
    r.PriceQty = static_cast<uint16_t>(qty);
    r.Middle = middle;
    r.CurrencyBuy = currencyBuy;
    r.CurrencySale = currencySale;
    r.CashBuy = cashBuy;
    r.CashSale = cashSale;
    r.ChequeBuy = chequeBuy;
    r.ChequeSale = chequeSale;
    return r;
}

// Holds no state: each test makes its own database, under a name no other test here uses, so that
// leftovers of one cannot satisfy another.
class CurrentImportTest : public ::testing::Test {};

// One import from start to end, carried out by RunCase: setup fills the tables, choose adjusts the
// answers, and the remaining members are the download and the tables expected after it.
struct ImportCase {
    const char* name;
    std::function<void(const TestBusinessDatabase&)> setup;
    QString bank;
    QList<std::tuple<QString, TDateTime, double, double, double>> mnb;  // code, day, buy, sell, middle
    TOTPCurrencyList otp;
    // Called after RunCase has set bank, bankCode and rateType, so a case can override these as
    // well as add its own choices.
    std::function<void(TestCurrentChoices&)> choose;
    // The whole content of ARFOLYAM after the run, so an extra row fails the case just as a
    // missing one does.
    QList<RateRow> expected;
    QStringList expectedCurrencies;  // DEVIZA afterwards as "KOD NEV TIZ", empty: not checked
    QStringList expectedBanks;       // VHELY afterwards as "KOD NEV", empty: not checked
};

// Must stay below kFriday and above the two records: constants of one source file are initialised
// in the order they are written, and these depend on each other.
const TDateTime kOtpTime = kFriday + EncodeTime(10, 30, 0);
// All seven prices differ, so a value taken from the wrong column shows up in the result. The
// quantity of 100 makes a forgotten division visible as well.
const TOTPCurrencyRecord kOtpJpy = Otp("JPY", kOtpTime, 100, 254.5, 249.3, 260.1, 244, 265, 247, 262);
const TOTPCurrencyRecord kOtpEur = Otp("EUR", kOtpTime, 1, 401.5, 395.25, 407.75, 390, 413, 392, 411);

const ImportCase kCases[] = {
    {"interactive MNB, ticked codes with reversed rows, HUF book-keeping",
     [](const TestBusinessDatabase& db) {
         // HUF is needed beside the foreign codes because the rates are priced in it; with HUF
         // already here the import has no currency to create.
         AddCurrencies(db, {"EUR", "USD", "GBP", "HUF"});
         db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
         SetBookCurrency(db, "HUF");
     },
     QStringLiteral("MNB"),
     {{"EUR", kFriday, 399.5, 401.25, 400.12345},
      {"USD", kFriday, 358, 362, 360.5},
      {"GBP", kFriday, 470, 480, 475.3}},
     {},
     [](TestCurrentChoices& c) {
         c.dateChoice = 3;  // T+1: Friday's rates go to Monday
         // Cross rates are asked for, yet none are expected: the books are kept in HUF, and the
         // bank's own rows already give the price in HUF.
         c.createCrossRates = true;
         c.createReversedRates = true;
         // GBP is both fetched and in DEVIZA, so the missing tick is what keeps it out. The
         // reversed rows are 1 over the middle rate, 1 / 400.12345 for EUR, not the inverse of the
         // sell or buy price.
         c.reviewRows = Ticks({"EUR", "USD"}, {"GBP"});
     },
     {Row("2025.03.17 00:00:00", "MNB", "EUR", "HUF", 401.25, 399.5, 400.12345),
      Row("2025.03.17 00:00:00", "MNB", "HUF", "EUR", 1 / 400.12345),
      Row("2025.03.17 00:00:00", "MNB", "HUF", "USD", 1 / 360.5),
      Row("2025.03.17 00:00:00", "MNB", "USD", "HUF", 362, 358, 360.5)},
     {},
     {"MNB Magyar Nemzeti Bank"}},

    {"euro book-keeping: cross and reversed rows, none for the book-keeping currency itself",
     [](const TestBusinessDatabase& db) {
         AddCurrencies(db, {"EUR", "USD", "HUF"});
         db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
         // With EUR as the book-keeping currency, USD gets a cross row of 360 / 400 = 0.9, the
         // quotient of the two middle rates. EUR gets neither a cross row against itself nor a
         // reversed row.
         SetBookCurrency(db, "EUR");
     },
     QStringLiteral("MNB"),
     {{"EUR", kFriday, 398, 402, 400}, {"USD", kFriday, 358, 362, 360}},
     {},
     [](TestCurrentChoices& c) {
         c.createCrossRates = true;
         c.createReversedRates = true;
         c.reviewRows = Ticks({"EUR", "USD"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "HUF", "USD", 1.0 / 360),
      Row("2025.03.14 00:00:00", "MNB", "USD", "EUR", 0.9),
      Row("2025.03.14 00:00:00", "MNB", "USD", "HUF", 362, 358, 360)},
     {},
     {}},

    {"unattended: every DEVIZA code the bank lists, under the fixed bank code, ticks ignored",
     [](const TestBusinessDatabase& db) {
         // "usd" is lower case on purpose: it must match the bank's USD, and the row must carry
         // DEVIZA's spelling. CHF is not in the download and GBP is not in DEVIZA, so neither gets
         // a row.
         AddCurrencies(db, {"EUR", "usd", "HUF", "CHF"});
     },
     QStringLiteral("MNB"),
     {{"EUR", kFriday, 398, 402, 400}, {"USD", kFriday, 358, 362, 360}, {"GBP", kFriday, 470, 480, 475}},
     {},
     [](TestCurrentChoices& c) {
         c.silent = true;
         // A code other than the bank's own, to show that an unattended run does not use it: both
         // the rows and the VHELY entry are expected under MNB.
         c.bankCode = "SOPBA";
         // Everything is unticked, so an unattended run that still looked at the ticks would write
         // nothing and fail the case.
         c.reviewRows = Ticks({}, {"EUR", "USD", "GBP"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "usd", "HUF", 362, 358, 360)},
     {},
     {"MNB Magyar Nemzeti Bank"}},

    {"interactive: exactly the ticked codes, also when more are ticked than DEVIZA holds",
     [](const TestBusinessDatabase& db) {
         AddCurrencies(db, {"EUR", "USD", "GBP", "HUF"});
         db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
     },
     QStringLiteral("MNB"),
     {{"EUR", kFriday, 398, 402, 400},
      {"USD", kFriday, 358, 362, 360},
      {"GBP", kFriday, 470, 480, 475},
      {"CHF", kFriday, 410, 420, 415},
      {"JPY", kFriday, 2.4, 2.6, 2.5},
      {"SEK", kFriday, 35, 37, 36},
      {"NOK", kFriday, 33, 35, 34}},
     {},
     [](TestCurrentChoices& c) {
         // CHF, JPY, SEK and NOK are ticked but not in DEVIZA, and still get rows; USD and GBP are
         // in DEVIZA but unticked, and get none. The five ticks also outnumber the four DEVIZA
         // codes, so a selection bounded by DEVIZA's size would lose one.
         c.reviewRows = Ticks({"CHF", "JPY", "EUR", "SEK", "NOK"}, {"USD", "GBP"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "CHF", "HUF", 420, 410, 415),
      Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "JPY", "HUF", 2.6, 2.4, 2.5),
      Row("2025.03.14 00:00:00", "MNB", "NOK", "HUF", 35, 33, 34),
      Row("2025.03.14 00:00:00", "MNB", "SEK", "HUF", 37, 35, 36)},
     {},
     {}},

    {"missing currencies created with hostile codes bound, HUF created, whole codes compared",
     [](const TestBusinessDatabase& db) {
         // EURO begins with EUR, so a lookup by prefix would take EUR as present and not create
         // it. HUF is left out as well, to be created by the import although no rate of the
         // download carries that code.
         AddCurrencies(db, {"EURO", "USD"});
     },
     QStringLiteral("MNB"),
     {{"EUR", kFriday, 398, 402, 400},
      {"XYZ", kFriday, 1, 3, 2},
      {"X'Y", kFriday, 4, 6, 5},
      {"USD", kFriday, 358, 362, 360}},
     {},
     [](TestCurrentChoices& c) {
         c.bankCode = "MNB";
         c.createMissingCurrencies = true;
         c.reviewRows = Ticks({"EUR", "XYZ", "X'Y"}, {"USD"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "X'Y", "HUF", 6, 4, 5),
      Row("2025.03.14 00:00:00", "MNB", "XYZ", "HUF", 3, 1, 2)},
     {"EUR eur 2", "EURO euro 2", "HUF Magyar forint 2", "USD usd 2", "X'Y x'y 2", "XYZ xyz 2"},
     {"MNB Magyar Nemzeti Bank"}},

    {"a book-keeping code with a quote is bound in the cross statements",
     [](const TestBusinessDatabase& db) {
         // The quote would end the literal early if the code were pasted into a statement. It
         // reaches the cross statements both as the base to look up and as the currency of the
         // result: USD costs 360 / 2 = 180 E'R.
         AddCurrencies(db, {"E'R", "USD", "HUF"});
         SetBookCurrency(db, "E'R");
     },
     QStringLiteral("MNB"),
     {{"E'R", kFriday, 1, 3, 2}, {"USD", kFriday, 358, 362, 360}},
     {},
     [](TestCurrentChoices& c) {
         c.bankCode = "MNB";
         c.createCrossRates = true;
         c.reviewRows = Ticks({"E'R", "USD"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "E'R", "HUF", 3, 1, 2),
      Row("2025.03.14 00:00:00", "MNB", "USD", "E'R", 180),
      Row("2025.03.14 00:00:00", "MNB", "USD", "HUF", 362, 358, 360)},
     {},
     {}},

    // Regression: a HUF rate of the bank, ticked, must not give a HUF row priced in HUF, nor its reverse.
    {"a fetched HUF rate is skipped",
     [](const TestBusinessDatabase& db) {
         AddCurrencies(db, {"EUR", "HUF"});
         db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
     },
     QStringLiteral("MNB"),
     {{"HUF", kFriday, 1, 1, 1}, {"EUR", kFriday, 398, 402, 400}, {"huf", kFriday, 1, 1, 1}},
     {},
     [](TestCurrentChoices& c) {
         c.createReversedRates = true;
         c.createCrossRates = true;
         // Both spellings of HUF are ticked, so the tick filter lets them through and the skip
         // itself must work without regard to letter case. EUR, fetched between them, must still
         // give its row and the reverse, 1 / 400.
         c.reviewRows = Ticks({"HUF", "EUR", "huf"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "HUF", "EUR", 1.0 / 400)},
     {},
     {}},

    // Regression: a blank KONYVDEV is HUF. Taken as an empty code, the empty-coded rate of the answer would
    // be its cross base and EUR would get a cross row priced in ''.
    {"a blank book-keeping currency is HUF",
     [](const TestBusinessDatabase& db) {
         AddCurrencies(db, {"EUR", "HUF"});
         db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
         // Three spaces rather than an empty string, so the value has to be trimmed before it is
         // judged blank. Otherwise the empty-coded rate with middle 2 would give EUR a cross row
         // of 400 / 2 = 200.
         SetBookCurrency(db, "   ");
     },
     QStringLiteral("MNB"),
     {{"", kFriday, 2, 2, 2}, {"EUR", kFriday, 398, 402, 400}},
     {},
     [](TestCurrentChoices& c) {
         c.createCrossRates = true;
         c.createReversedRates = true;
         c.reviewRows = Ticks({"EUR"});
     },
     {Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 402, 398, 400),
      Row("2025.03.14 00:00:00", "MNB", "HUF", "EUR", 1.0 / 400)},
     {},
     {}},

    {"no bank item picked: the fixed code for registration and rows alike",
     [](const TestBusinessDatabase& db) {
         AddCurrencies(db, {"EUR", "HUF"});
     },
     QStringLiteral("OTP"),
     {},
     {kOtpEur},
     [](TestCurrentChoices& c) {
         // Undoes the "OTP" that RunCase has just set. The VHELY entry and the rate rows must then
         // both fall back to the same fixed code, or the rates would refer to a bank that is not
         // registered.
         c.bankCode.clear();
         c.reviewRows = Ticks({"EUR"});
     },
     {Row("2025.03.14 10:30:00", "OTP", "EUR", "HUF", 407.75, 395.25, 401.5)},
     {},
     {"OTP Országos TakarékPénztár"}},
};

// OTP: values of one unit by rate type, the publication time kept in the date.
struct OtpCase {
    const char* name;
    int rateType;
    // Takes precedence over the rate type: the last case combines it with kRateCsekk and expects
    // 254.5 for both prices instead of 262 and 247.
    bool onlyMiddle;
    // Kept as downloaded, for 100 units; the test divides by 100 when it builds the expected row.
    double sell, buy;  // of 100 JPY
};
const OtpCase kOtpCases[] = {
    {"Deviza", kRateDeviza, false, 260.1, 249.3},
    {"Valuta", kRateValuta, false, 265, 244},
    {"Csekk", kRateCsekk, false, 262, 247},
    {"only middle", kRateCsekk, true, 254.5, 254.5},
};

// Runs one case in a database of its own. The rates made by MnbRates are passed on as a plain
// pointer, so their owner has to live until InsertCurrentRates returns.
void RunCase(const ImportCase& c, const QString& dbName) {
    SCOPED_TRACE(c.name);
    TestBusinessDatabase db(dbName);
    c.setup(db);
    auto mnb = MnbRates(c.mnb);
    TestCurrentChoices choices;
    choices.bank = c.bank;
    choices.bankCode = c.bank == QStringLiteral("MNB") ? "MNB" : "OTP";
    choices.rateType = kRateDeviza;
    // Has to come after the defaults above, since a case may replace them, and before the import
    // reads them.
    c.choose(choices);
    RecordingHost host;
    // For OTP the central-bank list is null, which shows that the import does not need one when
    // the bank is OTP.
    InsertCurrentRates(db.target(), host, host.result, choices,
                       c.bank == QStringLiteral("MNB") ? mnb.get() : nullptr, c.otp);
    // A failed connection is put into this list instead of being thrown, so without this check it
    // would show up merely as missing rows.
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join('\n').toStdString();
    EXPECT_EQ(host.marks, kAllMarks);
    EXPECT_EQ(Texts(ReadRates(db.target())), Texts(c.expected));
    // An empty expectation means "do not check", so a case cannot demand through this member that
    // the table be empty.
    if (!c.expectedCurrencies.isEmpty()) {
        QStringList currencies;
        for (const QStringList& r : db.query("SELECT KOD, NEV, TIZ FROM DEVIZA ORDER BY KOD"))
            currencies << r.join(' ');
        EXPECT_EQ(currencies, c.expectedCurrencies);
    }
    if (!c.expectedBanks.isEmpty()) {
        QStringList banks;
        for (const QStringList& r : db.query("SELECT KOD, NEV FROM VHELY ORDER BY KOD")) banks << r.join(' ');
        EXPECT_EQ(banks, c.expectedBanks);
    }
}

TEST_F(CurrentImportTest, RowsWrittenForEachCase) {
    int n = 0;
    // The running number gives each case its own database name; the case's text goes into the
    // failure message through SCOPED_TRACE.
    for (const ImportCase& c : kCases) RunCase(c, QStringLiteral("current_case%1").arg(++n));
}

// Imports the same two records under each rate type. For Deviza the JPY row must hold 260.1 / 100
// = 2.601 as sell, 249.3 / 100 = 2.493 as buy and 2.545 as middle. The cross row is the same in
// all four cases, because it is built from middle rates.
TEST_F(CurrentImportTest, OtpRatesOfOneUnitByRateType) {
    int n = 0;
    for (const OtpCase& o : kOtpCases) {
        SCOPED_TRACE(o.name);
        TestBusinessDatabase db(QStringLiteral("current_otp%1").arg(++n));
        AddCurrencies(db, {"JPY", "EUR", "HUF"});
        SetBookCurrency(db, "EUR");
        TestCurrentChoices choices;
        choices.bank = QStringLiteral("OTP");
        choices.bankCode = "OTP";
        choices.rateType = o.rateType;
        choices.onlyMiddle = o.onlyMiddle;
        choices.createCrossRates = true;
        // EUR is left off the list, so it gets no row of its own, but its middle rate must still
        // be found in the download to serve as the cross base.
        choices.reviewRows = Ticks({"JPY"});
        RecordingHost host;
        InsertCurrentRates(db.target(), host, host.result, choices, nullptr, {kOtpJpy, kOtpEur});
        // The cross base is EUR's middle of one unit; JPY's values are per 100 in the download.
        const QList<RateRow> expected = {
            Row("2025.03.14 10:30:00", "OTP", "JPY", "EUR", 254.5 / 100 / 401.5),
            Row("2025.03.14 10:30:00", "OTP", "JPY", "HUF", o.sell / 100, o.buy / 100, 254.5 / 100)};
        EXPECT_EQ(Texts(ReadRates(db.target())), Texts(expected));
        // value(0) gives an empty list when there is no row, so a bank that was not registered
        // fails the comparison instead of reading out of range.
        EXPECT_EQ(db.query("SELECT KOD, NEV FROM VHELY").value(0),
                  QStringList({"OTP", "Országos TakarékPénztár"}));
    }
}

// The second run brings the same day and the same prices, and must neither double the rows nor
// stumble over those already stored.
TEST_F(CurrentImportTest, ImportingTwiceKeepsOneRowPerCurrencyAndDay) {
    TestBusinessDatabase db("current_twice");
    AddCurrencies(db, {"EUR", "USD", "HUF"});
    SetBookCurrency(db, "EUR");
    auto mnb = MnbRates({{"EUR", kFriday, 398, 402, 400}, {"USD", kFriday, 358, 362, 360}});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";
    choices.createCrossRates = choices.createReversedRates = true;
    choices.reviewRows = Ticks({"EUR", "USD"});
    RecordingHost host;
    InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    const QStringList first = Texts(ReadRates(db.target()));
    // Two rates in HUF, the USD cross row and the USD reversed row. Without this check two runs
    // that both wrote nothing would compare as equal and pass.
    ASSERT_EQ(first.size(), 4);
    InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    EXPECT_EQ(Texts(ReadRates(db.target())), first);
}

// What the run wrote, by kind, as the run log reports it.
TEST_F(CurrentImportTest, WrittenRowsCountedByKind) {
    TestBusinessDatabase db("current_counts");
    AddCurrencies(db, {"EUR", "USD"});  // no HUF, no GBP: both created
    SetBookCurrency(db, "EUR");
    auto mnb = MnbRates(
        {{"EUR", kFriday, 398, 402, 400}, {"USD", kFriday, 358, 362, 360}, {"GBP", kFriday, 468, 472, 470}});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";
    choices.createMissingCurrencies = true;
    choices.createCrossRates = choices.createReversedRates = true;
    choices.reviewRows = Ticks({"EUR", "USD", "GBP"});
    RecordingHost host;
    InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    ASSERT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join('\n').toStdString();
    const WrittenRows& w = host.result.written;
    // The three kinds add up to 3 + 2 + 2 = 7, the number that rateRows() is compared with below
    // against the table itself.
    EXPECT_EQ(w.bankRates, 3);
    EXPECT_EQ(w.crossRates, 2);     // USD and GBP in EUR
    EXPECT_EQ(w.reversedRates, 2);  // not EUR, the book-keeping currency
    EXPECT_EQ(w.newCurrencies, 2);  // HUF and GBP
    EXPECT_EQ(w.newBanks, 1);
    EXPECT_EQ(w.rateRows(), ReadRates(db.target()).size());
    EXPECT_EQ(w.days, QSet<QDate>({QDate(2025, 3, 14)}));
    // A list, so the order is checked too, and each code is expected once although USD and GBP
    // appear in three rows each. HUF is not among them, even though this run created it.
    EXPECT_EQ(w.currencies, QStringList({"EUR", "USD", "GBP"}));
}

// Three runs on one day against the same table. They differ first in time alone and then in one
// price, which separates "same day, same values" from "same day, changed values".
TEST_F(CurrentImportTest, OtpSecondRunSameDayAddsRowOnlyForChangedRates) {
    TestBusinessDatabase db("current_otp_again");
    AddCurrencies(db, {"EUR", "HUF"});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("OTP");
    choices.bankCode = "OTP";
    choices.rateType = kRateDeviza;
    choices.reviewRows = Ticks({"EUR"});
    RecordingHost host;
    InsertCurrentRates(db.target(), host, host.result, choices, nullptr, {kOtpEur});

    TOTPCurrencyRecord later = kOtpEur;
    // Only the time moves, from 10:30 to 14:00. The prices equal the stored ones, so no row may be
    // added and the existing row must keep its 10:30.
    later.DateTime = kFriday + EncodeTime(14, 0, 0);
    InsertCurrentRates(db.target(), host, host.result, choices, nullptr, {later});
    EXPECT_EQ(Texts(ReadRates(db.target())),
              Texts({Row("2025.03.14 10:30:00", "OTP", "EUR", "HUF", 407.75, 395.25, 401.5)}));
    // The row kept back by its equal of the same day was not written, and the run says so.
    EXPECT_EQ(host.result.written.rateRows(), 0);
    // The same host has already recorded the first run's row, so empty counts here also show that
    // each run starts counting afresh.
    EXPECT_TRUE(host.result.written.days.isEmpty());

    // One changed price is enough for a new row. The earlier one stays, so the day then has two
    // rows that differ in time, and the sell price goes from 407.75 to 408.5.
    later.CurrencySale = 408.5;
    InsertCurrentRates(db.target(), host, host.result, choices, nullptr, {later});
    EXPECT_EQ(Texts(ReadRates(db.target())),
              Texts({Row("2025.03.14 10:30:00", "OTP", "EUR", "HUF", 407.75, 395.25, 401.5),
                     Row("2025.03.14 14:00:00", "OTP", "EUR", "HUF", 408.5, 395.25, 401.5)}));
    EXPECT_TRUE(host.result.errors.isEmpty());
    // One, not two: the row written by the first run must not be carried over into this count.
    EXPECT_EQ(host.result.written.bankRates, 1);
}

TEST_F(CurrentImportTest, ZeroDateRowsRemovedAlsoWhenNothingIsWritten) {
    TestBusinessDatabase db("current_zero_date");
    AddCurrencies(db, {"EUR", "HUF"});
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    // 1899-12-30 is the date that a TDateTime of 0 stands for, so this is what a rate stored
    // without a day looks like.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('1899-12-30 00:00:00', 'MNB', 'EUR', 'HUF', 1, 1, 1)");
    // An ordinary older row of the same bank and currency pair, to show that the clean-up goes by
    // the date and spares the rest.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('2025-01-02 00:00:00', 'MNB', 'EUR', 'HUF', 2, 2, 2)");
    auto mnb = MnbRates({{"EUR", kFriday, 398, 402, 400}});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";
    // EUR is offered but unticked, so the run has no rate to write and the clean-up has to happen
    // regardless.
    choices.reviewRows = Ticks({}, {"EUR"});
    RecordingHost host;
    InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    EXPECT_EQ(Texts(ReadRates(db.target())), Texts({Row("2025.01.02 00:00:00", "MNB", "EUR", "HUF", 2)}));
}

TEST_F(CurrentImportTest, StatementRejectedHalfWayLeavesTheDatabaseAsItWas) {
    TestBusinessDatabase db("current_rollback");
    AddCurrencies(db, {"EUR", "USD"});  // no HUF: the import creates it before the rates
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('SOPBA', 'Sopron Bank')");
    // A row of another bank for the same day and currency. It is part of the snapshot, so the
    // failed run may not alter or remove it either.
    db.exec(
        "INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
        "VALUES ('2025-03-14 00:00:00', 'SOPBA', 'EUR', 'HUF', 1, 1, 1)");
    db.rejectRatesOf("USD");
    // Taken after the rejection is set up, so that the preparation itself does not count as a
    // difference.
    const QList<QStringList> before = db.snapshot();

    auto mnb = MnbRates(
        {{"EUR", kFriday, 398, 402, 400}, {"USD", kFriday, 358, 362, 360}, {"XYZ", kFriday, 1, 3, 2}});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";  // not registered yet: the fixed row is inserted first
    choices.createMissingCurrencies = true;
    choices.createReversedRates = true;
    // USD comes last so that other rows are already written when the server refuses it. Were it
    // first, there would be little to roll back and the test would prove less.
    choices.reviewRows = Ticks({"EUR", "XYZ", "USD"});
    RecordingHost host;
    try {
        InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
        // ADD_FAILURE records the failure and goes on, where FAIL would leave the test at once and
        // skip the checks of the database below.
        ADD_FAILURE() << "the rejected row did not stop the import";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(kRejectedMessage)) << e.what();
    }
    EXPECT_EQ(db.snapshot(), before);
    // "run 5" is reached, so the refusal comes in the last step, after the connection and the
    // earlier steps have succeeded.
    EXPECT_EQ(host.marks, kAllMarks);
    // A rejected statement reaches the caller as an exception and is not entered in the list as
    // well, which would report it twice.
    EXPECT_TRUE(host.result.errors.isEmpty());
    // The bank, HUF, XYZ and EUR's rows were written before the rejected one, and rolled back with it.
    EXPECT_EQ(host.result.written.rateRows(), 0);
    EXPECT_EQ(host.result.written.newBanks, 0);
    EXPECT_EQ(host.result.written.newCurrencies, 0);
    // The connection was closed: its registration row is gone.
    EXPECT_TRUE(db.query("SELECT USERID FROM LOCKUSER").isEmpty());
}

// OTP's download without today's date gives records of day 0 (the user is warned it may be stale).
// Stored, they would land in January 1900; the import stops instead and leaves the database as it was.
TEST_F(CurrentImportTest, OtpRatesWithoutADayStopTheImportAndWriteNothing) {
    TestBusinessDatabase db("current_noday");
    AddCurrencies(db, {"EUR", "HUF"});
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'OTP Bank')");
    const QList<QStringList> before = db.snapshot();
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("OTP");
    choices.bankCode = "OTP";
    choices.rateType = kRateDeviza;
    choices.reviewRows = Ticks({"EUR"});
    RecordingHost host;
    try {
        // The second argument is the record's time, here 0. The three prices that count for Deviza
        // are plausible, so the missing day is the one reason left to refuse the record.
        InsertCurrentRates(db.target(), host, host.result, choices, nullptr,
                           {Otp("EUR", 0, 1, 400, 390, 410, 0, 0, 0, 0)});
        ADD_FAILURE() << "a rate without a day was written";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains("EUR")) << e.what();
    }
    EXPECT_EQ(db.snapshot(), before);
}

// Rates the books must not hold, and codes the database cannot hold, stop the run before its first write
// with a Hungarian message naming the row; the server's own text never reaches the user.
TEST_F(CurrentImportTest, ImplausibleRatesAndUnstorableCodesStopTheImportBeforeAnyWrite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QString bank;
        // The value is for one unit and is multiplied by the unit when the rate is filled in. Unit
        // 0 stands for a rate whose unit is not known.
        QList<std::tuple<QString, int, double>> mnb;  // code, unit, value of the unit
        TOTPCurrencyList otp;
        QStringList ticked;
        // EURO12 appears with both settings: with creation on, the refusal concerns the new DEVIZA
        // row, and with it off the rate row, whose message also has to name the day.
        bool createMissing;
        bool unattendedToo;   // the refused code is one of DEVIZA's, so an unattended run writes it too
        QStringList message;  // parts the message holds
    };
    // All three prices used for Deviza are made negative. The message is expected to name the sell
    // price, -407,75, with a decimal comma like the other figures.
    TOTPCurrencyRecord negative = kOtpEur;
    negative.Middle = -401.5;
    negative.CurrencySale = -407.75;
    negative.CurrencyBuy = -395.25;
    // The two reverse cases sit at opposite ends of the range of a double. 1 / 1.7e308 is about
    // 5.9e-309, below the smallest normal double of about 2.2e-308, and 1 / 1e-300 is 1e300. The
    // ЕВР case is written in Cyrillic letters, which Windows-1250 does not have, although it looks
    // like Latin text.
    const Case cases[] = {
        {"central-bank rate without a unit",
         QStringLiteral("MNB"),
         {{"EUR", 1, 400}, {"JPY", 0, 240.1}},
         {},
         {"EUR", "JPY"},
         false,
         true,
         {"A(z) JPY árfolyamának egysége ismeretlen", "240,1"}},
        {"negative rate",
         QStringLiteral("MNB"),
         {{"EUR", 1, -5.25}},
         {},
         {"EUR"},
         false,
         true,
         {"A(z) EUR", "-5,25"}},
        {"reverse not a normal number",
         QStringLiteral("MNB"),
         {{"EUR", 1, 1.7e308}},
         {},
         {"EUR"},
         false,
         true,
         {"A(z) EUR", "1,7e+308"}},
        {"reverse far too large",
         QStringLiteral("MNB"),
         {{"EUR", 1, 1e-300}},
         {},
         {"EUR"},
         false,
         true,
         {"A(z) EUR", "1e-300"}},
        {"not a number",
         QStringLiteral("MNB"),
         {{"USD", 1, nan}},
         {},
         {"USD"},
         false,
         true,
         {"A(z) USD", "nan"}},
        {"infinite", QStringLiteral("MNB"), {{"USD", 1, inf}}, {}, {"USD"}, false, true, {"A(z) USD", "inf"}},
        {"no currency code",
         QStringLiteral("MNB"),
         {{"", 1, 400}},
         {},
         {""},
         false,
         false,
         {"nem tartozik devizakód", "400"}},
        {"code outside the database's character set",
         QStringLiteral("MNB"),
         {{"ЕВР", 1, 400}},
         {},
         {"ЕВР"},
         false,
         false,
         {"„ЕВР” devizakód", "Windows-1250"}},
        {"code too long to create",
         QStringLiteral("MNB"),
         {{"EURO12", 1, 400}},
         {},
         {"EURO12"},
         true,
         false,
         {"„EURO12” devizakód", "legfeljebb 5 karakter"}},
        {"code too long to write",
         QStringLiteral("MNB"),
         {{"EURO12", 1, 400}},
         {},
         {"EURO12"},
         false,
         false,
         {"„EURO12” devizakód", "2025.03.14", "legfeljebb 5 karakter"}},
        {"OTP row with negative prices",
         QStringLiteral("OTP"),
         {},
         {kOtpJpy, negative},
         {"JPY", "EUR"},
         false,
         true,
         {"A(z) EUR eladási árfolyama", "-407,75"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("current_refused%1").arg(++n));
        // EUR, USD and JPY must be here for the unattended pass, which picks its codes from this
        // table and not from the ticks.
        AddCurrencies(db, {"EUR", "USD", "HUF", "JPY"});
        const QList<QStringList> before = db.snapshot();
        // Filled by hand because the tuples MnbRates takes have no place for a unit, and the unit
        // is what one of these cases is about.
        auto mnb = std::make_unique<TCurrencyObjectList>();
        for (const auto& [code, unit, value] : c.mnb) {
            auto rate = std::make_unique<TCurrencyObject>();
            // qMax keeps the value when the unit is 0: 240.1 * 1 stays 240.1, where multiplying by
            // 0 would give a zero rate and test something else. The three prices are equal, so
            // their order does not matter here.
            rate->FillWithData(code, QString(), "MNB", kFriday, static_cast<uint16_t>(unit),
                               value * qMax(unit, 1), value * qMax(unit, 1), value * qMax(unit, 1));
            mnb->AddCurrency(std::move(rate));
        }
        // Both passes share one database and one snapshot, so the second pass relies on the first
        // having left nothing behind; the check at the end of each pass shows it.
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(silent ? "unattended" : "interactive");
            if (silent && !c.unattendedToo) continue;
            TestCurrentChoices choices;
            choices.bank = c.bank;
            choices.bankCode = c.bank == QStringLiteral("MNB") ? "MNB" : "OTP";
            choices.rateType = kRateDeviza;
            choices.createMissingCurrencies = c.createMissing;
            // Needed for the two cases whose rate is refused because of its reverse.
            choices.createReversedRates = true;
            choices.silent = silent;
            choices.reviewRows = Ticks(c.ticked);
            RecordingHost host;
            try {
                InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), c.otp);
                ADD_FAILURE() << "the rates were written";
            } catch (const std::exception& e) {
                const QString message = ExceptionMessage(e);
                for (const QString& part : c.message)
                    EXPECT_TRUE(message.contains(part))
                        << message.toStdString() << " / " << part.toStdString();
                // Common to all the refusals, it shows that the import's own check spoke and not
                // the server.
                EXPECT_TRUE(message.contains("nem írhatók be")) << message.toStdString();
            }
            EXPECT_EQ(db.snapshot(), before);
        }
    }
}

// Cross rates are divided by the book-keeping currency's rate, written or not: one of unknown unit would
// make every cross rate a hundredfold wrong.
TEST_F(CurrentImportTest, CrossRatesOverABookKeepingRateOfUnknownUnitAreRefused) {
    TestBusinessDatabase db("current_refused_base");
    AddCurrencies(db, {"EUR", "JPY", "HUF"});
    SetBookCurrency(db, "JPY");
    const QList<QStringList> before = db.snapshot();
    auto mnb = std::make_unique<TCurrencyObjectList>();
    for (const auto& [code, unit, value] :
         {std::tuple<QString, int, double>{"EUR", 1, 400}, {"JPY", 0, 240.1}}) {
        // The value is stored unscaled: 400 is right for EUR's unit of 1, and for JPY the unit
        // stays 0. If 240.1 were really for 100 yen, EUR would cost 400 / 2.401, about 166.6 yen,
        // but taken as one yen it would come out as about 1.666.
        auto rate = std::make_unique<TCurrencyObject>();
        rate->FillWithData(code, QString(), "MNB", kFriday, static_cast<uint16_t>(unit), value, value, value);
        mnb->AddCurrency(std::move(rate));
    }
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";
    // JPY is unticked and would not be written, so the refusal can come only from its part as the
    // divisor of the cross rates.
    choices.reviewRows = Ticks({"EUR"}, {"JPY"});
    RecordingHost host;
    choices.createCrossRates = true;
    try {
        InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
        ADD_FAILURE() << "cross rates were written over a rate of unknown unit";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains("A(z) JPY árfolyamának egysége ismeretlen")) << e.what();
    }
    EXPECT_EQ(db.snapshot(), before);
    // Without cross rates JPY is not needed, and EUR is written.
    choices.createCrossRates = false;
    // Runs on the same database and host, which works because the refused attempt changed nothing.
    InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    EXPECT_EQ(Texts(ReadRates(db.target())), Texts({Row("2025.03.14 00:00:00", "MNB", "EUR", "HUF", 400)}));
}

TEST_F(CurrentImportTest, FailedConnectionReportedAndNothingWritten) {
    TestBusinessDatabase db("current_noconnect");
    AddCurrencies(db, {"EUR", "HUF"});
    const QList<QStringList> before = db.snapshot();
    // Only the login is wrong, so the database and its rates are otherwise fit for an import that
    // would succeed.
    const TvkRunServerSettings wrongLogin = TestServerSettings(QString(), "not-the-password");
    auto mnb = MnbRates({{"EUR", kFriday, 398, 402, 400}});
    TestCurrentChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = "MNB";
    choices.reviewRows = Ticks({"EUR"});
    RecordingHost host;
    // A connection that cannot be made is reported in the result and not thrown, unlike a refused
    // rate or a rejected statement; callers have to look at both.
    EXPECT_NO_THROW(InsertCurrentRates(db.target(wrongLogin), host, host.result, choices, mnb.get(), {}));
    // The first step completes and the second starts but does not finish, so no later step may
    // have run.
    EXPECT_EQ(host.marks, QStringList({"run 1", "done 1", "run 2"}));
    // ASSERT and not EXPECT, because the next line reads errors[0], which must exist.
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_TRUE(host.result.errors[0].startsWith("Hiba történt az adatbázishoz való csatlakozás közben!"));
    EXPECT_FALSE(host.result.ok());
    EXPECT_EQ(db.snapshot(), before);
}

// The four rates separate the rules: the first EUR is passed over for its zero middle, "eur"
// because the code is compared with its letter case, and 400 wins over 401 because it comes first.
TEST(FindBookCurrencyRateTest, FirstNonZeroMiddleOfOneUnit) {
    auto mnb = MnbRates({{"EUR", kFriday, 0, 0, 0},
                         {"eur", kFriday, 1, 1, 399},
                         {"EUR", kFriday, 1, 1, 400},
                         {"EUR", kFriday, 1, 1, 401}});
    const auto mnbList = [](const TCurrencyObjectList* list) {
        return FetchedRatesOf(QStringLiteral("MNB"), kRateDeviza, true, list, {});
    };
    EXPECT_EQ(FindBookCurrencyRate("EUR", mnbList(mnb.get())), 400);
    EXPECT_EQ(FindBookCurrencyRate("USD", mnbList(mnb.get())), 0);
    // A null list counts as an empty one. The result 0 means "no rate found", so a caller must
    // test for it before dividing.
    EXPECT_EQ(FindBookCurrencyRate("EUR", mnbList(nullptr)), 0);

    TOTPCurrencyRecord noUnit = kOtpJpy;
    // A record with no unit cannot be brought to one unit, so it must be passed over, and the next
    // JPY record gives 254.5 / 100 = 2.545.
    noUnit.PriceQty = 0;
    // The middle rate of one unit whatever the rate type: the book currency's rate is the same for all.
    for (int rateType : {kRateDeviza, kRateValuta, kRateCsekk}) {
        const auto otpList = [rateType](const TOTPCurrencyList& list) {
            return FetchedRatesOf(QStringLiteral("OTP"), rateType, false, nullptr, list);
        };
        EXPECT_EQ(FindBookCurrencyRate("JPY", otpList({noUnit, kOtpJpy})), 254.5 / 100);
        EXPECT_EQ(FindBookCurrencyRate("EUR", otpList({kOtpJpy})), 0);
    }
}

}  // namespace
