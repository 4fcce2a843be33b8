#pragma once
// The checks every bank's answer passes alike before its rates are reviewed: an answer that contradicts
// itself or names what it was not asked for is refused as a whole, never shortened. What a bank's own
// format can get wrong (a number that does not read) is refused by its reader.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "FetchedRate.h"

// Checks rates in place. Two records of one currency and day with the same rates are one rate: the later
// ones are dropped. Returns the reason for refusing the answer, naming the currency and the day, when a
// code is not three letters A-Z, two records of one currency and day differ, or, with asked (a query of
// these codes; none: any), a code was not asked for or an asked rate could not be read; nothing when it
// passes.
std::optional<QString> CheckAnswerRates(QList<FetchedRate>& rates, const QStringList* asked = nullptr);

// Whether code is three letters A-Z.
bool IsCurrencyCode(const QString& code);
// A rate the bank's text gave no number for: its reader marks it as not a number, so that it is refused
// wherever it is used instead of being taken for a rate the bank did not give.
bool IsUnreadable(const UnitRates& rates);
