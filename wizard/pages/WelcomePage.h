#pragma once
// The Welcome page: the bank, its code in the business system, the rate type, the rate-date rule and the
// middle-rate and history boxes.

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class TRadioGroup;

struct TWelcomePage {
    QWidget* page = nullptr;
    QLabel* Label2 = nullptr;
    TRadioGroup* bank = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* banks = nullptr;
    TRadioGroup* tipus = nullptr;
    TRadioGroup* datum = nullptr;
    QCheckBox* cbOnlyMiddleExchangeRate = nullptr;
    QCheckBox* cbQueryExchangeHistory = nullptr;

    static TWelcomePage Build();
};
