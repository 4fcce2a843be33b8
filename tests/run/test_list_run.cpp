// What a run over many databases decides by itself: each database's share of the one answer, the exit
// status of the whole, and how many databases are worked on at once. The run itself is tested end to end
// (tests/e2e/test_list.cpp).

#include <gtest/gtest.h>

#include "ListRun.h"
#include "RateSession.h"
#include "RateWork.h"
#include "ScheduledRun.h"

namespace {

// A rate of October 2026 for one unit, with the same number as all three prices and as the shown
// ones. A middle of 0 makes a currency that was listed without a price.
FetchedRate Rate(const char* code, int day, double middle = 400) {
    FetchedRate rate;
    rate.code = QString::fromLatin1(code);
    rate.day = EncodeDate(2026, 10, day);
    rate.unit = 1;
    rate.rates = {middle, middle, middle};
    rate.shown = rate.rates;
    return rate;
}

// Writes code and day as one word, such as EUR20. The month is left out because Rate uses only
// October.
QStringList Codes(const QList<FetchedRate>& rates) {
    QStringList codes;
    for (const FetchedRate& rate : rates) codes << rate.code + QString::number(DateOf(rate.day).day());
    return codes;
}

}  // namespace

TEST(ListRun, EachDatabaseGetsTheShareItsOwnQueryWouldHaveGot) {
    RunContext context;
    RateWork work(context);
    // The one answer: EUR and USD of the 13th, 20th and 27th, JPY of the 27th at 0.
    FetchResult answer;
    answer.review = ReviewRates::History;
    for (int day : {13, 20, 27}) answer.rates << Rate("EUR", day) << Rate("USD", day);
    answer.rates << Rate("JPY", 27, 0);
    // The rate of 0 is in both lists: the share passes it on among the rates and names it in the
    // review note.
    answer.zeroRates << ZeroRate{QStringLiteral("JPY"), QDate(2026, 10, 27)};
    answer.from = EncodeDate(2026, 10, 13);
    answer.to = EncodeDate(2026, 10, 28);

    // A day before the share's first day is dropped, and "eur" finds EUR whatever the case of its
    // letters. If only some of the currencies are missing, the share keeps the others and gets a
    // note. If rates exist in its days but none is of a currency it asks for, that is an error. If
    // the answer has no rate at all from its first day on, that is no error but the
    // nothingPublished state with a note.
    const struct {
        const char* name;
        int from;
        QStringList currencies;
        bool everyCurrency;
        QStringList rates;
        QString note;
        QString error;
    } cases[] = {
        {"its own days and currencies", 20, {"eur"}, false, {"EUR20", "EUR27"}, "", ""},
        {"every currency of its days, with the rate of 0 named",
         14,
         {},
         true,
         {"EUR20", "USD20", "EUR27", "USD27", "JPY27"},
         RateSession::ZeroRatesNote({{"JPY", QDate(2026, 10, 27)}}),
         ""},
        {"a currency that did not arrive",
         13,
         {"EUR", "GBP"},
         false,
         {"EUR13", "EUR20", "EUR27"},
         RateSession::MissingRatesNote({"GBP"}),
         ""},
        {"nothing of what it asks",
         13,
         {"CHF"},
         false,
         {},
         "",
         RateSession::NoHistoryRatesText("MNB", EncodeDate(2026, 10, 13), EncodeDate(2026, 10, 28), "CHF")},
        {"nothing published since its first day",
         28,
         {"EUR"},
         false,
         {},
         RateSession::NothingPublishedText("MNB", EncodeDate(2026, 10, 28), EncodeDate(2026, 10, 28),
                                           EncodeDate(2026, 10, 27)),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryQueryChoices asked;
        asked.bank = QStringLiteral("MNB");
        asked.from = EncodeDate(2026, 10, c.from);
        asked.to = EncodeDate(2026, 10, 28);
        // Left empty when everyCurrency is set, so an empty list alone is not what asks for all of
        // them.
        asked.currencies = c.currencies;
        asked.everyCurrency = c.everyCurrency;
        asked.catchUp = true;
        asked.acceptNothingPublished = true;
        const FetchResult share = work.ShareOfAnswer(answer, asked);
        EXPECT_EQ(Codes(share.rates), c.rates);
        EXPECT_EQ(share.reviewNote, c.note);
        EXPECT_EQ(share.errors.join('\n'), c.error);
        // Only the share starting on the 28th, after the last published day, may be marked so. The
        // CHF case is empty too but must stay an error.
        EXPECT_EQ(share.nothingPublished, c.from == 28);
        // The share reports the days its own database asked for, not the wider range of the
        // answer, which begins on the 13th.
        EXPECT_EQ(share.from, asked.from);
        EXPECT_EQ(share.to, asked.to);
    }

    // A failed answer fails every share alike.
    FetchResult failed;
    failed.errors << QStringLiteral("A bank nem érhető el.");
    // The kind has to reach every share along with the text, since ListExitStatus works from the
    // kinds of failure.
    failed.firstErrorKind = FailureKind::Bank;
    HistoryQueryChoices asked;
    asked.bank = QStringLiteral("MNB");
    const FetchResult share = work.ShareOfAnswer(failed, asked);
    EXPECT_EQ(share.errors, failed.errors);
    EXPECT_EQ(share.firstErrorKind, FailureKind::Bank);
}

// The second argument tells whether a signal ended the run. Without one, an empty list of failures
// means success, and otherwise the first entry decides, so the kinds must be passed in the order
// of the databases.
TEST(ListRun, ExitStatusOfTheWholeList) {
    using K = FailureKind;
    EXPECT_EQ(ListExitStatus({}, false), esFinished);
    EXPECT_EQ(ListExitStatus({K::Database, K::Database}, false), esDatabase);
    // Of different kinds: the first failed database's in the list's order.
    EXPECT_EQ(ListExitStatus({K::Settings, K::Database, K::Bank}, false), esSettings);
    EXPECT_EQ(ListExitStatus({K::Bank, K::Settings}, false), esBank);
    // A signal ends the whole run: its status whatever else failed.
    EXPECT_EQ(ListExitStatus({K::Database, K::Interrupted}, true), esOther);
}

// By default connections follow the thread count, held between 2 and 16, and each server gets
// half, rounded down but at least 2: 15 gives 7, 64 gives 16 and 8, 1 gives 2 and 2. A value from
// the environment wins if usable. "0", "x" and "65" are ignored, "1" per server is accepted, and
// "9" per server is cut to the 3 connections there are.
TEST(ListRun, BoundsComeFromTheMachineOrTheEnvironment) {
    const struct {
        const char *connections, *perServer;
        int threads;
        int wantConnections, wantPerServer;
    } cases[] = {
        {nullptr, nullptr, 15, 15, 7}, {nullptr, nullptr, 1, 2, 2}, {nullptr, nullptr, 64, 16, 8},
        {"4", nullptr, 15, 4, 2},      {"3", "9", 15, 3, 3},        {"0", "x", 15, 15, 7},
        {"65", "1", 15, 15, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.connections ? c.connections : "-") << " "
                                        << (c.perServer ? c.perServer : "-") << " " << c.threads);
        // A null pointer means the variable is not set. It has to be removed, or the value of the
        // case before would still count.
        if (c.connections)
            qputenv("ARFOLYAM_LIST_CONNECTIONS", c.connections);
        else
            qunsetenv("ARFOLYAM_LIST_CONNECTIONS");
        if (c.perServer)
            qputenv("ARFOLYAM_LIST_PER_SERVER", c.perServer);
        else
            qunsetenv("ARFOLYAM_LIST_PER_SERVER");
        // The environment must be read anew at each call, as it changes from case to case within
        // one process.
        const ListRunBounds bounds = ListRunBoundsOf(c.threads);
        EXPECT_EQ(bounds.connections, c.wantConnections);
        EXPECT_EQ(bounds.perServer, c.wantPerServer);
    }
    // Cleared so that the values of the last case do not reach tests run later in this process.
    qunsetenv("ARFOLYAM_LIST_CONNECTIONS");
    qunsetenv("ARFOLYAM_LIST_PER_SERVER");
}
