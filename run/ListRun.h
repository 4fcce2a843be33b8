#pragma once
// A run over a list of company databases: the bank is asked once, for what every database of the list
// needs together (a catch-up: from the earliest first day of theirs), its answer is checked once, and each
// database then gets what a run of its own with "/d" would have written: its banks and currencies, its
// share of the answer, its own import in its own transaction with its own retries, and its own record in
// the run log. A database that fails stops nothing else; a termination signal stops them all (each open
// import rolls back) and starts no other.
//
// Several databases are worked on at once, each on a thread of its own (its connections live and die on
// it), at most bounds.connections together and bounds.perServer of one server; the bank is asked on the
// calling thread, the main one. One line per finished database goes to standard error, with what a run of
// its own would have written there; standard output gets each database's summary line and the total.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "DatabaseList.h"
#include "RunLog.h"
#include "StartupOptions.h"
#include "WizardWork.h"

// How many databases are worked on at once.
struct ListRunBounds {
    int connections = 1;  // in all
    int perServer = 1;    // of one server (the local files count as one server)
};
// ARFOLYAM_LIST_CONNECTIONS and ARFOLYAM_LIST_PER_SERVER (whole numbers from 1 to 64) when set, else the
// machine's: as many in all as it has processor threads (at least 2, at most 16), half of them, at least 2,
// of one server. Never more of one server than in all.
ListRunBounds ListRunBoundsOf(int idealThreads);

// What the program makes for one database of the list, on the main thread.
struct ListedRun {
    TStartupOptions options;           // the command line's, with the database and server of its line
    std::unique_ptr<WizardWork> work;  // its database's work; none when setupError says why it cannot run
    QString setupError;
    QStringList warnings;  // what its run does otherwise than a switch says, for standard error
    FailureKind setupKind = FailureKind::Unknown;
};
using PrepareListedRun = std::function<ListedRun(const ListedDatabase& database)>;

// The exit status of a run over a list: 0 when every database succeeded; 1 when a termination signal
// stopped the run; else the status of the failure kind when every failed database failed of one kind, and
// that of the first failed database in the list's order when they failed of different kinds.
int ListExitStatus(const QList<FailureKind>& failures, bool interrupted);

class ListRun {
  public:
    // options: the command line's; bank: the work that asks the bank (and whose record the bank's
    // notes of a fetch go to: bankRecord); recordStart: the start of every database's record.
    ListRun(TStartupOptions options, DatabaseList list, WizardWork& bank, RunLogger* bankRecord,
            PrepareListedRun prepare, ListRunBounds bounds, RunRecord recordStart, QString logPath);
    ~ListRun();
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    // The whole run; returns its exit status.
    int Execute();

    // For tests and the benchmark: how often the bank was asked.
    int BankCalls() const { return bankCalls_; }

  private:
    struct Database;
    void Open(Database& db);
    void Import(Database& db, const FetchResult& answer);
    bool AskBank(FetchResult& answer);
    void Fail(Database& db, const WorkResult& result, FailureKind stepKind);
    void Finish(Database& db);
    void ForEach(const std::function<void(Database&)>& step);

    const TStartupOptions options_;
    const DatabaseList list_;
    WizardWork& bank_;
    RunLogger* bankRecord_;
    const PrepareListedRun prepare_;
    const ListRunBounds bounds_;
    const RunRecord recordStart_;
    const QString logPath_;
    std::vector<std::unique_ptr<Database>> databases_;
    int finished_ = 0;
    int bankCalls_ = 0;
    QString bankFailure_;  // the bank's errors, said once
};
