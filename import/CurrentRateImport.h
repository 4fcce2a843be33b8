#pragma once
// Writes the fetched current rates of one bank into ARFOLYAM: registers the bank, makes sure HUF exists,
// creates missing currencies on request, then one bank rate per picked currency, with cross and reversed
// rates when asked. registration: the VHELY row written for a bank that is not registered yet.

#include <QString>

#include "BusinessDatabase.h"
#include "RateStatements.h"
#include "WizardWork.h"

// The whole import runs in one transaction: on any error nothing of it stays and the error is thrown.
// A failed connect is reported in report and returns normally.
void InsertCurrentRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CurrentImportChoices& choices, const FixedBank& registration);
