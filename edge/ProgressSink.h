#pragma once
// How the work shows its progress while it runs: the step marks of the page's indicator, the progress bar
// and the boxes that belong in the middle of a step. The window implements it and decides, on every call,
// whether to let the window repaint; the work never reaches a page or the event loop.

#include <QString>

#include "RunInterruption.h"

// Message kinds of the modal message box.
enum MessageKind { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// The step marks of the pages' indicators, by what each stands for. The Connect page's fetch:
enum FetchStep : int {
    kFetchConnect = 1,    // "Csatlakozás a bank szerveréhez..."
    kFetchDownload = 2,   // "Árfolyaminformációkat tartalmazó oldal letöltése..."
    kFetchRead = 3,       // "... oldal elemzése...."
    kFetchList = 4,       // "Árfolyam-táblázat létrehozása ..."
    kFetchDisconnect = 5  // "Bank szerverével létrehozott kapcsolat bontása..."
};
// The DatabaseInsert page's import:
enum ImportStep : int {
    kImportConnect = 1,           // connecting to the business database
    kImportCheckCurrencies = 2,   // "Devizanemek ellenőrzése..."
    kImportCreateCurrencies = 3,  // "Nemlétező devizanemek létrehozása..."
    kImportWriteRates = 4,        // "Kiválasztott árfolyamok létrehozása..."
    kImportDisconnect = 5         // "Adatbáziskapcsolat megszüntetése..."
};
// The HistorySettings page's currency list:
enum CurrencyListStep : int { kCurrencyListLoad = 1 };

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // Step marks of the current page's indicator (FetchStep, ImportStep, CurrencyListStep).
    virtual void ShowStepRunning(int step) = 0;
    virtual void ShowStepDone(int step) = 0;
    // The DatabaseInsert page's progress bar: made visible at position 0 of maximum, then advanced by one.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void StepProgress() = 0;
    // A modal box with the OK button alone, shown at this moment of the step; returns when it is closed.
    virtual void MessageDlg(const QString& text, MessageKind kind) = 0;
    // A pause of the work (waiting for another run's writes to be committed): returns after milliseconds,
    // or raises RunInterrupted as soon as a termination signal asks the run to stop. The window lets itself
    // repaint meanwhile; without a window the thread just sleeps.
    virtual void Pause(int milliseconds) { SleepUnlessInterrupted(milliseconds); }
};
