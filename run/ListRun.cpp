/*
 * Works on the listed databases in three phases: Open collects on worker threads what each
 * database needs, AskBank merges those needs into one query on the calling thread, and Import cuts
 * each database's share out of the answer and writes it, again on worker threads. Execute drives
 * the phases and then ends whatever a signal left over. A Database entry carries the state from
 * phase to phase; an error or the done flag takes it out of the later ones. ForEach joins its
 * threads before it returns, so AskBank reads the entries without a lock and the import threads
 * share a finished answer. Finish closes an entry's record once and lets one thread at a time
 * write.
 */
#include "ListRun.h"

#include <QHash>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

#include "Clock.h"
#include "ConsoleText.h"
#include "RunInterruption.h"
#include "RunPlan.h"
#include "ScheduledRun.h"

namespace {

// A value outside 1 to 64 is not clamped to the nearest end: 0, 65 or a text that is no number all
// give the fallback, as an unset variable does.
int BoundOf(const char* variable, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value >= 1 && value <= 64 ? value : fallback;
}

// A database's work shows no steps; its boxes join the lines its run leaves on standard error.
class DatabaseProgress : public ProgressSink {
  public:
    // Holds a reference, so the lines must outlive the sink; each use here is a local whose lines
    // belong to a Database entry.
    explicit DatabaseProgress(QStringList& lines) : lines_(lines) {}
    void ShowStepRunning(int) override {}
    void ShowStepDone(int) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void MessageDlg(const QString& text, MessageKind) override { lines_ << text; }

  private:
    QStringList& lines_;
};

// The error list as a scheduled run writes it.
QString ErrorListText(const QStringList& errors) {
    // Each error takes three lines: its number counted from 1, its text, and a line of one blank
    // as separator. Two errors give six lines.
    QStringList lines;
    for (int k = 0; k < errors.size(); ++k)
        lines << QStringLiteral("[Hibaüzenet sorszáma: %1]").arg(k + 1) << errors[k] << QStringLiteral(" ");
    return lines.join(QLatin1Char('\n'));
}

// The first spelling of a code is kept and the order of arrival holds: adding "eur" to a list with
// "EUR" changes nothing.
void AddCurrencies(QStringList& all, const QStringList& codes) {
    for (const QString& code : codes)
        if (!all.contains(code, Qt::CaseInsensitive)) all << code;
}

// One write of standard error or output at a time, whichever thread writes.
std::mutex& OutputMutex() {
    // A local static is initialized once even when several threads get here first together.
    static std::mutex mutex;
    return mutex;
}

}  // namespace

ListRunBounds ListRunBoundsOf(int idealThreads) {
    ListRunBounds bounds;
    // The thread count is clamped for the fallback only: 0 or 1 gives 2, 8 gives 8, 32 gives 16.
    bounds.connections = BoundOf("ARFOLYAM_LIST_CONNECTIONS", std::clamp(idealThreads, 2, 16));
    // Without variables 8 connections give 4 per server. With 1 connection the fallback is still
    // 2, and the outer min brings it down to 1.
    bounds.perServer = std::min(bounds.connections,
                                BoundOf("ARFOLYAM_LIST_PER_SERVER", std::max(2, bounds.connections / 2)));
    return bounds;
}

// Expects the failures in the list's order, which is how Execute collects them, because the first
// one decides. A signal outranks them.
int ListExitStatus(const QList<FailureKind>& failures, bool interrupted) {
    if (interrupted) return esOther;
    if (failures.isEmpty()) return esFinished;
    return ExitStatusOf(failures.first());
}

