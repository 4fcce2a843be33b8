/*
 * Keeps pictures and labels in two parallel lists of equal length, so a check against Count()
 * covers both. Callers number steps from 1 and the lists from 0, hence the step - 1. A
 * default-built indicator has no steps and ignores both Show calls.
 */
#include "StepIndicator.h"

#include <QLabel>

#include "PageControls.h"

TStepIndicator::TStepIndicator(QWidget* page, const QString& prefixImage, const QString& prefixLabel,
                               const QStringList& texts) {
    for (int k = 0; k < texts.size(); ++k) {
        // Five rows start at y = 24, 56, 88, 120 and 152.
        const int y = 24 + 32 * k;
        images_ << MakeLabel(prefixImage + QString::number(k + 1), {}, page, QRect(32, y + 2, 16, 16));
        labels_ << MakeLabel(prefixLabel + QString::number(k + 1), texts[k], page, QRect(58, y, 450, 20));
    }
}

TStepIndicator::TStepIndicator(QLabel* image, QLabel* label) : images_{image}, labels_{label} {}

QLabel* TStepIndicator::Label(int step) const {
    return step >= 1 && step <= Count() ? labels_[step - 1] : nullptr;
}

// Marks this row only; the step before it stays bold until ShowStepDone is called for it.
void TStepIndicator::ShowStepRunning(int step) {
    if (step < 1 || step > Count()) return;
    images_[step - 1]->setPixmap(StepImage(0));
    SetBold(labels_[step - 1], true);
}

void TStepIndicator::ShowStepDone(int step) {
    if (step < 1 || step > Count()) return;
    images_[step - 1]->clear();
    images_[step - 1]->setPixmap(StepImage(1));
    SetBold(labels_[step - 1], false);
}
