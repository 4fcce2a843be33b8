/*
 * Checks the tables that turn the English texts of message boxes, buttons and data errors into
 * Hungarian ones. A default TStandardTexts gives the English back, while
 * TStandardTexts::Hungarian() must hold the entries of the raw list from HungarianStandardTexts().
 * Texts are looked up by their English wording, either plainly or within a named group; message
 * box captions and their buttons are asked for by number. Each test builds its own tables as
 * values and changes no shared one, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "QtPrint.h"
#include "StandardTexts.h"

TEST(StandardTexts, TableHas66UniqueEntries) {
    const auto& table = HungarianStandardTexts();
    EXPECT_EQ(table.size(), 66u);
    QSet<QString> keys;
    for (const TStandardText& t : table) {
        // The group's number is part of the key because the same English may stand in two groups,
        // as &All does for message boxes and picture buttons. Within one group a text must be
        // unique, or a look-up could not tell the two entries apart.
        const QString key = QString::number(int(t.group)) + QLatin1Char('|') + t.english;
        EXPECT_FALSE(keys.contains(key)) << "twice: " << t.english.toStdString();
        keys.insert(key);
        EXPECT_FALSE(t.hungarian.isEmpty()) << t.english.toStdString();
    }
}

TEST(StandardTexts, EnglishWithoutReplacements) {
    const TStandardTexts texts;
    // A table with nothing replaced hands back the text it was asked for, whether or not it is a
    // standard one, so a caller need not check for a miss.
    EXPECT_EQ(texts.ResourceString(QStringLiteral("Field '%s' not found")),
              QStringLiteral("Field '%s' not found"));
    EXPECT_EQ(texts.ResourceString(QStringLiteral("not a standard text")),
              QStringLiteral("not a standard text"));
    EXPECT_EQ(texts.DialogButtonCaption(0), QStringLiteral("&Yes"));
    // Kind 1 has a caption of its own, so the title "T" passed along is not used.
    EXPECT_EQ(texts.MessageKindCaption(1, QStringLiteral("T")), QStringLiteral("Error"));
}

TEST(StandardTexts, HungarianTexts) {
    const TStandardTexts texts = TStandardTexts::Hungarian();
    // The pairs pin the texts to the letter, blanks included. Placeholders keep their order in
    // both languages, such as value, field, lowest, highest in the range texts, so arguments
    // filled in by position still land in the right place.
    const std::pair<const char*, const char*> cases[] = {
        {"Warning", "Figyelem"},
        {"Help", "Sugó"},
        {"Field '%s' not found", " A '%s' mező nem létezik"},  // leading blank
        {"%s is not a valid value for field '%s'. The allowed range is %s to %s",
         "%s  nem megfelelő érték a '%s' mezőben. Az engedélyezett tartomány %s -tól %s -ig"},  // two blanks
        {"%g is not a valid value for field '%s'. The allowed range is %g to %g",
         "%g nem megfelelő érték a '%s' mezőben. Az engedélyezett tartomány %g -tól %g -ig"},
        {"Field '%s' must have a value", "A(z) '%s' mezőt ki kell tölteni !"},  // blank before "!"
        {"Value of field '%s' is out of range", "'%s' mező értéke tartománzon kívüli"},
        {"Invalid input value.  Use escape key to abandon changes",
         "Hibás érték. Escape-pel a változtatás visszavonható"},
        {"Invalid argument to date encode", "Hibás dátum!"},
        {"Value must be between %d and %d", "%d és %d között kell lenni az értéknek"},
        {"Cancel edit", "Bezár"},
        {"Printer selected is not valid", "Nyomtató kiválasztás helytelen"},
        {"All files (*.*)|*.*", "Minden file (*.*)|*.*"},
        {"True", "Igen"},
        {"False", "Nem"},
    };
    for (auto [english, hungarian] : cases)
        EXPECT_EQ(texts.ResourceString(QString::fromUtf8(english)), QString::fromUtf8(hungarian)) << english;

    // The missing-field text filled in as the data layer does.
    EXPECT_EQ(texts.ResourceString(QStringLiteral("Field '%s' not found"))
                  .replace(QStringLiteral("%s"), QStringLiteral("KOD")),
              QStringLiteral(" A 'KOD' mező nem létezik"));
}

TEST(StandardTexts, MessageBoxCaptions) {
    const TStandardTexts texts = TStandardTexts::Hungarian();
    // The place in the list is the kind's number, 0 to 3. These have their own captions, so the
    // title "Cím" must not appear; kind 4 has none and shows the title it was given.
    const char* const kinds[] = {"Figyelem", "Hiba", "Információ", "Jóváhagyás"};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(texts.MessageKindCaption(kind, QStringLiteral("Cím")), QString::fromUtf8(kinds[kind]))
            << kind;
    EXPECT_EQ(texts.MessageKindCaption(4, QStringLiteral("Árfolyamlekérdező")),
              QStringLiteral("Árfolyamlekérdező"));

    const char* const buttons[] = {"&Igen",  "&Nem",  "OK",        "Mégsem",    "&Megszakít", "Új&ra",
                                   "&Elvet", "&Mind", "Egyik sem", "Mindegyik", "&Segít",     "&Close"};
    // The argument is the bit's position, not its mask: 3 asks for Mégsem, the fourth button.
    for (int bit = 0; bit < 12; ++bit)
        EXPECT_EQ(texts.DialogButtonCaption(bit), QString::fromUtf8(buttons[bit])) << bit;
    // Positions just past either end give an empty caption.
    EXPECT_EQ(texts.DialogButtonCaption(12), QString());
    EXPECT_EQ(texts.DialogButtonCaption(-1), QString());
}

// The same English caption means different things on a message box and on a picture button.
TEST(StandardTexts, GroupsKeepTheirOwnTexts) {
    const TStandardTexts texts = TStandardTexts::Hungarian();
    EXPECT_EQ(texts.GroupResourceString(TextGroup::DialogButton, QStringLiteral("&All")),
              QStringLiteral("&Mind"));
    EXPECT_EQ(texts.GroupResourceString(TextGroup::PictureButton, QStringLiteral("&All")),
              QStringLiteral("&Minden"));
    EXPECT_EQ(texts.GroupResourceString(TextGroup::DialogButton, QStringLiteral("&Close")),
              QStringLiteral("&Close"));
    EXPECT_EQ(texts.GroupResourceString(TextGroup::PictureButton, QStringLiteral("&Close")),
              QStringLiteral("Be&zár"));
    EXPECT_EQ(texts.GroupResourceString(TextGroup::PictureButton, QStringLiteral("Abort")),
              QStringLiteral("&Megszakít"));
    // The plain look-up does not search the button groups, so it finds no &All and returns the
    // text unchanged.
    EXPECT_EQ(texts.ResourceString(QStringLiteral("&All")), QStringLiteral("&All"));
}

// Replacing a text changes that table alone: a copy taken before, and a table of its own, still read
// English. Two runs in one process keep their own texts.
TEST(StandardTexts, ReplaceChangesOneTextOfOneTable) {
    TStandardTexts texts;
    // Copied before the change: if the two tables shared their texts, this one would read Hiba
    // too.
    const TStandardTexts before = texts;
    texts.Replace(QStringLiteral("Error"), QStringLiteral("Hiba"));
    EXPECT_EQ(texts.ResourceString(QStringLiteral("Error")), QStringLiteral("Hiba"));
    EXPECT_EQ(texts.ResourceString(QStringLiteral("Warning")), QStringLiteral("Warning"));
    // Replace() was called without a group, so the message box buttons keep their own text for the
    // same English word.
    EXPECT_EQ(texts.GroupResourceString(TextGroup::DialogButton, QStringLiteral("Error")),
              QStringLiteral("Error"));
    EXPECT_EQ(before.ResourceString(QStringLiteral("Error")), QStringLiteral("Error"));
    EXPECT_EQ(TStandardTexts().ResourceString(QStringLiteral("Error")), QStringLiteral("Error"));
    EXPECT_FALSE(texts == before);
}

// Every entry of the raw table reads its Hungarian text in its own group of the Hungarian table.
TEST(StandardTexts, HungarianTableHasEveryEntryInItsGroup) {
    const TStandardTexts texts = TStandardTexts::Hungarian();
    // Walking the raw list means an entry added there is checked without a change here. One filed
    // under the wrong group would not be found in its own and would fail.
    for (const TStandardText& t : HungarianStandardTexts())
        EXPECT_EQ(texts.GroupResourceString(t.group, t.english), t.hungarian) << t.english.toStdString();
    EXPECT_FALSE(texts == TStandardTexts());
}
