#pragma once
// The program's modal message boxes. Every message for the user while the window exists goes through
// MessageDlg; start-up errors use ShowStartupErrorBox. A hook lets tests answer a box without showing it.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

// Button set of MessageDlg: one bit per button, in this order.
enum TMsgDlgBtn {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
constexpr int MsgDlgButtonBit(TMsgDlgBtn button) {
    return 1 << button;
}
constexpr int mbOKOnly = 1 << mbOK;  // the set every call of this program passes

// Result codes: the button that closed the box.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14
};

// What a box would show: handed to the hook instead of showing it.
struct MessageDlgCall {
    QString text;
    int kind = 0;
    int buttons = 0;
    int helpContext = 0;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonCaptions;  // in button-bit order, ampersands kept
    QList<int> buttonResults;    // result code of each caption
};

// While a hook is set, no box is shown: the hook gets the call and returns the result code.
using MessageDlgHook = std::function<int(const MessageDlgCall&)>;
void SetMessageDlgHook(MessageDlgHook hook);  // an empty hook shows real boxes again

// Caption of custom-kind boxes; the window sets it to its own caption.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Describes the box MessageDlg would show, without showing it.
MessageDlgCall DescribeMessageDlg(const QString& text, int kind, int buttons, int helpContext);

// Modal box centred over the active window, in front of the others; returns the result code.
int MessageDlg(const QString& text, int kind, int buttons, int helpContext);

// The plain box of start-up errors: "Varkeno Árfolyamlekérdező - Hiba", error icon, a single OK.
void ShowStartupErrorBox(const QString& text);

// --- for tests that let a real box appear ---------------------------------------------------------
struct ShownMessageBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonCaptions;
    bool modal = false;
};
// Watches, from a timer, for the next modal QMessageBox; records what it shows and presses its first
// button (OK for the boxes of this program). The record is written to *seen when given.
void PressFirstButtonOfNextMessageBox(ShownMessageBox* seen, int pollMilliseconds = 20);
