/*
 * Lets the user choose a bank, its code in the business system, the rate type, a date offset and
 * two options. Choosing a bank runs ApplyBankDefaults, which resets the dependent controls and
 * rebuilds the code list through OfferCodes; choicesChanged is emitted after that. offeredCodes_
 * runs parallel to the items of banks_ and must change with them. SetBankCodes clears the chosen
 * code, so it belongs before Fill, and Fill applies the defaults first because they would
 * overwrite the plan's values.
 */
#include "WelcomePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "PageControls.h"
#include "PageFlow.h"
#include "RadioGroup.h"

namespace {
constexpr int kBankRowHeight = 20;
constexpr int kGroupFrame = 22;  // the group's caption and frame
constexpr int kPageWidth = 512;
}  // namespace

// A code shorter than five characters is padded with blanks, so "AB" gets three before the dash; a
// longer one stays whole.
QString NewBankItem(const SourceInfo& source) {
    return source.code.leftJustified(5, QLatin1Char(' ')) + QStringLiteral(" - ") + source.registeredName +
           QStringLiteral(" (új)");
}

// The page becomes the QObject parent and deletes this object with itself, so create it with new
// or destroy it before the page.
TWelcomePage::TWelcomePage(QWidget* page, QList<SourceInfo> sources)
    : QObject(page), sources_(std::move(sources)), page_(page) {
    page->setObjectName(QStringLiteral("Welcome"));
    label2_ =
        MakeLabel(QStringLiteral("Label2"),
                  QStringLiteral("Kérem, a lekérdezés indítása előtt ellenőrizze a számitógép dátumát!"),
                  page, QRect(8, 4, kPageWidth, 42));
    label2_->setWordWrap(true);
    label2_->setAlignment(Qt::AlignCenter);
    QFont f = label2_->font();
    f.setPixelSize(16);
    label2_->setFont(f);
    QPalette pal = label2_->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label2_->setPalette(pal);

    bank_ = new TRadioGroup(QStringLiteral("Bank választás"), 1, page);
    bank_->setObjectName(QStringLiteral("bank"));
    label3_ =
        MakeLabel(QStringLiteral("Label3"), QStringLiteral("Bank kódja a Varkeno rendszerében"), page, {});
    banks_ = new QComboBox(page);
    banks_->setObjectName(QStringLiteral("banks"));
    banks_->setEditable(false);

    tipus_ = new TRadioGroup(QStringLiteral("Árfolyam-típus"), 1, page);
    tipus_->setObjectName(QStringLiteral("tipus"));
    datum_ = new TRadioGroup(QStringLiteral("Dátum képzés"), 1, page);
    datum_->setObjectName(QStringLiteral("datum"));
    datum_->setItems({QStringLiteral("T-2 nap (banki árfolyamnapot megelőző nap előtti nap)"),
                      QStringLiteral("T-1 nap (banki árfolyamnapot megelőző nap)"),
                      QStringLiteral("T (banki árfolyamnappal egyező nap)"),
                      QStringLiteral("T+1 nap (banki árfolyamnapot követő nap)"),
                      QStringLiteral("T+2 nap (banki árfolyamnapot követő nap utáni nap)")});
    datum_->setItemIndex(2);

    onlyMiddle_ =
        MakeCheckBox(QStringLiteral("cbOnlyMiddleExchangeRate"),
                     QStringLiteral("Csak a középárfolyam használata"), page, QRect(12, 262, 250, 20));
    history_ = MakeCheckBox(QStringLiteral("cbQueryExchangeHistory"),
                            QStringLiteral("Visszamenőleges lekérdezés"), page, QRect(270, 262, 250, 20));
    history_->setVisible(true);

    QStringList captions;
    for (const SourceInfo& source : sources_) captions << source.caption;
    bank_->setColumns(captions.size() <= 3 ? 1 : 2);
    bank_->setItems(captions);
    LayOutBanks();
    tipus_->setItems({});

    // Connected after the items are set, so filling the group above can't trigger it. The defaults
    // go in first, so a receiver of choicesChanged sees the new bank's settings.
    connect(bank_, &TRadioGroup::itemIndexChanged, this, [this] {
        ApplyBankDefaults();
        emit choicesChanged();
    });
    // Qt emits activated only for a user's choice, so index changes by OfferCodes or SelectCode
    // don't signal here.
    connect(banks_, &QComboBox::activated, this, [this] { emit choicesChanged(); });
}

void TWelcomePage::LayOutBanks() {
    // Up to three banks stand one a line, beside their code in the business system; more stand two a line
    // across the page, with the code below them (six fit). The groups below take the rest of the page.
    const int count = bank_->count();
    const int top = 48;
    int below = 0;
    if (count <= 3) {
        const int height = kGroupFrame + kBankRowHeight * qMax(2, count);
        bank_->setGeometry(8, top, 250, height);
        label3_->setGeometry(266, top + 4, 254, 20);
        banks_->setGeometry(266, top + 26, 254, 24);
        below = qMax(top + height, top + 52) + 4;
    } else {
        const int height = kGroupFrame + kBankRowHeight * ((count + 1) / 2);
        bank_->setGeometry(8, top, kPageWidth, height);
        label3_->setGeometry(12, top + height + 4, 220, 24);
        banks_->setGeometry(236, top + height + 4, 284, 24);
        below = top + height + 32;
    }
    // With three banks the group is 22 + 20 * 3 = 82 high, below is 134 and 124 is left. With six,
    // three lines also take 82, the code line follows, below is 162 and 96 is left. Both end at
    // 258, above the check boxes at 262; the minimum of 60 takes over once below exceeds 198.
    const int groupsHeight = qMax(60, 258 - below);
    tipus_->setGeometry(8, below, 120, groupsHeight);
    datum_->setGeometry(136, below, 384, groupsHeight);
}

