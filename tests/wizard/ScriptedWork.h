#pragma once
// A WizardWork driven by the test: it records what the window asked for, reports success or a failure
// the way the real work does, throws on demand and leaves rate lists behind for the review list.

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "AppError.h"
#include "WizardInterfaces.h"

enum class Outcome { Success, ReportError, ThrowAppError, ThrowStdException, ThrowDataError };

class ScriptedWork : public WizardWork {
  public:
    QStringList bankList = {QStringLiteral("MNB   - Magyar Nemzeti Bank"),
                            QStringLiteral("OTP   - OTP Bank Nyrt."), QStringLiteral("KHB   - K&H Bank")};
    QStringList historyCurrencies = {QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF")};
    Outcome bankLoad = Outcome::Success, currencyLoad = Outcome::Success, fetch = Outcome::Success,
            history = Outcome::Success, import = Outcome::Success;
    bool ratesCurrent = true;
    // Runs in the middle of a fetch or an import, to look at the window while the work runs.
    std::function<void()> duringFetch, duringImport;

    QStringList calls;
    FetchChoices fetchChoices;
    HistoryQueryChoices historyChoices;
    CurrentImportChoices importChoices;
    HistoryImportChoices historyImportChoices;
    QElapsedTimer importClock;  // started when an import begins

    std::unique_ptr<TCurrencyObjectList> mnb;
    TOTPCurrencyList otp;

    void AddMnb(const QString& code, int unit, double middle, TDateTime day = 0) {
        if (!mnb) mnb = std::make_unique<TCurrencyObjectList>();
        auto rate = std::make_unique<TCurrencyObject>();
        rate->FillWithData(code, code, QString(), day, static_cast<uint16_t>(unit), middle, middle, middle);
        mnb->AddCurrency(std::move(rate));
    }
    void AddOtp(const QString& code, int qty, double middle, double base) {
        TOTPCurrencyRecord r;
        r.Code = code;
        r.PriceQty = static_cast<uint16_t>(qty);
        r.Middle = middle;
        r.CurrencySale = base + 1;
        r.CurrencyBuy = base + 2;
        r.CashSale = base + 3;
        r.CashBuy = base + 4;
        r.ChequeSale = base + 5;
        r.ChequeBuy = base + 6;
        otp << r;
    }

    QStringList LoadBankList(WorkHost& host) override {
        calls << QStringLiteral("LoadBankList");
        if (!Fail(host, bankLoad, "Az adatbázis nem érhető el (bankok)")) return {};
        return bankList;
    }
    QStringList LoadHistoryCurrencyList(WorkHost& host) override {
        calls << QStringLiteral("LoadHistoryCurrencyList");
        host.ShowStepRunning(1);
        if (!Fail(host, currencyLoad, "Az adatbázis nem érhető el (devizák)")) return {};
        host.ShowStepDone(1);
        return historyCurrencies;
    }
    bool FetchCurrentRates(WorkHost& host, const FetchChoices& choices) override {
        calls << QStringLiteral("FetchCurrentRates");
        fetchChoices = choices;
        host.ShowStepRunning(1);
        if (duringFetch) duringFetch();
        if (!Fail(host, fetch, "A bank szervere nem válaszol")) return false;
        host.ShowStepDone(1);
        for (int step = 2; step <= 5; ++step) {
            host.ShowStepRunning(step);
            if (step == 4) host.FillCurrentRateList();
            host.ShowStepDone(step);
        }
        return true;
    }
    bool QueryHistory(WorkHost& host, const HistoryQueryChoices& choices) override {
        calls << QStringLiteral("QueryHistory");
        historyChoices = choices;
        if (!Fail(host, history, "A történeti lekérdezés nem sikerült")) return false;
        host.FillHistoryRateList();
        return true;
    }
    void InsertCurrentRates(WorkHost& host, const CurrentImportChoices& choices) override {
        calls << QStringLiteral("InsertCurrentRates");
        importChoices = choices;
        importClock.start();
        host.ShowStepRunning(1);
        if (duringImport) duringImport();
        if (!Fail(host, import, "Az árfolyamok írása nem sikerült")) return;
        host.ShowStepDone(1);
    }
    void InsertHistoryRates(WorkHost& host, const HistoryImportChoices& choices) override {
        calls << QStringLiteral("InsertHistoryRates");
        historyImportChoices = choices;
        importClock.start();
        host.SetProgressRange(3);
        host.StepProgress();
        if (duringImport) duringImport();
        Fail(host, import, "Az árfolyamok írása nem sikerült");
    }

    const TCurrencyObjectList* CurrencyObjectList() const override { return mnb.get(); }
    const TOTPCurrencyList& CurrencyList() const override { return otp; }
    bool CurrencyRatesCurrent() const override { return ratesCurrent; }

  private:
    // False when the step failed and was reported on the host; throws when asked to.
    static bool Fail(WorkHost& host, Outcome outcome, const char* message) {
        switch (outcome) {
            case Outcome::Success:
                return true;
            case Outcome::ReportError:
                host.AddErrorMessage(QString::fromUtf8(message));
                host.ShowErrorPage();
                return false;
            case Outcome::ThrowAppError:
                throw AppError(QString::fromUtf8(message));
            case Outcome::ThrowStdException:
                throw std::runtime_error(message);
            case Outcome::ThrowDataError:
                throw AppError(QString::fromUtf8(message), FailureKind::Data);
        }
        return true;
    }
};
