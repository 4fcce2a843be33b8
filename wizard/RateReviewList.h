#pragma once
// The Settings page's review list: one row per fetched rate, shown through a model whose cells are made
// when they are painted, with a tick per row that the list keeps itself, also while its check boxes are
// hidden (history runs show none), and the remembered ticks of a bank in the program's INI file.

#include <QList>
#include <QString>
#include <QTreeView>

#include "RateListModel.h"

class TRateReviewList : public QTreeView {
    Q_OBJECT
  public:
    explicit TRateReviewList(QWidget* parent = nullptr);

    // Rebuilds columns and rows: the rows of records (their cells as RateListCell makes them); history rows
    // start ticked.
    void Fill(const QList<FetchedRate>& rates, ReviewRates review, bool pairs, bool checkBoxes);
    // No columns and no rows.
    void Clear();
    // Shows or hides the check boxes; the ticks stay as they are.
    void ShowCheckBoxes(bool show) { model_.SetCheckBoxes(show); }

    const RateListModel& Model() const { return model_; }
    int RowCount() const { return model_.rowCount(); }
    // Rows in order: caption and tick.
    QList<TickedItem> Rows() const;

    // Ticks of every row from the bank's section of the INI file at path; a file that cannot be read
    // leaves every row unticked.
    void LoadSelection(const QString& path, const QString& section);
    // Replaces the bank's section by the rows' ticks. False when the file could not be read or written;
    // a file that cannot be read is not rewritten, as its other sections (the proxy settings) would be lost.
    bool SaveSelection(const QString& path, const QString& section) const;

  private:
    void Filled(bool checkBoxes);
    RateListModel model_;
};
