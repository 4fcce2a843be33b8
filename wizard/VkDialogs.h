#pragma once
// The program's modal message boxes. Every message for the user while the window exists goes through
// the run's TMessageDialogs, which start-up makes and hands to the window; start-up errors use its
// ShowStartupErrorBox. Its captions come from the run's standard texts, which start-up gives it before the
// first box. A presenter given to it answers the boxes without showing them (a scheduled run, tests).

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

#include "StandardTexts.h"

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

// What a box would show: handed to the presenter instead of showing it.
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

// Answers a box instead of showing it: gets the call and returns the result code.
using MessageDlgPresenter = std::function<int(const MessageDlgCall&)>;

// Describes the box MessageDlg would show, without showing it: captions of kind and buttons from texts,
// applicationTitle as the caption of the custom kind.
MessageDlgCall DescribeMessageDlg(const QString& text, int kind, int buttons, int helpContext,
                                  const QString& applicationTitle, const TStandardTexts& texts);

// The message boxes of one run.
class TMessageDialogs {
  public:
    // Without a presenter the boxes are real modal boxes; without texts their captions are English.
    explicit TMessageDialogs(MessageDlgPresenter presenter = {}, TStandardTexts texts = {})
        : presenter_(std::move(presenter)), texts_(std::move(texts)) {}

    void SetPresenter(MessageDlgPresenter presenter) { presenter_ = std::move(presenter); }

    // The standard texts the captions of kinds and buttons are read from.
    void SetStandardTexts(TStandardTexts texts) { texts_ = std::move(texts); }
    const TStandardTexts& StandardTexts() const { return texts_; }

    // Caption of custom-kind boxes; the window sets it to its own caption.
    void SetApplicationTitle(const QString& title) { title_ = title; }
    const QString& ApplicationTitle() const { return title_; }

    MessageDlgCall Describe(const QString& text, int kind, int buttons, int helpContext) const {
        return DescribeMessageDlg(text, kind, buttons, helpContext, title_, texts_);
    }
    // Modal box centred over the active window, in front of the others; returns the result code.
    int MessageDlg(const QString& text, int kind, int buttons, int helpContext) const;
    // The plain box of start-up errors: "Varkeno Árfolyamlekérdező - Hiba", error icon, a single OK.
    void ShowStartupErrorBox(const QString& text) const;

  private:
    int Show(const MessageDlgCall& call) const;

    MessageDlgPresenter presenter_;
    TStandardTexts texts_;
    QString title_;
};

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
