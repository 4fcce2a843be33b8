// Which failures of an import are another run's writes, tried again after a pause, and which are reported
// at once with the server's text.

#include <gtest/gtest.h>
#include <ibase.h>

#include <QList>
#include <functional>
#include <stdexcept>

#include "AppError.h"
#include "ConcurrentWrites.h"

namespace {

DatabaseError ServerError(std::vector<long> codes, const char* text = "the server's text") {
    return DatabaseError(QString::fromLatin1(text), std::move(codes), QByteArray("40001"));
}

InsertKeyTaken KeyTaken(KeyHolder holder) {
    return InsertKeyTaken(
        ServerError({isc_unique_key_violation}, "violation of PRIMARY or UNIQUE KEY constraint \"PK_VHELY\""),
        [holder] { return holder; });
}

TEST(ConcurrentWrites, OnlyAnotherRunsWriteIsAConflict) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool conflict;
    };
    const Case cases[] = {
        {"update conflict",
         [] {
             throw ServerError({isc_update_conflict, isc_concurrent_transaction});
         },
         true},
        {"deadlock",
         [] {
             throw ServerError({isc_deadlock, isc_update_conflict});
         },
         true},
        {"lock conflict", [] { throw ServerError({isc_lock_conflict}); }, true},
        {"lock time-out", [] { throw ServerError({isc_lock_timeout}); }, true},
        {"key held by another's uncommitted write", [] { throw KeyTaken(KeyHolder::Uncommitted); }, true},
        {"key committed by another after the run looked", [] { throw KeyTaken(KeyHolder::New); }, true},
        {"key stored before the run looked, or never looked for", [] { throw KeyTaken(KeyHolder::Known); },
         false},
        {"key no transaction holds (another key of the row taken)", [] { throw KeyTaken(KeyHolder::Nobody); },
         false},
        // A key violation the import did not say it had looked for cannot be told apart from a stored key.
        {"key violation of an insert that cannot tell", [] { throw ServerError({isc_unique_key_violation}); },
         false},
        {"foreign key", [] { throw ServerError({isc_foreign_key}); }, false},
        {"string truncation",
         [] {
             throw ServerError({isc_arith_except, isc_string_truncation});
         },
         false},
        {"no codes", [] { throw ServerError({}); }, false},
        {"the program's own error", [] { throw AppError(QStringLiteral("hiba")); }, false},
        {"another exception", [] { throw std::runtime_error("x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            FAIL() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(IsConcurrentWriteConflict(e), c.conflict);
        }
    }
}

TEST(ConcurrentWrites, ConflictsAreTriedAgainAfterPausesOthersLeaveAtOnce) {
    // Another run's lock twice, then the attempt goes through: two pauses, three attempts.
    {
        int attempts = 0;
        QList<int> pauses;
        RetryOnConcurrentWrites(
            [&] {
                if (++attempts < 3) throw ServerError({isc_lock_conflict});
            },
            [&](int ms) { pauses << ms; });
        EXPECT_EQ(attempts, 3);
        ASSERT_EQ(pauses.size(), 2);
        for (int ms : pauses) {
            EXPECT_GT(ms, 0);
            EXPECT_LE(ms, kConcurrentWriteLongestPauseMs * 3 / 2);
        }
    }
    // A key stored before: one attempt, no pause, the server's text as it came.
    {
        int attempts = 0, pauses = 0;
        try {
            RetryOnConcurrentWrites(
                [&] {
                    ++attempts;
                    throw KeyTaken(KeyHolder::Known);
                },
                [&](int) { ++pauses; });
            FAIL() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionMessage(e), "violation of PRIMARY or UNIQUE KEY constraint \"PK_VHELY\"");
        }
        EXPECT_EQ(attempts, 1);
        EXPECT_EQ(pauses, 0);
    }
}

// Two runs that hold a key each the other wants both fail; one of them may look for the holder of its key
// after the other has rolled back, and finds nobody. That attempt goes again; a key nobody holds on every
// look is the row's own and is reported.
TEST(ConcurrentWrites, AKeyNobodyHoldsIsTriedAFewTimesMore) {
    static_assert(kKeyNobodyHoldsAttempts == 3, "the cases count three looks");
    struct Case {
        const char* name;
        QList<KeyHolder> holders;  // what each failing attempt finds; after them an attempt goes through
        int attempts;
        bool reported;
    };
    const Case cases[] = {
        {"the holder rolled back before the look", {KeyHolder::Nobody}, 2, false},
        {"nobody twice, then the key is free", {KeyHolder::Nobody, KeyHolder::Nobody}, 3, false},
        {"nobody on every look", {KeyHolder::Nobody, KeyHolder::Nobody, KeyHolder::Nobody}, 3, true},
        {"another run's write between the looks counts them anew",
         {KeyHolder::Nobody, KeyHolder::Nobody, KeyHolder::Uncommitted, KeyHolder::Nobody, KeyHolder::Nobody},
         6,
         false},
        {"nobody, then a stored row", {KeyHolder::Nobody, KeyHolder::Known}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int attempts = 0, pauses = 0;
        bool reported = false;
        try {
            RetryOnConcurrentWrites(
                [&] {
                    if (attempts < c.holders.size()) throw KeyTaken(c.holders[attempts++]);
                    ++attempts;
                },
                [&](int) { ++pauses; });
        } catch (const std::exception& e) {
            reported = true;
            EXPECT_EQ(ExceptionMessage(e), "violation of PRIMARY or UNIQUE KEY constraint \"PK_VHELY\"");
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(pauses, c.attempts - 1);
    }
}

TEST(ConcurrentWrites, AConflictThatLastsIsReportedWithTheServersText) {
    qputenv("ARFOLYAM_WRITE_ATTEMPTS", "3");
    int attempts = 0, pauses = 0;
    try {
        RetryOnConcurrentWrites(
            [&] {
                ++attempts;
                throw KeyTaken(KeyHolder::Uncommitted);
            },
            [&](int) { ++pauses; });
        FAIL() << "nothing raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), FailureKind::Database);
        EXPECT_EQ(e.message(),
                  "Egy másik futás ugyanekkor ugyanezeket az árfolyamokat írta az adatbázisba, ezért 3 "
                  "próbálkozás után sem sikerült a beírás. A szerver üzenete: violation of PRIMARY or UNIQUE "
                  "KEY constraint \"PK_VHELY\"");
    }
    qunsetenv("ARFOLYAM_WRITE_ATTEMPTS");
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(pauses, 2);
}

}  // namespace
