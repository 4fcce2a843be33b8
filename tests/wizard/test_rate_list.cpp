/*
 * Checks how fetched rates turn into the rows of the review list and how a bank's ticks are kept
 * in an INI file. The rates come from ScriptedWork or are built by hand, pass through a Fill call,
 * and are read back as cell texts and ticks. The selection tests match rows to INI keys by
 * currency code and banks to sections by name. After a save they load the file into a new object,
 * so the checks see what was written and not what is in memory. The last cases settle whether a
 * rate's time of day appears in the caption or in a column.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "IniFile.h"
#include "RateListModel.h"
#include "RateListRows.h"
#include "RateReviewList.h"
#include "ScriptedWork.h"

namespace {

// A row's tick box as the view sees it; invalid when the row shows none.
QVariant CheckState(const TRateReviewList& list, int row) {
    return list.model()->index(row, 0).data(Qt::CheckStateRole);
}
// The assertion returns from this helper alone, so a refused tick marks the test failed but the
// caller carries on.
void SetCheckState(TRateReviewList& list, int row, Qt::CheckState state) {
    ASSERT_TRUE(list.model()->setData(list.model()->index(row, 0), state, Qt::CheckStateRole));
}

const RateSources& Sources() {
    // One set is built on first use and kept to the end of the program, so CurrentList may hold a
    // reference to a bank's Info after the call that found it.
    static const RateSources sources = StandardRateSources();
    return sources;
}

// A current answer of codes, at 400 a unit.
QList<FetchedRate> Rates(const QStringList& codes) {
    QList<FetchedRate> rates;
    for (const QString& code : codes) {
        FetchedRate rate;
        rate.code = code;
        rate.unit = 1;
        rate.rates = rate.shown = {400, 400, 400};
        rates << rate;
    }
    return rates;
}

// What the review list shows: its columns, each row's cells and tick, read through the model the window
// fills with the fetched rates.
struct ShownRow {
    QStringList cells;
    bool ticked = false;
};
struct ShownList {
    QList<RateListColumn> columns;
    QList<ShownRow> rows;
};
// Fill has to come before the columns are read, since the review kind, pairs and the rates
// together decide them. The model dies with the call, so texts and ticks are copied into plain
// values.
ShownList Shown(const QList<FetchedRate>& rates, ReviewRates review, bool pairs) {
    RateListModel model;
    model.Fill(rates, review, pairs);
    ShownList list{model.Columns(), {}};
    for (int row = 0; row < model.rowCount(); ++row) {
        ShownRow shown{{}, model.Tick(row)};
        for (int column = 0; column < model.columnCount(); ++column)
            shown.cells << model.index(row, column).data().toString();
        list.rows << shown;
    }
    return list;
}

// The list as the window fills it after a fetch of bank with a rate type and the middle-rate box.
ShownList CurrentList(const QString& bank, int rateType, bool onlyMiddle, const ScriptedWork& work) {
    const SourceInfo& info = Sources().Find(bank)->Info();
    // value() yields a default rate type when the bank has none at that index. The pair columns
    // need two things: a bank with more than middle rates and the middle box off. OTP with the box
    // on therefore gets 3 columns and with it off 5, while MNB gets 3 either way.
    return Shown(work.RatesOf(bank, info.rateTypes.value(rateType), onlyMiddle), ReviewRates::Current,
                 !info.middleRatesOnly && !onlyMiddle);
}

// The INI section of a bank's ticks; none for a code of no bank.
QString Section(const QString& bank) {
    const RateSource* source = Sources().Find(bank);
    return source ? source->Info().selectionSection : QString();
}

QStringList Captions(const ShownList& list) {
    QStringList out;
    for (const RateListColumn& c : list.columns) out << c.caption;
    return out;
}

// The two roundings act at opposite ends: the 8 digits bite on large rates, the two decimals on
// small ones, where 0.0042 has digits to spare yet shows as 0.00.
TEST(RateListTest, RatesAreRoundedToEightDigitsThenGroupedWithTwoDecimals) {
    const struct {
        double rate;
        const char* shown;
    } cases[] = {
        {1234.5, "1,234.50"},
        {0, "0.00"},
        {392.17, "392.17"},
        {1234567.891, "1,234,567.90"},   // 8 significant digits leave 1234567.9
        {99999999.5, "100,000,000.00"},  // not 99,999,999.50
        {0.0042, "0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRateCell(c.rate), QString::fromUtf8(c.shown)) << c.rate;
}

TEST(RateListTest, CentralBankRowsKeepListOrderWithUnitAndMiddle) {
    ScriptedWork work;
    work.AddMnb(QStringLiteral("USD"), 1, 355.5);
    // The price of 234.56 is for 100 units, so the cell shows 2.3456 rounded to 2.35. Rows come
    // out in the order they were added and not by code, which is why USD stays ahead of EUR.
    work.AddMnb(QStringLiteral("JPY"), 100, 234.56);
    work.AddMnb(QStringLiteral("EUR"), 1, 1234.5);
    const ShownList list = CurrentList("MNB", 0, true, work);

    EXPECT_EQ(Captions(list), (QStringList{"Pénznem", "Egység", "Közép"}));
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_EQ(list.rows[0].cells, (QStringList{"USD", "1", "355.50"}));
    EXPECT_EQ(list.rows[1].cells, (QStringList{"JPY", "100", "2.35"}));  // the object holds one unit's price
    EXPECT_EQ(list.rows[2].cells, (QStringList{"EUR", "1", "1,234.50"}));
    for (const ShownRow& row : list.rows) EXPECT_FALSE(row.ticked);
}

TEST(RateListTest, CentralBankWithoutListGivesNoRows) {
    const ShownList list = CurrentList("MNB", 0, true, ScriptedWork());
    EXPECT_EQ(list.columns.size(), 3);
    EXPECT_TRUE(list.rows.isEmpty());
}

TEST(RateListTest, ColumnsFollowBankAndMiddleBox) {
    const struct {
        const char* bank;
        bool onlyMiddle;
        int columns;
    } cases[] = {{"MNB", true, 3}, {"MNB", false, 3}, {"OTP", true, 3}, {"OTP", false, 5}};
    for (const auto& c : cases) {
        const ShownList list = CurrentList(c.bank, 0, c.onlyMiddle, ScriptedWork());
        EXPECT_EQ(list.columns.size(), c.columns) << c.bank << c.onlyMiddle;
    }
    const ShownList otp = CurrentList("OTP", 0, false, ScriptedWork());
    EXPECT_EQ(Captions(otp), (QStringList{"Pénznem", "Egység", "Közép", "Eladási", "Vételi"}));
    const int widths[] = {75, 50, 80, 80, 80};
    const bool right[] = {false, true, true, true, true};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(otp.columns[k].width, widths[k]);
        EXPECT_EQ(otp.columns[k].rightAligned, right[k]);
    }
}

TEST(RateListTest, OtpSellingAndBuyingFollowRateType) {
    ScriptedWork work;
    // Unlike AddMnb's price, the middle rate given here reaches the cell undivided: 50 with a unit
    // of 100 shows as 50.00.
    work.AddOtp(QStringLiteral("HUF"), 100, 50, 10);  // sale/buy: deviza 11/12, valuta 13/14, csekk 15/16
    const struct {
        int rateType;
        const char* sale;
        const char* buy;
    } cases[] = {
        {kRateDeviza, "11.00", "12.00"}, {kRateValuta, "13.00", "14.00"}, {kRateCsekk, "15.00", "16.00"}};
    for (const auto& c : cases) {
        const ShownList list = CurrentList("OTP", c.rateType, false, work);
        ASSERT_EQ(list.rows.size(), 1);
        EXPECT_EQ(list.rows[0].cells, (QStringList{"HUF", "100", "50.00", c.sale, c.buy})) << c.rateType;
    }
    const ShownList middleOnly = CurrentList("OTP", kRateCsekk, true, work);
    EXPECT_EQ(middleOnly.rows[0].cells, (QStringList{"HUF", "100", "50.00"}));
}

TEST(RateListTest, HistoryRowsCarryDateAndAreTicked) {
    ScriptedWork work;
    work.AddMnb(QStringLiteral("EUR"), 1, 400.25, EncodeDate(2025, 3, 14));
    work.AddMnb(QStringLiteral("JPY"), 100, 251.3, EncodeDate(2025, 3, 17));
    // History puts the date column in front and starts its rows ticked, where a current review
    // starts them unticked. Its prices are per unit too: 251.3 for 100 JPY gives 2.513, shown as
    // 2.51.
    const ShownList list = Shown(work.RatesOf("MNB", {}, true), ReviewRates::History, false);
    EXPECT_EQ(Captions(list), (QStringList{"Dátum", "Pénznem", "Egység", "Közép"}));
    EXPECT_EQ(list.columns[0].width, 100);
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.rows[0].cells, (QStringList{"2025.03.14", "EUR", "1", "400.25"}));
    EXPECT_EQ(list.rows[1].cells, (QStringList{"2025.03.17", "JPY", "100", "2.51"}));
    EXPECT_TRUE(list.rows[0].ticked && list.rows[1].ticked);
}

// GoogleTest builds a new fixture for each test, so each starts with an empty temporary folder,
// removed when the fixture goes. Until Write or a save is called there is no INI file.
class RateSelectionTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("arfolyam.ini")); }
    void Write(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray Read() {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(RateSelectionTest, ReadingTakesNonZeroIntegersAsTicked) {
    // Section and key names match whatever their case: the lower-case heading serves MNB and eur
    // answers for EUR. CHF=2 and PLN=-1 count as ticked, while x, an empty value and the absent
    // CZK count as unticked.
    Write("[magyar nemzeti bank]\neur=1\nUSD=0\nCHF=2\nGBP=x\nJPY=\nPLN=-1\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    const QList<bool> ticks =
        ReadRateSelection(ini, Section("MNB"), {"EUR", "USD", "CHF", "GBP", "JPY", "PLN", "CZK"});
    EXPECT_EQ(ticks, (QList<bool>{true, false, true, false, false, true, false}));
    EXPECT_EQ(ReadRateSelection(ini, Section("OTP"), {"EUR"}), QList<bool>{false});
    EXPECT_EQ(ReadRateSelection(ini, Section("XYZ"), {"EUR"}), QList<bool>{false});
}

TEST_F(RateSelectionTest, WritingReplacesOnlyTheBanksSectionInRowOrder) {
    Write(
        "[Proxy Settings]\nHost=proxy.local\n\n[Magyar Nemzeti Bank]\nXYZ=1\nEUR=0\n\n"
        "[Országos TakarékPénztár]\nCHF=1\n");
    {
        IniFile ini(path());
        ASSERT_TRUE(ini.load());
        // The bank's section is rebuilt from the rows given, not merged: XYZ, which is not among
        // them, disappears, EUR goes from 0 to 1, and GBP is stored as 0 rather than left out.
        WriteRateSelection(ini, Section("MNB"), {{"USD", true}, {"EUR", true}, {"GBP", false}});
        ASSERT_TRUE(ini.save());
    }
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.keys(QStringLiteral("Magyar Nemzeti Bank")), (QStringList{"USD", "EUR", "GBP"}));
    EXPECT_EQ(ini.readString(QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("EUR")),
              QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("GBP")),
              QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("Országos TakarékPénztár"), QStringLiteral("CHF")),
              QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Proxy Settings"), QStringLiteral("Host")),
              QStringLiteral("proxy.local"));
    // The accented section name is stored as UTF-8.
    EXPECT_TRUE(Read().contains(QStringLiteral("[Országos TakarékPénztár]").toUtf8()));
}

// The review list keeps each row's tick while its check boxes are hidden, and shows it again.
TEST_F(RateSelectionTest, ReviewListKeepsTicksWhileItsCheckBoxesAreHidden) {
    TRateReviewList list;
    list.Fill(Rates({"EUR", "USD", "CHF"}), ReviewRates::Current, false, false);
    // An invalid value means that no box is drawn, which differs from Qt::Unchecked, a box drawn
    // empty. The checkable flag is cleared along with it, so a click cannot toggle a hidden box.
    EXPECT_FALSE(CheckState(list, 0).isValid());  // no check boxes
    EXPECT_FALSE(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    list.ShowCheckBoxes(true);
    EXPECT_EQ(CheckState(list, 0), Qt::Unchecked);  // a current review's rows start unticked
    SetCheckState(list, 0, Qt::Checked);
    SetCheckState(list, 1, Qt::Checked);
    list.ShowCheckBoxes(false);
    EXPECT_FALSE(CheckState(list, 0).isValid());
    const QList<TickedItem> rows = list.Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].caption, QStringLiteral("EUR"));
    EXPECT_TRUE(rows[0].ticked && rows[1].ticked);
    EXPECT_FALSE(rows[2].ticked);
    list.ShowCheckBoxes(true);
    EXPECT_EQ(CheckState(list, 2), Qt::Unchecked);
}

TEST_F(RateSelectionTest, ReviewListStoresAndRestoresTheBanksTicks) {
    Write("[Proxy Settings]\nHost=proxy.local\n");
    const QList<FetchedRate> rates = Rates({"EUR", "USD"});
    TRateReviewList list;
    list.Fill(rates, ReviewRates::Current, false, true);
    SetCheckState(list, 1, Qt::Checked);
    ASSERT_TRUE(list.SaveSelection(path(), Section("OTP")));
    EXPECT_TRUE(Read().contains("Host=proxy.local"));  // the other sections stay

    // A second list starts unticked, so a tick seen on it after LoadSelection can have come from
    // the file alone.
    TRateReviewList again;
    again.Fill(rates, ReviewRates::Current, false, true);
    again.LoadSelection(path(), Section("OTP"));
    EXPECT_EQ(CheckState(again, 0), Qt::Unchecked);
    EXPECT_EQ(CheckState(again, 1), Qt::Checked);
    again.LoadSelection(path(), Section("MNB"));  // nothing stored for the other bank: every row unticked
    EXPECT_EQ(CheckState(again, 1), Qt::Unchecked);
    // A file that cannot be written leaves the list's ticks as they are and says so.
    EXPECT_FALSE(list.SaveSelection(dir.filePath(QStringLiteral("missing/arfolyam.ini")), Section("OTP")));
}

}  // namespace

namespace {

// A TDateTime holds the day in its whole part and the time in its fraction: day + EncodeTime(11,
// 45, 0) is the same day at 11:45 and day + 1 is the next day.
FetchedRate TimedRate(const char* code, TDateTime day) {
    FetchedRate rate;
    rate.code = QString::fromLatin1(code);
    rate.day = day;
    rate.unit = 1;
    rate.shown = {2, 3, 1};
    return rate;
}

// OTP's review showed 07:00 above the list while EUR, in its second version, was written at 11:45: the list
// shows each row's time when the times differ, and the caption then names the day alone.
TEST(RateListTest, ReviewShowsTheTimeEachRowIsWrittenWith) {
    const TDateTime day = EncodeDate(2025, 3, 14);
    const QString bankCaption = QStringLiteral("the bank's own");
    const struct {
        const char* name;
        QList<FetchedRate> rates;
        ReviewRates review;
        bool times;
        QString caption;
    } cases[] = {
        {"different times",
         {TimedRate("EUR", day + EncodeTime(11, 45, 0)), TimedRate("USD", day + EncodeTime(7, 0, 0))},
         ReviewRates::Current,
         true,
         QStringLiteral("2025. március 14., Péntek")},
        {"one time",
         {TimedRate("EUR", day + EncodeTime(7, 0, 0)), TimedRate("USD", day + EncodeTime(7, 0, 0))},
         ReviewRates::Current,
         false,
         QStringLiteral("2025. március 14., Péntek  -  07:00:00")},
        {"no time of day: the bank's caption",
         {TimedRate("EUR", day), TimedRate("USD", day)},
         ReviewRates::Current,
         false,
         bankCaption},
        {"history",
         {TimedRate("EUR", day + EncodeTime(11, 45, 0)), TimedRate("EUR", day + 1)},
         ReviewRates::History,
         false,
         bankCaption},
        {"nothing", {}, ReviewRates::Current, false, bankCaption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShowsRowTimes(c.rates, c.review), c.times);
        // The caption follows from the times: different ones move to the column and leave the day,
        // a shared one joins the day in the caption, and midnight counts as no time, leaving the
        // bank's own text. History and an empty answer also keep the bank's text.
        EXPECT_EQ(ReviewCaption(c.rates, c.review, bankCaption), c.caption);
        RateListModel model;
        model.Fill(c.rates, c.review, true);
        // Although pairs is true throughout, history has 4 columns: date, code, unit and middle. A
        // current review has 5, and the time column, when shown, comes last as the sixth, at index
        // 5.
        EXPECT_EQ(model.columnCount(), c.review == ReviewRates::History ? 4 : c.times ? 6 : 5);
        if (c.times) {
            EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
                      QStringLiteral("Időpont"));
            EXPECT_EQ(model.index(0, 5).data().toString(), QStringLiteral("11:45"));
            EXPECT_EQ(model.index(1, 5).data().toString(), QStringLiteral("07:00"));
        }
    }
    // Without the pair the time follows the middle rate.
    EXPECT_EQ(RateListCell(cases[0].rates[0], ReviewRates::Current, false, 3, true), QStringLiteral("11:45"));
}

}  // namespace
