#pragma once
// Writes every fetched rate of a date range into ARFOLYAM, each under its own formed date, with cross and
// reversed rates when asked. registration: the VHELY row written for a bank that is not registered yet.

#include <QString>
#include <functional>

#include "BusinessDatabase.h"
#include "FormatSettings.h"
#include "RateStatements.h"
#include "WizardWork.h"

// What the history import forms of its rates.
struct HistoryRowChoices {
    QString bankCode;      // BANK of the rows
    int dateOffset = 0;    // days from the rate day to the date written
    QString bookCurrency;  // KONYVDEV: what cross rates are quoted in
    bool createCrossRates = false;
    bool createReversedRates = false;
};

// The rows the history import writes for the priced rates of fetched, in order: for each rate its bank row
// (under the date the date rule forms, with the rate day's time of day), then its cross row (quoted in the book-keeping currency's
// middle rate of the same rate day, when there is one) and its reversed row (one forint in the currency).
// row is called with the rate a row comes from; rateDone after each rate, priced or not.
void FormHistoryRows(const QList<FetchedRate>& fetched, const HistoryRowChoices& choices,
                     const std::function<void(const FetchedRate& rate, const FormedRateRow& row)>& row,
                     const std::function<void()>& rateDone = {});

// One transaction for the whole range: on any error nothing of it stays and the error is thrown.
// A failed connect is reported in report and returns normally.
void InsertHistoryRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const HistoryImportChoices& choices, const FixedBank& registration);
