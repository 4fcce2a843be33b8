/*
 * Feeds database list texts to ParseDatabaseList and checks the entries, warnings or AppError that
 * come out. Two local helpers turn each outcome into plain strings, so the tests can be tables of
 * input bytes and expected text. Accepted lists are compared entry by entry, refused ones by a
 * fragment of the Hungarian message. Most inputs are bytes in memory under a made-up file name,
 * and only the last test goes through ReadDatabaseList and a path on disk.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AppError.h"
#include "DatabaseList.h"
#include "QtPrint.h"
#include "Windows1250.h"

namespace {

// Flattens each entry to "line:server|database", so one comparison covers line number, server,
// path and order. An entry without a server shows as "2:|C:\A.FDB".
QStringList Entries(const DatabaseList& list) {
    QStringList entries;
    for (const ListedDatabase& d : list.databases)
        entries << QStringLiteral("%1:%2|%3").arg(d.line).arg(d.server, d.database);
    return entries;
}

// The placeholder comes back when nothing is thrown. It contains none of the expected fragments,
// so the caller's check fails with a readable text.
QString ErrorOf(const QByteArray& bytes) {
    try {
        ParseDatabaseList(QStringLiteral("cegek.txt"), bytes);
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), FailureKind::Settings);
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace

TEST(DatabaseList, LinesAreDatabasesWithTheirServers) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"UTF-8 with a byte order mark, CRLF, comments and blanks",
         "\xEF\xBB\xBF# iroda\r\n; r\xC3\xA9gi\r\n\r\n  C:\\ADAT\\2025\\CEG1.FDB  \r\nSRV01 | "
         "D:\\ADAT\\CEG2.FDB\r\n",
         {"4:|C:\\ADAT\\2025\\CEG1.FDB", "5:SRV01|D:\\ADAT\\CEG2.FDB"}},
        {"UTF-8 without a mark", "/adat/c\xC3\xA9g\xC5\x91.fdb\n", {"1:|/adat/cégő.fdb"}},
        {"Windows-1250",
         "srv/3051|D:\\\xC1rv\xED\x7A\x74\xFB\x72\xF5\\CEG.FDB",
         {"1:srv/3051|D:\\Árvíztűrő\\CEG.FDB"}},
        {"the last line without a line break, a host with a port",
         "a.fdb\nhost/3050|b.fdb",
         {"1:|a.fdb", "2:host/3050|b.fdb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DatabaseList list = ParseDatabaseList(QStringLiteral("cegek.txt"), c.bytes);
        EXPECT_EQ(Entries(list), c.entries);
        EXPECT_TRUE(list.warnings.isEmpty());
    }
}

TEST(DatabaseList, ADatabaseNamedAgainRunsOnceWithAWarning) {
    const DatabaseList list =
        ParseDatabaseList(QStringLiteral("cegek.txt"),
                          "SRV|C:\\A.FDB\nC:\\A.FDB\nsrv | C:\\A.FDB\nOTHER|C:\\A.FDB\nC:\\a.fdb\n");
    // The same server in other letters is the same; another server or a path in other letters is another
    // database (a path is the server's to compare).
    EXPECT_EQ(Entries(list),
              (QStringList{"1:SRV|C:\\A.FDB", "2:|C:\\A.FDB", "4:OTHER|C:\\A.FDB", "5:|C:\\a.fdb"}));
    EXPECT_EQ(list.warnings,
              QStringList{"Figyelmeztetés: cegek.txt, 3. sor: ugyanaz az adatbázis, mint a(z) 1. sorban; "
                          "egyszer kerül sorra"});
}

TEST(DatabaseList, ABadListNamesTheFileAndTheLine) {
    const struct {
        const char* name;
        QByteArray bytes;
        // Only a part of the message, matched with contains. Some literals in the table are split
        // after a hex escape because a following "a" would be read as another hex digit, and the
        // NUL case gives its length since the text would otherwise end there.
        QString error;
    } cases[] = {
        {"a tab", "a.fdb\nb\t.fdb\n",
         "Hibás adatbázislista: cegek.txt, 2. sor: vezérlőkarakter vagy érvénytelen "
         "karakter (U+0009) a(z) 2. helyen"},
        {"a NUL of a UTF-16 file",
         QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         "cegek.txt, 1. sor: vezérlőkarakter"},
        {"a control character of Windows-1250's unassigned bytes", "a.fdb\n\x81.fdb",
         "2. sor: vezérlőkarakter"},
        {"marked UTF-8 that is not",
         "\xEF\xBB\xBF"
         "a.fdb\n\xC3(.fdb\n",
         "2. sor: vezérlőkarakter vagy érvénytelen"},
        {"too long", "a.fdb\n\n" + QByteArray(kDatabaseListMaxLine + 1, 'x') + "\n",
         "cegek.txt, 3. sor: túl hosszú (1025 karakter, legfeljebb 1024)"},
        {"a second separator", "a|b|c.fdb\n", "1. sor: egynél több \u201E|\u201D"},
        {"a server without a database", "SRV|\n", "1. sor: hiányzik az adatbázis"},
        {"a separator without a server", " | c.fdb\n", "1. sor: hiányzik a szerver"},
        {"no database at all", "# semmi\n\n  \r\n", "Az adatbázislista nem nevez meg adatbázist: cegek.txt"},
        {"an empty file", "", "Az adatbázislista nem nevez meg adatbázist: cegek.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = ErrorOf(c.bytes);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
    // A line just short enough is taken.
    EXPECT_EQ(ParseDatabaseList(QStringLiteral("cegek.txt"), QByteArray(kDatabaseListMaxLine, 'x'))
                  .databases.size(),
              1);
}

TEST(DatabaseList, AFileThatCannotBeReadIsNamed) {
    // A fresh, empty directory guarantees that the file does not exist.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nincs.txt"));
    try {
        ReadDatabaseList(missing);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Az adatbázislista nem olvasható: ") + missing))
            << e.message().toStdString();
        EXPECT_EQ(e.kind(), FailureKind::Settings);
    }
}
