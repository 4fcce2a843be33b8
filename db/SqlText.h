#pragma once
// Plain text work on SQL statements: comments, the SELECT test and named parameters.

#include <QList>
#include <QString>
#include <QStringList>

// Text without "--" line comments and "/* */" block comments (string literals kept as they are).
QString RemoveSqlComments(const QString& text);

// Whether a statement text reads as a SELECT: its first six characters (after a leading line break)
// decide SELECT / INSERT / UPDATE / DELETE at once; otherwise the text without comments must begin
// with SELECT.
bool IsSelectSqlText(const QString& text);

// A statement with ":name" parameters turned into "?" markers. One name may occur several times; names
// match without regard to case. Markers inside literals, quoted names and comments are not parameters.
struct ParsedSql {
    QString positional;
    QStringList names;   // distinct names, first occurrence first, as written there
    QList<int> markers;  // for every "?" in order: its index in names
};
ParsedSql ParseNamedParameters(const QString& text);
