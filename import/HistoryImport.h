#pragma once
// Writes every fetched rate of a date range into ARFOLYAM, each under its own formed date, with cross and
// reversed rates when asked. registration: the VHELY row written for a bank that is not registered yet.

#include <QString>
#include <functional>

#include "BusinessDatabase.h"
#include "FormatSettings.h"
#include "RateStatements.h"
#include "WizardWork.h"

// One transaction for the whole range: on any error nothing of it stays and the error is thrown.
// A failed connect is reported in report and returns normally.
void InsertHistoryRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const HistoryImportChoices& choices, const FixedBank& registration);
