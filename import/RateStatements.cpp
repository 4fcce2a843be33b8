#include "RateStatements.h"

#include <exception>

#include "AppError.h"
#include "WizardInterfaces.h"

FixedBank FixedBankOf(int bank) {
    switch (bank) {
        case kBankMNB:
            return {QStringLiteral("MNB"), QStringLiteral("Magyar Nemzeti Bank")};
        case kBankOTP:
            return {QStringLiteral("OTP"), QStringLiteral("Országos TakarékPénztár")};
        default:
            throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem írhatók be.").arg(bank));
    }
}

void RequireRateDay(TDateTime rateDay, const QString& code) {
    if (rateDay != 0) return;
    throw AppError(
        QStringLiteral("A(z) %1 árfolyamának dátuma ismeretlen: a bank adatai nem tartalmaznak érvényes "
                       "árfolyamnapot, ezért az árfolyamok nem írhatók be.")
            .arg(code),
        FailureKind::Data);
}

void RateStatements::Exec(const QString& sql, const std::function<void(TvkQuery&)>& bind) {
    q_.setSQL(sql);
    if (bind) bind(q_);
    q_.execSQL(false);
    q_.clearSQL();
}

bool RateStatements::HasRow(const QString& sql, const std::function<void(TvkQuery&)>& bind) {
    q_.setSQL(sql);
    if (bind) bind(q_);
    q_.open();
    q_.First();
    const bool found = !q_.Eof();
    q_.Close();
    q_.clearSQL();
    return found;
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
}

void RateStatements::CreateHuf() {
    Exec(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('HUF', 'Magyar forint', 2)"), nullptr);
}

void RateStatements::CreateCurrency(const QString& code) {
    Exec(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES (:kod, :nev, 2)"), [&](TvkQuery& q) {
        q.ParamByName(QStringLiteral("kod")).setAsString(code.toUpper());
        q.ParamByName(QStringLiteral("nev")).setAsString(code.toLower());
    });
}

void RateStatements::WriteBankRate(TDateTime d, const QString& bank, const QString& dev,
                                   const UnitRates& rates, bool checkSameDay) {
    const TDateTime written = checkSameDay ? d : DatePart(d);
    Exec(QStringLiteral(
             "DELETE FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = :dev AND DKKOD = 'HUF'"),
         [&](TvkQuery& q) {
             q.ParamByName(QStringLiteral("dat")).setAsDateTime(written);
             q.ParamByName(QStringLiteral("bank")).setAsString(bank);
             q.ParamByName(QStringLiteral("dev")).setAsString(dev);
         });
    if (checkSameDay &&
        HasRow(QStringLiteral(
                   "SELECT * FROM ARFOLYAM WHERE CAST(DAT AS DATE) = :dat AND BANK = :bank AND DKOD = :dev "
                   "AND DKKOD = 'HUF' AND ELAD = :sale AND VESZ = :buy AND KOZEP = :middle"),
               [&](TvkQuery& q) {
                   q.ParamByName(QStringLiteral("dat")).setAsDateTime(DatePart(d));
                   q.ParamByName(QStringLiteral("bank")).setAsString(bank);
                   q.ParamByName(QStringLiteral("dev")).setAsString(dev);
                   q.ParamByName(QStringLiteral("sale")).setAsFloat(rates.sell);
                   q.ParamByName(QStringLiteral("buy")).setAsFloat(rates.buy);
                   q.ParamByName(QStringLiteral("middle")).setAsFloat(rates.middle);
               }))
        return;
    Exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                        "VALUES (:dat,:bank,:dev,'HUF',:sale,:buy,:middle)"),
         [&](TvkQuery& q) {
             q.ParamByName(QStringLiteral("dat")).setAsDateTime(written);
             q.ParamByName(QStringLiteral("bank")).setAsString(bank);
             q.ParamByName(QStringLiteral("dev")).setAsString(dev);
             q.ParamByName(QStringLiteral("sale")).setAsFloat(rates.sell);
             q.ParamByName(QStringLiteral("buy")).setAsFloat(rates.buy);
             q.ParamByName(QStringLiteral("middle")).setAsFloat(rates.middle);
         });
}

