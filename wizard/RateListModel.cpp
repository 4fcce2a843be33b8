/*
 * Serves a flat table whose texts are computed on request by a stored function, while only the
 * ticks are held per row. Filling and clearing both go through one reset that replaces columns,
 * cell function and ticks together, and the length of the tick list is the row count. Ticks exist
 * whether or not check boxes are shown; the boxes decide whether a view sees them and may change
 * them.
 */
#include "RateListModel.h"

void RateListModel::Reset(QList<RateListColumn> columns, qsizetype rows,
                          std::function<QString(int, int)> cell, bool ticked) {
    // Columns, cell function and ticks change together inside the reset, so that views drop the
    // old rows before they ask for new ones.
    beginResetModel();
    columns_ = std::move(columns);
    cell_ = std::move(cell);
    ticks_ = QList<bool>(rows, ticked);
    endResetModel();
}

void RateListModel::Fill(const QList<FetchedRate>& rates, ReviewRates review, bool pairs) {
    // The records are shared with whoever holds them, not copied.
    const bool times = ShowsRowTimes(rates, review);
    // The same times value goes to the columns and to the cells. If only the columns got it, the
    // time column would stay empty.
    Reset(
        RateListColumns(review, pairs, times), rates.size(),
        [rates, review, pairs, times](int row, int column) {
            return RateListCell(rates[row], review, pairs, column, times);
        },
        review == ReviewRates::History);
}

void RateListModel::Clear() {
    Reset(
        {}, 0, [](int, int) { return QString(); }, false);
}

// The row must exist, as ticks_ is indexed unchecked. Views are told only while they show the
// boxes.
void RateListModel::SetTick(int row, bool ticked) {
    if (ticks_[row] == ticked) return;
    ticks_[row] = ticked;
    if (checkBoxes_) emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void RateListModel::SetCheckBoxes(bool show) {
    if (show == checkBoxes_) return;
    checkBoxes_ = show;
    // An empty list has no last row: rowCount() - 1 would be -1, which gives no valid index.
    if (!ticks_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int RateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ticks_.size());
}

int RateListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

Qt::Alignment RateListModel::AlignmentOf(int column) const {
    return (columns_[column].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QVariant RateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return cell_(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return static_cast<int>(AlignmentOf(index.column()));
        case Qt::CheckStateRole:
            // With no value for this role a view draws no box, which is how hidden ticks stay out
            // of sight.
            if (checkBoxes_ && index.column() == 0) return ticks_[index.row()] ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
    }
}

QVariant RateListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columns_[section].caption;
    if (role == Qt::TextAlignmentRole) return static_cast<int>(AlignmentOf(section));
    return {};
}

Qt::ItemFlags RateListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (checkBoxes_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RateListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !checkBoxes_ || !index.isValid() || index.column() != 0) return false;
    // Only Qt::Checked ticks the row; a partly checked value unticks it.
    ticks_[index.row()] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
