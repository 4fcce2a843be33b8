#include "RateStatements.h"

#include <exception>
#include <limits>
#include <optional>

#include "AppError.h"
#include "ConcurrentWrites.h"
#include "FbClient.h"
#include "RunInterruption.h"
#include "WizardWork.h"

// Day 0 is the date type's zero, 30 December 1899, and stands here for a rate without a day;
// DeleteZeroDateRows removes rows stored under that same date.
void RequireRateDay(TDateTime rateDay, const QString& code) {
    if (rateDay != 0) return;
    throw AppError(
        QStringLiteral("A(z) %1 árfolyamának dátuma ismeretlen: a bank adatai nem tartalmaznak érvényes "
                       "árfolyamnapot, ezért az árfolyamok nem írhatók be.")
            .arg(code),
        FailureKind::Data);
}

// bind may be null for a statement without parameters. The interruption check comes first, so a
// stop request surfaces between two statements as an exception and the transaction around them is
// rolled back.
void RateStatements::Exec(const QString& sql, const std::function<void(TvkQuery&)>& bind) {
    ThrowIfInterrupted();
    q_.setSQL(sql);
    if (bind) bind(q_);
    q_.execSQL(false);
    q_.clearSQL();
}

namespace {

// No committed row holds the key: another transaction's write not committed yet, or nothing at all (the
// server refused the row for another unique key of it). A read that may not read past uncommitted writes
// meets the other's write as a conflict. A server that reads past them regardless (read consistency)
// cannot tell: the key is taken for another's, as it most likely is.
KeyHolder UncommittedHolderOf(TvkDatabase& db, const QString& lookup,
                              const std::function<void(TvkQuery&)>& bind) {
    KeyHolder holder = KeyHolder::Known;
    db.setUncommittedWritesBlockReads(true);
    try {
        db.startTransaction(true, QStringLiteral("KeyHolder"));
        try {
            TvkQuery look;
            look.setDatabase(&db);
            look.setTransaction(&db);
            look.setSQL(lookup);
            bind(look);
            look.open();
            look.Close();
            // Firebird numbers read consistency 4; the modes that let a read meet another's write are 2
            // and 3.
            TvkQuery mode;
            mode.setDatabase(&db);
            mode.setTransaction(&db);
            mode.setSQL(
                QStringLiteral("SELECT MON$ISOLATION_MODE AS MODE FROM MON$TRANSACTIONS "
                               "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"));
            mode.open();
            mode.First();
            const bool readsPast = mode.Eof() || mode.FieldByName(QStringLiteral("MODE")).AsInteger() != 3;
            mode.Close();
            holder = readsPast ? KeyHolder::Uncommitted : KeyHolder::Nobody;
        } catch (const DatabaseError& e) {
            holder = IsLockConflict(e) ? KeyHolder::Uncommitted : KeyHolder::Known;
        } catch (const std::exception&) {
            holder = KeyHolder::Known;
        }
        db.rollback();
    } catch (const std::exception&) {
        // Who holds it cannot be told: the failure is reported as it is.
    }
    db.setUncommittedWritesBlockReads(false);
    return holder;
}

}  // namespace

void RateStatements::ExecInsert(TvkQuery& q, const QString& lookup, std::function<void(TvkQuery&)> bind,
                                std::function<bool(const QString& stored)> known,
                                const QString& explanation) {
    try {
        q.execSQL(false);
    } catch (const DatabaseError& e) {
        if (!IsUniqueKeyViolation(e)) throw;
        TvkDatabase* db = &db_;
        throw InsertKeyTaken(e, explanation, [db, lookup, bind = std::move(bind), known = std::move(known)] {
            try {
                TvkQuery look;
                look.setDatabase(db);
                look.setSQL(lookup);
                bind(look);
                look.open();
                look.First();
                const bool found = !look.Eof();
                const QString stored =
                    found ? look.FieldByName(QStringLiteral("HOLDER")).AsString() : QString();
                look.Close();
                if (found) return known(stored) ? KeyHolder::Known : KeyHolder::New;
            } catch (const std::exception&) {
                // Who holds it cannot be told: the failure is reported as it is.
                return KeyHolder::Known;
            }
            return UncommittedHolderOf(*db, lookup, bind);
        });
    }
}

