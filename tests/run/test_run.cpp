// The run without a window: a plan in, the business database and the run's record out, and what the run
// told its observer on the way.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "BankFixture.h"
#include "FbTestServer.h"
#include "ImportTestSupport.h"
#include "RateRun.h"
#include "RateWork.h"
#include "ScheduledRun.h"

namespace {

// What the run reported, one line an event: "page 2", "error <text>", "fetched 3", "ended 4"; the boxes of
// the work's steps too.
class RecordingObserver : public RunObserver {
  public:
    QStringList events;

    void PageBegun(int page) override { events << QStringLiteral("page %1").arg(page); }
    std::unique_ptr<ProgressSink> Progress(int) override { return std::make_unique<Sink>(events); }
    void Fetched(const FetchResult& result) override {
        events << QStringLiteral("fetched %1").arg(result.rates.size());
    }
    void ErrorListed(const QString& text, FailureKind) override { events << QStringLiteral("error ") + text; }
    void Ended(int exitStatus) override { events << QStringLiteral("ended %1").arg(exitStatus); }

    QStringList Pages() const { return events.filter(QRegularExpression(QStringLiteral("^page "))); }

  private:
    class Sink : public ProgressSink {
      public:
        explicit Sink(QStringList& events) : events_(events) {}
        void ShowStepRunning(int) override {}
        void ShowStepDone(int) override {}
        void SetProgressRange(int) override {}
        void StepProgress() override {}
        void MessageDlg(const QString& text, MessageKind) override {
            events_ << QStringLiteral("box ") + text;
        }

      private:
        QStringList& events_;
    };
};

// The central bank's current rates of Friday 14 March 2025.
QString CurrentRates() {
    return bankfixture::MnbFixtureServer::BuildRatesDocument({{"2025-03-14", "EUR", "1", "400,12"},
                                                              {"2025-03-14", "USD", "1", "360,5"},
                                                              {"2025-03-14", "JPY", "100", "254,12"}});
}

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), CurrentRates());
        qputenv("ARFOLYAM_MNB_URL", mnb.url().toLocal8Bit());
        ASSERT_TRUE(logDir.isValid());
    }

    static void Prepare(const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "USD", "JPY", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR')");
    }

    // The context start-up builds for the options on the database, with a run log of its own.
    RunContext Context(const TStartupOptions& options, const TestBusinessDatabase& db) {
        RunContext context{options, std::make_shared<const AppKeys>(fbtest::Keys()), db.target()};
        log = std::make_unique<RunLogger>(RunRecord{}, logDir.filePath(QStringLiteral("runs.jsonl")));
        context.runLog = log.get();
        return context;
    }

    static TStartupOptions Scheduled(const QString& database) {
        TStartupOptions options;
        options.DatabaseName = database;
        options.UserName = QStringLiteral("SYSDBA");
        options.Silent = true;
        options.ExitCodes = true;
        options.BankCode = QStringLiteral("MNB");
        options.BankSwitchGiven = true;
        return options;
    }

    static QStringList Rates(const TestBusinessDatabase& db) {
        QStringList lines;
        for (const RateRow& r : ReadRates(db.target())) lines << RateRowText(r);
        return lines;
    }

    bankfixture::MnbFixtureServer mnb;
    QTemporaryDir logDir;
    std::unique_ptr<RunLogger> log;
};

// An unattended run is one walk; every way it ends gives its pages, its error list, its status and one
// record of it, and the database holds what a finished run wrote and nothing of a failed one.
TEST_F(RunTest, ScheduledRunsEndWithTheirPagesErrorsStatusAndRecord) {
    const struct {
        const char* name;
        std::function<void(bankfixture::MnbFixtureServer&)> bank;
        bool missingDatabase;
        QStringList pages;
        int errors;
        int status;
        RunOutcome outcome;
        int rows;
    } cases[] = {
        {"finished",
         {},
         false,
         {"page 0", "page 2", "page 4", "page 5"},
         0,
         esFinished,
         RunOutcome::Finished,
         3},
        {"bank fault",
         [](bankfixture::MnbFixtureServer& s) { s.setAnswer(bankfixture::Answer::SoapFault); },
         false,
         {"page 0", "page 2", "page 6"},
         1,
         esBank,
         RunOutcome::Error,
         0},
        // The bank list fails as the run opens (the connection's error, then the server's); the walk still
        // goes on, and its import fails too.
        {"no database",
         {},
         true,
         {"page 0", "page 6", "page 2", "page 4", "page 6"},
         3,
         esDatabase,
         RunOutcome::Error,
         0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("run_scheduled%1").arg(++n));
        Prepare(db);
        mnb.setAnswer(bankfixture::Answer::Ok);
        if (c.bank) c.bank(mnb);
        RunContext context = Context(Scheduled(db.path()), db);
        if (c.missingDatabase) context.target.databaseName = db.path() + QStringLiteral(".missing");
        RateWork work(context);
        RecordingObserver observer;
        {
            RateRun run(work, context, observer);
            run.Open();
            run.Execute();
            EXPECT_TRUE(run.Ended());
            EXPECT_EQ(run.ExitStatus(), c.status);
            EXPECT_EQ(run.Errors().size(), c.errors) << run.ErrorListText().toStdString();
            EXPECT_EQ(observer.Pages(), c.pages);
            EXPECT_EQ(observer.events.filter(QStringLiteral("error ")).size(), c.errors);
            EXPECT_EQ(observer.events.last(), QStringLiteral("ended %1").arg(c.status));
            // The error list as a scheduled run writes it.
            if (c.errors > 0) {
                const QString text = run.ErrorListText();
                EXPECT_TRUE(text.startsWith(QStringLiteral("[Hibaüzenet sorszáma: 1]\n") +
                                            run.Errors().first() + QStringLiteral("\n ")))
                    << text.toStdString();
                EXPECT_TRUE(text.endsWith(QStringLiteral("[Hibaüzenet sorszáma: %1]\n").arg(c.errors) +
                                          run.Errors().last() + QStringLiteral("\n ")))
                    << text.toStdString();
                EXPECT_EQ(text.count(QStringLiteral("\n \n[Hibaüzenet sorszáma: ")), c.errors - 1);
            }
        }
        ASSERT_TRUE(log->written());
        const RunRecord& record = log->record();
        EXPECT_EQ(record.outcome, c.outcome);
        EXPECT_EQ(record.exitStatus, std::optional<int>(c.status));
        EXPECT_EQ(record.bank, QStringLiteral("MNB"));
        EXPECT_EQ(record.errors.size(), c.errors);
        EXPECT_EQ(record.written.bankRates, c.rows);
        if (!c.missingDatabase) {
            EXPECT_EQ(Rates(db).size(), c.rows);
            EXPECT_TRUE(db.query(QStringLiteral("SELECT USERID FROM LOCKUSER")).isEmpty());
        }
    }
}

