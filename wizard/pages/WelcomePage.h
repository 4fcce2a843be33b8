#pragma once
// The Welcome page: the bank, its code in the business system, the rate type, the rate-date rule and the
// middle-rate and history boxes. It fills itself from a plan, applies a chosen bank's own defaults, and
// writes its choices back into the plan.

#include <QList>
#include <QObject>
#include <QStringList>

#include "RunPlan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class TRadioGroup;

class TWelcomePage : public QObject {
    Q_OBJECT
  public:
    // Builds the page's controls on page, an empty widget of the window's notebook, with one item of the
    // "bank" group per source, every caption whole.
    TWelcomePage(QWidget* page, QList<SourceInfo> sources);

    // The business system's banks: "banks" holds them, nothing chosen.
    void SetBankCodes(const QStringList& items, const QStringList& codes);
    // The plan's bank with its defaults, then the plan's rate type, middle rates, history tick, date rule
    // and code in the business system.
    void Fill(const RunPlan& plan);
    void WriteTo(RunPlan& plan) const;
    // A bank and its code in the business system are both chosen (Next may be pressed).
    bool ChoicesComplete() const;

  signals:
    // The user chose a bank or a code.
    void choicesChanged();

  private:
    const SourceInfo* Chosen() const;
    // A chosen bank's defaults: its rate types, middle rates, the history box and its own code.
    void ApplyBankDefaults();
    // The codes offered: the business system's, and the chosen bank's own when it has none yet.
    void OfferCodes();
    void SelectCode(const QString& code);
    void LayOutBanks();

    QList<SourceInfo> sources_;
    QStringList vhelyItems_, vhelyCodes_;
    QStringList offeredCodes_;  // of each "banks" item
    QWidget* page_;
    QLabel* label2_;
    TRadioGroup* bank_;
    QLabel* label3_;
    QComboBox* banks_;
    TRadioGroup* tipus_;
    TRadioGroup* datum_;
    QCheckBox* onlyMiddle_;
    QCheckBox* history_;
};

// The "banks" item of a bank the business system does not have yet, registered when chosen.
QString NewBankItem(const SourceInfo& source);