QString RateStatements::ExactKeyOf(const RateRowKey& key) {
    // The server keeps a time to a tenth of a millisecond; whole milliseconds tell this run's dates apart.
    return QString::number(qRound64(key.dat * 86400000.0)) + QLatin1Char('|') + key.bank + QLatin1Char('|') +
           key.dkod + QLatin1Char('|') + key.dkkod;
}

void RateStatements::Inserted(const RateRowKey& key, RateRowKind kind) {
    inserted_.insert(ExactKeyOf(key), {kind, DateOf(key.dat), key.dkod});
    if (kind == RateRowKind::Bank && !currencies_.contains(key.dkod)) currencies_ << key.dkod;
}

WrittenRows RateStatements::Written() const {
    WrittenRows written;
    written.newCurrencies = newCurrencies_;
    written.newBanks = newBanks_;
    QSet<QString> priced;
    for (const InsertedRow& row : inserted_) {
        written.days.insert(row.day);
        switch (row.kind) {
            case RateRowKind::Bank:
                ++written.bankRates;
                priced.insert(row.code);
                break;
            case RateRowKind::Cross:
                ++written.crossRates;
                break;
            case RateRowKind::Reversed:
                ++written.reversedRates;
                break;
        }
    }
    for (const QString& code : currencies_)
        if (priced.contains(code)) written.currencies << code;
    return written;
}

QStringList RateStatements::CurrencyCodes(bool& hufExists) {
    hufExists = false;
    QStringList codes;
    q_.setSQL(QStringLiteral("SELECT KOD FROM DEVIZA"));
    q_.open();
    for (q_.First(); !q_.Eof(); q_.Next()) {
        const QString code = q_.FieldByName(QStringLiteral("KOD")).AsString();
        if (code.toUpper() == QLatin1String("HUF")) hufExists = true;
        codes << code;
    }
    q_.Close();
    q_.clearSQL();
    codesRead_ = codes;
    return codes;
}

QString RateStatements::BookCurrency() {
    q_.setSQL(QStringLiteral("SELECT KONYVDEV FROM CNFKOZOS"));
    q_.open();
    q_.First();
    QString code;
    if (!q_.Eof()) code = q_.FieldByName(QStringLiteral("KONYVDEV")).AsString();
    q_.Close();
    q_.clearSQL();
    // No settings row, an empty value or blanks count as forint book-keeping, for which the
    // imports form no cross rates. Any other code is returned as stored, untrimmed.
    if (code.trimmed().isEmpty()) code = QStringLiteral("HUF");
    return code;
}

void RateStatements::RegisterBank(const QString& code, const FixedBank& fixed) {
    q_.setSQL(QStringLiteral("SELECT COUNT(*) FROM VHELY WHERE KOD = :kod"));
    q_.ParamByName(QStringLiteral("kod")).setAsString(code);
    q_.open();
    q_.First();
    const int count = q_.Eof() ? 0 : q_.FieldByName(QStringLiteral("COUNT")).AsInteger();
    q_.Close();
    q_.clearSQL();
    if (count == 1) return;
    ThrowIfInterrupted();
    q_.setSQL(QStringLiteral("INSERT INTO VHELY (KOD,NEV) VALUES (:kod,:nev)"));
    q_.ParamByName(QStringLiteral("kod")).setAsString(fixed.code);
    q_.ParamByName(QStringLiteral("nev")).setAsString(fixed.name);
    // The count looked for the fixed row's key only when it is the code asked for; a fixed row stored
    // under another code than the one asked was never looked for, and every attempt would meet it again.
    const bool looked = count == 0 && code == fixed.code;
    const QString fixedCode = fixed.code;
    const QString explanation =
        code == fixed.code
            ? QStringLiteral(
                  "A(z) „%1” kódú bank (%2) nem vehető fel a VHELY táblába, mert a tábla már "
                  "tartalmaz „%1” kódú sort.")
                  .arg(fixed.code, fixed.name)
            : QStringLiteral(
                  "A kiválasztott „%1” bankkód nem szerepel a VHELY táblában, ezért a program a "
                  "bankot „%2” kóddal (%3) venné fel, de a VHELY táblában már van „%2” kódú sor. "
                  "Válasszon a listából olyan bankot, amelynek a kódja pontosan így szerepel a VHELY "
                  "táblában.")
                  .arg(code, fixed.code, fixed.name);
    ExecInsert(
        q_, QStringLiteral("SELECT KOD AS HOLDER FROM VHELY WHERE KOD = :kod"),
        [fixedCode](TvkQuery& q) { q.ParamByName(QStringLiteral("kod")).setAsString(fixedCode); },
        [looked](const QString&) { return !looked; }, explanation);
    q_.clearSQL();
    ++newBanks_;
}

