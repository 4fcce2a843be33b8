#pragma once
// The unattended catch-up: the days missing since a bank's latest stored rate are fetched as a range and
// only the rows not stored yet are written, formed as the history import forms them. A stored row is never
// changed or deleted.

#include <QString>

#include "BusinessDatabase.h"
#include "FormatSettings.h"
#include "RateStatements.h"
#include "WizardWork.h"

// The latest DAT of the bank's rows in ARFOLYAM; 0 when it has none. A failed connect is reported in report
// and gives 0 (the caller stops on report's errors). The connection waits through progress's pauses when
// one is given.
TDateTime LatestStoredRateDate(const ConnectionTarget& target, WorkResult& report, const QString& bankCode,
                               ProgressSink* progress = nullptr);
// The same read with a query of a connection already made.
TDateTime ReadLatestStoredRateDate(TvkQuery& q, const QString& bankCode);

// One transaction: the rows stored for the bank over the rates' days are read once, then every formed row
// whose key (day, bank, currency, quote currency) is not among them is inserted. A stored bank rate whose
// rows all differ from the bank's values is put into report's revisions and left as it is. Nothing to
// insert: nothing is written at all (not even the bank's registration or HUF). On any error nothing of it
// stays and the error is thrown; a failed connect is reported in report.
void InsertCatchUpRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const CatchUpImportChoices& choices, const FixedBank& registration);
