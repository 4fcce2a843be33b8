/*
 * Connects the table model to a tree view that is laid out as a plain list, and moves its ticks to
 * and from an INI file. Filling resets the model first and then sets widths and check boxes.
 * Loading and saving both use each row's first cell as the key.
 */
#include "RateReviewList.h"

#include <QHeaderView>

#include "IniFile.h"

TRateReviewList::TRateReviewList(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Equal heights let the view measure one row instead of asking the model about all of them.
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    setModel(&model_);
}

void TRateReviewList::Filled(bool checkBoxes) {
    // Widths can be set only after the model has its new columns, so this runs after the model's
    // Fill.
    for (int col = 0; col < model_.Columns().size(); ++col) setColumnWidth(col, model_.Columns()[col].width);
    model_.SetCheckBoxes(checkBoxes);
}

void TRateReviewList::Fill(const QList<FetchedRate>& rates, ReviewRates review, bool pairs, bool checkBoxes) {
    model_.SetCheckBoxes(false);
    model_.Fill(rates, review, pairs);
    Filled(checkBoxes);
}

void TRateReviewList::Clear() {
    model_.SetCheckBoxes(false);
    model_.Clear();
}

QList<TickedItem> TRateReviewList::Rows() const {
    QList<TickedItem> rows;
    for (int k = 0; k < model_.rowCount(); ++k) rows.append({model_.Caption(k), model_.Tick(k)});
    return rows;
}

void TRateReviewList::LoadSelection(const QString& path, const QString& section) {
    IniFile ini(path, IniFile::Encoding::Utf8);
    ini.load();  // an unreadable file reads as empty: every row unticked
    QStringList captions;
    for (int k = 0; k < model_.rowCount(); ++k) captions << model_.Caption(k);
    const QList<bool> ticks = ReadRateSelection(ini, section, captions);
    // There is one tick per caption, so k is the row. Ticks set by Fill are overwritten too.
    for (int k = 0; k < ticks.size(); ++k) model_.SetTick(k, ticks[k]);
}

bool TRateReviewList::SaveSelection(const QString& path, const QString& section) const {
    IniFile ini(path, IniFile::Encoding::Utf8);
    if (!ini.load()) return false;
    // An empty section changes nothing here, but the file is still saved and that result returned.
    WriteRateSelection(ini, section, Rows());
    return ini.save();
}
