#include "RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h.
#include <lmcons.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

#include "Clock.h"
#include "ConsoleText.h"
#include "FormatSettings.h"
#include "ProgramPaths.h"
#include "RunInterruption.h"
#include "StartupOptions.h"

namespace {

// Local time with its offset from UTC, to the millisecond ("2026-12-14T02:00:05.120+01:00").
QJsonValue Timestamp(const QDateTime& time) {
    if (!time.isValid()) return QJsonValue::Null;
    // The offset is always written out, "+00:00" included, so every line reads the same way.
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written apart from the digits, so the absolute offset is split: -12600 seconds
    // gives 210 minutes and "-03:30".
    const int minutes = qAbs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonValue Day(const std::optional<QDate>& day) {
    // An absent day and an invalid one both become null, never an empty string.
    return day && day->isValid() ? QJsonValue(day->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QString KindName(RunKind kind) {
    // A kind added to the enum needs its own case here, or it reaches the log as an empty string.
    switch (kind) {
        case RunKind::Current:
            return QStringLiteral("current");
        case RunKind::History:
            return QStringLiteral("history");
        case RunKind::CatchUp:
            return QStringLiteral("catchup");
    }
    return {};
}

QString OutcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Finished:
            return QStringLiteral("finished");
        case RunOutcome::Error:
            return QStringLiteral("error");
        case RunOutcome::Cancelled:
            return QStringLiteral("cancelled");
        case RunOutcome::Closed:
            return QStringLiteral("closed");
    }
    return {};
}

std::optional<QDate> FirstDay(const QSet<QDate>& days) {
    // An empty set has no smallest element to dereference. The set is unordered, so the whole of
    // it is searched.
    if (days.isEmpty()) return std::nullopt;
    return *std::min_element(days.begin(), days.end());
}

std::optional<QDate> LastDay(const QSet<QDate>& days) {
    if (days.isEmpty()) return std::nullopt;
    return *std::max_element(days.begin(), days.end());
}

// The user the process runs as, from the system: the environment's USER and the like are empty under a
// service and anyone can set them.
QString OperatingSystemUser() {
#ifdef _WIN32
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size) && size > 1) return QString::fromWCharArray(name, size - 1);
    return {};
#else
    const uid_t uid = geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The local user list first, read as a file: the system's lookup loads modules at run time, which is
    // needed only for a user of a directory service.
    if (FILE* users = std::fopen("/etc/passwd", "re")) {
        while (fgetpwent_r(users, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            if (found->pw_uid == uid) break;
        std::fclose(users);
        if (found && found->pw_uid == uid && found->pw_name && *found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
    }
    found = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1048576)
        buffer.resize(buffer.size() * 2);
    // A user without an entry (a container's number of its own) is its number.
    if (found && found->pw_name && *found->pw_name) return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
#endif
}

}  // namespace

RunRecord BeginRunRecord(const QStringList& args) {
    RunRecord record;
    record.start = ClockNow();
    record.version = QStringLiteral(ARFOLYAM_VERSION);
    record.osUser = OperatingSystemUser();
    record.host = QSysInfo::machineHostName();
    // The values as the options reader takes them; the password ("/p") is never read here.
    record.systemUser = GetSwitchValue(args, QStringLiteral("/u"));
    if (record.systemUser.isEmpty()) record.systemUser = QStringLiteral("SYSDBA");
    record.server = GetSwitchValue(args, QStringLiteral("/server"));
    record.database = GetSwitchValue(args, QStringLiteral("/d"));
    record.unattended = HasSwitch(args, QStringLiteral("/silent"));
    // What the run was asked to do, for a run that ends before the window says more.
    if (record.unattended && HasSwitch(args, QStringLiteral("/history"))) record.kind = RunKind::History;
    if (record.unattended && HasSwitch(args, QStringLiteral("/catchup"))) record.kind = RunKind::CatchUp;
    return record;
}

QByteArray RunRecordLine(const RunRecord& record) {
    const WrittenRows& written = record.written;
    QJsonObject rows;
    rows.insert(QStringLiteral("bank"), written.bankRates);
    rows.insert(QStringLiteral("cross"), written.crossRates);
    rows.insert(QStringLiteral("reversed"), written.reversedRates);
    rows.insert(QStringLiteral("newCurrencies"), written.newCurrencies);
    rows.insert(QStringLiteral("newBanks"), written.newBanks);

    QJsonObject o;
    o.insert(QStringLiteral("start"), Timestamp(record.start));
    o.insert(QStringLiteral("end"), Timestamp(record.end));
    o.insert(QStringLiteral("version"), record.version);
    o.insert(QStringLiteral("osUser"), record.osUser);
    o.insert(QStringLiteral("host"), record.host);
    o.insert(QStringLiteral("user"), record.systemUser);
    o.insert(QStringLiteral("server"), record.server);
    o.insert(QStringLiteral("database"), record.database);
    o.insert(QStringLiteral("unattended"), record.unattended);
    o.insert(QStringLiteral("kind"), KindName(record.kind));
    o.insert(QStringLiteral("bank"), record.bank);
    o.insert(QStringLiteral("rateType"), record.rateType);
    o.insert(QStringLiteral("from"), Day(record.from));
    o.insert(QStringLiteral("to"), Day(record.to));
    o.insert(QStringLiteral("currencies"), QJsonArray::fromStringList(record.currencies));
    o.insert(QStringLiteral("days"), int(written.days.size()));
    o.insert(QStringLiteral("firstDay"), Day(FirstDay(written.days)));
    o.insert(QStringLiteral("lastDay"), Day(LastDay(written.days)));
    o.insert(QStringLiteral("rows"), rows);
    QJsonArray zeroRates;
    for (const ZeroRate& zero : record.zeroRates)
        zeroRates.append(
            QJsonObject{{QStringLiteral("currency"), zero.code}, {QStringLiteral("day"), Day(zero.day)}});
    o.insert(QStringLiteral("zeroRates"), zeroRates);
    o.insert(QStringLiteral("staleDay"), Day(record.staleDay));
    QJsonArray revisions;
    for (const RateRevision& revision : record.revisions) {
        auto rates = [](double sell, double buy, double middle) {
            QJsonObject values;
            // A stored NULL stays null.
            auto value = [](double v) {
                return std::isnan(v) ? QJsonValue(QJsonValue::Null) : QJsonValue(v);
            };
            values.insert(QStringLiteral("sell"), value(sell));
            values.insert(QStringLiteral("buy"), value(buy));
            values.insert(QStringLiteral("middle"), value(middle));
            return values;
        };
        QJsonObject item;
        item.insert(QStringLiteral("day"), Day(revision.day));
        item.insert(QStringLiteral("currency"), revision.currency);
        item.insert(QStringLiteral("stored"),
                    rates(revision.storedSell, revision.storedBuy, revision.storedMiddle));
        item.insert(QStringLiteral("bank"), rates(revision.bankSell, revision.bankBuy, revision.bankMiddle));
        revisions.append(item);
    }
    o.insert(QStringLiteral("revisions"), revisions);
    o.insert(QStringLiteral("outcome"), OutcomeName(record.outcome));
    o.insert(QStringLiteral("exitStatus"),
             record.exitStatus ? QJsonValue(*record.exitStatus) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("errors"), QJsonArray::fromStringList(record.errors));
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QString RunLogPath() {
    const QString set = qEnvironmentVariable("ARFOLYAM_RUN_LOG");
    // A path in the environment is used as it stands. Otherwise the log lies beside the program's
    // INI file, in the folder ProgramIniPath() creates when needed.
    if (!set.isEmpty()) return set;
    return QFileInfo(ProgramIniPath()).dir().filePath(QStringLiteral("arfolyam-runs.jsonl"));
}

namespace {
QString CannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("A futásnapló nem írható (%1): %2").arg(QDir::toNativeSeparators(path), reason);
}
}  // namespace

#ifdef Q_OS_WIN
// Qt opens a file for appending on Windows by seeking to its end, which another run may pass between the
// seek and the write; a handle with append access (and no other write access) has every write land at the
// end. The runs also take turns on a lock of one byte far past any end of the file, so a line is written
// as one piece even where a file system does not append atomically (Wine does not), and the lines stay
// readable meanwhile. Where no lock can be had (a share without locks) the line is appended anyway.
QString AppendRunLogLine(const QString& path, const QByteArray& line) {
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()),
                                    FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CannotWrite(path, qt_error_string(int(GetLastError())));
    OVERLAPPED turn{};
    turn.Offset = 0xFFFFFFFF;
    turn.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    DWORD written = 0;
    const bool ok = WriteFile(file, line.constData(), DWORD(line.size()), &written, nullptr) &&
                    written == DWORD(line.size());
    const DWORD error = GetLastError();
    if (locked) UnlockFileEx(file, 0, 1, 0, &turn);
    CloseHandle(file);
    if (!ok) return CannotWrite(path, qt_error_string(int(error)));
    return {};
}
#else
QString AppendRunLogLine(const QString& path, const QByteArray& line) {
    // Unbuffered: the whole line reaches the system in one write, which appends it as one piece even while
    // another run appends to the same file (O_APPEND).
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return CannotWrite(path, file.errorString());
    const qint64 count = file.write(line);
    if (count != line.size()) return CannotWrite(path, file.errorString());
    return {};
}
#endif

