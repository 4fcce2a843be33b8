#pragma once
// Hungarian banking days and the date under which a bank's rate is stored. Pure functions, no state.

#include "FormatSettings.h"

// Easter Monday of the year, at midnight.
TDateTime EasterMonday(int year);
// False on weekends and on the public holidays: 1 January, 15 March, Good Friday (from 2017), Easter
// Monday, 1 May, Whit Monday, 20 August, 23 October, 1 November, 25 and 26 December. Only the date part
// counts, so a rate day carrying a publication time on a holiday is not a banking day either.
bool IsBankingDay(TDateTime date);
// The first banking day on or after rateDay + offset; the time of day of rateDay is kept.
TDateTime FormRateDate(TDateTime rateDay, int offset);
// How many banking days lie after first and before last (neither counted), counting no further than atMost.
int BankingDaysBetween(TDateTime first, TDateTime last, int atMost);
