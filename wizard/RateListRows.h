#pragma once
// What the review list shows, built from the fetched rates without any widget, whichever bank they came
// from, and the remembered ticks per bank in the program's INI file.

#include <QList>
#include <QString>
#include <QStringList>

#include "FetchedRate.h"
#include "WizardWork.h"

class IniFile;

struct RateListColumn {
    QString caption;
    int width = 0;
    bool rightAligned = false;
};

// A rate as shown: rounded to 8 significant digits, grouped, two decimals ("1,234.50").
QString FormatRateCell(double rate);

// The columns of a list of current rates (with the selling and buying pair when pairs is set, and each
// row's validity time last when times is set) or of history rates.
QList<RateListColumn> RateListColumns(ReviewRates review, bool pairs, bool times = false);
// The text of one cell of a record's row, as the review list shows it.
QString RateListCell(const FetchedRate& rate, ReviewRates review, bool pairs, int column, bool times = false);

// A review of current rates shows the time each row is written with when the rows carry validity times
// (OTP's versions of a day's rates) and not all the same one.
bool ShowsRowTimes(const QList<FetchedRate>& rates, ReviewRates review);
// The caption above the review list: the bank's own unless the current rows carry validity times; then
// the rate day, with the time when every row has the same one.
QString ReviewCaption(const QList<FetchedRate>& rates, ReviewRates review, const QString& bankCaption);

// Tick of every caption from a section (SourceInfo::selectionSection): a non-zero integer value is ticked,
// anything else not; an empty section ticks nothing.
QList<bool> ReadRateSelection(const IniFile& ini, const QString& section, const QStringList& captions);
// Replaces the section by one key per row, in row order, "1" or "0"; an empty section is not written.
void WriteRateSelection(IniFile& ini, const QString& section, const QList<TickedItem>& rows);
