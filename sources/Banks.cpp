#include "Banks.h"

namespace {
constexpr int kBankCodeWidth = 5;
const QString kBankItemSeparator = QStringLiteral(" - ");
}  // namespace

const QList<BankInfo>& Banks() {
    static const QList<BankInfo> banks = {
        {kBankMNB,
         QStringLiteral("Magyar Nemzeti Bank (MNB)"),
         QStringLiteral("MNB"),
         QStringLiteral("Magyar Nemzeti Bank"),
         QStringLiteral("Magyar Nemzeti Bank"),
         {QStringLiteral("Deviza")},
         true,
         true},
        {kBankOTP,
         QStringLiteral("OTP Bank (OTP)"),
         QStringLiteral("OTP"),
         QStringLiteral("Országos TakarékPénztár"),
         QStringLiteral("Országos TakarékPénztár"),
         {QStringLiteral("Deviza"), QStringLiteral("Valuta"), QStringLiteral("Csekk")},
         false,
         false},
    };
    return banks;
}

const BankInfo* FindBank(int index) {
    const QList<BankInfo>& banks = Banks();
    return index >= 0 && index < banks.size() ? &banks[index] : nullptr;
}

QString BankListItem(const QString& code, const QString& name) {
    return code.trimmed().leftJustified(kBankCodeWidth, QLatin1Char(' ')) + kBankItemSeparator +
           name.trimmed();
}

QString BankCodeOfItem(const QString& itemText) {
    const qsizetype separator = itemText.indexOf(kBankItemSeparator);
    return (separator < 0 ? itemText : itemText.left(separator)).trimmed();
}