// One database's state through the whole run. ForEach hands an entry to one worker at a time, so
// its fields need no lock of their own while a step works on them.
struct ListRun::Database {
    ListedDatabase entry;
    QString name;  // as the list names it
    ListedRun run;
    RunPlan plan;
    std::unique_ptr<RunLogger> log;
    QStringList errors;
    FailureKind kind = FailureKind::Unknown;  // of the first error
    FetchResult fetched;
    WorkResult imported;
    QStringList lines;           // what its run leaves on standard error
    TDateTime from = 0, to = 0;  // a catch-up's range
    bool started = false, done = false;
    // There is no separate failure flag: adding to errors is what marks the entry as failed.
    bool failed() const { return !errors.isEmpty(); }
};

// The bank's work and its record are not owned and must outlive the run. bankRecord may be null;
// Finish checks for that.
ListRun::ListRun(TStartupOptions options, DatabaseList list, WizardWork& bank, RunLogger* bankRecord,
                 PrepareListedRun prepare, ListRunBounds bounds, RunRecord recordStart, QString logPath)
    : options_(std::move(options)),
      list_(std::move(list)),
      bank_(bank),
      bankRecord_(bankRecord),
      prepare_(std::move(prepare)),
      bounds_(bounds),
      recordStart_(std::move(recordStart)),
      logPath_(std::move(logPath)) {}

// Defined here because the header only declares Database, and destroying the unique_ptr entries
// needs the complete type.
ListRun::~ListRun() = default;

// Runs the step once for each entry that is neither done nor failed and returns when all threads
// have ended. The step runs on a worker thread and must not let an exception out, since that would
// end the program.
void ListRun::ForEach(const std::function<void(Database&)>& step) {
    std::mutex mutex;
    std::condition_variable freed;
    // Guarded by the mutex, as are left and taken. The key is the server name in lower case, so
    // "SRV1" and "srv1" share one limit.
    QHash<QString, int> busy;  // connections in use per server
    // Counts entries not yet begun, not those unfinished: a worker may leave while others are
    // still in their last step.
    size_t left = 0;
    std::vector<bool> taken(databases_.size(), false);
    for (const auto& db : databases_) left += (!db->done && !db->failed()) ? 1 : 0;
    if (left == 0) return;
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (left == 0) return;
            // A signal: nothing more begins; what is running stops at its own next safe point.
            if (InterruptionRequested()) return;
            Database* next = nullptr;
            QString server;
            for (size_t k = 0; k < databases_.size() && !next; ++k) {
                Database& db = *databases_[k];
                // taken must be tested first: done and errors of a taken entry may be changing on
                // another thread without this lock.
                if (taken[k] || db.done || db.failed()) continue;
                server = db.entry.server.toLower();
                // A full server is passed over, not waited for. With two per server and the list
                // A, A, A, B, the third worker skips the third A and begins B.
                if (busy.value(server) >= bounds_.perServer) continue;
                taken[k] = true;
                next = &db;
            }
            if (!next) {
                // Waiting is sound only because entries remain solely on full servers, so some
                // worker is running and will notify. After waking, the loop scans from the start
                // again.
                freed.wait(lock);
                continue;
            }
            // Both counts change before the lock is released, so no other worker can claim the
            // same slot.
            --left;
            ++busy[server];
            lock.unlock();
            step(*next);
            lock.lock();
            --busy[server];
            // Waiters must all wake: one that finds nothing left returns without notifying, and
            // any other still asleep would keep the joins below from ending.
            freed.notify_all();
        }
    };
    const int count = static_cast<int>(std::min<size_t>(left, static_cast<size_t>(bounds_.connections)));
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k) threads.emplace_back(worker);
    // The workers use this function's locals by reference, so they have to end before it returns.
    for (std::thread& thread : threads) thread.join();
}

// Does nothing for a successful result, so callers pass every result through. The first error
// fixes the kind, with stepKind standing in when the result names none; later errors only add
// their texts.
void ListRun::Fail(Database& db, const WorkResult& result, FailureKind stepKind) {
    if (result.ok()) return;
    if (db.errors.isEmpty())
        db.kind = result.firstErrorKind != FailureKind::Unknown ? result.firstErrorKind : stepKind;
    db.errors << result.errors;
}