QString RunSummaryLine(const RunRecord& record) {
    QString range;
    const auto text = [](const QDate& day) { return day.toString(QStringLiteral("yyyy.MM.dd")); };
    std::optional<QDate> from = record.from, to = record.to;
    // A current run asks for no range: the days it wrote stand for it.
    if (!from || !to) {
        from = FirstDay(record.written.days);
        to = LastDay(record.written.days);
    }
    // Only a finished run has written what its range says.
    if (from && to && record.outcome == RunOutcome::Finished)
        range = *from == *to ? text(*from) : text(*from) + QLatin1Char('-') + text(*to);

    QString line = record.bank.isEmpty() ? QStringLiteral("-") : record.bank;
    if (!range.isEmpty()) line += QLatin1Char(' ') + range;
    line += QStringLiteral(": ");
    switch (record.outcome) {
        case RunOutcome::Finished:
            break;
        case RunOutcome::Error:
            line += QStringLiteral("hiba, ");
            break;
        case RunOutcome::Cancelled:
            line += QStringLiteral("megszakítva, ");
            break;
        case RunOutcome::Closed:
            line += QStringLiteral("bezárva, ");
            break;
    }
    return line +
           QStringLiteral("%1 nap, %2 sor").arg(record.written.days.size()).arg(record.written.rateRows());
}

