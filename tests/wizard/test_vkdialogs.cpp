/*
 * Checks how a message box is described, shown and answered: a kind number and a mask of buttons
 * become a caption, an icon, button captions and results, worded from a table of standard texts.
 * Some cases compare the description alone, others give the dialogs a presenter callback that
 * records the call and answers in place of the user. Two cases pass an empty presenter, so a real
 * QMessageBox opens and a helper set up beforehand presses its button. The last case plugs the
 * dialogs into RunStartup through its hooks, to show that the texts arrive before the first box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "ProgressSink.h"
#include "Startup.h"
#include "VkDialogs.h"

namespace {

// One row per kind number. The number is a plain int, so the table also pins the numeric values,
// such as 1 for the error box.
struct KindCase {
    int kind;
    const char* caption;
    QMessageBox::Icon icon;
};

TEST(MessageDlgTest, KindSetsCaptionAndIcon) {
    TMessageDialogs dialogs({}, TStandardTexts::Hungarian());
    // Kind 4 has no caption of its own and falls back to this title, so it must be set before
    // Describe is called. The trailing space belongs to the title and has to reach the caption
    // unchanged.
    dialogs.SetApplicationTitle(QStringLiteral("Varkeno árfolyam-lekérdező 2025 v20.80 "));
    const KindCase cases[] = {
        {0, "Figyelem", QMessageBox::Warning},
        {1, "Hiba", QMessageBox::Critical},
        {2, "Információ", QMessageBox::Information},
        {3, "Jóváhagyás", QMessageBox::Question},
        {4, "Varkeno árfolyam-lekérdező 2025 v20.80 ", QMessageBox::NoIcon},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const MessageDlgCall call = dialogs.Describe(QStringLiteral("szöveg"), c.kind, mbOKOnly, 0);
        EXPECT_EQ(call.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(call.icon, c.icon);
        EXPECT_EQ(call.buttonCaptions, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(call.buttonResults, QList<int>{mrOk});
    }
}

TEST(MessageDlgTest, ButtonsComeInBitOrderWithHungarianCaptions) {
    const TStandardTexts hungarian = TStandardTexts::Hungarian();
    // 0xFFF sets the twelve lowest bits, which asks for every button in the expected list at once.
    // The last caption is still "&Close" although the Hungarian table is in use.
    const MessageDlgCall call = DescribeMessageDlg(QStringLiteral("x"), 1, 0xFFF, 0, QString(), hungarian);
    const QStringList expected = {"&Igen",  "&Nem",  "OK",        "Mégsem",    "&Megszakít", "Új&ra",
                                  "&Elvet", "&Mind", "Egyik sem", "Mindegyik", "&Segít",     "&Close"};
    EXPECT_EQ(call.buttonCaptions, expected);
    // Results run parallel to the captions, so a position links the two: position 3 pairs "Mégsem"
    // with mrCancel, position 8 pairs "Egyik sem" with mrNoToAll.
    EXPECT_EQ(call.buttonResults, (QList<int>{mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll,
                                              mrNoToAll, mrYesToAll, mrHelp, mrClose}));

    const MessageDlgCall two = DescribeMessageDlg(
        QStringLiteral("x"), 3, MsgDlgButtonBit(mbYes) | MsgDlgButtonBit(mbNo), 0, QString(), hungarian);
    EXPECT_EQ(two.buttonCaptions, (QStringList{"&Igen", "&Nem"}));
}

TEST(MessageDlgTest, PresenterReceivesTheCallAndItsResult) {
    QList<MessageDlgCall> calls;
    const TMessageDialogs dialogs(
        [&](const MessageDlgCall& call) {
            calls << call;
            // The box offers only OK, so an answer of mrNo can reach the caller only if MessageDlg
            // hands back what the presenter returned.
            return mrNo;
        },
        TStandardTexts::Hungarian());
    const int result = dialogs.MessageDlg(QStringLiteral("Legalább egy"), mtError, mbOKOnly, 7);
    // The start-up box goes through the same presenter and becomes the second recorded call, but
    // with its own longer caption in place of "Hiba".
    dialogs.ShowStartupErrorBox(QStringLiteral("Az adatbázis nem található"));

    EXPECT_EQ(result, mrNo);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].text, QStringLiteral("Legalább egy"));
    EXPECT_EQ(calls[0].helpContext, 7);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Hiba"));
    EXPECT_EQ(calls[1].caption, QStringLiteral("Varkeno Árfolyamlekérdező - Hiba"));
    EXPECT_EQ(calls[1].icon, QMessageBox::Critical);
    EXPECT_EQ(calls[1].buttonCaptions, QStringList{QStringLiteral("OK")});
}

TEST(MessageDlgTest, RealErrorBoxShowsHibaStopIconAndOneOk) {
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ShownMessageBox seen;
    // Must come before MessageDlg, because that call returns only after the box has been answered.
    // What the helper saw of the box is left in seen for the checks below.
    PressFirstButtonOfNextMessageBox(&seen);
    // The empty presenter makes MessageDlg open a real box instead of calling back.
    const int result = TMessageDialogs({}, TStandardTexts::Hungarian())
                           .MessageDlg(QStringLiteral("Valami hiba történt"), mtError, mbOKOnly, 0);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(seen.caption, QStringLiteral("Hiba"));
    EXPECT_EQ(seen.text, QStringLiteral("Valami hiba történt"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.buttonCaptions, QStringList{QStringLiteral("OK")});
}

TEST(MessageDlgTest, RealStartupErrorBoxHasItsOwnCaption) {
    ShownMessageBox seen;
    PressFirstButtonOfNextMessageBox(&seen);
    TMessageDialogs({}, TStandardTexts::Hungarian())
        .ShowStartupErrorBox(QStringLiteral("Nem található az adatbázis"));
    EXPECT_EQ(seen.caption, QStringLiteral("Varkeno Árfolyamlekérdező - Hiba"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttonCaptions, QStringList{QStringLiteral("OK")});
}

// Two runs' boxes in one process: each has its own presenter and its own application title.
TEST(MessageDlgTest, TwoRunsKeepTheirOwnPresenterAndTitle) {
    QStringList first, second;
    // No text table is passed here, so this object keeps the English texts while the other one
    // reads Hungarian.
    TMessageDialogs a([&](const MessageDlgCall& call) {
        first << call.caption + QLatin1Char('|') + call.text;
        return mrOk;
    });
    TMessageDialogs b(
        [&](const MessageDlgCall& call) {
            second << call.caption + QLatin1Char('|') + call.text;
            return mrOk;
        },
        TStandardTexts::Hungarian());
    a.SetApplicationTitle(QStringLiteral("Egyik"));
    b.SetApplicationTitle(QStringLiteral("Másik"));
    // Kind 4 shows the application title, which makes each object's own title visible in its
    // record.
    a.MessageDlg(QStringLiteral("egy"), 4, mbOKOnly, 0);
    b.MessageDlg(QStringLiteral("kettő"), 4, mbOKOnly, 0);
    b.MessageDlg(QStringLiteral("három"), mtWarning, mbOKOnly, 0);
    EXPECT_EQ(first, QStringList{QStringLiteral("Egyik|egy")});
    // Asked after the Hungarian object has already shown a warning. The caption must still be
    // "Warning", so one object's table does not leak into another.
    a.MessageDlg(QStringLiteral("négy"), mtWarning, mbOKOnly, 0);
    EXPECT_EQ(first, (QStringList{QStringLiteral("Egyik|egy"), QStringLiteral("Warning|négy")}));
    EXPECT_EQ(second, (QStringList{QStringLiteral("Másik|kettő"), QStringLiteral("Figyelem|három")}));
}

// Captions of kinds and buttons are read from the dialogs' standard texts: English without a table, and a
// text the table does not replace stays English.
TEST(MessageDlgTest, CaptionsComeFromTheStandardTextsGiven) {
    TStandardTexts partial;
    partial.Replace(QStringLiteral("Warning"), QStringLiteral("Vigyázat"));
    // Button captions are looked up in their own text group, so this replacement names the group,
    // while the one for "Warning" uses the default.
    partial.Replace(QStringLiteral("Cancel"), QStringLiteral("Mégse"), TextGroup::DialogButton);
    const struct {
        const char* name;
        TStandardTexts texts;
        const char* warning;
        const char* error;
        QStringList buttons;  // OK and Cancel
    } cases[] = {
        {"none", TStandardTexts(), "Warning", "Error", {"OK", "Cancel"}},
        {"Hungarian", TStandardTexts::Hungarian(), "Figyelem", "Hiba", {"OK", "Mégsem"}},
        {"two replaced", partial, "Vigyázat", "Error", {"OK", "Mégse"}},
    };
    const int okCancel = MsgDlgButtonBit(mbOK) | MsgDlgButtonBit(mbCancel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageDialogs dialogs;
        // The table is swapped after construction, so captions must be read from the current table
        // on each call and not fixed when the object is made.
        dialogs.SetStandardTexts(c.texts);
        EXPECT_EQ(dialogs.Describe(QStringLiteral("x"), mtWarning, okCancel, 0).caption,
                  QString::fromUtf8(c.warning));
        const MessageDlgCall error = dialogs.Describe(QStringLiteral("x"), mtError, okCancel, 0);
        EXPECT_EQ(error.caption, QString::fromUtf8(c.error));
        EXPECT_EQ(error.buttonCaptions, c.buttons);
    }
}

// Start-up hands its texts to the run's boxes before the first box: wired as the program wires them, the
// start-up error box of a command line without "/d" already comes from dialogs that read Hungarian.
TEST(MessageDlgTest, StartupErrorBoxComesFromDialogsWithTheHungarianTexts) {
    QList<MessageDlgCall> shown;
    QList<MessageDlgCall> errorBoxAtThatMoment;  // an error box with every button, described meanwhile
    TMessageDialogs dialogs;
    // Set after construction because the callback uses the dialogs object itself. Describe only
    // builds a description, so calling it from inside the presenter opens no second box and does
    // not recurse.
    dialogs.SetPresenter([&](const MessageDlgCall& call) {
        shown << call;
        errorBoxAtThatMoment << dialogs.Describe(call.text, mtError, 0xFFF, 0);
        return mrOk;
    });
    StartupHooks hooks;
    hooks.setStandardTexts = [&dialogs](const TStandardTexts& texts) { dialogs.SetStandardTexts(texts); };
    hooks.showErrorBox = [&dialogs](const QString& text) { dialogs.ShowStartupErrorBox(text); };
    // Fails the test if reached: without "/d", start-up has to end before it reads any settings.
    hooks.loadServerSettings = [](const QString&, const QString&, const AppKeys&) {
        ADD_FAILURE() << "no settings without \"/d\"";
    };
    hooks.runWizard = [](const TStartupOptions&, std::shared_ptr<const AppKeys>) {
        ADD_FAILURE() << "no window without \"/d\"";
        return 0;
    };

    // The exit code is 0 although an error box was shown.
    EXPECT_EQ(RunStartup({QStringLiteral("arfolyam")}, QString(), hooks), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, MissingDatabaseSwitchText());
    EXPECT_EQ(shown[0].caption, QStringLiteral("Varkeno Árfolyamlekérdező - Hiba"));
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].buttonCaptions, QStringList{QStringLiteral("OK")});
    ASSERT_EQ(errorBoxAtThatMoment.size(), 1);
    EXPECT_EQ(errorBoxAtThatMoment[0].caption, QStringLiteral("Hiba"));
    // This description was made while the start-up box was being presented. Hungarian captions
    // here mean the table was already in place by then, which a check after RunStartup could not
    // tell.
    EXPECT_EQ(errorBoxAtThatMoment[0].buttonCaptions,
              (QStringList{"&Igen", "&Nem", "OK", "Mégsem", "&Megszakít", "Új&ra", "&Elvet", "&Mind",
                           "Egyik sem", "Mindegyik", "&Segít", "&Close"}));
    EXPECT_TRUE(dialogs.StandardTexts() == TStandardTexts::Hungarian());
}

}  // namespace
