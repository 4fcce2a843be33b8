#pragma once
// The banks the wizard offers, each described once: how the Welcome page names it, the code the business
// system knows it by, the VHELY row registered for it, the INI section of its remembered ticks, its rate
// types and what it allows. The window, the review list and the imports all read this table.

#include <QList>
#include <QString>
#include <QStringList>

#include "CurrencyObjects.h"

struct BankInfo {
    int index = -1;                // kBankMNB, kBankOTP: the item of the "bank" group
    QString caption;               // item text of the "bank" group
    QString code;                  // prefix of its "banks" item; code of the VHELY row registered for it
    QString registeredName;        // NEV of the VHELY row registered for it
    QString selectionSection;      // INI section of the review list's remembered ticks
    QStringList rateTypes;         // items of the "tipus" group, by RateType
    bool middleRatesOnly = false;  // the middle-rate box is ticked and locked
    bool offersHistory = false;    // a date range of history can be asked for
};

// Every bank, in the order of its index.
const QList<BankInfo>& Banks();
// The bank of an index; nullptr for an index that is no bank.
const BankInfo* FindBank(int index);

// Item text of one bank of the "banks" list: the code padded with blanks to five characters, " - ", the name.
QString BankListItem(const QString& code, const QString& name);
// The bank code of an item made by BankListItem: the text before its first " - ", blanks removed. A code
// longer than five characters reads back whole, so the code the imports write is the one VHELY holds.
QString BankCodeOfItem(const QString& itemText);
