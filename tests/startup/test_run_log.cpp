// The run log's record, its one-line JSON, the summary a scheduler prints and the append that keeps
// concurrent runs' lines whole.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ProgramPaths.h"
#include "QtPrint.h"
#include "RunLog.h"

namespace {

// A failed parse is recorded as a test failure but does not stop the test: the object is then
// empty, so later lookups find undefined values instead of crashing. The line may be passed with
// its closing line break, which JSON takes as white space.
QJsonObject Parse(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Splitting "a\nb\n" gives "a", "b" and an empty piece, and that last piece is the proof that the
// file ends in a line break. It is checked and then dropped. A file that cannot be opened gives an
// empty list, so the caller's check of the line count fails.
QList<QByteArray> Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "the last line has no line break";
    lines.removeLast();
    return lines;
}

// The base record of most tests here: a finished, unattended history run, of which each test
// changes what it is about. The summary tests count on its numbers: 6 + 3 + 6 = 15 rows on 3 days.
// Change a value here and the expected texts below must follow.
RunRecord HistoryRecord() {
    RunRecord r;
    // The offset is fixed at one hour (3600 seconds), so the instant is 01:00:05.120 UTC on a
    // machine in any time zone.
    r.start = QDateTime(QDate(2026, 12, 15), QTime(2, 0, 5, 120), Qt::OffsetFromUTC, 3600);
    r.end = r.start.addSecs(12);
    r.version = QStringLiteral("20.80");
    r.osUser = QStringLiteral("könyvelő");
    r.host = QStringLiteral("iroda-1");
    r.systemUser = QStringLiteral("ANNA");
    r.server = QStringLiteral("srv");
    r.database = QStringLiteral("C:\\Adat\\CÉG.FDB");
    r.unattended = true;
    r.kind = RunKind::History;
    r.bank = QStringLiteral("MNB");
    r.rateType = QStringLiteral("Közép");
    r.from = QDate(2026, 12, 10);
    r.to = QDate(2026, 12, 14);
    r.currencies = {QStringLiteral("EUR"), QStringLiteral("USD")};
    r.written.bankRates = 6;
    r.written.crossRates = 3;
    r.written.reversedRates = 6;
    r.written.newCurrencies = 1;
    r.written.newBanks = 1;
    // The days are given out of order, and the record must still name the 10th as the first and
    // the 14th as the last. The range asked for spans five days, but three were written, and
    // "days" counts the latter.
    r.written.days = {QDate(2026, 12, 14), QDate(2026, 12, 10), QDate(2026, 12, 11)};
    r.outcome = RunOutcome::Finished;
    r.exitStatus = 0;
    return r;
}

}  // namespace

