#pragma once
// A step indicator: rows of a picture and a label, numbered from 1. A running step shows picture 0 and a
// bold label, a finished one picture 1 and a regular label.

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

class TStepIndicator {
  public:
    TStepIndicator() = default;
    // Rows from y downwards, named prefixImage1.., prefixLabel1.. with the given texts.
    TStepIndicator(QWidget* page, const QString& prefixImage, const QString& prefixLabel,
                   const QStringList& texts);
    // One existing row.
    TStepIndicator(QLabel* image, QLabel* label);

    int Count() const { return static_cast<int>(images_.size()); }
    QLabel* Label(int step) const;  // nullptr for a step the indicator does not have
    // Steps the indicator does not have are passed over.
    void ShowStepRunning(int step);
    void ShowStepDone(int step);

  private:
    QList<QLabel*> images_, labels_;
};
