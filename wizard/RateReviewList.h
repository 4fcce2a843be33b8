#pragma once
// The Settings page's review list: one row per fetched rate, with a tick per row that the list keeps
// itself, also while its check boxes are hidden (history runs show none), and the remembered ticks of a
// bank in the program's INI file.

#include <QList>
#include <QString>
#include <QTreeWidget>

#include "RateListRows.h"

class TRateReviewList : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TRateReviewList(QWidget* parent = nullptr);

    // Rebuilds columns and rows; rows start with their content's ticks.
    void Fill(const RateListContent& content, bool checkBoxes);
    // Shows or hides the check boxes; the ticks stay as they are.
    void ShowCheckBoxes(bool show);

    // Rows in order: caption and tick.
    QList<TickedItem> Rows() const;

    // Ticks of every row from the bank's section of the INI file at path; a file that cannot be read
    // leaves every row unticked.
    void LoadSelection(const QString& path, const QString& section);
    // Replaces the bank's section by the rows' ticks. False when the file could not be read or written;
    // a file that cannot be read is not rewritten, as its other sections (the proxy settings) would be lost.
    bool SaveSelection(const QString& path, const QString& section) const;

  private:
    bool Tick(int row) const;
    void SetTick(int row, bool ticked);
    bool checkBoxes_ = false;
    QList<bool> ticks_;  // the rows' ticks while the check boxes are hidden
};
