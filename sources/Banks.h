#pragma once
// The items of the Welcome page's "banks" list: the business system's VHELY rows as the window shows them.

#include <QString>

// Item text of one bank of the "banks" list: the code padded with blanks to five characters, " - ", the name.
QString BankListItem(const QString& code, const QString& name);
// The bank code of an item made by BankListItem: the text before its first " - ", blanks removed. A code
// longer than five characters reads back whole, so the code the imports write is the one VHELY holds.
QString BankCodeOfItem(const QString& itemText);
