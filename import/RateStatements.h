#pragma once
// The statements both imports run, and the frame that runs an import in one transaction.
// Internal to the import library.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "BusinessDatabase.h"
#include "CurrencyObjects.h"
#include "FormatSettings.h"
#include "WrittenRows.h"

class ProgressSink;
struct WorkResult;

// The VHELY row written for a bank that is not registered yet, and what the bank calls its one rate where
// sell, buy and middle are one (SourceInfo::rateName; empty: they are named by kind).
struct FixedBank {
    QString code;
    QString name;
    QString rateName{};
};

// A rate whose day the bank's data did not give (day 0) cannot be stored: moved onto a banking day it
// would land in January 1900, out of reach of the zero-date cleanup. Raises AppError naming the currency.
void RequireRateDay(TDateTime rateDay, const QString& code);

// The key of an ARFOLYAM row: date, bank, priced currency, quote currency.
struct RateRowKey {
    TDateTime dat = 0;
    QString bank;
    QString dkod;
    QString dkkod;
};

// The three kinds of rate row an import writes.
enum class RateRowKind { Bank, Cross, Reversed };

// One rate row an import would write: its key, its three values and its kind.
struct FormedRateRow {
    RateRowKind kind = RateRowKind::Bank;
    RateRowKey key;
    UnitRates rates;
};

// The statements of one import on its connection. The rate rows go through three statements prepared once
// per run; everything else through the run's query, whose text is cleared after each.
// Codes, names and dates always travel as parameters.
class RateStatements {
  public:
    RateStatements(TvkDatabase& db, TvkQuery& query) : db_(db), q_(query) {}

    // Every DEVIZA code as stored, in the order read; hufExists tells whether one of them is HUF in any case.
    QStringList CurrencyCodes(bool& hufExists);
    // KONYVDEV of the first CNFKOZOS row; HUF when there is none or it is blank.
    QString BookCurrency();
    // Inserts the fixed row unless exactly one VHELY row carries code.
    void RegisterBank(const QString& code, const FixedBank& fixed);
    void CreateHuf();
    void CreateCurrency(const QString& code);  // upper-cased code, lower-cased code as name, 2 decimals

    // Replaces the row of key: deletes it, then inserts the three rates. With checkSameDay, a row of the same
    // day, bank and currencies with the same three values keeps the new one from being inserted. True when
    // the row was inserted. A row of key this run inserted before is gone either way: what the run counts
    // is what the database holds afterwards.
    bool WriteRate(const RateRowKey& key, const UnitRates& rates, bool checkSameDay, RateRowKind kind);

    // Replaces the bank rate of dev on d. With checkSameDay, a row of the same day with the same three
    // values keeps the new one from being inserted; without it the date part of d is written.
    void WriteBankRate(TDateTime d, const QString& bank, const QString& dev, const UnitRates& rates,
                       bool checkSameDay);
    // Cross rate: dev quoted in the book-keeping currency; reversed rate: one forint in dev. Both checked.
    void WriteCrossRate(TDateTime d, const QString& bank, const QString& dev, const QString& bookCurrency,
                        double middle);
    void WriteReversedRate(TDateTime d, const QString& bank, const QString& dev, double middle);
    // Writes row as the history import does: a bank rate replaces the row of its key, a cross or reversed
    // rate is only added when no row of its day holds the same values.
    void WriteFormedRow(const FormedRateRow& row);
    // Inserts a row whose key is known not to be stored; nothing stored is deleted or changed.
    void InsertNewRow(const FormedRateRow& row);
    // One stored row of a key: its date-time and its three values.
    struct StoredRate {
        TDateTime dat = 0;
        UnitRates rates;
    };
    // The rows of the bank dated from first to last (both days whole) by key (StoredKeyOf), each key's rows
    // in the order of their date-time; read in one query.
    QHash<QString, QList<StoredRate>> StoredRates(const QString& bank, TDateTime first, TDateTime last);
    // What a key is compared by: its day, whatever the time, and the two currencies in any case, without
    // surrounding blanks (DEVIZA's "usd" and the bank's USD are one currency).
    static QString StoredKeyOf(TDateTime dat, const QString& dkod, const QString& dkkod);

    // Rows dated 1899-12-30 are leftovers of records without a date.
    void DeleteZeroDateRows();

    // The rows this run's statements inserted so far and that are still there (a later statement of the
    // run may have replaced one), by kind.
    WrittenRows Written() const;

  private:
    // A rate row this run inserted: what it is counted as.
    struct InsertedRow {
        RateRowKind kind = RateRowKind::Bank;
        QDate day;
        QString code;  // the priced currency of a bank rate
    };
    static QString ExactKeyOf(const RateRowKey& key);
    // The statement that reads the row of a key, and what binds the key to it.
    static QString RowLookup();
    static std::function<void(TvkQuery&)> BindRowKey(const RateRowKey& key);
    // Executes the DEVIZA insert of the run's query for code.
    void InsertCurrencyRow(const QString& code);
    void Inserted(const RateRowKey& key, RateRowKind kind);
    // Executes the insert of q. A key the server finds taken leaves as InsertKeyTaken, whose holder is
    // read, once the attempt is rolled back, by lookup (a SELECT of the key's row, its first column the
    // stored key) with its parameters set by bind; known tells of the stored key whether this attempt saw
    // it when it made sure the key was free (or never looked for it). explanation, when given, says in the
    // user's words which row met a stored one, for when no other run's write is to blame.
    void ExecInsert(TvkQuery& q, const QString& lookup, std::function<void(TvkQuery&)> bind,
                    std::function<bool(const QString& stored)> known, const QString& explanation = {});
    void Exec(const QString& sql, const std::function<void(TvkQuery&)>& bind);
    TvkDatabase& db_;
    TvkQuery& q_;
    std::unique_ptr<TvkQuery> deleteRow_, sameDay_, insertRow_;
    QHash<QString, InsertedRow> inserted_;  // by ExactKeyOf
    QStringList currencies_;                // codes of bank rates inserted, in the order first inserted
    QStringList codesRead_;                 // DEVIZA's codes as CurrencyCodes read them
    int newCurrencies_ = 0;
    int newBanks_ = 0;
};

// Steps 1 and 2 marks, connect, then body inside one transaction: committed when body returns, rolled back
// when anything throws (the error then leaves with its message). Step 4 done and 5 running at the end; the
// connection is closed either way. The rows written go into report's count only once committed. A failed
// connect is reported in report and body does not run.
void RunImportTransaction(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                          const QString& logItem, const std::function<void(RateStatements&)>& body);
