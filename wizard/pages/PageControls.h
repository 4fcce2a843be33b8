#pragma once
// Small makers shared by the page builders: named controls at fixed positions, and the step pictures.

#include <QPixmap>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, const QRect& geometry);
QCheckBox* MakeCheckBox(const QString& name, const QString& text, QWidget* parent, const QRect& geometry);
// A date field with the mask "9999.99.99", blanks shown as "_".
QLineEdit* MakeDateEdit(const QString& name, QWidget* parent, const QRect& geometry);
void SetBold(QLabel* label, bool bold);
// Gives control the focus when it can take it (enabled, visible, focusable); otherwise nothing.
void SecureSetFocus(QWidget* control);

// The first step of every database step indicator.
extern const QString kDatabaseConnectText;

// Pictures of the step marks: 0 in progress, 1 done.
QPixmap StepImage(int index);
