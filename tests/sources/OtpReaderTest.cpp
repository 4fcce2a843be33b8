/*
 * Checks the reader of OTP Bank's rate download, a text of lines with cells parted by semicolons.
 * The reader works in a fixed order: ReadDate takes the lines, builds the table and looks for
 * today's date, and ReadRows then turns that table into records, taking the date found as the
 * fallback for rows without a readable validity. ReadAll wraps the two calls, while the tests of
 * the table stop after ReadDate and look at cells and columns. The last tests check how the
 * download's address is built, from the built-in pattern or from an environment variable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OtpReader.h"
#include "SourcesTestSupport.h"

namespace {

// The lines in the tests below are laid out against these eleven columns, counted from 0: Egység
// is 2, Közép 3, Deviza eladási 9 and Verzió 10.
const QString kHeader = QStringLiteral(
    "Név;Érvényesség;Egység;Közép;Valuta vételi;Valuta eladási;Csekk vételi;Csekk eladási;Deviza vételi;"
    "Deviza eladási;Verzió");

// The list starts empty, so its size is the number of records this one table gave. Callers that
// need to know whether the file is of today pass date.
TOTPCurrencyList ReadAll(const QStringList& lines, TDateTime today, OtpReader::DateResult* date = nullptr) {
    OtpReader reader;
    const OtpReader::DateResult d = reader.ReadDate(lines, today);
    if (date) *date = d;
    TOTPCurrencyList list;
    reader.ReadRows(OtpReader::SampleList(), d.dateTime, list);
    return list;
}

}  // namespace

// The lines of two and three cells are passed over and the first wide one becomes the header. Its
// names play no part in that: the next test has "a;b;c;d;" taken as a header.
TEST(OtpReader, PreambleLinesAreDroppedAndTheHeaderBecomesRowZero) {
    OtpReader reader;
    reader.ReadDate({QStringLiteral("OTP Bank; árfolyamok"), QStringLiteral("a;b;c"), kHeader,
                     QStringLiteral("EUR;2025.08.05 10:30;1;401,25;384,00;418,50;;;393,22;409,28;1")},
                    EncodeDate(2025, 8, 5));
    ASSERT_EQ(reader.Table().size(), 2);
    EXPECT_EQ(reader.Table()[0][0], QStringLiteral("Név"));
    EXPECT_EQ(reader.ColumnCount(), 11);
    EXPECT_EQ(reader.FindColumn(QStringLiteral("Deviza eladási")), 9);
    EXPECT_EQ(reader.FindColumn(QStringLiteral("Verzió")), 10);
    // A name the header lacks gives -1, so the result must be tested before it is used as an
    // index.
    EXPECT_EQ(reader.FindColumn(QStringLiteral("Árfolyam")), -1);
}

TEST(OtpReader, TableCells) {
    OtpReader reader;
    reader.ReadDate(
        {QStringLiteral("a;b;c;d;"), QStringLiteral("1;;3;x<#13><#10>y"), QStringLiteral("only;one;")},
        EncodeDate(2025, 8, 5));
    ASSERT_EQ(reader.Table().size(), 3);
    EXPECT_EQ(reader.ColumnCount(), 4);  // the line's closing ";" adds no column
    // The markers <#13><#10> turn into a real line break inside the cell. The empty second cell
    // keeps its place, otherwise the later cells would slide under the wrong columns.
    EXPECT_EQ(reader.Table()[1], (QStringList{"1", "", "3", "x\r\ny"}));
    // A short row is filled up to the header's width, so a column index found in the header holds
    // for it as well.
    EXPECT_EQ(reader.Table()[2], (QStringList{"only", "one", "", ""}));
}

TEST(OtpReader, HeaderMatchesOnReducedNames) {
    struct Case {
        const char* header;
        const char* name;
        bool found;
    };
    // Reducing a name puts it in upper case and drops blanks, hyphens and accented letters; an
    // accented letter is not replaced by its plain one. "DEVIZA   ELADÁSI" and "Deviza-eladási"
    // both become DEVIZAELADSI. "Deviza eladás" becomes DEVIZAELADS and must not match, so the
    // whole name counts and not just its beginning.
    const Case cases[] = {
        {"DEVIZA   ELADÁSI", "Deviza eladási", true},
        {" deviza eladási ", "Deviza eladási", true},
        {"Deviza-eladási", "Deviza eladási", true},
        {"Deviza eladás", "Deviza eladási", false},
        {"Kozep", "Közép", false},  // "KOZEP" is not "KZP"
    };
    for (const Case& c : cases) {
        OtpReader reader;
        reader.ReadDate({QStringLiteral("Név;Egység;Közép;") + QString::fromUtf8(c.header)},
                        EncodeDate(2025, 8, 5));
        // The header under test is the fourth cell, so found means index 3; any other result, -1
        // included, counts as not found.
        EXPECT_EQ(reader.FindColumn(QString::fromUtf8(c.name)) == 3, c.found) << c.header;
    }
    EXPECT_EQ(OtpReader::ReducedName(QStringLiteral("Valuta vételi")), QStringLiteral("VALUTAVTELI"));
}

TEST(OtpReader, DateSearch) {
    const TDateTime today = EncodeDate(2025, 8, 5);
    struct Case {
        const char* line;
        bool current;
        TDateTime dateTime;
    };
    // Ten characters of date and four blanks put the time at offset 14; in the download's own form
    // it starts at offset 11. A date written with dashes, or one of another day, makes the file
    // not current and gives 0.
    const Case cases[] = {
        // the time is read 14 characters after the date's start
        {"EUR;2025.08.05    10:30;1;401,25;384,00;418,50;;;393,22;409,28;1", true, Dt(2025, 8, 5, 10, 30)},
        {"EUR;2025.08.05    9:05;1;401,25;384,00;418,50;;;393,22;409,28;1", true, Dt(2025, 8, 5, 9, 5)},
        // the download's own "yyyy.MM.dd HH:mm": the time right after the blank
        {"EUR;2025.08.05 10:30;1;401,25;384,00;418,50;;;393,22;409,28;1", true, Dt(2025, 8, 5, 10, 30)},
        {"EUR;2025.08.05 7:05;1;401,25;384,00;418,50;;;393,22;409,28;1", true, Dt(2025, 8, 5, 7, 5)},
        // neither place holds a time: the date alone
        {"EUR;2025.08.05;1;401,25;384,00;418,50;;;393,22;409,28;1", true, Dt(2025, 8, 5)},
        {"EUR;2025-08-05 10:30;1;401,25;384,00;418,50;;;393,22;409,28;1", false, 0},
        {"EUR;2025.08.04 10:30;1;401,25;384,00;418,50;;;393,22;409,28;1", false, 0},
    };
    for (const Case& c : cases) {
        OtpReader::DateResult date;
        const TOTPCurrencyList list = ReadAll({kHeader, QString::fromUtf8(c.line)}, today, &date);
        EXPECT_EQ(date.current, c.current) << c.line;
        EXPECT_DOUBLE_EQ(date.dateTime, c.dateTime) << c.line;
        // A file that is not of today still gives its row. Its age is told by current alone, and
        // what to do about it is left to the caller.
        ASSERT_EQ(list.size(), 1) << c.line;
        // A row whose validity reads as "yyyy.MM.dd HH:mm" is dated by it, whatever day the file is of.
        const QString line = QString::fromUtf8(c.line);
        // The line of 4 August is dated by itself although the file's date is 0. The line with
        // dashes has no readable validity, so its record falls back to the file's 0.
        const TDateTime ownValidity =
            line.startsWith(QStringLiteral("EUR;2025.08.04 10:30;")) ? Dt(2025, 8, 4, 10, 30) : c.dateTime;
        EXPECT_DOUBLE_EQ(list[0].DateTime, ownValidity) << c.line;
    }
}

TEST(OtpReader, TodaysDateInThePreambleAloneIsNotFound) {
    OtpReader reader;
    // The date stands above the header, among the lines that are dropped, so it cannot make the
    // file count as today's.
    const OtpReader::DateResult d =
        reader.ReadDate({QStringLiteral("Lekérdezés: 2025.08.05"), kHeader}, EncodeDate(2025, 8, 5));
    EXPECT_FALSE(d.current);
}

TEST(OtpReader, RowsToRecords) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With kept false the line must give no record and the other fields are not looked at. Among
    // the prices, 0 means that the bank gave none and NaN that its text could not be read: "1e3"
    // reads as 1000, but "4O9,28" holds a letter O and gives NaN.
    struct Case {
        const char* line;
        bool kept;
        const char* code;
        uint16_t qty;
        double middle, cashBuy, cashSale, chequeBuy, currencyBuy, currencySale;
    };
    // NaN: the bank wrote a price that cannot be read. It is kept as such, so that a currency that would be
    // written is refused instead of being passed over as one the bank did not price.
    const Case cases[] = {
        {"eur;x;1;395,5;384,00;418,50;;;393,22;409,28;1", true, "EUR", 1, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        {"EUR;x;1;395.50;384,00;418,50;;;393,22;409,28;1", true, "EUR", 1, nan, 384, 418.5, 0, 393.22,
         409.28},
        // prices stay per 100 units; the consumers divide
        {"JPY;x;100;254,12;245,00;271,60;;;253,13;263,47;1", true, "JPY", 100, 254.12, 245, 271.6, 0, 253.13,
         263.47},
        // a price longer than six characters or with three decimals cannot be read, the row stays
        {"CHF;x;1;1431,60;413,501;449,70;;;422,97;440,23;1", true, "CHF", 1, nan, nan, 449.7, 0, 422.97,
         440.23},
        {"CHF;x;1;431,60;413,50;449,70;410;;422,97;440,23;1", true, "CHF", 1, 431.6, 413.5, 449.7, 410,
         422.97, 440.23},
        // "-" and an empty cell are no price
        {"CHF;x;1;431,60;-;449,70;;;422,97;440,23;1", true, "CHF", 1, 431.6, 0, 449.7, 0, 422.97, 440.23},
        {"USD;x;1;NaN;1,2,3;Inf;;;1e3;4O9,28;1", true, "USD", 1, nan, nan, nan, 0, 1000, nan},
        // a code that is no currency code stays as written, so that the answer is refused
        {"EURO;x;1;395,5;384,00;418,50;;;393,22;409,28;1", true, "EURO", 1, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        // a unit that cannot be read (beyond 16 bits, 0, empty, negative) is kept as unknown: 0
        {"EUR;x;12345;395,5;384,00;418,50;;;393,22;409,28;1", true, "EUR", 0, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        {"EUR;x;0;395,5;384,00;418,50;;;393,22;409,28;1", true, "EUR", 0, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        {"EUR;x;;395,5;384,00;418,50;;;393,22;409,28;1", true, "EUR", 0, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        {"EUR;x;-1;395,5;384,00;418,50;;;393,22;409,28;1", true, "EUR", 0, 395.5, 384, 418.5, 0, 393.22,
         409.28},
        // a line narrower than the header with no readable unit is no row of the table
        {"EUR;x;;395,5", false, "", 0, 0, 0, 0, 0, 0, 0},
        {"Az árfolyamok tájékoztató jellegűek", false, "", 0, 0, 0, 0, 0, 0, 0},
    };
    // NaN equals nothing, not even itself, so an expected NaN needs its own test. If only the
    // actual value is NaN, the comparison with 1e-9 is false and the check fails, as it should.
    auto same = [](double actual, double expected) {
        return std::isnan(expected) ? std::isnan(actual) : std::fabs(actual - expected) < 1e-9;
    };
    for (const Case& c : cases) {
        const TOTPCurrencyList list = ReadAll({kHeader, QString::fromUtf8(c.line)}, EncodeDate(2025, 8, 5));
        ASSERT_EQ(list.size(), c.kept ? 1 : 0) << c.line;
        if (!c.kept) continue;
        const TOTPCurrencyRecord& r = list[0];
        // The code comes from the column headed Név and is put in upper case, "eur" becoming EUR.
        // The record's own Name stays empty.
        EXPECT_EQ(r.Code, QString::fromUtf8(c.code)) << c.line;
        EXPECT_EQ(r.PriceQty, c.qty) << c.line;
        EXPECT_TRUE(same(r.Middle, c.middle)) << c.line << ": " << r.Middle;
        EXPECT_TRUE(same(r.CashBuy, c.cashBuy)) << c.line << ": " << r.CashBuy;
        EXPECT_TRUE(same(r.CashSale, c.cashSale)) << c.line << ": " << r.CashSale;
        EXPECT_TRUE(same(r.ChequeBuy, c.chequeBuy)) << c.line << ": " << r.ChequeBuy;
        // The cheque sell cell is empty in the kept lines, so the case table has no field for it.
        EXPECT_DOUBLE_EQ(r.ChequeSale, 0) << c.line;
        EXPECT_TRUE(same(r.CurrencyBuy, c.currencyBuy)) << c.line << ": " << r.CurrencyBuy;
        EXPECT_TRUE(same(r.CurrencySale, c.currencySale)) << c.line << ": " << r.CurrencySale;
        EXPECT_TRUE(r.Name.isEmpty());
    }
}

TEST(OtpReader, MissingColumnsLeaveTheirFieldsEmptyAndRowsAppend) {
    OtpReader reader;
    // no cash or cheque columns at all, columns in another order
    reader.ReadDate(
        {QStringLiteral("Deviza eladási;Deviza vételi;Név;Egység;Közép"),
         QStringLiteral("409,28;393,22;EUR;1;401,25"), QStringLiteral("392,29;376,91;USD;1;384,60")},
        EncodeDate(2025, 8, 5));
    TOTPCurrencyList list;
    list.append(TOTPCurrencyRecord{});  // earlier contents stay
    reader.ReadRows(OtpReader::SampleList(), 0, list);
    // One earlier record and two new ones: the first row read is at index 1. Its sell price comes
    // from cell 0, since columns are found by name and not by place, and the absent cash column
    // leaves 0, not NaN.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].Code, QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(list[1].CurrencySale, 409.28);
    EXPECT_DOUBLE_EQ(list[1].CashBuy, 0);
    EXPECT_EQ(list[2].Code, QStringLiteral("USD"));
}

TEST(OtpReader, NoHeaderLineGivesAnEmptyTableAndNoRecords) {
    // None of these lines is wide enough to be a header, so ReadRows works on an empty table and
    // must simply add nothing.
    const TOTPCurrencyList list =
        ReadAll({QStringLiteral("<html>"), QStringLiteral("a;b;c"), QStringLiteral("</html>")},
                EncodeDate(2025, 8, 5));
    EXPECT_TRUE(list.isEmpty());
}

TEST(OtpReader, ShippedTemplateReadsEveryRow) {
    QByteArray csv = ReadFixture(QStringLiteral("otp/rates.csv"));
    ASSERT_FALSE(csv.isEmpty());
    // The fixture holds a marker where the date belongs. Filling in a fixed day keeps the test
    // independent of the clock.
    csv.replace("###TODAY###", "2025.08.05");
    QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
    // A file ending in a line break splits into one empty element too many, which would upset the
    // count below.
    if (lines.last().isEmpty()) lines.removeLast();
    OtpReader::DateResult date;
    const TOTPCurrencyList list = ReadAll(lines, EncodeDate(2025, 8, 5), &date);
    EXPECT_TRUE(date.current);
    EXPECT_EQ(list.size(), lines.size() - 3);  // two preamble lines and the header
    // Both versions of EUR come through at this level; choosing the latest is left to
    // OtpSource::LatestVersions.
    EXPECT_EQ(list[0].Code, QStringLiteral("EUR"));
    EXPECT_EQ(list[1].Code, QStringLiteral("EUR"));  // a later version of the same day's rate
}

TEST(OtpReader, AddressFillsTodayAndHonoursTheOverride) {
    const TDateTime today = EncodeDate(2025, 8, 5);
    EXPECT_EQ(
        OtpReader::Address(today),
        QStringLiteral("https://www.otpbank.hu/apps/exchangerate/api/downloads/csv/2025-08-05/2025-08-05"
                       "?currencies=EUR,USD,GBP,AUD,BGN,CAD,CHF,CNY,CZK,DKK,HRK,JPY,NOK,PLN,RON,RSD,RUB,SEK,"
                       "TRY,UAH,ZAR&lang=HU"));
    // The variable replaces the whole address, query included, so no currency list follows "?x".
    // It acts until the end of the scope, which is why the built-in address is checked first.
    ScopedEnv env("ARFOLYAM_OTP_URL", QStringLiteral("https://127.0.0.1:1/csv/###today###/###TODAY###?x"));
    EXPECT_EQ(OtpReader::Address(today), QStringLiteral("https://127.0.0.1:1/csv/2025-08-05/2025-08-05?x"));
}

TEST(OtpReader, RangeAddressPutsTheFirstAndLastDayInPlace) {
    const TDateTime first = EncodeDate(2026, 10, 13), last = EncodeDate(2026, 10, 28);
    EXPECT_EQ(
        OtpReader::RangeAddress(first, last),
        QStringLiteral("https://www.otpbank.hu/apps/exchangerate/api/downloads/csv/2026-10-13/2026-10-28"
                       "?currencies=EUR,USD,GBP,AUD,BGN,CAD,CHF,CNY,CZK,DKK,HRK,JPY,NOK,PLN,RON,RSD,RUB,SEK,"
                       "TRY,UAH,ZAR&lang=HU"));
    // The spelling of the marker decides: ###today### takes the first day, ###TODAY### and
    // ###Today### take the last. For a single day the two are the same.
    ScopedEnv env("ARFOLYAM_OTP_URL", QStringLiteral("https://127.0.0.1:1/csv/###today###/###TODAY###?d=###Today###"));
    EXPECT_EQ(OtpReader::RangeAddress(first, last),
              QStringLiteral("https://127.0.0.1:1/csv/2026-10-13/2026-10-28?d=2026-10-28"));
}
