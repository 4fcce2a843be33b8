/*
 * Gives the default start of a history query and builds and splits bank list items, where padding
 * to five characters lines the names up and trimming undoes it on the way back.
 */
#include "WizardInterfaces.h"

namespace {
constexpr int kBankCodeWidth = 5;
const QString kBankItemSeparator = QStringLiteral(" - ");
}  // namespace

TDateTime FirstDayOfHistoryRange(TDateTime today) {
    return EncodeDate(DateOf(today).year(), 1, 1);
}

QString BankListItem(const QString& code, const QString& name) {
    return code.trimmed().leftJustified(kBankCodeWidth, QLatin1Char(' ')) + kBankItemSeparator +
           name.trimmed();
}

QString BankCodeOfItem(const QString& itemText) {
    const qsizetype separator = itemText.indexOf(kBankItemSeparator);
    return (separator < 0 ? itemText : itemText.left(separator)).trimmed();
}
