#pragma once
// A run as a plan of values: every choice of the run, from the bank to the rates reviewed, without any
// widget. An unattended run's plan is made whole from the command line and the banks offered before the
// window shows anything; an interactive run starts from the plan the window opens with and its pages fill
// it in as the user goes. What the work is handed is made from the plan alone (ChoicesOf).

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

#include "FormatSettings.h"
#include "RunLog.h"
#include "SourceInfo.h"
#include "StartupOptions.h"
#include "WizardWork.h"

struct RunPlan {
    bool silent = false;  // unattended: the pages are passed over, their checks and stored ticks too
    RunKind kind = RunKind::Current;

    // Welcome.
    QString bank;      // the source's code; empty while none is chosen
    QString rateType;  // one of the source's rate types
    bool onlyMiddle = false;
    int dateOffset = 0;  // days from the rate day to the date written (T-2 ... T+2)
    // The VHELY code the rows are written under; empty: the source's own (registered when missing).
    QString bankCode;
    bool historyTicked = false;  // "Visszamenőleges lekérdezés"

    // HistorySettings: the range and the currencies asked for.
    TDateTime from = 0;
    TDateTime to = 0;
    QStringList currencies;

    // Settings: the import's options and the review.
    bool createMissingCurrencies = false;
    bool crossRatesOffered = false;  // "cbCreateCrossExchanges" enabled
    bool createCrossRates = false;   // ticked; imported only while offered
    bool createReversedRates = false;
    QList<FetchedRate> rates;      // the fetch's rates, as reviewed
    QList<TickedItem> reviewRows;  // the review list's rows and ticks; none in an unattended run

    bool historyRun() const { return kind != RunKind::Current; }
    bool datesChosen() const { return from != 0 && to != 0; }
};

// The plan a run starts with. Unattended: the whole run from the command line: the bank that "/b" picks
// among sources (the first for an unknown code), its rate type by "/ct" (the last for a larger index) and
// middle rates by "/middle" (always for a bank of middle rates only), history only of a bank that offers
// it, this year's range, the import's options; the VHELY code of a history or catch-up run is the bank's
// own unless "/b" named another bank served by its download. Interactive: nothing chosen yet, T as the
// date rule, this year's range and the cross-rate box as the command line leaves it.
RunPlan PlanOfOptions(const TStartupOptions& options, const QList<SourceInfo>& sources, TDateTime today);

// Once the business system's banks are read (items and their codes, in the same order): an unattended
// history or catch-up run writes under the first bank item that begins with its bank's code (MNB01 for
// MNB); only when none does does it keep the bank's own code, which the import then registers.
void ChooseListedBankCode(RunPlan& plan, const QList<SourceInfo>& sources, const QStringList& items,
                          const QStringList& codes);

// The source of the plan's bank among sources; nullptr when none is chosen.
const SourceInfo* ChosenSource(const RunPlan& plan, const QList<SourceInfo>& sources);

// What the work is handed for the plan's query and for its import.
using QueryChoices = std::variant<FetchChoices, HistoryQueryChoices, CatchUpQueryChoices>;
using ImportChoices = std::variant<CurrentImportChoices, HistoryImportChoices, CatchUpImportChoices>;
struct PlanChoices {
    QueryChoices query;
    ImportChoices import;
};
PlanChoices ChoicesOf(const RunPlan& plan, TDateTime today);

// The work's call for a query's choices and for an import's.
FetchResult AskTheWork(WizardWork& work, ProgressSink& progress, const QueryChoices& query);
WorkResult WriteThroughTheWork(WizardWork& work, ProgressSink& progress, const ImportChoices& import);
