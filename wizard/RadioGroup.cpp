/*
 * Lays out exclusive radio buttons in a grid and turns their toggles into one signal per change of
 * the chosen index. Button ids equal positions in the list, so the group's checked id is the item
 * index. last_ holds the index last signalled.
 */
#include "RadioGroup.h"

#include <QGridLayout>

TRadioGroup::TRadioGroup(const QString& caption, int columns, QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setVerticalSpacing(0);
    // Choosing another button toggles two: the old one off, the new one on. Only the second is
    // passed on, so moving from 0 to 2 signals 2 once.
    connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked) return;
        const int now = itemIndex();
        if (now == last_) return;
        last_ = now;
        emit itemIndexChanged(now);
    });
}

void TRadioGroup::setItems(const QStringList& items) {
    // Clears while the old buttons still exist, so that last_ is reset too; the first choice among
    // the new items then counts as a change even at the same index.
    setItemIndex(-1);
    for (QRadioButton* b : buttons_) {
        group_.removeButton(b);
        delete b;
    }
    buttons_.clear();
    for (int k = 0; k < items.size(); ++k) {
        auto* b = new QRadioButton(items[k], this);
        group_.addButton(b, k);
        buttons_ << b;
    }
    relayout();
}

QStringList TRadioGroup::items() const {
    QStringList out;
    for (QRadioButton* b : buttons_) out << b->text();
    return out;
}

int TRadioGroup::itemIndex() const {
    return group_.checkedId();
}

void TRadioGroup::setItemIndex(int index) {
    if (index < 0 || index >= count()) {
        if (itemIndex() < 0) return;
        // An exclusive group refuses to uncheck its last button.
        group_.setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_.setExclusive(true);
        last_ = -1;
        emit itemIndexChanged(-1);
        return;
    }
    buttons_[index]->setChecked(true);
}

void TRadioGroup::relayout() {
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up and fills column by column: 7 items in 3 columns give 3 rows, so item 4 lands in
    // row 1, column 1.
    const int rows = (count() + columns_ - 1) / qMax(1, columns_);
    for (int k = 0; k < count(); ++k) grid->addWidget(buttons_[k], k % qMax(1, rows), k / qMax(1, rows));
}