void ListRun::Open(Database& db) {
    db.started = true;
    // A database's record runs from when its work began.
    db.log->record().start = ClockNow();
    DatabaseProgress progress(db.lines);
    WizardWork& work = *db.run.work;
    // What is read before the bank is asked is read over one connection, let go of before the wait.
    struct Release {
        WizardWork& work;
        ~Release() { work.ReleaseConnection(); }
    } release{work};
    const BankListResult banks = work.LoadBankList(progress);
    Fail(db, banks, FailureKind::Database);
    if (db.failed()) return Finish(db);
    const QList<SourceInfo> sources = work.Sources();
    ChooseListedBankCode(db.plan, sources, banks.items, banks.codes);
    // The database's own list replaces the plan's currencies. For a catch-up an empty list later
    // counts as every currency.
    if (db.run.options.QueryHistory || db.run.options.CatchUp) {
        const ListResult currencies = work.LoadHistoryCurrencyList(progress);
        Fail(db, currencies, FailureKind::Database);
        if (db.failed()) return Finish(db);
        db.plan.currencies = currencies.items;
    }
    if (db.plan.kind == RunKind::CatchUp) {
        const QueryChoices query = ChoicesOf(db.plan, Today()).query;
        const FetchResult range = work.CatchUpRange(progress, std::get<CatchUpQueryChoices>(query));
        Fail(db, range, FailureKind::Database);
        if (db.failed()) return Finish(db);
        // Kept per entry: AskBank takes the earliest first day of all, and Import cuts the share
        // back to this range.
        db.from = range.from;
        db.to = range.to;
    }
}

// False means that no database is left to ask for and the answer is untouched. A failed query
// still returns true, with its errors in the answer.
bool ListRun::AskBank(FetchResult& answer) {
    // Every database asks what its plan asks; the bank is asked once for all of them together.
    QList<Database*> asking;
    for (const auto& db : databases_)
        if (!db->failed() && !db->done) asking << db.get();
    if (asking.isEmpty()) return false;
    // The first plan sets kind, bank and rate type for all, so the entries must agree on these;
    // only first days and currencies are merged.
    const RunPlan& first = asking.first()->plan;
    DatabaseProgress progress(asking.first()->lines);
    const TDateTime today = Today();
    ++bankCalls_;
    if (first.kind == RunKind::Current) {
        answer =
            bank_.FetchCurrentRates(progress, FetchChoices{first.bank, first.rateType, first.onlyMiddle});
        return true;
    }
    HistoryQueryChoices range;
    range.bank = first.bank;
    range.rateType = first.rateType;
    range.onlyMiddle = first.onlyMiddle;
    range.acceptNothingPublished = first.silent;
    bool everyCurrency = false;
    if (first.kind == RunKind::CatchUp) {
        range.catchUp = true;
        range.acceptNothingPublished = true;
        range.to = DatePart(today);
        // Starts at today and only moves back: with today the 10th and first days on the 3rd and
        // the 7th, the query runs from the 3rd to the 10th.
        range.from = range.to;
        for (Database* db : asking) {
            range.from = std::min(range.from, db->from);
            everyCurrency = everyCurrency || db->plan.currencies.isEmpty();
        }
    } else {
        range.from = first.from;
        range.to = first.to;
    }
    for (Database* db : asking) AddCurrencies(range.currencies, db->plan.currencies);
    range.everyCurrency = first.kind == RunKind::CatchUp && everyCurrency;
    // The union lacks what a database with an empty list needs, so it is dropped once one such
    // database takes part.
    if (range.everyCurrency) range.currencies.clear();
    answer = bank_.QueryHistory(progress, range);
    if (first.kind == RunKind::CatchUp) {
        answer.from = range.from;
        answer.to = range.to;
    }
    return true;
}

