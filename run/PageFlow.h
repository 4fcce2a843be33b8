#pragma once
// The wizard's page flow without any widget: which page Next leads to, what a page does when it is entered,
// which buttons it leaves enabled, and the checks of a history query. The window asks these questions and
// carries out the answers.

#include <QString>
#include <QStringList>

#include "FormatSettings.h"

// Pages by index, as the page flow counts them.
enum WizardPage {
    pgWelcome = 0,
    pgHistorySettings = 1,
    pgConnect = 2,
    pgSettings = 3,
    pgDatabaseInsert = 4,
    pgFinished = 5,
    pgErrorFinish = 6
};
constexpr int kPageCount = 7;

// What the flow reads of the run.
struct FlowState {
    int page = pgWelcome;
    bool silent = false;      // unattended run
    bool historyRun = false;  // cbQueryExchangeHistory ticked
    bool datesParse = false;  // both history date fields hold dates
};

// Title and description of the header for a page.
struct PageTexts {
    QString title;
    QString description;
};
PageTexts PageTextsOf(int page, bool historyRun);

// The page Next leads to (an index outside 0..6 changes nothing).
int NextPage(const FlowState& state);

// The work a page starts on entry.
enum class PageWork {
    None,
    LoadHistoryCurrencies,
    FetchCurrentRates,
    QueryHistory,
    ImportCurrent,
    ImportHistory
};

// What entering a page does, in this order: the stored ticks saved, the work run, the stored ticks read,
// the review page's notices shown, Next run after the work, or the window closed after a wait.
struct PageEntry {
    PageWork work = PageWork::None;
    bool saveSelection = false;        // before the import: the review list's ticks into the INI file
    bool loadSelection = false;        // the review list's ticks from the INI file
    bool currentRateControls = false;  // Settings: the check boxes and controls of a current-rate review
    bool crossRatesByTicks = false;    // Settings: cross rates only for more than one ticked currency
    bool showNotices = false;          // Settings: the fetch's warnings
    bool nextAfterWork = false;        // Connect and DatabaseInsert go on by themselves
    bool closeAfterWait = false;       // Finished in an unattended run
};
// bankOffersHistory: whether the chosen bank has history queries (the query runs for it only).
PageEntry PageEntryOf(const FlowState& state, bool bankOffersHistory);

// Back, Next and Cancel enabled, and whether Cancel reads "Kilépés".
struct ButtonStates {
    bool back = false;
    bool next = false;
    bool cancel = true;
    bool exitCaption = false;
    bool operator==(const ButtonStates&) const = default;
};
// The buttons while a page's entry actions and work run; Cancel keeps its state where the page leaves it.
ButtonStates ButtonsOnEntry(int page, bool silent, bool cancelBefore);
// Connect's buttons once the fetch is over: Back and Next only after a fetch whose rates can be reviewed.
ButtonStates ButtonsAfterFetch(bool reviewable);
// Welcome's Next: a bank and its code in the business system both chosen.
bool NextEnabledForChoices(bool bankChosen, bool bankCodeChosen);

// Day offset of the "Dátum képzés" choice: T-2 ... T+2 for items 0 to 4, 0 for anything else; and the item
// of an offset (T for one outside -2 ... 2).
int DateOffsetOfChoice(int itemIndex);
int ChoiceOfDateOffset(int dateOffset);

// -1 for an empty text, else the first entry that begins with the text (case-sensitive), or -1.
int IndexOfPrefix(const QStringList& list, const QString& text);

// The code of the business system's bank a source's code stands for: that of the first bank item (items,
// codes of the same order) that begins with the source's code ("MNB01 - Magyar Nemzeti Bank" for MNB); empty
// when no item does.
QString BankCodeOfPrefix(const QStringList& items, const QStringList& codes, const QString& sourceCode);

// The checks of HistorySettings before Next, in order; the first failing one gives the message and the
// control to focus.
enum class FocusControl { None, CurrencyList, FromDate, ToDate };
struct HistoryQueryInput {
    int tickedCurrencies = 0;
    QString fromText;
    QString toText;
    TDateTime today = 0;  // the date part of the system clock
};
struct Validation {
    QString message;  // empty: accepted
    FocusControl focus = FocusControl::None;
    bool ok() const { return message.isEmpty(); }
};
Validation ValidateHistoryQuery(const HistoryQueryInput& input);
