/*
 * Joins a bank's code and name into one list item and cuts the code back out at the same
 * separator; text without a separator counts wholly as code.
 */
#include "Banks.h"

namespace {
constexpr int kBankCodeWidth = 5;
const QString kBankItemSeparator = QStringLiteral(" - ");
}  // namespace

QString BankListItem(const QString& code, const QString& name) {
    return code.trimmed().leftJustified(kBankCodeWidth, QLatin1Char(' ')) + kBankItemSeparator +
           name.trimmed();
}

QString BankCodeOfItem(const QString& itemText) {
    const qsizetype separator = itemText.indexOf(kBankItemSeparator);
    return (separator < 0 ? itemText : itemText.left(separator)).trimmed();
}