// An interactive run: the plan is filled in between the steps (as the window's pages do) and the review's
// ticks decide what is written; the run stops where a person has something to look at.
TEST_F(RunTest, InteractiveRunWritesTheTickedRatesOnlyAndWaitsOnTheReview) {
    TestBusinessDatabase db(QStringLiteral("run_interactive"));
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    TStartupOptions options;
    options.DatabaseName = db.path();
    options.UserName = QStringLiteral("SYSDBA");
    const RunContext context = Context(options, db);
    RateWork work(context);
    RecordingObserver observer;
    RateRun run(work, context, observer);
    run.Open();
    ASSERT_EQ(run.Page(), pgWelcome);

    run.Plan().bank = QStringLiteral("MNB");
    run.Plan().bankCode = QStringLiteral("MNB");
    ASSERT_NE(run.ChosenSource(), nullptr);
    run.Plan().rateType = run.ChosenSource()->rateTypes.first();
    run.Walk(NextPage(run.Flow()));
    // The fetched rates wait on the review page.
    ASSERT_EQ(run.Page(), pgSettings) << run.ErrorListText().toStdString();
    EXPECT_EQ(run.Plan().rates.size(), 3);
    EXPECT_TRUE(Rates(db).isEmpty());

    run.Plan().reviewRows = {
        {QStringLiteral("EUR"), true}, {QStringLiteral("USD"), false}, {QStringLiteral("JPY"), false}};
    run.Walk(NextPage(run.Flow()));
    EXPECT_EQ(run.Page(), pgFinished) << run.ErrorListText().toStdString();
    EXPECT_FALSE(run.Ended());  // a person closes the window
    EXPECT_EQ(observer.Pages(), QStringList({"page 0", "page 2", "page 3", "page 4", "page 5"}));
    EXPECT_TRUE(observer.events.contains(QStringLiteral("fetched 3")));
    const QStringList rows = Rates(db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().contains(QStringLiteral("EUR"))) << rows.first().toStdString();

    ASSERT_TRUE(log->written());
    EXPECT_EQ(log->record().outcome, RunOutcome::Finished);
    EXPECT_EQ(log->record().currencies, QStringList({"EUR"}));
    EXPECT_FALSE(log->record().exitStatus.has_value());  // a person's run reports no status
    EXPECT_EQ(run.ExitStatus(), esFinished);
}

// A run the user leaves before it finished is recorded as cancelled, with what it had chosen.
TEST_F(RunTest, CancelledRunIsRecordedAsCancelled) {
    TestBusinessDatabase db(QStringLiteral("run_cancelled"));
    Prepare(db);
    TStartupOptions options;
    options.DatabaseName = db.path();
    options.UserName = QStringLiteral("SYSDBA");
    const RunContext context = Context(options, db);
    RateWork work(context);
    RecordingObserver observer;
    {
        RateRun run(work, context, observer);
        run.Open();
        run.Plan().bank = QStringLiteral("MNB");
        run.Cancel();
        EXPECT_TRUE(run.Ended());
        EXPECT_EQ(observer.events.last(), QStringLiteral("ended 0"));
        EXPECT_FALSE(log->written());  // written when the run goes
    }
    ASSERT_TRUE(log->written());
    EXPECT_EQ(log->record().outcome, RunOutcome::Cancelled);
    EXPECT_EQ(log->record().bank, QStringLiteral("MNB"));
    EXPECT_TRUE(Rates(db).isEmpty());
}

}  // namespace
