#pragma once
// The list of company databases an unattended run brings up to date in one go ("/list<file>"): one
// database a line, as "/d" takes it, optionally preceded by the server as "/server" takes it and a "|"
// ("SRV01|D:\VARKENO\CEG1.FDB"). Blank lines and lines whose first character other than a blank is "#" or
// ";" are skipped; blanks around the two parts are not part of them. The file is UTF-8, with or without a
// byte order mark, or Windows-1250 (what a file that is no valid UTF-8 is taken for).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ListedDatabase {
    QString server;    // empty: the database is a local file
    QString database;  // the path, on the server when one is given
    int line = 0;      // where the list names it, from 1
};

struct DatabaseList {
    QString path;                     // the list file as given
    QList<ListedDatabase> databases;  // in the list's order, each once
    QStringList warnings;             // a database named again (its run is the first line's)
};

// The longest line taken, in characters (a path of the business system is far shorter).
inline constexpr int kDatabaseListMaxLine = 1024;

// The list in bytes, read from the file at path: an AppError (of the settings kind) names the file and,
// where one is at fault, the line: a line with a control character, one too long, one with no database or
// with a second "|", a list without a database. A database named again is a warning; the same database is
// the same server (letters of any case) and the same path, character for character.
DatabaseList ParseDatabaseList(const QString& path, const QByteArray& bytes);
// Reads the file; one that cannot be read is an AppError naming it.
DatabaseList ReadDatabaseList(const QString& path);
