#include <gtest/gtest.h>

#include <QSet>

#include "QtPrint.h"
#include "StandardTexts.h"

namespace {
class StandardTexts : public ::testing::Test {
  protected:
    void SetUp() override { ResetResourceStrings(); }
    void TearDown() override { ResetResourceStrings(); }
};
}  // namespace

TEST_F(StandardTexts, TableHas66UniqueEntries) {
    const auto& table = HungarianStandardTexts();
    EXPECT_EQ(table.size(), 66u);
    QSet<QString> keys;
    for (const TStandardText& t : table) {
        const QString key = QString::number(int(t.group)) + QLatin1Char('|') + t.english;
        EXPECT_FALSE(keys.contains(key)) << "twice: " << t.english.toStdString();
        keys.insert(key);
        EXPECT_FALSE(t.hungarian.isEmpty()) << t.english.toStdString();
    }
}

TEST_F(StandardTexts, EnglishUntilInstalled) {
    EXPECT_EQ(ResourceString(QStringLiteral("Field '%s' not found")), QStringLiteral("Field '%s' not found"));
    EXPECT_EQ(ResourceString(QStringLiteral("not a standard text")), QStringLiteral("not a standard text"));
    EXPECT_EQ(DialogButtonCaption(0), QStringLiteral("&Yes"));
    EXPECT_EQ(MessageKindCaption(1, QStringLiteral("T")), QStringLiteral("Error"));
}

TEST_F(StandardTexts, InstalledHungarianTexts) {
    InstallHungarianTexts();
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
        EXPECT_EQ(ResourceString(QString::fromUtf8(english)), QString::fromUtf8(hungarian)) << english;

    // The missing-field text filled in as the data layer does.
    EXPECT_EQ(ResourceString(QStringLiteral("Field '%s' not found"))
                  .replace(QStringLiteral("%s"), QStringLiteral("KOD")),
              QStringLiteral(" A 'KOD' mező nem létezik"));
}

TEST_F(StandardTexts, MessageBoxCaptions) {
    InstallHungarianTexts();
    const char* const kinds[] = {"Figyelem", "Hiba", "Információ", "Jóváhagyás"};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(MessageKindCaption(kind, QStringLiteral("Cím")), QString::fromUtf8(kinds[kind])) << kind;
    EXPECT_EQ(MessageKindCaption(4, QStringLiteral("Árfolyamlekérdező")),
              QStringLiteral("Árfolyamlekérdező"));

    const char* const buttons[] = {"&Igen",  "&Nem",  "OK",        "Mégsem",    "&Megszakít", "Új&ra",
                                   "&Elvet", "&Mind", "Egyik sem", "Mindegyik", "&Segít",     "&Close"};
    for (int bit = 0; bit < 12; ++bit)
        EXPECT_EQ(DialogButtonCaption(bit), QString::fromUtf8(buttons[bit])) << bit;
    EXPECT_EQ(DialogButtonCaption(12), QString());
    EXPECT_EQ(DialogButtonCaption(-1), QString());
}

// The same English caption means different things on a message box and on a picture button.
TEST_F(StandardTexts, GroupsKeepTheirOwnTexts) {
    InstallHungarianTexts();
    EXPECT_EQ(GroupResourceString(TextGroup::DialogButton, QStringLiteral("&All")), QStringLiteral("&Mind"));
    EXPECT_EQ(GroupResourceString(TextGroup::PictureButton, QStringLiteral("&All")),
              QStringLiteral("&Minden"));
    EXPECT_EQ(GroupResourceString(TextGroup::DialogButton, QStringLiteral("&Close")),
              QStringLiteral("&Close"));
    EXPECT_EQ(GroupResourceString(TextGroup::PictureButton, QStringLiteral("&Close")),
              QStringLiteral("Be&zár"));
    EXPECT_EQ(GroupResourceString(TextGroup::PictureButton, QStringLiteral("Abort")),
              QStringLiteral("&Megszakít"));
    EXPECT_EQ(ResourceString(QStringLiteral("&All")), QStringLiteral("&All"));
}

TEST_F(StandardTexts, ChangeResourceStringReplacesOneText) {
    ChangeResourceString(QStringLiteral("Error"), QStringLiteral("Hiba"));
    EXPECT_EQ(ResourceString(QStringLiteral("Error")), QStringLiteral("Hiba"));
    EXPECT_EQ(ResourceString(QStringLiteral("Warning")), QStringLiteral("Warning"));
    ResetResourceStrings();
    EXPECT_EQ(ResourceString(QStringLiteral("Error")), QStringLiteral("Error"));
}
