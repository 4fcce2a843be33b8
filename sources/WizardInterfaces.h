#pragma once
// The two narrow edges between the wizard window and the work it starts.
//
//   WorkHost   - the window as the work sees it: step marks, the error list, message boxes, the review
//                list and the progress bar. Implemented by the window (and by test doubles).
//   WizardWork - the work as the window sees it: list loads, the two fetches and the two imports, each
//                taking the window's choices as plain values. Implemented by RateWork (import/).
//
// Neither side sees a widget of the other.

#include <QList>
#include <QString>
#include <QStringList>

#include "CurrencyObjects.h"

// Message kinds of the modal message box.
enum MessageKind { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

class WorkHost {
  public:
    virtual ~WorkHost() = default;
    // Step marks of the current page's indicator, numbered from 1. Both repaint the window.
    virtual void ShowStepRunning(int step) = 0;
    virtual void ShowStepDone(int step) = 0;
    // Lets the window repaint and handle pending events.
    virtual void ProcessMessages() = 0;
    // Appends a numbered entry to the ErrorFinish page's list; does not change the page.
    virtual void AddErrorMessage(const QString& text) = 0;
    // Makes ErrorFinish the current page.
    virtual void ShowErrorPage() = 0;
    // Modal box with the OK button alone; returns when the user closes it.
    virtual void MessageDlg(const QString& text, MessageKind kind) = 0;
    // Review list: rebuilt from WizardWork's rate lists and the window's current choices.
    virtual void FillCurrentRateList() = 0;
    virtual void FillHistoryRateList() = 0;
    virtual void SetDateTimeLabel(const QString& text) = 0;
    // DatabaseInsert page's progress bar.
    virtual void SetProgressRange(int maximum) = 0;  // position 0, made visible
    virtual void StepProgress() = 0;                 // advance by one
};

// A row of a list with tick boxes (review list, history currency list).
struct TickedItem {
    QString caption;
    bool ticked = false;
};

struct FetchChoices {
    int bank = -1;            // 0 MNB, 1 OTP
    int rateType = -1;        // selected item of "tipus"
    bool onlyMiddle = false;  // cbOnlyMiddleExchangeRate
};

// The first day of the history range offered and assumed: 1 January of today's year, so that the range
// never spans two calendar years.
TDateTime FirstDayOfHistoryRange(TDateTime today);

// Item text of one bank of the "banks" list: the code padded with blanks to five characters, " - ", the name.
QString BankListItem(const QString& code, const QString& name);
// The bank code of an item made by BankListItem: the text before its first " - ", blanks removed. A code
// longer than five characters reads back whole, so the code the imports write is the one VHELY holds.
QString BankCodeOfItem(const QString& itemText);

struct HistoryQueryChoices {
    int bank = 0;
    QString fromText;              // meFromDate as shown
    QString toText;                // meToDate as shown
    QList<TickedItem> currencies;  // lvConnectDatabase in order
    bool allCurrencies = false;    // history asked for on the command line: every item, ticked or not
};

struct CurrentImportChoices {
    int bank = -1;
    QString bankCode;    // BankCodeOfItem of the selected "banks" item; empty when none
    int dateChoice = 2;  // item index of "datum"
    int rateType = -1;
    bool onlyMiddle = false;
    bool createMissingCurrencies = false;
    bool createCrossRates = false;  // ticked and enabled
    bool createReversedRates = false;
    bool silent = false;
    QList<TickedItem> reviewRows;  // ListView rows in order: caption = currency code
};

struct HistoryImportChoices {
    int bank = 0;
    QString bankCode;
    int dateChoice = 2;
    bool createCrossRates = false;
    bool createReversedRates = false;
};

class WizardWork {
  public:
    virtual ~WizardWork() = default;
    // Items of "banks" ("MNB   - Magyar Nemzeti Bank"); a failed connection has been reported on host.
    // Errors escape as exceptions (AppError or std::exception); the window reports them.
    virtual QStringList LoadBankList(WorkHost& host) = 0;
    // Captions of lvConnectDatabase (upper-case codes), all to be ticked.
    virtual QStringList LoadHistoryCurrencyList(WorkHost& host) = 0;
    // The Connect page's work. True when the rates can be reviewed; false after an error was reported.
    virtual bool FetchCurrentRates(WorkHost& host, const FetchChoices& choices) = 0;
    virtual bool QueryHistory(WorkHost& host, const HistoryQueryChoices& choices) = 0;
    // The DatabaseInsert page's work.
    virtual void InsertCurrentRates(WorkHost& host, const CurrentImportChoices& choices) = 0;
    virtual void InsertHistoryRates(WorkHost& host, const HistoryImportChoices& choices) = 0;

    // What the fetches left behind, for the review list.
    virtual const TCurrencyObjectList* CurrencyObjectList() const = 0;  // nullptr before any MNB query
    virtual const TOTPCurrencyList& CurrencyList() const = 0;
    // False when OTP's download did not carry today's date.
    virtual bool CurrencyRatesCurrent() const = 0;
};
