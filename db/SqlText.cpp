/*
 * Splits SQL text into code, quoted pieces and comments, and builds the other functions on that
 * one walk. The walker hands over the pieces in text order without gaps, so joining them all gives
 * the input back; each caller chooses what to keep or rewrite. Nothing checks that the statement
 * is valid, and an unterminated literal or block comment runs to the end of the text.
 */
#include "SqlText.h"

namespace {

bool IsNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Walks a statement text and hands every piece outside literals and comments to onCode; literals and
// quoted names go to onQuoted, comments to onComment.
template <typename Code, typename Quoted, typename Comment>
void WalkSql(const QString& text, Code onCode, Quoted onQuoted, Comment onComment) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The line end is not part of the comment; it goes out with the next code piece, so
            // dropping the comment does not join two lines.
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0) end = n;
            onComment(text.mid(i, end - i));
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            onComment(text.mid(i, end - i));
            i = end;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays part of the literal.
            qsizetype end = i + 1;
            while (end < n) {
                if (text[end] == c) {
                    if (end + 1 < n && text[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            onQuoted(text.mid(i, end - i));
            i = end;
        } else {
            // The tests above have ruled out a quote or comment start at i, so the piece has at
            // least one character and the outer loop moves on. A lone - or / stays code.
            qsizetype end = i;
            while (end < n) {
                const QChar d = text[end];
                if (d == QLatin1Char('\'') || d == QLatin1Char('"')) break;
                if ((d == QLatin1Char('-') || d == QLatin1Char('/')) && end + 1 < n &&
                    text[end + 1] == (d == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*')))
                    break;
                ++end;
            }
            onCode(text.mid(i, end - i));
            i = end;
        }
    }
}

}  // namespace

QString RemoveSqlComments(const QString& text) {
    QString out;
    auto keep = [&](const QString& piece) { out += piece; };
    WalkSql(text, keep, keep, [](const QString&) {});
    return out;
}

bool IsSelectSqlText(const QString& text) {
    // A leading CR is taken as a CR LF pair, so the word is read from position 2. A text that
    // opens with a comment matches none of the words and goes on to the slower test below; one
    // that opens with WITH ends as false.
    const QString head =
        (text.startsWith(QLatin1Char('\r')) ? text.mid(2, 6) : text.left(6)).trimmed().toUpper();
    if (head == QLatin1String("SELECT")) return true;
    if (head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE"))
        return false;
    return RemoveSqlComments(text).trimmed().toUpper().startsWith(QLatin1String("SELECT"));
}

ParsedSql ParseNamedParameters(const QString& text) {
    ParsedSql out;
    auto code = [&](const QString& piece) {
        qsizetype i = 0;
        while (i < piece.size()) {
            const QChar c = piece[i];
            // A colon that follows another colon, or that stands before a digit or a blank, is
            // copied as plain text.
            if (c == QLatin1Char(':') && i + 1 < piece.size() && IsNameStart(piece[i + 1]) &&
                (i == 0 || piece[i - 1] != QLatin1Char(':'))) {
                qsizetype end = i + 1;
                while (end < piece.size() && IsNameChar(piece[end])) ++end;
                const QString name = piece.mid(i + 1, end - i - 1);
                qsizetype index = -1;
                // For "a = :Id or b = :ID or c = :x" the names become Id and x, the markers 0, 0,
                // 1, and the text gets three question marks.
                for (qsizetype k = 0; k < out.names.size(); ++k)
                    if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) index = k;
                if (index < 0) {
                    index = out.names.size();
                    out.names << name;
                }
                out.markers << static_cast<int>(index);
                out.positional += QLatin1Char('?');
                i = end;
            } else {
                out.positional += c;
                ++i;
            }
        }
    };
    auto keep = [&](const QString& piece) { out.positional += piece; };
    WalkSql(text, code, keep, keep);
    return out;
}