void RateStatements::CreateHuf() {
    ThrowIfInterrupted();
    q_.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('HUF', 'Magyar forint', 2)"));
    InsertCurrencyRow(QStringLiteral("HUF"));
}

void RateStatements::CreateCurrency(const QString& code) {
    ThrowIfInterrupted();
    q_.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES (:kod, :nev, 2)"));
    q_.ParamByName(QStringLiteral("kod")).setAsString(code.toUpper());
    q_.ParamByName(QStringLiteral("nev")).setAsString(code.toLower());
    InsertCurrencyRow(code.toUpper());
}

void RateStatements::InsertCurrencyRow(const QString& code) {
    // The import creates a code only when it was not among the codes read: a row holding the key now that
    // was among them (a code the server counts as the same) was there before, and would be met again.
    const QStringList read = codesRead_;
    ExecInsert(
        q_, QStringLiteral("SELECT KOD AS HOLDER FROM DEVIZA WHERE KOD = :kod"),
        [code](TvkQuery& q) { q.ParamByName(QStringLiteral("kod")).setAsString(code); },
        [read](const QString& stored) { return read.contains(stored); });
    q_.clearSQL();
    ++newCurrencies_;
}

bool RateStatements::WriteRate(const RateRowKey& key, const UnitRates& rates, bool checkSameDay,
                               RateRowKind kind) {
    // Every row is a safe point to stop at: the transaction is rolled back on the way out.
    ThrowIfInterrupted();
    if (!deleteRow_) {
        deleteRow_ = std::make_unique<TvkQuery>();
        deleteRow_->setDatabase(&db_);
        deleteRow_->setSQL(QStringLiteral(
            "DELETE FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = :dkod AND DKKOD = :dkkod"));
        // The day as a range of the key's first column, so that the check is answered from the primary key;
        // BANK is compared as an expression, or the server would also walk every row of the bank through
        // the index of its foreign key.
        sameDay_ = std::make_unique<TvkQuery>();
        sameDay_->setDatabase(&db_);
        sameDay_->setSQL(QStringLiteral(
            "SELECT 1 FROM ARFOLYAM WHERE DAT >= :day AND DAT < :nextDay AND BANK || '' = :bank "
            "AND DKOD = :dkod AND DKKOD = :dkkod AND ELAD = :sale AND VESZ = :buy "
            "AND KOZEP = :middle"));
        insertRow_ = std::make_unique<TvkQuery>();
        insertRow_->setDatabase(&db_);
        insertRow_->setSQL(
            QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                           "VALUES (:dat,:bank,:dkod,:dkkod,:sale,:buy,:middle)"));
    }
    auto bindKey = [&](TvkQuery& q) {
        q.ParamByName(QStringLiteral("bank")).setAsString(key.bank);
        q.ParamByName(QStringLiteral("dkod")).setAsString(key.dkod);
        q.ParamByName(QStringLiteral("dkkod")).setAsString(key.dkkod);
    };
    auto bindValues = [&](TvkQuery& q) {
        q.ParamByName(QStringLiteral("sale")).setAsFloat(rates.sell);
        q.ParamByName(QStringLiteral("buy")).setAsFloat(rates.buy);
        q.ParamByName(QStringLiteral("middle")).setAsFloat(rates.middle);
    };

    deleteRow_->ParamByName(QStringLiteral("dat")).setAsDateTime(key.dat);
    bindKey(*deleteRow_);
    deleteRow_->execSQL(false);
    // A row of this key that the run inserted earlier (two rate days moved onto one stored day) is gone.
    inserted_.remove(ExactKeyOf(key));

    if (checkSameDay) {
        const TDateTime day = DatePart(key.dat);
        sameDay_->ParamByName(QStringLiteral("day")).setAsDateTime(day);
        sameDay_->ParamByName(QStringLiteral("nextDay")).setAsDateTime(day + 1);
        bindKey(*sameDay_);
        bindValues(*sameDay_);
        sameDay_->open();
        const bool found = !sameDay_->Eof();
        sameDay_->Close();
        if (found) return false;
    }

    insertRow_->ParamByName(QStringLiteral("dat")).setAsDateTime(key.dat);
    bindKey(*insertRow_);
    bindValues(*insertRow_);
    // The key was deleted just before: a row holding it now is another transaction's.
    ExecInsert(*insertRow_, RowLookup(), BindRowKey(key), [](const QString&) { return false; });
    Inserted(key, kind);
    return true;
}