// The answer is shared by the import threads and stays const; each entry gets its own result in
// fetched.
void ListRun::Import(Database& db, const FetchResult& answer) {
    const TDateTime today = Today();
    const QueryChoices query = ChoicesOf(db.plan, today).query;
    if (!answer.ok()) {
        // The bank's failure is said once, for every database.
        Fail(db, answer, FailureKind::Bank);
        return Finish(db);
    }
    if (const auto* history = std::get_if<HistoryQueryChoices>(&query)) {
        db.fetched = bank_.ShareOfAnswer(answer, *history);
    } else if (const auto* catchUp = std::get_if<CatchUpQueryChoices>(&query)) {
        HistoryQueryChoices own;
        own.bank = catchUp->bank;
        // The entry's own range, not the common one: a database due from the 7th gets nothing of
        // the days fetched for another from the 3rd.
        own.from = db.from;
        own.to = db.to;
        own.currencies = catchUp->currencies;
        own.rateType = catchUp->rateType;
        own.onlyMiddle = catchUp->onlyMiddle;
        own.catchUp = true;
        own.everyCurrency = catchUp->currencies.isEmpty();
        own.acceptNothingPublished = true;
        db.fetched = bank_.ShareOfAnswer(answer, own);
    } else {
        db.fetched = answer;
    }
    // Added before the check for errors, so the note is shown for a failed share too.
    if (!db.fetched.reviewNote.isEmpty()) db.lines << db.fetched.reviewNote;
    Fail(db, db.fetched, FailureKind::Bank);
    // Nothing published ends the database as a success without an import.
    if (db.failed() || db.fetched.nothingPublished) return Finish(db);
    // The rates go into the plan first, because the import choices below are made from it.
    db.plan.rates = db.fetched.rates;
    DatabaseProgress progress(db.lines);
    db.imported = WriteThroughTheWork(*db.run.work, progress, ChoicesOf(db.plan, today).import);
    for (const RateRevision& revision : db.imported.revisions) db.lines << RevisionLine(revision);
    Fail(db, db.imported, FailureKind::Database);
    Finish(db);
}

void ListRun::Finish(Database& db) {
    // A second call changes nothing, so the record is closed and the database counted once.
    if (db.done) return;
    db.done = true;
    RunRecord& record = db.log->record();
    record.kind = db.plan.kind;
    const QList<SourceInfo> sources = bank_.Sources();
    if (const SourceInfo* source = ChosenSource(db.plan, sources)) {
        record.bank = source->code;
        record.rateType = db.plan.rateType;
    }
    if (db.plan.kind == RunKind::CatchUp) {
        // Zero means no range was ever fetched, as after a failure in Open; the record's dates are
        // then left alone.
        if (db.fetched.from != 0 && db.fetched.to != 0) {
            record.from = DateOf(db.fetched.from);
            record.to = DateOf(db.fetched.to);
        }
        record.currencies = db.imported.written.currencies;
    } else if (db.plan.historyRun()) {
        if (db.plan.datesChosen()) {
            record.from = DateOf(db.plan.from);
            record.to = DateOf(db.plan.to);
        }
        record.currencies = db.plan.currencies;
    } else {
        record.currencies = db.imported.written.currencies;
    }
    record.written = db.imported.written;
    record.revisions = db.imported.revisions;
    record.zeroRates = db.fetched.zeroRates;
    // Whether rates came has to be read before they are cleared below.
    if (db.plan.kind == RunKind::Current && bankRecord_ && db.fetched.ok() && !db.fetched.rates.isEmpty())
        record.staleDay = bankRecord_->record().staleDay;
    record.errors = db.errors;
    const int status = db.failed() ? ExitStatusOf(db.kind) : esFinished;
    // Its rates are written or never will be: a long list keeps only the rates of the databases at work.
    db.fetched.rates.clear();
    db.plan.rates.clear();

    // Also guards finished_ and the closing of the record, since all records go to the same log
    // path; the counter thus rises in the order the lines appear.
    std::lock_guard<std::mutex> lock(OutputMutex());
    const QString failure =
        db.log->Finish(db.failed() ? RunOutcome::Error : RunOutcome::Finished, status, false);
    ++finished_;
    QStringList out;
    // Name and summary go in through one two-argument call, so a "%1" inside a database name is
    // not taken for a placeholder.
    out << QStringLiteral("[%1/%2] %3: %4")
               .arg(finished_)
               .arg(databases_.size())
               .arg(db.name, RunSummaryLine(db.log->record()));
    out << db.lines;
    // The bank's failure was said once already.
    if (db.failed() && !(db.kind == FailureKind::Bank && db.errors == QStringList{bankFailure_}))
        out << ErrorListText(db.errors);
    if (!failure.isEmpty()) out << failure;
    WriteToStandardError(out.join(QLatin1Char('\n')));
}

