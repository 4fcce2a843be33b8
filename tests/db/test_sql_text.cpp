// Statement text: the SELECT test, comments, named parameters; and the field readers.

#include <gtest/gtest.h>

#include "AppError.h"
#include "SqlText.h"
#include "vkSql.h"

// The first word after leading blanks, line breaks and comments decides, in either case. A SELECT
// inside a literal or a comment does not count, and a WITH query is answered false although it
// returns rows.
TEST(SqlText, SelectTest) {
    struct Case {
        const char* text;
        bool select;
    };
    const Case cases[] = {
        {"SELECT KOD FROM VHELY", true},
        {"select KOD from VHELY", true},
        {"  SELECT 1 FROM RDB$DATABASE", true},
        {"\r\nSELECT KOD FROM VHELY", true},
        {"/* lista */ SELECT KOD FROM VHELY", true},
        {"-- lista\nselect KOD from VHELY", true},
        {"/* a */ -- b\n /* c */ Select 1 from rdb$database", true},
        {"INSERT INTO VHELY (KOD) VALUES ('SELECT')", false},
        {"UPDATE VHELY SET NEV = 'x'", false},
        {"DELETE FROM ARFOLYAM", false},
        {"/* SELECT */ DELETE FROM ARFOLYAM", false},
        {"WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A FROM X", false},
        {"EXECUTE BLOCK AS BEGIN END", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSelectSqlText(QString::fromLatin1(c.text)), c.select) << c.text;
}

// A name is listed once, in its first spelling, and compared without regard to case; markers
// holds, for each ? in order, the index into names. So (:middle,:middle,:MIDDLE) gives the one
// name "middle" and markers 0, 0, 0. A colon in quotes or a comment, a doubled colon and a colon
// before a digit stay as they are.
TEST(SqlText, NamedParametersBecomePositional) {
    struct Case {
        const char* text;
        const char* positional;
        QStringList names;
        QList<int> markers;
    };
    const Case cases[] = {
        {"SELECT * FROM A WHERE X = :x AND Y = :Y",
         "SELECT * FROM A WHERE X = ? AND Y = ?",
         {"x", "Y"},
         {0, 1}},
        {"INSERT INTO T VALUES (:middle,:middle,:MIDDLE)",
         "INSERT INTO T VALUES (?,?,?)",
         {"middle"},
         {0, 0, 0}},
        {"SELECT ':x', \":y\" FROM T WHERE A = :a", "SELECT ':x', \":y\" FROM T WHERE A = ?", {"a"}, {0}},
        {"SELECT 'it''s :x' FROM T WHERE A=:a1", "SELECT 'it''s :x' FROM T WHERE A=?", {"a1"}, {0}},
        {"SELECT 1 -- :c\nFROM T /* :d */ WHERE B=:b",
         "SELECT 1 -- :c\nFROM T /* :d */ WHERE B=?",
         {"b"},
         {0}},
        {"SELECT 1 FROM T WHERE D = :dat_2 OR E = :Ő",
         "SELECT 1 FROM T WHERE D = ? OR E = ?",
         {"dat_2", "Ő"},
         {0, 1}},
        {"SELECT 1 FROM T WHERE A = ::x OR B = :9", "SELECT 1 FROM T WHERE A = ::x OR B = :9", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Read as UTF-8 because one case has Ő in a name; Latin-1 would make two characters of it.
        const ParsedSql p = ParseNamedParameters(QString::fromUtf8(c.text));
        EXPECT_EQ(p.positional, QString::fromUtf8(c.positional));
        EXPECT_EQ(p.names, c.names);
        EXPECT_EQ(p.markers, c.markers);
    }
}

// A line comment goes but its line break stays, so the next line is not joined on. Comment signs
// inside single or double quotes are text.
TEST(SqlText, CommentsAreRemovedOutsideLiterals) {
    EXPECT_EQ(RemoveSqlComments(QStringLiteral("a /* x */b -- y\nc '/* z */' \"-- w\"")),
              QStringLiteral("a b \nc '/* z */' \"-- w\""));
}

// Halves go to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0. Blanks around a
// number are ignored; empty text and null read as 0.
TEST(Fields, IntegerReading) {
    struct Case {
        QVariant value;
        int expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {2.4999, 2},
        {390.6, 391},
        {QStringLiteral(" 12 "), 12},
        {QStringLiteral(""), 0},
        {QVariant(), 0},
        {qlonglong(-7), -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvkField(QStringLiteral("F"), c.value).AsInteger(), c.expected)
            << c.value.toString().toStdString();
    // Text with a letter after the digits and a number too large for a 32-bit int raise an error
    // instead of giving a partial or wrapped value.
    EXPECT_THROW(TvkField(QStringLiteral("F"), QStringLiteral("12a")).AsInteger(), AppError);
    EXPECT_THROW(TvkField(QStringLiteral("F"), 1e12).AsInteger(), AppError);
}

// The cut at the end takes control characters such as \x01 along with blanks, tabs and line
// breaks; leading blanks stay.
TEST(Fields, StringReading) {
    EXPECT_EQ(TvkField(QStringLiteral("F"), QStringLiteral("  ab \t\r\n\x01")).AsString(),
              QStringLiteral("  ab"));
    EXPECT_EQ(TvkField(QStringLiteral("F"), QVariant()).AsString(), QString());
    EXPECT_EQ(TvkField(QStringLiteral("F"), 390.25).AsString(), QStringLiteral("390.25"));
    EXPECT_EQ(TvkField(QStringLiteral("F"), qlonglong(42)).AsString(), QStringLiteral("42"));
}