void RateStatements::WriteBankRate(TDateTime d, const QString& bank, const QString& dev,
                                   const UnitRates& rates, bool checkSameDay) {
    WriteRate({checkSameDay ? d : DatePart(d), bank, dev, QStringLiteral("HUF")}, rates, checkSameDay,
              RateRowKind::Bank);
}

void RateStatements::WriteCrossRate(TDateTime d, const QString& bank, const QString& dev,
                                    const QString& bookCurrency, double middle) {
    WriteRate({d, bank, dev, bookCurrency}, {middle, middle, middle}, true, RateRowKind::Cross);
}

void RateStatements::WriteReversedRate(TDateTime d, const QString& bank, const QString& dev, double middle) {
    WriteRate({d, bank, QStringLiteral("HUF"), dev}, {middle, middle, middle}, true, RateRowKind::Reversed);
}

void RateStatements::WriteFormedRow(const FormedRateRow& row) {
    WriteRate(row.key, row.rates, row.kind != RateRowKind::Bank, row.kind);
}

QString RateStatements::RowLookup() {
    return QStringLiteral(
        "SELECT BANK AS HOLDER FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = :dkod AND DKKOD = "
        ":dkkod");
}

std::function<void(TvkQuery&)> RateStatements::BindRowKey(const RateRowKey& key) {
    return [key](TvkQuery& q) {
        q.ParamByName(QStringLiteral("dat")).setAsDateTime(key.dat);
        q.ParamByName(QStringLiteral("bank")).setAsString(key.bank);
        q.ParamByName(QStringLiteral("dkod")).setAsString(key.dkod);
        q.ParamByName(QStringLiteral("dkkod")).setAsString(key.dkkod);
    };
}

void RateStatements::InsertNewRow(const FormedRateRow& row) {
    ThrowIfInterrupted();
    q_.setSQL(
        QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                       "VALUES (:dat,:bank,:dkod,:dkkod,:sale,:buy,:middle)"));
    BindRowKey(row.key)(q_);
    q_.ParamByName(QStringLiteral("sale")).setAsFloat(row.rates.sell);
    q_.ParamByName(QStringLiteral("buy")).setAsFloat(row.rates.buy);
    q_.ParamByName(QStringLiteral("middle")).setAsFloat(row.rates.middle);
    // Only keys not among the stored ones read are inserted: a row holding one now is another's.
    ExecInsert(q_, RowLookup(), BindRowKey(row.key), [](const QString&) { return false; });
    q_.clearSQL();
    Inserted(row.key, row.kind);
}

QString RateStatements::StoredKeyOf(TDateTime dat, const QString& dkod, const QString& dkkod) {
    return QString::number(static_cast<qint64>(DatePart(dat))) + QLatin1Char('|') + dkod.trimmed().toUpper() +
           QLatin1Char('|') + dkkod.trimmed().toUpper();
}