TEST(RunLog, RecordIsOneLineOfJsonWithEveryField) {
    RunRecord r = HistoryRecord();
    r.outcome = RunOutcome::Error;
    r.exitStatus = 4;
    // The text holds a carriage return, a line feed and quotation marks, which would break the
    // line or the JSON if they were written as they are.
    r.errors = {QStringLiteral("Hiba történt az adatbázishoz való csatlakozás közben!\r\nsor \"2\""),
                QStringLiteral("második")};
    const QByteArray line = RunRecordLine(r);
    ASSERT_TRUE(line.endsWith('\n'));
    // The one line feed counted is the closing one checked above. A reader that takes the log line
    // by line depends on this.
    EXPECT_EQ(line.count('\n'), 1) << "a line break inside a text must be escaped";
    const QJsonObject o = Parse(line);

    // Milliseconds and a numeric offset are both required, so a time ending in "Z" or one without
    // an offset does not match.
    const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    for (const char* key : {"start", "end"}) {
        const QString text = o.value(QLatin1String(key)).toString();
        EXPECT_TRUE(iso.match(text).hasMatch()) << key << ": " << text.toStdString();
    }
    // The offset is the local one, but the instant is the run's.
    EXPECT_EQ(QDateTime::fromString(o.value("start").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
              r.start.toMSecsSinceEpoch());
    // Comparing milliseconds since the epoch leaves the offset out of it: the text may show
    // another local time than the record was built with, as long as it means the same moment.
    EXPECT_EQ(QDateTime::fromString(o.value("end").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
              r.end.toMSecsSinceEpoch());

    EXPECT_EQ(o.value("version").toString(), "20.80");
    EXPECT_EQ(o.value("osUser").toString(), QStringLiteral("könyvelő"));
    EXPECT_EQ(o.value("host").toString(), "iroda-1");
    EXPECT_EQ(o.value("user").toString(), "ANNA");
    EXPECT_EQ(o.value("server").toString(), "srv");
    EXPECT_EQ(o.value("database").toString(), QStringLiteral("C:\\Adat\\CÉG.FDB"));
    EXPECT_EQ(o.value("unattended").toBool(false), true);
    EXPECT_EQ(o.value("kind").toString(), "history");
    EXPECT_EQ(o.value("bank").toString(), "MNB");
    EXPECT_EQ(o.value("rateType").toString(), QStringLiteral("Közép"));
    EXPECT_EQ(o.value("from").toString(), "2026-12-10");
    EXPECT_EQ(o.value("to").toString(), "2026-12-14");
    EXPECT_EQ(o.value("currencies").toArray(), QJsonArray({"EUR", "USD"}));
    // The fallback of -1 tells a missing or non-numeric value from a real count, here and for the
    // exit status.
    EXPECT_EQ(o.value("days").toInt(-1), 3);
    EXPECT_EQ(o.value("firstDay").toString(), "2026-12-10");
    EXPECT_EQ(o.value("lastDay").toString(), "2026-12-14");
    // The whole object is compared, so a renamed, missing or additional counter fails the test.
    // The order of the keys does not matter.
    EXPECT_EQ(
        o.value("rows").toObject(),
        QJsonObject({{"bank", 6}, {"cross", 3}, {"reversed", 6}, {"newCurrencies", 1}, {"newBanks", 1}}));
    EXPECT_EQ(o.value("outcome").toString(), "error");
    EXPECT_EQ(o.value("exitStatus").toInt(-1), 4);
    // After parsing, the texts must be the originals again, with the line break and the quotation
    // marks unescaped and in the order they were listed.
    EXPECT_EQ(o.value("errors").toArray(), QJsonArray::fromStringList(r.errors));
    EXPECT_EQ(o.value("revisions").toArray(), QJsonArray());
}

TEST(RunLog, RevisionsAreListedWithTheStoredAndTheBanksValues) {
    RunRecord r = HistoryRecord();
    r.kind = RunKind::CatchUp;
    // The six numbers are the stored sell, buy and middle rates, then the bank's in the same
    // order. In the second revision only the middle rate differs, 361.5 against 361.75, and the
    // currency is in lower case.
    r.revisions = {{QDate(2026, 12, 10), QStringLiteral("EUR"), 402.1, 402.1, 402.1, 402.35, 402.35, 402.35},
                   {QDate(2026, 12, 11), QStringLiteral("usd"), 372, 352, 361.5, 372, 352, 361.75}};
    const QJsonArray revisions = Parse(RunRecordLine(r)).value("revisions").toArray();
    ASSERT_EQ(revisions.size(), 2);
    EXPECT_EQ(revisions[0].toObject(),
              QJsonObject({{"day", "2026-12-10"},
                           {"currency", "EUR"},
                           {"stored", QJsonObject({{"sell", 402.1}, {"buy", 402.1}, {"middle", 402.1}})},
                           {"bank", QJsonObject({{"sell", 402.35}, {"buy", 402.35}, {"middle", 402.35}})}}));
    // The currency code goes into the record as it stands in the revision; it is not turned into
    // upper case.
    EXPECT_EQ(revisions[1].toObject().value("currency").toString(), "usd");
    EXPECT_EQ(revisions[1].toObject().value("bank").toObject().value("middle").toDouble(), 361.75);
}

// A difference is never shown as two equal numbers: two decimals, more where the two values need them.
TEST(RunLog, RevisionLineTellsTheValuesApart) {
    // Both sides share one number of decimals. With 402.1 and 402.104 two decimals would give
    // 402,10 twice, so both are shown with three: 402,100 and 402,104.
    const struct {
        RateRevision revision;
        const char* line;
    } cases[] = {
        {{QDate(2026, 12, 10), "EUR", 402.1, 402.1, 402.1, 402.35, 402.35, 402.35},
         "Eltérő banki árfolyam: 2026.12.10 EUR: tárolt 402,10, a bank most 402,35; a tárolt marad."},
        {{QDate(2026, 12, 10), "EUR", 402.1, 402.1, 402.1, 402.104, 402.104, 402.104},
         "Eltérő banki árfolyam: 2026.12.10 EUR: tárolt 402,100, a bank most 402,104; a tárolt marad."},
        {{QDate(2026, 12, 10), "USD", 375.25, 375.25, 375.25, 375.2500001, 375.2500001, 375.2500001},
         "Eltérő banki árfolyam: 2026.12.10 USD: tárolt 375,2500000, a bank most 375,2500001; a tárolt "
         "marad."},
        // A rate of 2.5412 per unit beside 2.5413: rounding to two decimals would show 2,54 twice.
        {{QDate(2026, 12, 11), "JPY", 0.025412, 0.025412, 0.025412, 0.025413, 0.025413, 0.025413},
         "Eltérő banki árfolyam: 2026.12.11 JPY: tárolt 0,025412, a bank most 0,025413; a tárolt marad."},
        // Sell, buy and middle of their own: each named, the decimals of the one that needs most.
        {{QDate(2026, 10, 22), "EUR", 310, 290, 300.5, 432, 412, 422.505},
         "Eltérő banki árfolyam: 2026.10.22 EUR: tárolt eladási 310,000, vételi 290,000, közép 300,500, a "
         "bank "
         "most eladási 432,000, vételi 412,000, közép 422,505; a tárolt marad."},
    };
    // Where sell, buy and middle are the same on each side, one number stands for the three.
    // Otherwise all six are written out with the same decimals: 422.505 has three, so 310 becomes
    // 310,000.
    for (const auto& c : cases) EXPECT_EQ(RevisionLine(c.revision), QString::fromUtf8(c.line));
}

TEST(RunLog, WhatARunDidNotHaveIsNullOrEmpty) {
    RunRecord r;  // a run that ended in start-up: no bank, no range, no status, nothing written
    r.start = r.end = ClockNow();
    const QJsonObject o = Parse(RunRecordLine(r));
    // A key left out would read as undefined, for which isNull() is false. The key therefore has
    // to be in the line with an explicit null, so that a reader finds the same fields in the
    // record of a run that got nowhere.
    for (const char* key : {"from", "to", "firstDay", "lastDay", "exitStatus"})
        EXPECT_TRUE(o.value(QLatin1String(key)).isNull()) << key;
    // These two are the defaults of a fresh record: until something else is set, a run counts as a
    // current one that was closed.
    EXPECT_EQ(o.value("kind").toString(), "current");
    EXPECT_EQ(o.value("outcome").toString(), "closed");
    EXPECT_EQ(o.value("days").toInt(-1), 0);
    EXPECT_EQ(o.value("errors").toArray(), QJsonArray());
    // Every kind has its name, catch-up included.
    for (const auto& [kind, name] : {std::pair{RunKind::History, "history"}, {RunKind::CatchUp, "catchup"}}) {
        // The same record is reused with only its kind changed, so the name in the line can come
        // from nothing else.
        r.kind = kind;
        EXPECT_EQ(Parse(RunRecordLine(r)).value("kind").toString(), QLatin1String(name));
    }
    for (const auto& [outcome, name] : {std::pair{RunOutcome::Finished, "finished"},
                                        {RunOutcome::Error, "error"},
                                        {RunOutcome::Cancelled, "cancelled"}}) {
        // The names are part of the log's format, which other programs may read, so they are
        // pinned as literal texts. "closed" was covered by the default record above.
        r.outcome = outcome;
        EXPECT_EQ(Parse(RunRecordLine(r)).value("outcome").toString(), QLatin1String(name));
    }
}

TEST(RunLog, CommandLineGivesUserAndDatabaseButNeverThePassword) {
    const QStringList args = {
        "arfolyam", "/dC:\\Adat\\CEG.FDB", "/serverkonyveles", "/uANNA", "/pTitok-123", "/silent", "/bOTP",
        "/exitcode"};
    // The start is the program's clock's, which a setting moves.
    const QDateTime moment(QDate(2026, 8, 20), QTime(6, 0));
    // The clock is set before the record is begun, because BeginRunRecord takes the start from it.
    // It runs on from there, hence the allowance of five seconds below instead of an exact match.
    const ClockSetting clock(moment);
    // The first argument is the program's name, as in a real command line. A switch's value
    // follows its name with nothing between them: "/serverkonyveles" names the server "konyveles".
    RunRecord r = BeginRunRecord(args);
    EXPECT_EQ(r.database, "C:\\Adat\\CEG.FDB");
    EXPECT_EQ(r.server, "konyveles");
    EXPECT_EQ(r.systemUser, "ANNA");
    EXPECT_TRUE(r.unattended);
    EXPECT_EQ(r.version, QStringLiteral(ARFOLYAM_VERSION_FOR_TESTS));
    EXPECT_FALSE(r.host.isEmpty());
    EXPECT_GE(r.start, moment);
    EXPECT_LE(moment.secsTo(r.start), 5);
    // Finish is not used here, so the end has to be filled in by hand before the record is turned
    // into a line.
    r.end = ClockNow();
    EXPECT_TRUE(Parse(RunRecordLine(r)).value("start").toString().startsWith("2026-08-20T06:00"));
    // The search runs over the whole line and not over one field, so the password would be found
    // wherever it had slipped in.
    EXPECT_FALSE(RunRecordLine(r).contains("Titok-123"));

    EXPECT_EQ(r.kind, RunKind::Current);
    // A history run takes both switches. With "/history" alone the kind stays current, as the next
    // check shows.
    EXPECT_EQ(BeginRunRecord({"arfolyam", "/dceg.fdb", "/silent", "/history"}).kind, RunKind::History);
    EXPECT_EQ(BeginRunRecord({"arfolyam", "/dceg.fdb", "/history"}).kind, RunKind::Current);  // no /silent

    // Without "/silent" the run is attended, and the fields no switch gave hold defaults: a user
    // name, but an empty server.
    const RunRecord interactive = BeginRunRecord({"arfolyam", "/dceg.fdb"});
    EXPECT_FALSE(interactive.unattended);
    EXPECT_EQ(interactive.systemUser, "SYSDBA");  // the options' default
    EXPECT_TRUE(interactive.server.isEmpty());
}

TEST(RunLog, SummaryLine) {
    // An empty change leaves the base record as it is. The expected summary is UTF-8 and is
    // converted before it is compared.
    struct Case {
        const char* name;
        std::function<void(RunRecord&)> change;
        const char* summary;
    };
    // The 15 rows are the bank, cross and reversed rates, 6 + 3 + 6. The new currency and the new
    // bank of the base record are not counted, or the total would be 17.
    const Case cases[] = {
        {"history", nullptr, "MNB 2026.12.10-2026.12.14: 3 nap, 15 sor"},
        {"current: the day written stands for the range",
         [](RunRecord& r) {
             // With the range reset, the date can only come from the days written: one day is
             // left, so the line shows one date and not a span. The row counts stay, hence still
             // 15.
             r.kind = RunKind::Current;
             r.from.reset();
             r.to.reset();
             r.written.days = {QDate(2026, 12, 14)};
         },
         "MNB 2026.12.14: 1 nap, 15 sor"},
        {"current, nothing written",
         [](RunRecord& r) {
             r.from.reset();
             r.to.reset();
             r.written = {};
             r.outcome = RunOutcome::Error;
         },
         "MNB: hiba, 0 nap, 0 sor"},
        // A run that did not finish names no range: it has not written what the range says.
        {"history, failed",
         [](RunRecord& r) {
             // The range is still in the record here, unlike in the case before, so its absence
             // from the line is due to the outcome alone.
             r.written = {};
             r.outcome = RunOutcome::Error;
         },
         "MNB: hiba, 0 nap, 0 sor"},
        {"cancelled",
         [](RunRecord& r) {
             r.written = {};
             r.outcome = RunOutcome::Cancelled;
         },
         "MNB: megszakítva, 0 nap, 0 sor"},
        {"closed",
         [](RunRecord& r) {
             r.written = {};
             r.outcome = RunOutcome::Closed;
         },
         "MNB: bezárva, 0 nap, 0 sor"},
        {"failed after writing: what the database holds is still counted",
         [](RunRecord& r) { r.outcome = RunOutcome::Error; }, "MNB: hiba, 3 nap, 15 sor"},
        {"ended in start-up",
         [](RunRecord& r) {
             // The whole record is replaced by a fresh one, which has no bank; a dash takes its
             // place so that the line does not begin with the colon.
             r = RunRecord{};
             r.outcome = RunOutcome::Error;
         },
         "-: hiba, 0 nap, 0 sor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new record, so a change made for one cannot leak into the next.
        RunRecord r = HistoryRecord();
        // Calling an empty std::function throws std::bad_function_call, so the case without a
        // change has to be skipped here.
        if (c.change) c.change(r);
        EXPECT_EQ(RunSummaryLine(r), QString::fromUtf8(c.summary));
    }
}

// The outcome recorded is the run's as a whole, whichever page it ended on.
TEST(RunLog, OutcomeOfTheWholeRun) {
    // The first three values are what the decision is made from: the outcome the window gave,
    // whether the record lists an error, and whether a signal interrupted the run.
    struct Case {
        const char* name;
        RunOutcome given;
        bool errorsListed, interrupted;
        RunOutcome recorded;
    };
    // Two rules change the given outcome. A listed error turns a finished run into a failed one,
    // and an interruption turns a failed run into a closed one. A run that had finished before the
    // signal stays finished, as its work was done.
    const Case cases[] = {
        {"finished", RunOutcome::Finished, false, false, RunOutcome::Finished},
        {"reached the last page after an error was listed", RunOutcome::Finished, true, false,
         RunOutcome::Error},
        {"failed", RunOutcome::Error, true, false, RunOutcome::Error},
        {"stopped by a signal", RunOutcome::Error, true, true, RunOutcome::Closed},
        {"finished before a signal", RunOutcome::Finished, false, true, RunOutcome::Finished},
        {"cancelled", RunOutcome::Cancelled, false, false, RunOutcome::Cancelled},
        {"window closed", RunOutcome::Closed, false, false, RunOutcome::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord r = HistoryRecord();
        if (c.errorsListed) r.errors = {QStringLiteral("hiba")};
        EXPECT_EQ(RunLogger::OutcomeOf(c.given, r, c.interrupted), c.recorded);
    }
}

TEST(RunLog, ZeroRatesAreNamedInTheRecord) {
    RunRecord r = HistoryRecord();
    // The pairs hold the currency first and the day second; the record names both and keeps their
    // order.
    r.zeroRates = {{QStringLiteral("EUR"), QDate(2026, 12, 11)},
                   {QStringLiteral("USD"), QDate(2026, 12, 14)}};
    EXPECT_EQ(Parse(RunRecordLine(r)).value("zeroRates").toArray(),
              QJsonArray({QJsonObject{{"currency", "EUR"}, {"day", "2026-12-11"}},
                          QJsonObject{{"currency", "USD"}, {"day", "2026-12-14"}}}));
    EXPECT_EQ(Parse(RunRecordLine(RunRecord{})).value("zeroRates").toArray(), QJsonArray());
}

TEST(RunLog, AppendsLinesAndWritesTheRecordOnce) {
    const QDateTime moment(QDate(2028, 2, 29), QTime(14, 0));
    const ClockSetting clock(moment);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.jsonl"));
    // An empty text from Finish means success; a failure comes back as a message for the user.
    RunLogger first(HistoryRecord(), path);
    EXPECT_EQ(first.Finish(RunOutcome::Finished, 0, false), QString());
    EXPECT_TRUE(first.written());
    // The second call returns success without writing. Had it written, the file would hold three
    // lines and the count below would fail.
    EXPECT_EQ(first.Finish(RunOutcome::Error, 4, false), QString());  // a second end changes nothing
    // A second logger on the same path stands for a later run: it has to add its line after the
    // first and not replace the file.
    RunLogger second(RunRecord{}, path);
    EXPECT_EQ(second.Finish(RunOutcome::Cancelled, std::nullopt, false), QString());

    const QList<QByteArray> lines = Lines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(Parse(lines[0]).value("outcome").toString(), "finished");
    EXPECT_EQ(Parse(lines[0]).value("exitStatus").toInt(-1), 0);
    EXPECT_EQ(Parse(lines[1]).value("outcome").toString(), "cancelled");
    // The end is stamped by the program's clock when the record is written.
    const QDateTime end = QDateTime::fromString(Parse(lines[1]).value("end").toString(), Qt::ISODateWithMs);
    // The second record was made without an end, so a time at or shortly after the set moment can
    // only have been stamped by Finish.
    EXPECT_GE(end, moment);
    EXPECT_LE(moment.secsTo(end), 5);
}

// Writers that each open the log on their own, as separate runs do, with lines longer than a file buffer:
// every line must come out whole.
TEST(RunLog, ConcurrentAppendsNeverInterleave) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.jsonl"));
    // 8 writers with 150 records each make 1200 lines, the number expected in the file at the end.
    constexpr int kWriters = 8, kRecords = 150;
    std::vector<std::thread> writers;
    // One slot for each writer, made before the threads start, so each thread writes to its own
    // element and no lock is needed. The texts are checked after the threads have ended.
    std::vector<QString> failures(kWriters);
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int k = 0; k < kRecords; ++k) {
                RunRecord r = HistoryRecord();
                r.host = QStringLiteral("writer-%1").arg(w);
                // The record's number within its writer travels in the bank rate count, from 0 to
                // 149, and the check of the order reads it back from there.
                r.written.bankRates = k;
                // 20 to 60 thousand characters, more than a file's buffer holds.
                r.errors = {QString(20000 + (w * 5000), QLatin1Char('a' + w))};
                const QString failure = AppendRunLogLine(path, RunRecordLine(r));
                // A later success does not clear the slot, so one failed append among the 150 is
                // enough to fail the test.
                if (!failure.isEmpty()) failures[w] = failure;
            }
        });
    // All writers must have ended before the failures and the file are read; until then both are
    // still changing.
    for (std::thread& t : writers) t.join();
    for (const QString& f : failures) EXPECT_TRUE(f.isEmpty()) << f.toStdString();

    const QList<QByteArray> lines = Lines(path);
    ASSERT_EQ(lines.size(), kWriters * kRecords);
    // For each writer, the number its next line should carry.
    std::vector<int> next(kWriters, 0);
    for (const QByteArray& line : lines) {
        const QJsonObject o = Parse(line);
        // "writer-" is seven characters long, so what follows is the writer's number.
        const int w = o.value("host").toString().mid(7).toInt();
        // The number is used as an index below, so a value outside the range has to end the test
        // here. Only the beginning of the line is printed, since a line can be tens of thousands
        // of characters long.
        ASSERT_TRUE(w >= 0 && w < kWriters) << line.left(200).toStdString();
        // Both the length and the letter depend on the writer: writer 2 writes 30000 times "c". A
        // piece lost, or one mixed in from another writer, changes the text.
        EXPECT_EQ(o.value("errors").toArray().at(0).toString(),
                  QString(20000 + (w * 5000), QLatin1Char('a' + w)));
        // Each writer's lines in the order it wrote them.
        EXPECT_EQ(o.value("rows").toObject().value("bank").toInt(), next[w]++);
    }
    // The order check alone would not notice missing lines at a writer's end; the final count
    // does.
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[w], kRecords) << "writer " << w;
}

