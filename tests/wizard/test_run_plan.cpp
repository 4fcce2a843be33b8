// The run's plan without a window: built from the command line and the banks offered, and turned into
// what the work is handed.

#include <gtest/gtest.h>

#include "StandardRateSources.h"
#include "RunPlan.h"

namespace {

// Builds the list on the first call and hands out the same object afterwards, so the plans in
// these tests are made from one list. Its order matters: an unknown or empty code is expected to
// end on MNB, the first entry.
const QList<SourceInfo>& Banks() {
    static const QList<SourceInfo> banks = StandardRateSources().Infos();
    return banks;
}

// The time of day is there on purpose. A plan's last day is compared with the bare date
// 2026-05-13, so a plan that kept the 9:30 would fail, while the catch-up query is expected to
// carry this value unchanged.
const TDateTime kToday = EncodeDate(2026, 5, 13) + EncodeTime(9, 30, 0, 0);

// Sets just the two options an unattended run cannot do without here; the rest keep the defaults
// of TStartupOptions until a test overwrites them.
TStartupOptions Unattended(const char* bank) {
    TStartupOptions o;
    o.Silent = true;
    o.BankCode = QString::fromUtf8(bank);
    return o;
}

// Each row is one command line and the plan expected from it. The code is matched without regard
// to case, and a code that is a mere switch for another bank's download (CITI, KHB) resolves to
// the source that serves it, OTP.
TEST(RunPlanTest, UnattendedRunIsPlannedWholeFromTheCommandLine) {
    const struct {
        const char* name;
        const char* bank;
        // An index outside the bank's own list is brought back into it: -1 gives the first type,
        // and 3 gives OTP's last, Csekk (its types being Deviza, Valuta, Csekk), but MNB's single
        // Deviza.
        int rateTypeIndex;
        // What was asked for, not what is planned: middle is overruled by MNB and EKB, history by
        // a bank without one, and history again by catchUp.
        bool middle, history, catchUp;
        // The plan:
        const char* source;
        const char* rateType;
        // True for MNB and EKB even where the middle option is false, because these banks fix it;
        // for OTP it follows the option.
        bool onlyMiddle;
        RunKind kind;
        // Stays empty for a plain current run. It is filled once history or catch-up was asked
        // for, even when OTP's history request falls back to a current run.
        const char* bankCode;
    } cases[] = {
        {"central bank", "MNB", -1, false, false, false, "MNB", "Deviza", true, RunKind::Current, ""},
        {"any case", "mnb", 3, false, false, false, "MNB", "Deviza", true, RunKind::Current, ""},
        {"OTP's rate type", "OTP", 1, false, false, false, "OTP", "Valuta", false, RunKind::Current, ""},
        {"rate type past the last", "OTP", 3, true, false, false, "OTP", "Csekk", true, RunKind::Current, ""},
        {"another bank of OTP's download", "CITI", 2, false, false, false, "OTP", "Csekk", false,
         RunKind::Current, ""},
        {"unknown code: the first bank", "XYZ", -1, false, false, false, "MNB", "Deviza", true,
         RunKind::Current, ""},
        {"empty code", "", -1, false, false, false, "MNB", "Deviza", true, RunKind::Current, ""},
        {"history", "MNB", -1, false, true, false, "MNB", "Deviza", true, RunKind::History, "MNB"},
        {"history of the European Central Bank", "ekb", -1, false, true, false, "EKB", "Referencia", true,
         RunKind::History, "EKB"},
        {"unknown code's history: the first bank's own code", "XYZ", -1, false, true, false, "MNB", "Deviza",
         true, RunKind::History, "MNB"},
        // OTP offers no history in the window: the run fetches today's rates.
        {"history of a bank without", "OTP", -1, false, true, false, "OTP", "Deviza", false, RunKind::Current,
         "OTP"},
        {"catch-up", "OTP", 0, true, false, true, "OTP", "Deviza", true, RunKind::CatchUp, "OTP"},
        // Another bank served by OTP's download leaves the rows to OTP's own code.
        {"catch-up of another bank", "KHB", 0, false, false, true, "OTP", "Deviza", false, RunKind::CatchUp,
         ""},
        {"catch-up wins over history", "MNB", -1, false, true, true, "MNB", "Deviza", true, RunKind::CatchUp,
         "MNB"},
    };
    for (const auto& c : cases) {
        // Names the row in the output of a failed check, since the same expectations run for each
        // case.
        SCOPED_TRACE(c.name);
        TStartupOptions o = Unattended(c.bank);
        o.RateTypeIndex = c.rateTypeIndex;
        o.OnlyMiddleRate = c.middle;
        o.QueryHistory = c.history;
        o.CatchUp = c.catchUp;
        const RunPlan plan = PlanOfOptions(o, Banks(), kToday);
        EXPECT_TRUE(plan.silent);
        EXPECT_EQ(plan.bank, QString::fromUtf8(c.source));
        EXPECT_EQ(plan.rateType, QString::fromUtf8(c.rateType));
        EXPECT_EQ(plan.onlyMiddle, c.onlyMiddle);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.bankCode, QString::fromUtf8(c.bankCode));
        // This year's range, whatever the run.
        EXPECT_EQ(plan.from, EncodeDate(2026, 1, 1));
        EXPECT_EQ(plan.to, EncodeDate(2026, 5, 13));
        // No option in the table shifts the date, so the offset stays at its starting value, zero.
        EXPECT_EQ(plan.dateOffset, 0);
    }
}

