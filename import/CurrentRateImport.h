#pragma once
// Writes the fetched current rates of one bank into ARFOLYAM: registers the bank, makes sure HUF exists,
// creates missing currencies on request, then one bank rate per picked currency, with cross and reversed
// rates when asked.

#include <QString>

#include "BusinessDatabase.h"
#include "CurrencyObjects.h"
#include "WizardInterfaces.h"

// Middle rate of one unit of the book-keeping currency in the bank's list (first non-zero match of the
// exact code), or 0.
double FindBookCurrencyRate(const QString& bookCurrency, int bank, const TCurrencyObjectList* mnbRates,
                            const TOTPCurrencyList& otpRates);

// The whole import runs in one transaction: on any error nothing of it stays and the error is thrown.
// A failed connect is reported on host and returns normally.
void InsertCurrentRates(const ConnectionTarget& target, WorkHost& host, const CurrentImportChoices& choices,
                        const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates);
