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

    // Builds the page's controls on page, an empty widget of the window's notebook.
    static TWelcomePage Build(QWidget* page);
};