// The pointer refers into sources_, so it is good only as long as this object; nullptr means no
// bank is chosen.
const SourceInfo* TWelcomePage::Chosen() const {
    const int index = bank_->itemIndex();
    return index >= 0 && index < sources_.size() ? &sources_[index] : nullptr;
}

void TWelcomePage::SetBankCodes(const QStringList& items, const QStringList& codes) {
    vhelyItems_ = items;
    vhelyCodes_ = codes;
    OfferCodes();
    banks_->setCurrentIndex(-1);
}

void TWelcomePage::OfferCodes() {
    // Read before clear() resets the index and before offeredCodes_ is replaced; with nothing
    // selected, value(-1) gives an empty string.
    const QString current = offeredCodes_.value(banks_->currentIndex());
    banks_->clear();
    banks_->addItems(vhelyItems_);
    offeredCodes_ = vhelyCodes_;
    const SourceInfo* source = Chosen();
    if (source && BankCodeOfPrefix(vhelyItems_, vhelyCodes_, source->code).isEmpty()) {
        banks_->addItem(NewBankItem(*source));
        offeredCodes_ << source->code;
    }
    // Selects by code, as positions may shift. A new bank's own code drops out when another bank
    // is chosen; indexOf then gives -1 and nothing is selected.
    banks_->setCurrentIndex(current.isEmpty() ? -1 : static_cast<int>(offeredCodes_.indexOf(current)));
}

void TWelcomePage::SelectCode(const QString& code) {
    banks_->setCurrentIndex(code.isEmpty() ? -1 : static_cast<int>(offeredCodes_.indexOf(code)));
}

void TWelcomePage::ApplyBankDefaults() {
    const SourceInfo* source = Chosen();
    if (!source) return;
    tipus_->setItems(source->rateTypes);
    tipus_->setItemIndex(0);
    tipus_->setEnabled(source->rateTypes.size() > 1);
    // A bank with middle rates only gets the box ticked and locked; for others it is unticked and
    // free, whatever was set before.
    onlyMiddle_->setChecked(source->middleRatesOnly);
    onlyMiddle_->setEnabled(!source->middleRatesOnly);
    // A tick survives a change to another bank that offers history; otherwise it is removed, so
    // the greyed box carries no tick into WriteTo.
    if (source->offersHistory) {
        history_->setEnabled(true);
    } else {
        history_->setChecked(false);
        history_->setEnabled(false);
    }
    OfferCodes();
    // The first bank of the business system whose item begins with the bank's code; the code of a bank it
    // lacks is offered, not chosen.
    SelectCode(BankCodeOfPrefix(vhelyItems_, vhelyCodes_, source->code));
}

void TWelcomePage::Fill(const RunPlan& plan) {
    // An empty or unknown bank leaves the current one chosen and reapplies its defaults.
    const int index = plan.bank.isEmpty() ? -1 : IndexOfSourceCode(sources_, plan.bank);
    if (index >= 0 && index != bank_->itemIndex())
        bank_->setItemIndex(index);  // its defaults come with it
    else
        ApplyBankDefaults();
    if (const SourceInfo* source = Chosen()) {
        const int rateType = static_cast<int>(source->rateTypes.indexOf(plan.rateType));
        // A rate type the bank lacks leaves the first one selected; locked boxes below keep the
        // bank's defaults.
        if (rateType >= 0) tipus_->setItemIndex(rateType);
        if (onlyMiddle_->isEnabled()) onlyMiddle_->setChecked(plan.onlyMiddle);
        if (history_->isEnabled()) history_->setChecked(plan.historyTicked);
    }
    datum_->setItemIndex(ChoiceOfDateOffset(plan.dateOffset));
    // Comes last to replace the code picked by the defaults; an empty or unoffered code leaves
    // none selected.
    SelectCode(plan.bankCode);
}

void TWelcomePage::WriteTo(RunPlan& plan) const {
    const SourceInfo* source = Chosen();
    plan.bank = source ? source->code : QString();
    plan.rateType = source ? source->rateTypes.value(tipus_->itemIndex()) : QString();
    plan.onlyMiddle = onlyMiddle_->isChecked();
    plan.dateOffset = DateOffsetOfChoice(datum_->itemIndex());
    plan.bankCode = offeredCodes_.value(banks_->currentIndex());
    plan.historyTicked = history_->isChecked();
    // A catch-up run keeps its kind whatever the history box says.
    if (plan.kind != RunKind::CatchUp) plan.kind = plan.historyTicked ? RunKind::History : RunKind::Current;
}

bool TWelcomePage::ChoicesComplete() const {
    return NextEnabledForChoices(bank_->itemIndex() >= 0, banks_->currentIndex() >= 0);
}
