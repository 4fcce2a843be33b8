/*
 * Handles a message box in two stages: a plain description with captions, icon and result codes,
 * then either a presenter's answer to it or a real modal box. The button table serves both: an
 * entry's position is its bit in the button set, and its result code finds the role again when the
 * box is built. Captions and results are parallel lists, so the position of the pressed button
 * gives the code to return. A timer-driven helper can read and answer a real box while it is open.
 */
#include "VkDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "WizardWork.h"

namespace {
QMessageBox::Icon IconOfKind(int kind) {
    switch (kind) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

struct ButtonInfo {
    int result;
    QMessageBox::ButtonRole role;
};

// Indexed by button bit.
constexpr ButtonInfo kButtons[] = {
    {mrYes, QMessageBox::YesRole},       {mrNo, QMessageBox::NoRole},
    {mrOk, QMessageBox::AcceptRole},     {mrCancel, QMessageBox::RejectRole},
    {mrAbort, QMessageBox::RejectRole},  {mrRetry, QMessageBox::AcceptRole},
    {mrIgnore, QMessageBox::AcceptRole}, {mrAll, QMessageBox::YesRole},
    {mrNoToAll, QMessageBox::NoRole},    {mrYesToAll, QMessageBox::YesRole},
    {mrHelp, QMessageBox::HelpRole},     {mrClose, QMessageBox::RejectRole},
};

int ShowBox(const MessageDlgCall& call) {
    // Parented to the active window so that the box opens centred over it.
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(call.icon, call.caption, call.text, QMessageBox::NoButton, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
    // Qt would otherwise guess the format and could take angle brackets in a message for markup.
    box.setTextFormat(Qt::PlainText);
    box.setProperty("helpContext", call.helpContext);
    // Kept in the call's order, since the box arranges its buttons by role and platform.
    QList<QAbstractButton*> buttons;
    for (int k = 0; k < call.buttonCaptions.size(); ++k) {
        // A result code missing from the table leaves this null, and the button then gets the
        // accept role.
        const ButtonInfo* info = nullptr;
        for (const ButtonInfo& b : kButtons)
            if (b.result == call.buttonResults[k]) info = &b;
        buttons << box.addButton(call.buttonCaptions[k], info ? info->role : QMessageBox::AcceptRole);
    }
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    // The position is -1 when the box closed without one of these buttons; that counts as
    // mrCancel, even if the call offers no Cancel button.
    const int pressed = buttons.indexOf(box.clickedButton());
    return pressed >= 0 ? call.buttonResults[pressed] : mrCancel;
}
}  // namespace

MessageDlgCall DescribeMessageDlg(const QString& text, int kind, int buttons, int helpContext,
                                  const QString& applicationTitle, const TStandardTexts& texts) {
    MessageDlgCall call;
    call.text = text;
    call.kind = kind;
    call.buttons = buttons;
    call.helpContext = helpContext;
    call.caption = texts.MessageKindCaption(kind, applicationTitle);
    call.icon = IconOfKind(kind);
    // Walks the bits upwards: a set of 11 (Yes 1, No 2, Cancel 8) gives mrYes, mrNo, mrCancel,
    // while mbOKOnly is 4 and gives mrOk alone. Bits beyond the table are ignored.
    for (int bit = 0; bit < int(std::size(kButtons)); ++bit) {
        if (!(buttons & (1 << bit))) continue;
        call.buttonCaptions << texts.DialogButtonCaption(bit);
        call.buttonResults << kButtons[bit].result;
    }
    return call;
}

int TMessageDialogs::Show(const MessageDlgCall& call) const {
    return presenter_ ? presenter_(call) : ShowBox(call);
}

int TMessageDialogs::MessageDlg(const QString& text, int kind, int buttons, int helpContext) const {
    return Show(Describe(text, kind, buttons, helpContext));
}

void TMessageDialogs::ShowStartupErrorBox(const QString& text) const {
    // Described as an ordinary error box, with only the caption replaced; a presenter, if set,
    // gets this call too.
    MessageDlgCall call = Describe(text, mtError, mbOKOnly, 0);
    call.caption = QStringLiteral("Varkeno Árfolyamlekérdező - Hiba");
    Show(call);
}

void PressFirstButtonOfNextMessageBox(ShownMessageBox* seen, int pollMilliseconds) {
    // Owned by the application, so it outlives this call and polls until a message box is the
    // active modal widget. Call this before opening the box, whose exec blocks the caller, and
    // keep *seen alive until the box is answered.
    auto* timer = new QTimer(qApp);
    timer->setInterval(pollMilliseconds);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        // Deleted later, as the timer is still running this very handler.
        timer->deleteLater();
        const QList<QAbstractButton*> buttons = box->buttons();
        // Recorded before the click, which ends exec; a box made by ShowBox is a local there and
        // soon gone.
        if (seen) {
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->modal = box->isModal();
            seen->buttonCaptions.clear();
            for (QAbstractButton* b : buttons) seen->buttonCaptions << b->text();
        }
        if (!buttons.isEmpty())
            buttons.first()->click();
        else
            box->reject();
    });
    timer->start();
}
