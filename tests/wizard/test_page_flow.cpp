// The page flow without a window: the rows of the page state table and of the button table, the work
// each page starts, and the checks of a history query.

#include <gtest/gtest.h>

#include "PageFlow.h"

// Readable failures; beside ButtonStates in the global namespace, where the checks look for it.
std::ostream& operator<<(std::ostream& os, const ButtonStates& b) {
    return os << "back=" << b.back << " next=" << b.next << " cancel=" << b.cancel
              << " exit=" << b.exitCaption;
}

namespace {

// NextPage decides from the page being left and three flags. An interactive history run stops at
// HistorySettings for the user's input; an unattended one goes straight to Connect when its dates
// parse and falls back to HistorySettings when they do not. The two unattended history rows differ
// in datesParse alone to show this.
TEST(PageFlowTest, NextFollowsTheStateTable) {
    const struct {
        const char* row;
        int from;
        bool silent, history, datesParse;
        int to;
    } rows[] = {
        {"Welcome, history run", pgWelcome, false, true, true, pgHistorySettings},
        {"Welcome, not a history run", pgWelcome, false, false, true, pgConnect},
        {"Welcome, unattended history run with dates", pgWelcome, true, true, true, pgConnect},
        {"Welcome, unattended history run without dates", pgWelcome, true, true, false, pgHistorySettings},
        {"Welcome, unattended current run", pgWelcome, true, false, false, pgConnect},
        {"HistorySettings, checks passed", pgHistorySettings, false, true, true, pgConnect},
        {"Connect auto, interactive", pgConnect, false, false, true, pgSettings},
        {"Connect auto, interactive history", pgConnect, false, true, true, pgSettings},
        {"Connect auto, unattended", pgConnect, true, false, true, pgDatabaseInsert},
        {"Connect auto, unattended history", pgConnect, true, true, true, pgDatabaseInsert},
        {"Settings, Next", pgSettings, false, false, true, pgDatabaseInsert},
        {"DatabaseInsert auto", pgDatabaseInsert, false, false, true, pgFinished},
        {"DatabaseInsert auto, unattended", pgDatabaseInsert, true, true, true, pgFinished},
        {"ErrorFinish auto: no such page, nothing changes", pgErrorFinish, false, false, true, kPageCount},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NextPage({r.from, r.silent, r.history, r.datesParse}), r.to) << r.row;
}

// The tick selection is loaded on entering Settings and saved on entering DatabaseInsert, both
// just for an interactive run of current rates: history runs and unattended runs leave the stored
// ticks alone. nextAfterWork is set for Connect and DatabaseInsert, the two pages the flow leaves
// by itself.
TEST(PageFlowTest, EntryWorkByPage) {
    const struct {
        const char* row;
        int page;
        // bankOffersHistory bears on Connect in a history run: with it false the page has no work,
        // yet next stays true, so the run moves on with nothing fetched instead of stopping there.
        bool silent, history, bankOffersHistory;
        PageWork work;
        bool save, load, next, close;
    } rows[] = {
        {"Welcome", pgWelcome, false, false, true, PageWork::None, false, false, false, false},
        {"HistorySettings", pgHistorySettings, false, true, true, PageWork::LoadHistoryCurrencies, false,
         false, false, false},
        {"Connect, current rates", pgConnect, false, false, true, PageWork::FetchCurrentRates, false, false,
         true, false},
        {"Connect, history of MNB", pgConnect, false, true, true, PageWork::QueryHistory, false, false, true,
         false},
        {"Connect, history of another bank: nothing", pgConnect, true, true, false, PageWork::None, false,
         false, true, false},
        {"Settings, interactive current", pgSettings, false, false, true, PageWork::None, false, true, false,
         false},
        {"Settings, interactive history", pgSettings, false, true, true, PageWork::None, false, false, false,
         false},
        {"Settings, unattended", pgSettings, true, false, true, PageWork::None, false, false, false, false},
        {"DatabaseInsert, interactive current", pgDatabaseInsert, false, false, true, PageWork::ImportCurrent,
         true, false, true, false},
        {"DatabaseInsert, interactive history", pgDatabaseInsert, false, true, true, PageWork::ImportHistory,
         false, false, true, false},
        {"DatabaseInsert, unattended current", pgDatabaseInsert, true, false, true, PageWork::ImportCurrent,
         false, false, true, false},
        {"Finished, interactive", pgFinished, false, false, true, PageWork::None, false, false, false, false},
        {"Finished, unattended: closes after the wait", pgFinished, true, false, true, PageWork::None, false,
         false, false, true},
        {"ErrorFinish, unattended: stays open", pgErrorFinish, true, false, true, PageWork::None, false,
         false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const PageEntry e = PageEntryOf({r.page, r.silent, r.history, true}, r.bankOffersHistory);
        EXPECT_EQ(e.work, r.work);
        EXPECT_EQ(e.saveSelection, r.save);
        EXPECT_EQ(e.loadSelection, r.load);
        EXPECT_EQ(e.nextAfterWork, r.next);
        EXPECT_EQ(e.closeAfterWait, r.close);
    }
}

TEST(PageFlowTest, ReviewPageShowsCurrentRateControlsOnlyForCurrentRates) {
    // The two kinds of review are opposites here: with history false the current-rate controls
    // show and crossRatesByTicks is off, with history true both flip. showNotices holds for
    // either.
    for (bool history : {false, true}) {
        const PageEntry e = PageEntryOf({pgSettings, false, history, true}, true);
        EXPECT_EQ(e.currentRateControls, !history);
        EXPECT_EQ(e.crossRatesByTicks, history);
        EXPECT_TRUE(e.showNotices);
    }
}

TEST(PageFlowTest, ButtonsFollowTheButtonTable) {
    const struct {
        const char* row;
        int page;
        bool silent;
        // The order is Back, Next, Cancel, then whether Cancel carries the exit caption. An
        // unattended Finished page disables Cancel, since it closes by itself after the wait; an
        // unattended ErrorFinish keeps it enabled, as that page stays open.
        ButtonStates buttons;
    } rows[] = {
        {"Welcome", pgWelcome, false, {false, true, true, false}},
        {"HistorySettings", pgHistorySettings, false, {true, true, true, false}},
        {"Connect while working", pgConnect, false, {false, false, false, false}},
        {"Settings", pgSettings, false, {false, true, true, false}},
        {"DatabaseInsert", pgDatabaseInsert, false, {false, false, false, false}},
        {"Finished", pgFinished, false, {false, false, true, true}},
        {"Finished, unattended", pgFinished, true, {false, false, false, true}},
        {"ErrorFinish", pgErrorFinish, false, {false, false, true, true}},
        {"ErrorFinish, unattended", pgErrorFinish, true, {false, false, true, true}},
    };
    // The third argument is the state Cancel had before the page was entered. The table passes
    // true, so the false expected for Connect and DatabaseInsert shows that these pages switch it
    // off themselves, while Settings hands the value through.
    for (const auto& r : rows) EXPECT_EQ(ButtonsOnEntry(r.page, r.silent, true), r.buttons) << r.row;
    // Pages that do not touch Cancel leave it as it was.
    EXPECT_FALSE(ButtonsOnEntry(pgSettings, false, false).cancel);
    // After a fetch, true enables Back as well as Next, unlike plain entry to Settings, where Back
    // is off; false leaves Cancel as the single enabled button.
    EXPECT_EQ(ButtonsAfterFetch(true), (ButtonStates{true, true, true, false}));
    EXPECT_EQ(ButtonsAfterFetch(false), (ButtonStates{false, false, true, false}));
}

TEST(PageFlowTest, WelcomeNextNeedsBankAndBankCode) {
    EXPECT_TRUE(NextEnabledForChoices(true, true));
    EXPECT_FALSE(NextEnabledForChoices(true, false));
    EXPECT_FALSE(NextEnabledForChoices(false, true));
    EXPECT_FALSE(NextEnabledForChoices(false, false));
}

TEST(PageFlowTest, ReviewDescriptionDependsOnTheRun) {
    EXPECT_EQ(PageTextsOf(pgSettings, false).description,
              QStringLiteral("Ezen a képernyőn kiválaszthatja, mely devizákat kívánja importálni a Varkeno "
                             "Ügyviteli Rendszer 2025 alá"));
    EXPECT_EQ(PageTextsOf(pgSettings, true).description,
              QStringLiteral("Ezen a képernyőn importálás előtt megtekintheti a program által generált "
                             "árfolyamokat"));
    EXPECT_EQ(PageTextsOf(pgSettings, true).title, PageTextsOf(pgSettings, false).title);
    EXPECT_EQ(PageTextsOf(pgErrorFinish, false).title,
              QStringLiteral("Devizanemek és árfolyamok létrehozása nem sikerült"));
    // kPageCount is a value NextPage can return, so asking for its texts has to yield an empty
    // title instead of reading past the last page.
    EXPECT_TRUE(PageTextsOf(kPageCount, false).title.isEmpty());
}

TEST(PageFlowTest, HistoryChecksInOrderAgainstAFixedToday) {
    // Today is passed in rather than read from the clock, so the boundary rows keep their meaning:
    // with 2025.06.15 as today, a last day of 2025.06.15 is accepted and 2025.06.16 is refused.
    const TDateTime today = EncodeDate(2025, 6, 15);
    // A case with more than one fault shows which check comes first: with nothing ticked and both
    // dates unreadable, the message is about the currency list. The range from 1999.01.01 to
    // 1999.12.31 stays within one year, so the year comparison lets it through to the 2000 limit.
    const struct {
        const char* row;
        int ticked;
        const char* from;
        const char* to;
        const char* message;  // empty: accepted
        FocusControl focus;
    } rows[] = {
        {"nothing ticked, dates bad too", 0, "x", "y", "Legalább egy pénznemet ki kell választania!",
         FocusControl::CurrencyList},
        {"first day bad", 1, "2025.13.01", "2025.01.31",
         "A Lekérdezés kezdőnapja mező érvénytelen dátumot tartalmaz!", FocusControl::FromDate},
        {"last day bad", 1, "2025.01.01", "2025.02.30",
         "A Lekérdezés zárónapja mező érvénytelen dátumot tartalmaz!", FocusControl::ToDate},
        {"two years", 2, "2024.12.30", "2025.01.02", "A lekérdezés kezdő és záróéve nem térhet el egymástól!",
         FocusControl::FromDate},
        {"before 2000", 2, "1999.01.01", "1999.12.31",
         "A Lekérdezés kezdőnapja nem lehet 2000. évinél kisebb!", FocusControl::FromDate},
        {"last day after today", 2, "2025.06.01", "2025.06.16",
         "A lekérdezés kezdő- és végnapja nem lehet a mai napnál későbbi!", FocusControl::FromDate},
        {"first day after last", 1, "2025.05.10", "2025.05.01", "", FocusControl::None},
        {"today", 3, "2025.06.15", "2025.06.15", "", FocusControl::None},
        {"first day of 2000", 1, "2000.01.01", "2000.12.31", "", FocusControl::None},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const Validation v =
            ValidateHistoryQuery({r.ticked, QString::fromUtf8(r.from), QString::fromUtf8(r.to), today});
        EXPECT_EQ(v.message, QString::fromUtf8(r.message));
        EXPECT_EQ(v.ok(), *r.message == '\0');
        EXPECT_EQ(v.focus, r.focus);
    }
}

TEST(DateOffsetOfChoice, Table) {
    // Within 0 to 4 the offset is the index minus 2, so 0 gives -2 and 4 gives 2. An index outside
    // that range, such as -1 or 5, falls back to 0.
    const std::pair<int, int> cases[] = {{0, -2}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {-1, 0}, {5, 0}, {100, 0}};
    for (auto [index, offset] : cases) EXPECT_EQ(DateOffsetOfChoice(index), offset) << index;
    // And back: the item of an offset, T for an offset the group has no item of.
    const std::pair<int, int> items[] = {{-2, 0}, {-1, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 2}, {-5, 2}};
    // An offset in range and its item undo one another. Offset 3 has no item and goes to index 2,
    // which reads back as 0, so a trip through the group does not preserve it.
    for (auto [offset, index] : items) EXPECT_EQ(ChoiceOfDateOffset(offset), index) << offset;
}

}  // namespace
