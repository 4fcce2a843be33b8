#include "RateReviewList.h"

#include <QHeaderView>

#include "IniFile.h"

TRateReviewList::TRateReviewList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
}

void TRateReviewList::Fill(const RateListContent& content, bool checkBoxes) {
    clear();
    ticks_.clear();
    checkBoxes_ = false;
    setColumnCount(static_cast<int>(content.columns.size()));
    QStringList captions;
    for (const RateListColumn& c : content.columns) captions << c.caption;
    setHeaderLabels(captions);
    QList<Qt::Alignment> alignments;
    for (int col = 0; col < content.columns.size(); ++col) {
        alignments << ((content.columns[col].rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        headerItem()->setTextAlignment(col, alignments[col]);
        setColumnWidth(col, content.columns[col].width);
    }
    for (const RateListRow& row : content.rows) {
        auto* item = new QTreeWidgetItem(this, row.cells);
        for (int col = 0; col < alignments.size(); ++col) item->setTextAlignment(col, alignments[col]);
        ticks_ << row.ticked;
    }
    ShowCheckBoxes(checkBoxes);
}

void TRateReviewList::ShowCheckBoxes(bool show) {
    if (show == checkBoxes_) return;
    for (int k = 0; k < topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = topLevelItem(k);
        if (show) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, ticks_[k] ? Qt::Checked : Qt::Unchecked);
        } else {
            ticks_[k] = item->checkState(0) == Qt::Checked;
            item->setData(0, Qt::CheckStateRole, QVariant());
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    checkBoxes_ = show;
}

bool TRateReviewList::Tick(int row) const {
    return checkBoxes_ ? topLevelItem(row)->checkState(0) == Qt::Checked : ticks_[row];
}

void TRateReviewList::SetTick(int row, bool ticked) {
    ticks_[row] = ticked;
    if (checkBoxes_) topLevelItem(row)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

QList<TickedItem> TRateReviewList::Rows() const {
    QList<TickedItem> rows;
    for (int k = 0; k < topLevelItemCount(); ++k) rows.append({topLevelItem(k)->text(0), Tick(k)});
    return rows;
}

void TRateReviewList::LoadSelection(const QString& path, const QString& section) {
    IniFile ini(path, IniFile::Encoding::Utf8);
    ini.load();  // an unreadable file reads as empty: every row unticked
    QStringList captions;
    for (int k = 0; k < topLevelItemCount(); ++k) captions << topLevelItem(k)->text(0);
    const QList<bool> ticks = ReadRateSelection(ini, section, captions);
    for (int k = 0; k < ticks.size(); ++k) SetTick(k, ticks[k]);
}

bool TRateReviewList::SaveSelection(const QString& path, const QString& section) const {
    IniFile ini(path, IniFile::Encoding::Utf8);
    if (!ini.load()) return false;
    WriteRateSelection(ini, section, Rows());
    return ini.save();
}
