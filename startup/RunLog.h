#pragma once
// The run log: one JSON object per line (JSON Lines, UTF-8) for every run, appended in one write so that
// runs at the same time never mix their lines. It answers which rates a run wrote, from where, when and for
// whom; it never holds a password or any other secret.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "WrittenRows.h"

enum class RunKind { Current, History, CatchUp };

// A rate the bank's answer gave as 0: never written, and named (the review note, standard error, the run
// log).
struct ZeroRate {
    QString code;
    QDate day;
    bool operator==(const ZeroRate&) const = default;
};
enum class RunOutcome { Finished, Error, Cancelled, Closed };

struct RunRecord {
    QDateTime start, end;  // local time, written with its offset
    QString version;       // the program's version
    QString osUser, host;  // who ran it (the process's user, as the system knows it) on which machine
    QString systemUser;    // the business system's user ("/u")
    QString server;        // "/server"; empty: the database is a local file
    QString database;      // "/d"
    bool unattended = false;
    RunKind kind = RunKind::Current;
    QString bank;  // code of the bank asked ("MNB", "OTP"); empty when the run got no further than start-up
    QString rateType;               // the rate type's caption; empty when the bank has only one
    std::optional<QDate> from, to;  // the range asked (history and catch-up runs)
    QStringList currencies;  // history: the codes asked; current: the codes whose bank rates were written
    WrittenRows written;
    QList<ZeroRate> zeroRates;  // rates of 0 in the bank's answer, in its order
    // Today's rates of a day several banking days before today: the bank's latest, written, but stale.
    std::optional<QDate> staleDay;
    QList<RateRevision> revisions;  // stored bank rates the bank's answer now gives otherwise (a catch-up)
    RunOutcome outcome = RunOutcome::Closed;
    std::optional<int> exitStatus;  // only with "/exitcode"
    QStringList errors;             // in the order the error list shows them
};

// The record's start: now, the program's version, the operating system's user and host, and what the
// command line says of the business system's user, the database and whether nobody is watching.
RunRecord BeginRunRecord(const QStringList& args);

// The record as one line of compact JSON with its line break; line breaks inside texts are escaped.
QByteArray RunRecordLine(const RunRecord& record);

// "ARFOLYAM_RUN_LOG" when set, else "arfolyam-runs.jsonl" in the folder of the program's own INI file.
QString RunLogPath();

// Appends line to the file at path (created when missing) in a single write; returns why it could not,
// or an empty text.
QString AppendRunLogLine(const QString& path, const QByteArray& line);

// One line for a scheduler's output, e.g. "MNB 2026.12.10-2026.12.14: 3 nap, 99 sor"; a run that did not
// finish names no range: "MNB: hiba, 0 nap, 0 sor" ("megszakítva", "bezárva").
QString RunSummaryLine(const RunRecord& record);

// The line an unattended run writes on standard error for a revision, e.g. "Eltérő banki árfolyam:
// 2026.12.10 EUR: tárolt 402,10, a bank most 402,35; a tárolt marad." (the three rates named one by one
// where they are not all equal). Values with a decimal comma and two decimals, or as many as the values
// have up to six, and more where it takes more for a stored value and the bank's that differ to read
// differently; all values of a line with the same number of decimals.
QString RevisionLine(const RateRevision& revision);

// Keeps the run's record while the run goes on and writes it once, at the end.
class RunLogger {
  public:
    RunLogger(RunRecord record, QString path) : record_(std::move(record)), path_(std::move(path)) {}
    RunRecord& record() { return record_; }
    bool written() const { return written_; }
    // Ends the record (end time, outcome) and appends it, the first time only; returns why the log could not
    // be written, or an empty text. With printSummary the summary line goes to standard output.
    // The outcome is the run's as a whole: a run that listed an error did not finish, whatever page it
    // reached, and one that a termination signal stopped before it finished was closed.
    QString Finish(RunOutcome outcome, std::optional<int> exitStatus, bool printSummary);
    // The outcome Finish records for the given one: Error when the record lists an error, Closed for an
    // unfinished run when a termination signal was asked for (interrupted).
    static RunOutcome OutcomeOf(RunOutcome outcome, const RunRecord& record, bool interrupted);

  private:
    RunRecord record_;
    QString path_;
    bool written_ = false;
};