// The two states of the cross-rate box are planned apart: whether it is offered and whether it is
// ticked. In the third row an interactive run keeps the tick (true) although the box is not
// offered (false), while the create and reversed options are dropped. Combining the two is left to
// ChoicesOf.
TEST(RunPlanTest, ImportOptionsComeFromTheCommandLine) {
    const struct {
        bool silent, createCurrency, cross, crossEnabled, reversed;
        bool planCreate, planCrossOffered, planCross, planReversed;
    } cases[] = {
        {true, true, true, true, true, true, true, true, true},
        {true, false, false, false, false, false, false, false, false},
        // Interactive: the boxes start unticked; the cross-rate box is offered and ticked as start-up says.
        {false, true, true, false, true, false, false, true, false},
        {false, false, false, true, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        TStartupOptions o = Unattended("MNB");
        o.Silent = c.silent;
        o.CreateMissingCurrencies = c.createCurrency;
        o.CreateCrossRates = c.cross;
        o.CrossRatesEnabled = c.crossEnabled;
        o.CreateReversedRates = c.reversed;
        const RunPlan plan = PlanOfOptions(o, Banks(), kToday);
        EXPECT_EQ(plan.createMissingCurrencies, c.planCreate) << c.silent;
        EXPECT_EQ(plan.crossRatesOffered, c.planCrossOffered) << c.silent;
        EXPECT_EQ(plan.createCrossRates, c.planCross) << c.silent;
        EXPECT_EQ(plan.createReversedRates, c.planReversed) << c.silent;
    }
}

// The bank code is set here so that the test can show it being ignored: without Silent the plan
// has neither a source nor a bank code until the user picks one.
TEST(RunPlanTest, InteractiveRunStartsWithNothingChosen) {
    TStartupOptions o;
    o.BankCode = QStringLiteral("OTP");  // never read in an interactive run
    const RunPlan plan = PlanOfOptions(o, Banks(), kToday);
    EXPECT_FALSE(plan.silent);
    EXPECT_TRUE(plan.bank.isEmpty());
    EXPECT_TRUE(plan.bankCode.isEmpty());
    EXPECT_EQ(plan.kind, RunKind::Current);
    // An empty bank finds no source, so callers have to expect a null pointer before the user has
    // chosen.
    EXPECT_EQ(ChosenSource(plan, Banks()), nullptr);
    EXPECT_TRUE(plan.datesChosen());
    // No bank offered: nothing is planned, unattended or not.
    EXPECT_TRUE(PlanOfOptions(Unattended("MNB"), {}, kToday).bank.isEmpty());
}

// The lookup ignores case and returns a pointer into the list it was given, which is why Banks()
// has to hand out a lasting object rather than a temporary.
TEST(RunPlanTest, ChosenSourceIsFoundByCode) {
    RunPlan plan;
    for (const char* code : {"OTP", "otp", "EKB"}) {
        plan.bank = QString::fromUtf8(code);
        ASSERT_NE(ChosenSource(plan, Banks()), nullptr) << code;
        // Both sides are lowered because the source keeps its own spelling: looking up "otp" still
        // returns the entry written in capitals.
        EXPECT_EQ(ChosenSource(plan, Banks())->code.toLower(), plan.bank.toLower());
    }
    // PlanOfOptions turns CITI into OTP before it stores the bank; ChosenSource does no such
    // translation, so a plan must hold the source's code.
    plan.bank = QStringLiteral("CITI");  // a switch code, not a source's
    EXPECT_EQ(ChosenSource(plan, Banks()), nullptr);
}

// A plan as it stands after the review, filled with values that differ from the starting ones, so
// that a field ChoicesOf forgets to copy shows up. The silent flag is left to the callers.
RunPlan ReviewedPlan(RunKind kind) {
    RunPlan plan;
    plan.kind = kind;
    plan.bank = QStringLiteral("OTP");
    plan.rateType = QStringLiteral("Valuta");
    plan.onlyMiddle = true;
    plan.dateOffset = -1;
    // Differs from the source's code OTP, so that mixing up the bank downloaded from and the code
    // written under makes a test fail.
    plan.bankCode = QStringLiteral("KHBANK");
    plan.from = EncodeDate(2026, 2, 1);
    plan.to = EncodeDate(2026, 2, 28);
    plan.currencies = {QStringLiteral("EUR"), QStringLiteral("USD")};
    plan.createMissingCurrencies = true;
    plan.crossRatesOffered = true;
    plan.createCrossRates = true;
    plan.createReversedRates = true;
    FetchedRate eur;
    eur.code = QStringLiteral("EUR");
    plan.rates = {eur};
    plan.reviewRows = {{QStringLiteral("EUR"), true}};
    return plan;
}

TEST(RunPlanTest, CurrentRunHandsTheWorkTheFetchAndTheReviewedImport) {
    RunPlan plan = ReviewedPlan(RunKind::Current);
    plan.silent = true;
    // Kept in a named variable because the get_if pointers below point into it; they would dangle
    // if taken from a temporary.
    const PlanChoices choices = ChoicesOf(plan, kToday);
    const auto* fetch = std::get_if<FetchChoices>(&choices.query);
    // get_if returns null when the variant holds another kind of choices, so this check both
    // proves the kind and guards the accesses that follow.
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->bank, QStringLiteral("OTP"));
    EXPECT_EQ(fetch->rateType, QStringLiteral("Valuta"));
    EXPECT_TRUE(fetch->onlyMiddle);
    const auto* import = std::get_if<CurrentImportChoices>(&choices.import);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->bank, QStringLiteral("OTP"));
    EXPECT_EQ(import->bankCode, QStringLiteral("KHBANK"));
    EXPECT_EQ(import->dateOffset, -1);
    ASSERT_EQ(import->rates.size(), 1);
    EXPECT_EQ(import->rates[0].code, QStringLiteral("EUR"));
    EXPECT_TRUE(import->createMissingCurrencies);
    EXPECT_TRUE(import->createCrossRates);
    EXPECT_TRUE(import->createReversedRates);
    EXPECT_TRUE(import->silent);
    ASSERT_EQ(import->reviewRows.size(), 1);
    EXPECT_TRUE(import->reviewRows[0].ticked);
}