int ListRun::Execute() {
    const QList<SourceInfo> sources = bank_.Sources();
    const TDateTime today = Today();
    for (const ListedDatabase& entry : list_.databases) {
        auto db = std::make_unique<Database>();
        db->entry = entry;
        db->name = entry.server.isEmpty() ? entry.database : entry.server + QLatin1Char('|') + entry.database;
        db->run = prepare_(entry);
        db->plan = PlanOfOptions(db->run.options, sources, today);
        RunRecord record = recordStart_;
        record.server = entry.server;
        record.database = entry.database;
        db->log = std::make_unique<RunLogger>(record, logPath_);
        db->lines << db->run.warnings;
        // Without work the entry gets exactly one error, even if its text is empty, and so counts
        // as failed.
        if (!db->run.work) {
            db->errors << db->run.setupError;
            db->kind = db->run.setupKind;
        }
        databases_.push_back(std::move(db));
    }
    // A loop of its own, after all entries exist, because Finish prints the total: the first line
    // of five must read [1/5].
    for (const auto& db : databases_)
        if (db->failed()) Finish(*db);

    ForEach([this](Database& db) { Open(db); });
    FetchResult answer;
    if (!InterruptionRequested() && AskBank(answer)) {
        if (!answer.ok()) {
            bankFailure_ = answer.errors.join(QLatin1Char('\n'));
            // Joined into one text so that each database ends up with exactly this single error,
            // which Finish compares with bankFailure_ to leave the list out.
            answer.errors = QStringList{bankFailure_};
            std::lock_guard<std::mutex> lock(OutputMutex());
            WriteToStandardError(QStringLiteral("A bank hibája, egyik adatbázis sem frissült:\n") +
                                 ErrorListText(answer.errors));
        }
        if (!InterruptionRequested()) ForEach([this, &answer](Database& db) { Import(db, answer); });
    }
    // What a signal left unfinished ends with the signal as its error.
    for (const auto& db : databases_) {
        // Left are databases never opened and those opened but not imported.
        if (db->done) continue;
        WorkResult stopped;
        stopped.errors << InterruptionMessage();
        stopped.firstErrorKind = FailureKind::Interrupted;
        Fail(*db, stopped, FailureKind::Interrupted);
        Finish(*db);
    }

    QList<FailureKind> failures;
    bool interrupted = false;
    int succeeded = 0;
    QStringList summary;
    for (const auto& db : databases_) {
        // Judged by the databases, not by the signal: one that arrives after the last database has
        // finished does not change the status.
        interrupted = interrupted || (db->failed() && db->kind == FailureKind::Interrupted);
        if (db->failed())
            failures << db->kind;
        else
            ++succeeded;
        summary << db->name + QStringLiteral(": ") + RunSummaryLine(db->log->record());
    }
    summary << QStringLiteral("Összesen: %1 adatbázis, %2 rendben, %3 hibás")
                   .arg(databases_.size())
                   .arg(succeeded)
                   .arg(databases_.size() - succeeded);
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        WriteStandardStream(StandardStream::Output, summary.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    return ListExitStatus(failures, interrupted);
}
