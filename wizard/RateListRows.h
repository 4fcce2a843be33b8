#pragma once
// What the review list shows, built from the rate records without any widget, and the remembered ticks
// per bank in the program's INI file.

#include <QList>
#include <QString>
#include <QStringList>

#include "CurrencyObjects.h"
#include "WizardWork.h"

class IniFile;

struct RateListColumn {
    QString caption;
    int width = 0;
    bool rightAligned = false;
};

struct RateListRow {
    QStringList cells;  // the first cell is the row's caption
    bool ticked = false;
};

struct RateListContent {
    QList<RateListColumn> columns;
    QList<RateListRow> rows;
};

// A rate as shown: rounded to 8 significant digits, grouped, two decimals ("1,234.50").
QString FormatRateCell(double rate);

// Current rates of the selected bank. MNB rows come from mnb (none when it is null), OTP rows from otp
// with the selling and buying pair of the rate type, left out when only middle rates are asked for.
// Any other bank gives the columns without rows.
RateListContent BuildCurrentRateList(int bank, int rateType, bool onlyMiddle, const TCurrencyObjectList* mnb,
                                     const TOTPCurrencyList& otp);
// History rates of the central bank, every row ticked.
RateListContent BuildHistoryRateList(const TCurrencyObjectList* mnb);

// INI section of a bank's remembered ticks; empty for an index that is no bank.
QString RateSelectionSection(int bank);
// Tick of every caption from the bank's section: a non-zero integer value is ticked, anything else not.
QList<bool> ReadRateSelection(const IniFile& ini, int bank, const QStringList& captions);
// Replaces the bank's section by one key per row, in row order, "1" or "0".
void WriteRateSelection(IniFile& ini, int bank, const QList<TickedItem>& rows);