// A history run passes on the range of the plan, 1 to 28 February, whereas a catch-up run is
// handed today and the bank code and gets no range checked here.
TEST(RunPlanTest, HistoryAndCatchUpRunsHandTheWorkTheirRange) {
    RunPlan history = ReviewedPlan(RunKind::History);
    history.silent = true;
    const PlanChoices h = ChoicesOf(history, kToday);
    const auto* query = std::get_if<HistoryQueryChoices>(&h.query);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->from, EncodeDate(2026, 2, 1));
    EXPECT_EQ(query->to, EncodeDate(2026, 2, 28));
    EXPECT_EQ(query->currencies, history.currencies);
    EXPECT_EQ(query->rateType, QStringLiteral("Valuta"));
    EXPECT_TRUE(query->acceptNothingPublished);  // unattended only
    const auto* import = std::get_if<HistoryImportChoices>(&h.import);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->bankCode, QStringLiteral("KHBANK"));
    EXPECT_EQ(import->dateOffset, -1);
    EXPECT_EQ(import->rates.size(), 1);
    // The same plan, now attended: finding nothing published is accepted just while silent is set.
    history.silent = false;
    EXPECT_FALSE(std::get<HistoryQueryChoices>(ChoicesOf(history, kToday).query).acceptNothingPublished);

    // Both settings of the option are tried because the currency list must come through unchanged
    // in either case.
    for (bool createMissing : {false, true}) {
        RunPlan catchUp = ReviewedPlan(RunKind::CatchUp);
        catchUp.createMissingCurrencies = createMissing;
        const PlanChoices c = ChoicesOf(catchUp, kToday);
        const auto* ask = std::get_if<CatchUpQueryChoices>(&c.query);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->bankCode, QStringLiteral("KHBANK"));
        // The moment is passed whole, with its 9:30, unlike the plan's last day.
        EXPECT_EQ(ask->today, kToday);
        // The currencies of DEVIZA, whether missing ones may be created or not.
        EXPECT_EQ(ask->currencies, catchUp.currencies);
        const auto* write = std::get_if<CatchUpImportChoices>(&c.import);
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->bankCode, QStringLiteral("KHBANK"));
        EXPECT_TRUE(write->createCrossRates);
    }
}

// The cross-rate box counts only while it is offered (enabled), whichever run it is.
TEST(RunPlanTest, CrossRatesOnlyWhenOfferedAndTicked) {
    // Twelve combinations: three kinds of run, each with the four states of the box. The result
    // must be true in three of them, one for each kind.
    for (RunKind kind : {RunKind::Current, RunKind::History, RunKind::CatchUp})
        for (bool offered : {false, true})
            for (bool ticked : {false, true}) {
                RunPlan plan = ReviewedPlan(kind);
                plan.crossRatesOffered = offered;
                plan.createCrossRates = ticked;
                const ImportChoices import = ChoicesOf(plan, kToday).import;
                // The generic lambda is compiled for each alternative of the variant, so a new
                // kind of import choices needs a createCrossRates member too, or this test no
                // longer builds.
                const bool cross = std::visit([](const auto& c) { return c.createCrossRates; }, import);
                EXPECT_EQ(cross, offered && ticked) << int(kind) << offered << ticked;
            }
}

}  // namespace