void RateStatements::WriteCrossRate(TDateTime d, const QString& bank, const QString& dev,
                                    const QString& bookCurrency, double middle) {
    auto bindKeys = [&](TvkQuery& q, TDateTime dat) {
        q.ParamByName(QStringLiteral("dat")).setAsDateTime(dat);
        q.ParamByName(QStringLiteral("bank")).setAsString(bank);
        q.ParamByName(QStringLiteral("dev")).setAsString(dev);
        q.ParamByName(QStringLiteral("konyvdev")).setAsString(bookCurrency);
    };
    Exec(QStringLiteral(
             "DELETE FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = :dev AND DKKOD = :konyvdev"),
         [&](TvkQuery& q) { bindKeys(q, d); });
    if (HasRow(QStringLiteral(
                   "SELECT * FROM ARFOLYAM WHERE CAST(DAT AS DATE) = :dat AND BANK = :bank AND DKOD = :dev "
                   "AND DKKOD = :konyvdev AND ELAD = :middle AND VESZ = :middle AND KOZEP = :middle"),
               [&](TvkQuery& q) {
                   bindKeys(q, DatePart(d));
                   q.ParamByName(QStringLiteral("middle")).setAsFloat(middle);
               }))
        return;
    Exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                        "VALUES (:dat,:bank,:dev,:konyvdev,:middle,:middle,:middle)"),
         [&](TvkQuery& q) {
             bindKeys(q, d);
             q.ParamByName(QStringLiteral("middle")).setAsFloat(middle);
         });
}

void RateStatements::WriteReversedRate(TDateTime d, const QString& bank, const QString& dev, double middle) {
    auto bindKeys = [&](TvkQuery& q, TDateTime dat) {
        q.ParamByName(QStringLiteral("dat")).setAsDateTime(dat);
        q.ParamByName(QStringLiteral("bank")).setAsString(bank);
        q.ParamByName(QStringLiteral("dev")).setAsString(dev);
    };
    Exec(QStringLiteral(
             "DELETE FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = 'HUF' AND DKKOD = :dev"),
         [&](TvkQuery& q) { bindKeys(q, d); });
    if (HasRow(QStringLiteral(
                   "SELECT * FROM ARFOLYAM WHERE CAST(DAT AS DATE) = :dat AND BANK = :bank AND DKOD = 'HUF' "
                   "AND DKKOD = :dev AND ELAD = :middle AND VESZ = :middle AND KOZEP = :middle"),
               [&](TvkQuery& q) {
                   bindKeys(q, DatePart(d));
                   q.ParamByName(QStringLiteral("middle")).setAsFloat(middle);
               }))
        return;
    Exec(QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                        "VALUES (:dat,:bank,'HUF',:dev,:middle,:middle,:middle)"),
         [&](TvkQuery& q) {
             bindKeys(q, d);
             q.ParamByName(QStringLiteral("middle")).setAsFloat(middle);
         });
}

void RateStatements::DeleteZeroDateRows() {
    Exec(QStringLiteral("DELETE FROM ARFOLYAM WHERE DAT = :dat"),
         [](TvkQuery& q) { q.ParamByName(QStringLiteral("dat")).setAsDateTime(EncodeDate(1899, 12, 30)); });
}

void RunImportTransaction(const ConnectionTarget& target, WorkHost& host, const QString& logItem,
                          const std::function<void(RateStatements&)>& body) {
    host.ShowStepRunning(1);
    BusinessDatabase business = OpenBusinessDatabase(target, host, false);
    host.ShowStepDone(1);
    host.ShowStepRunning(2);
    if (!business.connected) return;

    TvkDatabase& db = *business.database;
    std::exception_ptr failure;
    try {
        db.startTransaction(true, logItem);
        RateStatements statements(*business.query);
        body(statements);
    } catch (...) {
        failure = std::current_exception();
    }

    host.ShowStepDone(4);
    host.ShowStepRunning(5);
    host.ProcessMessages();

    // Nothing of a failed run may stay: the whole import is one transaction, rolled back on any error.
    if (!failure) {
        try {
            db.commit();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QString rollbackError;
    if (failure) {
        try {
            db.rollback();
        } catch (const std::exception& e) {
            // The layer has let go of the transaction all the same: the server drops it uncommitted.
            rollbackError = ExceptionMessage(e);
        }
    }
    business.query->Close();
    try {
        db.setConnected(false);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (!failure) return;
    if (rollbackError.isEmpty()) std::rethrow_exception(failure);
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        message = ExceptionMessage(e);
    }
    throw AppError(message + QStringLiteral("\nA visszagörgetés sem sikerült: ") + rollbackError);
}