TEST(RunLog, UnwritableLocationIsReportedNotThrown) {
    QTemporaryDir dir;
    // A folder that is a file cannot hold the log, whoever runs the test.
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    {
        // The inner block closes the file before the logger uses its path as a folder.
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString path = notAFolder + QStringLiteral("/runs.jsonl");
    RunLogger logger(HistoryRecord(), path);
    // The failure comes back as a text, and no exception leaves Finish: a log that cannot be
    // written must not end a run whose rates are already in the database.
    const QString failure = logger.Finish(RunOutcome::Finished, 0, false);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("A futásnapló nem írható ("))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(path))) << failure.toStdString();
    // written() means that the one attempt has been made, not that the line is in the file.
    EXPECT_TRUE(logger.written()) << "the run goes on and does not try again";
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(RunLog, LocationIsTheVariableOrBesideTheProgramsIniFile) {
    // An unset variable gives a null array, a set but empty one an empty array. Keeping the value
    // lets the end of the test put back either state.
    const QByteArray saved = qgetenv("ARFOLYAM_RUN_LOG");
    // The first check needs the variable to be absent, whatever the environment of the test run
    // has set.
    qunsetenv("ARFOLYAM_RUN_LOG");
    EXPECT_EQ(RunLogPath(),
              QFileInfo(ProgramIniPath()).dir().filePath(QStringLiteral("arfolyam-runs.jsonl")));
    qputenv("ARFOLYAM_RUN_LOG", "/var/log/arfolyam/futasok.jsonl");
    EXPECT_EQ(RunLogPath(), "/var/log/arfolyam/futasok.jsonl");
    // The environment belongs to the whole process, so a value left behind would redirect the log
    // of tests that run later.
    if (saved.isNull())
        qunsetenv("ARFOLYAM_RUN_LOG");
    else
        qputenv("ARFOLYAM_RUN_LOG", saved);
}