QHash<QString, QList<RateStatements::StoredRate>> RateStatements::StoredRates(const QString& bank,
                                                                              TDateTime first,
                                                                              TDateTime last) {
    QHash<QString, QList<StoredRate>> stored;
    q_.setSQL(
        QStringLiteral("SELECT DAT, DKOD, DKKOD, ELAD, VESZ, KOZEP FROM ARFOLYAM WHERE BANK = :bank "
                       "AND DAT >= :first AND DAT < :after ORDER BY DAT"));
    q_.ParamByName(QStringLiteral("bank")).setAsString(bank);
    q_.ParamByName(QStringLiteral("first")).setAsDateTime(DatePart(first));
    q_.ParamByName(QStringLiteral("after")).setAsDateTime(DatePart(last) + 1);
    q_.open();
    for (q_.First(); !q_.Eof(); q_.Next()) {
        const TDateTime dat = q_.FieldByName(QStringLiteral("DAT")).AsDateTime();
        StoredRate rate;
        rate.dat = dat;
        // A price stored as NULL is no price: not a number, so that it equals none of the bank's and a
        // report says it is empty rather than 0.
        auto price = [this](const char* column) {
            const auto& field = q_.FieldByName(QString::fromLatin1(column));
            return field.IsNull() ? std::numeric_limits<double>::quiet_NaN() : field.AsFloat();
        };
        rate.rates = {price("ELAD"), price("VESZ"), price("KOZEP")};
        stored[StoredKeyOf(dat, q_.FieldByName(QStringLiteral("DKOD")).AsString(),
                           q_.FieldByName(QStringLiteral("DKKOD")).AsString())]
            .append(rate);
    }
    q_.Close();
    q_.clearSQL();
    return stored;
}

void RateStatements::DeleteZeroDateRows() {
    Exec(QStringLiteral("DELETE FROM ARFOLYAM WHERE DAT = :dat"),
         [](TvkQuery& q) { q.ParamByName(QStringLiteral("dat")).setAsDateTime(EncodeDate(1899, 12, 30)); });
}

namespace {

// Step 4 done and 5 running: the import's statements are over, whichever way they ended.
void ShowClosingSteps(ProgressSink& progress) {
    progress.ShowStepDone(kImportWriteRates);
    progress.ShowStepRunning(kImportDisconnect);
}

// Called while a failure is being handled: rolls back and passes the failure on; a rollback that fails as
// well is named after it.
[[noreturn]] void RollBackAndRethrow(TvkTransactionGuard& transaction) {
    QString rollbackError;
    try {
        transaction.rollback();
    } catch (const std::exception& e) {
        // The layer has let go of the transaction all the same: the server drops it uncommitted.
        rollbackError = ExceptionMessage(e);
    }
    // The bare throw keeps the original exception type, which RetryOnConcurrentWrites needs to
    // recognise a conflict. The AppError thrown at the end is not a DatabaseError, so a failed
    // rollback also ends the retries.
    if (rollbackError.isEmpty()) throw;
    QString message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = ExceptionMessage(e);
    } catch (...) {
    }
    throw AppError(message + QStringLiteral("\nA visszagörgetés sem sikerült: ") + rollbackError);
}

}  // namespace

void RunImportTransaction(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                          const QString& logItem, const std::function<void(RateStatements&)>& body) {
    progress.ShowStepRunning(kImportConnect);
    BusinessDatabase business = OpenBusinessDatabase(target, report, false, &progress);
    progress.ShowStepDone(kImportConnect);
    progress.ShowStepRunning(kImportCheckCurrencies);
    if (!business.connected) return;

    // Nothing of a failed run may stay: the whole import is one transaction, kept only when every statement
    // succeeded. The guard rolls back on any way out, before the connection is closed. A run that met
    // another's writes does it all again once the other has committed.
    TvkDatabase& db = *business.database;
    RetryOnConcurrentWrites(
        [&] {
            std::optional<TvkTransactionGuard> transaction;
            WrittenRows written;
            try {
                ThrowIfInterrupted();
                transaction.emplace(db, logItem);
                RateStatements statements(db, *business.query);
                body(statements);
                written = statements.Written();
                // The last safe point: once committed, the run has written its rates.
                ThrowIfInterrupted();
            } catch (...) {
                ShowClosingSteps(progress);
                if (transaction) RollBackAndRethrow(*transaction);
                throw;
            }
            ShowClosingSteps(progress);
            transaction->commit();
            report.written = written;
        },
        [&progress](int milliseconds) { progress.Pause(milliseconds); });
    business.query->Close();
    db.setConnected(false);
}
