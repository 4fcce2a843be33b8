#pragma once
// The two lists the wizard reads from the business database before anything is fetched: the banks
// registered there and the currencies it knows.

#include <QString>
#include <QStringList>

#include "BusinessDatabase.h"
#include "WizardInterfaces.h"

class WorkHost;

// Items of the bank list (BankListItem of each VHELY row, WizardInterfaces.h), in the order of KOD. A failed
// connection is reported on host; the query then fails too and its error is thrown.
QStringList LoadBankList(const ConnectionTarget& target, WorkHost& host);

// Upper-cased three-letter DEVIZA codes except HUF, in the order of KOD. Marks the page's one step on host.
QStringList LoadHistoryCurrencyList(const ConnectionTarget& target, WorkHost& host);
