#pragma once
// The review list's rows as a table model: each cell's text is made when the view asks for it, so that a
// long answer costs the fetched records and one tick per row, not a string per cell or an item per row.

#include <QAbstractTableModel>
#include <QList>
#include <functional>

#include "RateListRows.h"

class RateListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // One row per record, its cells as RateListCell makes them; rows start unticked, history rows ticked.
    void Fill(const QList<FetchedRate>& rates, ReviewRates review, bool pairs);
    void Clear();

    const QList<RateListColumn>& Columns() const { return columns_; }
    // The first cell of a row.
    QString Caption(int row) const { return cell_(row, 0); }
    bool Tick(int row) const { return ticks_[row]; }
    void SetTick(int row, bool ticked);
    // Whether rows show a check box (and take a click or Space on it).
    void SetCheckBoxes(bool show);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    void Reset(QList<RateListColumn> columns, qsizetype rows, std::function<QString(int, int)> cell,
               bool ticked);
    Qt::Alignment AlignmentOf(int column) const;

    QList<RateListColumn> columns_;
    std::function<QString(int row, int column)> cell_ = [](int, int) { return QString(); };
    QList<bool> ticks_;
    bool checkBoxes_ = false;
};
