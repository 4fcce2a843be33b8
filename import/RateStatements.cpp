#include "RateStatements.h"

#include <exception>
#include <optional>

#include "AppError.h"
#include "ConcurrentWrites.h"
#include "RunInterruption.h"
#include "WizardWork.h"

void RequireRateDay(TDateTime rateDay, const QString& code) {
    if (rateDay != 0) return;
    throw AppError(
        QStringLiteral("A(z) %1 árfolyamának dátuma ismeretlen: a bank adatai nem tartalmaznak érvényes "
                       "árfolyamnapot, ezért az árfolyamok nem írhatók be.")
            .arg(code),
        FailureKind::Data);
}

void RateStatements::Exec(const QString& sql, const std::function<void(TvkQuery&)>& bind) {
    ThrowIfInterrupted();
    q_.setSQL(sql);
    if (bind) bind(q_);
    q_.execSQL(false);
    q_.clearSQL();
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
    Exec(QStringLiteral("INSERT INTO VHELY (KOD,NEV) VALUES (:kod,:nev)"), [&](TvkQuery& q) {
        q.ParamByName(QStringLiteral("kod")).setAsString(fixed.code);
        q.ParamByName(QStringLiteral("nev")).setAsString(fixed.name);
    });
    ++written_.newBanks;
}

void RateStatements::CreateHuf() {
    Exec(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('HUF', 'Magyar forint', 2)"), nullptr);
    ++written_.newCurrencies;
}

void RateStatements::CreateCurrency(const QString& code) {
    Exec(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES (:kod, :nev, 2)"), [&](TvkQuery& q) {
        q.ParamByName(QStringLiteral("kod")).setAsString(code.toUpper());
        q.ParamByName(QStringLiteral("nev")).setAsString(code.toLower());
    });
    ++written_.newCurrencies;
}

bool RateStatements::WriteRate(const RateRowKey& key, const UnitRates& rates, bool checkSameDay) {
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
    insertRow_->execSQL(false);
    written_.days.insert(DateOf(key.dat));
    return true;
}

void RateStatements::WriteBankRate(TDateTime d, const QString& bank, const QString& dev,
                                   const UnitRates& rates, bool checkSameDay) {
    if (!WriteRate({checkSameDay ? d : DatePart(d), bank, dev, QStringLiteral("HUF")}, rates, checkSameDay))
        return;
    ++written_.bankRates;
    if (!written_.currencies.contains(dev)) written_.currencies << dev;
}

void RateStatements::WriteCrossRate(TDateTime d, const QString& bank, const QString& dev,
                                    const QString& bookCurrency, double middle) {
    if (WriteRate({d, bank, dev, bookCurrency}, {middle, middle, middle}, true)) ++written_.crossRates;
}

void RateStatements::WriteReversedRate(TDateTime d, const QString& bank, const QString& dev, double middle) {
    if (WriteRate({d, bank, QStringLiteral("HUF"), dev}, {middle, middle, middle}, true))
        ++written_.reversedRates;
}

void RateStatements::Count(const FormedRateRow& row) {
    switch (row.kind) {
        case RateRowKind::Bank:
            ++written_.bankRates;
            if (!written_.currencies.contains(row.key.dkod)) written_.currencies << row.key.dkod;
            break;
        case RateRowKind::Cross:
            ++written_.crossRates;
            break;
        case RateRowKind::Reversed:
            ++written_.reversedRates;
            break;
    }
}

void RateStatements::WriteFormedRow(const FormedRateRow& row) {
    if (WriteRate(row.key, row.rates, row.kind != RateRowKind::Bank)) Count(row);
}

void RateStatements::InsertNewRow(const FormedRateRow& row) {
    Exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                        "VALUES (:dat,:bank,:dkod,:dkkod,:sale,:buy,:middle)"),
         [&](TvkQuery& q) {
             q.ParamByName(QStringLiteral("dat")).setAsDateTime(row.key.dat);
             q.ParamByName(QStringLiteral("bank")).setAsString(row.key.bank);
             q.ParamByName(QStringLiteral("dkod")).setAsString(row.key.dkod);
             q.ParamByName(QStringLiteral("dkkod")).setAsString(row.key.dkkod);
             q.ParamByName(QStringLiteral("sale")).setAsFloat(row.rates.sell);
             q.ParamByName(QStringLiteral("buy")).setAsFloat(row.rates.buy);
             q.ParamByName(QStringLiteral("middle")).setAsFloat(row.rates.middle);
         });
    written_.days.insert(DateOf(row.key.dat));
    Count(row);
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
        rate.rates = {q_.FieldByName(QStringLiteral("ELAD")).AsFloat(),
                      q_.FieldByName(QStringLiteral("VESZ")).AsFloat(),
                      q_.FieldByName(QStringLiteral("KOZEP")).AsFloat()};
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
    BusinessDatabase business = OpenBusinessDatabase(target, report, false);
    progress.ShowStepDone(kImportConnect);
    progress.ShowStepRunning(kImportCheckCurrencies);
    if (!business.connected) return;

    // Nothing of a failed run may stay: the whole import is one transaction, kept only when every statement
    // succeeded. The guard rolls back on any way out, before the connection is closed. A run that met
    // another's writes does it all again once the other has committed.
    TvkDatabase& db = *business.database;
    RetryOnConcurrentWrites([&] {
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
    });
    business.query->Close();
    db.setConnected(false);
}
