#pragma once
// A WizardWork driven by the test: it records what the window asked for, reports success or a failure
// the way the real work does (thrown errors included) and leaves rate lists behind for the review list.

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "AppError.h"
#include "Banks.h"
#include "CurrencyObjects.h"
#include "MnbSource.h"
#include "OtpSource.h"
#include "StandardRateSources.h"
#include "WizardWork.h"

enum class Outcome { Success, ReportError, ThrowAppError, ThrowStdException, ThrowDataError };

class ScriptedWork : public WizardWork {
  public:
    QStringList bankList = {QStringLiteral("MNB   - Magyar Nemzeti Bank"),
                            QStringLiteral("OTP   - OTP Bank Nyrt."), QStringLiteral("KHB   - K&H Bank")};
    QStringList historyCurrencies = {QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF")};
    Outcome bankLoad = Outcome::Success, currencyLoad = Outcome::Success, fetch = Outcome::Success,
            history = Outcome::Success, import = Outcome::Success;
    bool ratesCurrent = true;
    QString historyNote;  // the line the history query's result puts above the review list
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

    // The program's own banks unless a test gives its own.
    QList<SourceInfo> sources = StandardRateSources().Infos();
    QList<SourceInfo> Sources() const override { return sources; }
    BankListResult LoadBankList(ProgressSink&) override {
        calls << QStringLiteral("LoadBankList");
        return Step<BankListResult>(bankLoad, "Az adatbázis nem érhető el (bankok)", [&](BankListResult& r) {
            r.items = bankList;
            for (const QString& item : bankList) r.codes << BankCodeOfItem(item);
        });
    }
    ListResult LoadHistoryCurrencyList(ProgressSink& progress) override {
        calls << QStringLiteral("LoadHistoryCurrencyList");
        progress.ShowStepRunning(1);
        return Step<ListResult>(currencyLoad, "Az adatbázis nem érhető el (devizák)", [&](ListResult& r) {
            progress.ShowStepDone(1);
            r.items = historyCurrencies;
        });
    }
    FetchResult FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices) override {
        calls << QStringLiteral("FetchCurrentRates");
        fetchChoices = choices;
        progress.ShowStepRunning(1);
        if (duringFetch) duringFetch();
        return Step<FetchResult>(fetch, "A bank szervere nem válaszol", [&](FetchResult& r) {
            progress.ShowStepDone(1);
            for (int step = kFetchDownload; step <= kFetchDisconnect; ++step) {
                progress.ShowStepRunning(step);
                if (step == kFetchList) {
                    r.review = ReviewRates::Current;
                    r.rates = RatesOf(choices.bank, choices.rateType, choices.onlyMiddle);
                }
                progress.ShowStepDone(step);
            }
            if (!ratesCurrent)
                r.notices << QStringLiteral(
                    "Lehetséges, hogy a bank honlapján található árfolyam-információk nem naprakészek. "
                    "Kérem ellenőrizze!");
        });
    }
    FetchResult QueryHistory(ProgressSink&, const HistoryQueryChoices& choices) override {
        calls << QStringLiteral("QueryHistory");
        historyChoices = choices;
        return Step<FetchResult>(history, "A történeti lekérdezés nem sikerült", [&](FetchResult& r) {
            r.review = ReviewRates::History;
            r.rates = RatesOf(choices.bank, {}, true);
            r.reviewNote = historyNote;
        });
    }
    WorkResult InsertCurrentRates(ProgressSink& progress, const CurrentImportChoices& choices) override {
        calls << QStringLiteral("InsertCurrentRates");
        importChoices = choices;
        importClock.start();
        progress.ShowStepRunning(1);
        if (duringImport) duringImport();
        return Step<WorkResult>(import, "Az árfolyamok írása nem sikerült",
                                [&](WorkResult&) { progress.ShowStepDone(1); });
    }
    WorkResult InsertHistoryRates(ProgressSink& progress, const HistoryImportChoices& choices) override {
        calls << QStringLiteral("InsertHistoryRates");
        historyImportChoices = choices;
        importClock.start();
        progress.SetProgressRange(3);
        progress.StepProgress();
        if (duringImport) duringImport();
        return Step<WorkResult>(import, "Az árfolyamok írása nem sikerült", [](WorkResult&) {});
    }

    // The records a fetch of bank hands the window: the central bank's list or OTP's rows, priced by the
    // rate type (an item of "tipus") or middle rates only.
    QList<FetchedRate> RatesOf(const QString& bank, const QString& rateType, bool onlyMiddle) const {
        if (bank == QLatin1String("MNB")) return mnb ? MnbSource::RatesOf(*mnb) : QList<FetchedRate>();
        QList<FetchedRate> rates;
        const OtpSource source;
        for (const TOTPCurrencyRecord& row : otp) rates.append(source.RateOf(row, {rateType, onlyMiddle}));
        return rates;
    }

  private:
    // One call as the real work makes it: on success done runs; a failure is reported in the result, and
    // a thrown one reaches the result the way the real work's errors do.
    template <typename Result, typename Done>
    static Result Step(Outcome outcome, const char* message, Done&& done) {
        return CollectErrors<Result>([&](Result& r) {
            switch (outcome) {
                case Outcome::Success:
                    done(r);
                    break;
                case Outcome::ReportError:
                    r.errors << QString::fromUtf8(message);
                    break;
                case Outcome::ThrowAppError:
                    throw AppError(QString::fromUtf8(message));
                case Outcome::ThrowStdException:
                    throw std::runtime_error(message);
                case Outcome::ThrowDataError:
                    throw AppError(QString::fromUtf8(message), FailureKind::Data);
            }
        });
    }
};
