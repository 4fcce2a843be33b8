#pragma once
// The two lists the wizard reads from the business database before anything is fetched: the banks
// registered there and the currencies it knows.

#include <QString>
#include <QStringList>

#include "Banks.h"  // BankListItem, BankCodeOfItem
#include "BusinessDatabase.h"

class ProgressSink;
struct WorkResult;

// Items of the bank list (BankListItem of each VHELY row), in the order of KOD. A failed connection is
// reported in report; the query then fails too and its error is thrown. The connection waits through
// progress's pauses when one is given.
QStringList LoadBankList(const ConnectionTarget& target, WorkResult& report,
                         ProgressSink* progress = nullptr);

// Upper-cased three-letter DEVIZA codes except HUF, in the order of KOD. Marks the page's one step.
QStringList LoadHistoryCurrencyList(const ConnectionTarget& target, ProgressSink& progress,
                                    WorkResult& report);

// The same two lists read with a query of a connection already made.
QStringList ReadBankList(TvkQuery& q);
QStringList ReadHistoryCurrencyList(TvkQuery& q);
