/*
 * Creates the named, fixed-position widgets that the page constructors share, plus focus, font and
 * picture helpers. The parent widget owns what the makers return, so callers don't delete it.
 */
#include "PageControls.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Keeps Qt from reading text with angle brackets as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& text, QWidget* parent, const QRect& geometry) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QLineEdit* MakeDateEdit(const QString& name, QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Accepts digits only; text() drops the blanks, so an untouched field reads as ".." and not as
    // an empty string.
    edit->setInputMask(QStringLiteral("9999.99.99;_"));
    edit->setMaxLength(10);
    edit->setGeometry(geometry);
    return edit;
}

const QString kDatabaseConnectText =
    QStringLiteral("Csatlakozás a Varkeno Ügyviteli Rendszer 2025 adatbázisához...");

void SecureSetFocus(QWidget* control) {
    if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

void SetBold(QLabel* label, bool bold) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

QPixmap StepImage(int index) {
    // An index other than 0 gives the done picture.
    return QPixmap(index == 0 ? QStringLiteral(":/wizard/step_running.png")
                              : QStringLiteral(":/wizard/step_done.png"));
}