RunOutcome RunLogger::OutcomeOf(RunOutcome outcome, const RunRecord& record, bool interrupted) {
    if (outcome == RunOutcome::Finished && !record.errors.isEmpty()) outcome = RunOutcome::Error;
    if (outcome != RunOutcome::Finished && interrupted) outcome = RunOutcome::Closed;
    return outcome;
}

QString RevisionLine(const RateRevision& r) {
    const double stored[] = {r.storedSell, r.storedBuy, r.storedMiddle};
    const double bank[] = {r.bankSell, r.bankBuy, r.bankMiddle};
    int decimals = 2;
    for (int i = 0; i < 3; ++i)
        if (!std::isnan(stored[i]) && !std::isnan(bank[i]))
            decimals = std::max(decimals, DecimalsToTellApart(stored[i], bank[i]));
    // A stored NULL is not a number: it reads "üres", and two of them are alike.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    auto text = [&](double value) {
        return std::isnan(value) ? QStringLiteral("üres") : DecimalCommaText(value, decimals);
    };
    // One value where each side's three rates are one (a middle rate only), else the three named.
    const bool single = same(stored[0], stored[2]) && same(stored[1], stored[2]) && same(bank[0], bank[2]) &&
                        same(bank[1], bank[2]);
    auto side = [&](const double* values) {
        if (single) return text(values[2]);
        return QStringLiteral("eladási %1, vételi %2, közép %3")
            .arg(text(values[0]), text(values[1]), text(values[2]));
    };
    return QStringLiteral("Eltérő banki árfolyam: %1 %2: tárolt %3, a bank most %4; a tárolt marad.")
        .arg(r.day.toString(QStringLiteral("yyyy.MM.dd")), r.currency, side(stored), side(bank));
}

QString RunLogger::Finish(RunOutcome outcome, std::optional<int> exitStatus, bool printSummary) {
    if (written_) return {};
    written_ = true;
    record_.end = ClockNow();
    record_.outcome = OutcomeOf(outcome, record_, InterruptionRequested());
    record_.exitStatus = exitStatus;
    const QString failure = AppendRunLogLine(path_, RunRecordLine(record_));
    if (printSummary) {
        WriteStandardStream(StandardStream::Output, RunSummaryLine(record_) + QLatin1Char('\n'));
    }
    return failure;
}
