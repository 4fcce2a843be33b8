#pragma once
// A framed group of radio buttons chosen by item index, with -1 for "nothing selected". Every change of
// the index, by the user or by code, is signalled once.

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, int columns, QWidget* parent = nullptr);

    void setItems(const QStringList& items);              // the selection is cleared
    void setColumns(int columns) { columns_ = columns; }  // from the next setItems on
    QStringList items() const;
    int count() const { return static_cast<int>(buttons_.size()); }
    int itemIndex() const;
    // -1 or an index outside the items clears the selection.
    void setItemIndex(int index);
    QRadioButton* button(int index) const { return buttons_.value(index); }

  signals:
    void itemIndexChanged(int index);

  private:
    void relayout();

    int columns_;
    QButtonGroup group_;
    QList<QRadioButton*> buttons_;
    int last_ = -1;
};
