#pragma once
// What the import tests share: a progress sink that records what the work showed, with the work's result, a
// business database of its own on the private Firebird server, and the rows read back through the access
// layer.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "BusinessDatabase.h"
#include "CurrencyObjects.h"
#include "FetchedRate.h"
#include "WizardWork.h"
#include "vkNoDBServerSettings.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class RecordingHost : public ProgressSink {
  public:
    void ShowStepRunning(int step) override { marks << QStringLiteral("run %1").arg(step); }
    void ShowStepDone(int step) override { marks << QStringLiteral("done %1").arg(step); }
    void MessageDlg(const QString& text, MessageKind) override { boxes << text; }
    void SetProgressRange(int maximum) override {
        progressMaximum = maximum;
        progressPosition = 0;
    }
    void StepProgress() override { ++progressPosition; }

    QStringList marks;
    QStringList boxes;
    int progressMaximum = -1;
    int progressPosition = 0;
    WorkResult result;  // what the work reported
};

// One fresh business database and a login that reaches it through the program's server settings
// (zwin2025.ini in a temporary folder, loaded as the server settings of the database's own run).
inline const char* const kRejectedMessage = "these rates are refused here";

class TestBusinessDatabase {
  public:
    explicit TestBusinessDatabase(const QString& name);
    const QString& path() const { return path_; }
    // The run's server settings: the tests' login on the server running when the database was made.
    const TvkRunServerSettings& serverSettings() const { return serverSettings_; }
    // The target of a run on the database ("/d" its path), with the database's server settings or others.
    ConnectionTarget target() const { return target(serverSettings_); }
    ConnectionTarget target(const TvkRunServerSettings& settings) const;
    void exec(const QString& sql) const;
    QList<QStringList> query(const QString& sql) const;
    // A trigger that rejects every ARFOLYAM row priced in code, with the message kRejectedMessage.
    void rejectRatesOf(const QString& code) const;
    // Every row of VHELY, DEVIZA, CNFKOZOS and ARFOLYAM as text, for before/after comparisons.
    QList<QStringList> snapshot() const;

  private:
    QString path_;
    TvkRunServerSettings serverSettings_;
};

// Writes a settings file whose local section logs in as the tests' user (made on first use); port overrides
// the server's own port (a port with nothing listening stands for a stopped server), password40 the
// stored password (another one stands for a wrong login).
void WriteTestZwinIni(const QString& iniPath, const QString& port = {}, const QString& password40 = {});
// The same file in a temporary folder (one per server, port and password), loaded as the server settings
// of a run.
TvkRunServerSettings TestServerSettings(const QString& port = {}, const QString& password40 = {});
// A port on 127.0.0.1 with nothing listening on it.
int FreePort();
// The plain password of the tests' login that WriteTestZwinIni stores (enciphered).
QString TestLoginPassword();

struct RateRow {
    QString dat;  // "yyyy.mm.dd hh:nn:ss"
    QString bank, dkod, dkkod;
    double elad = 0, vesz = 0, kozep = 0;
};
// ARFOLYAM read through the access layer, ordered by DAT, BANK, DKOD, DKKOD; doubles as stored.
QList<RateRow> ReadRates(const ConnectionTarget& target);
QString RateRowText(const RateRow& row);  // for failure messages

std::unique_ptr<TCurrencyObjectList> MnbRates(
    const QList<std::tuple<QString, TDateTime, double, double, double>>&
        rows);  // code, day, buy, sell, middle

// The import's choices as the window makes them after a fetch, with the window's own items: the rate
// type and middle-rate box the rates were fetched with, and the "Dátum képzés" item.
struct TestCurrentChoices : CurrentImportChoices {
    int rateType = kRateDeviza;
    bool onlyMiddle = false;
    int dateChoice = 2;
};
struct TestHistoryChoices : HistoryImportChoices {
    int dateChoice = 2;
};
// The rates a fetch hands the window: the central bank's list (none when null), or OTP's rows priced by
// the rate type (or middle rates only); any other bank gives none.
QList<FetchedRate> FetchedRatesOf(const TCurrencyObjectList* mnbRates);
QList<FetchedRate> FetchedRatesOf(const QString& bank, int rateType, bool onlyMiddle,
                                  const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates);
// The imports as the window starts them after such a fetch; the bank's registration from the program's
// sources.
void InsertCurrentRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const TestCurrentChoices& choices, const TCurrencyObjectList* mnbRates,
                        const TOTPCurrencyList& otpRates);
void InsertHistoryRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const TestHistoryChoices& choices, const TCurrencyObjectList* mnbRates);
