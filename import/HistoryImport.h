#pragma once
// Writes every fetched central-bank rate of a date range into ARFOLYAM, each under its own formed date,
// with cross and reversed rates when asked.

#include <QString>

#include "BusinessDatabase.h"
#include "CurrencyObjects.h"
#include "FormatSettings.h"
#include "WizardInterfaces.h"

// Middle rate of the book-keeping currency on one rate day (first non-zero match of the exact code), or 0.
double FindBookCurrencyRate(const QString& bookCurrency, const TCurrencyObjectList* mnbRates,
                            TDateTime rateDay);

// One transaction for the whole range: on any error nothing of it stays and the error is thrown.
// A failed connect is reported on host and returns normally.
void InsertHistoryRates(const ConnectionTarget& target, WorkHost& host, const HistoryImportChoices& choices,
                        const TCurrencyObjectList* mnbRates);
