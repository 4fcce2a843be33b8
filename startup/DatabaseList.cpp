/*
 * Turns the bytes of a list file into database entries, stopping at the first fault with an
 * AppError. ReadDatabaseList only loads the bytes; ParseDatabaseList decodes them as a whole and
 * then goes line by line. Length and characters are checked before comment lines are skipped, so a
 * comment must pass these checks too. Repeated databases end up as warnings, not as errors.
 */
#include "DatabaseList.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "AppError.h"
#include "Windows1250.h"

namespace {

[[noreturn]] void Refuse(const QString& path, int line, const QString& problem) {
    throw AppError(QStringLiteral("Hibás adatbázislista: %1, %2. sor: %3").arg(path).arg(line).arg(problem),
                   FailureKind::Settings);
}

// The text of the file: UTF-8 when it says so by its byte order mark or when it is valid UTF-8, else the
// business system's own Windows-1250.
QString DecodeList(const QByteArray& bytes) {
    const QByteArray bom("\xEF\xBB\xBF");
    const bool marked = bytes.startsWith(bom);
    const QByteArrayView body = marked ? QByteArrayView(bytes).sliced(bom.size()) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    // A marked file stays UTF-8 even when broken: its bad sequences decode to U+FFFD, which
    // IsRefusedCharacter then reports with line and position.
    if (!utf8.hasError() || marked) return text;
    return DecodeWindows1250(body);
}

// C0 and C1 controls, DEL and the replacement of a broken UTF-8 sequence (a file marked as UTF-8 that is
// not).
bool IsRefusedCharacter(QChar c) {
    const char16_t u = c.unicode();
    // The first range includes the tab, so a line indented with one is refused before trimmed()
    // could remove it.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFD;
}

}  // namespace

DatabaseList ParseDatabaseList(const QString& path, const QByteArray& bytes) {
    DatabaseList list;
    list.path = path;
    const QStringList lines = DecodeList(bytes).split(QLatin1Char('\n'));
    QHash<QString, int> firstLineOf;
    for (int k = 0; k < lines.size(); ++k) {
        const int number = k + 1;
        QString line = lines[k];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Measured before trimming, so blanks at either end count towards the limit.
        if (line.size() > kDatabaseListMaxLine)
            Refuse(path, number,
                   QStringLiteral("túl hosszú (%1 karakter, legfeljebb %2)")
                       .arg(line.size())
                       .arg(kDatabaseListMaxLine));
        for (qsizetype i = 0; i < line.size(); ++i)
            if (IsRefusedCharacter(line[i]))
                Refuse(path, number,
                       QStringLiteral("vezérlőkarakter vagy érvénytelen karakter (U+%1) a(z) %2. helyen")
                           .arg(line[i].unicode(), 4, 16, QLatin1Char('0'))
                           .arg(i + 1));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        const QStringList parts = trimmed.split(QLatin1Char('|'));
        if (parts.size() > 2) Refuse(path, number, QStringLiteral("egynél több \u201E|\u201D"));
        ListedDatabase entry;
        entry.line = number;
        entry.server = parts.size() == 2 ? parts[0].trimmed() : QString();
        // Without a "|" the split gives one part, so last() is the database in both forms of the
        // line.
        entry.database = parts.last().trimmed();
        if (entry.database.isEmpty()) Refuse(path, number, QStringLiteral("hiányzik az adatbázis"));
        // A line such as "|D:\CEG1.FDB" is refused rather than taken as a local file.
        if (parts.size() == 2 && entry.server.isEmpty())
            Refuse(path, number, QStringLiteral("hiányzik a szerver a \u201E|\u201D előtt"));
        // Neither part can contain "|" after the split, so two different pairs never give the same
        // key.
        const QString key = entry.server.toLower() + QLatin1Char('|') + entry.database;
        const auto first = firstLineOf.constFind(key);
        if (first != firstLineOf.cend()) {
            list.warnings << QStringLiteral(
                                 "Figyelmeztetés: %1, %2. sor: ugyanaz az adatbázis, mint a(z) %3. sorban; "
                                 "egyszer kerül sorra")
                                 .arg(path)
                                 .arg(number)
                                 .arg(*first);
            continue;
        }
        // Only the first mention is stored, so a third one also refers back to the first line.
        firstLineOf.insert(key, number);
        list.databases << entry;
    }
    // An empty file and one of comments alone both end here; no single line is at fault, so none
    // is named.
    if (list.databases.isEmpty())
        throw AppError(QStringLiteral("Az adatbázislista nem nevez meg adatbázist: %1").arg(path),
                       FailureKind::Settings);
    return list;
}

DatabaseList ReadDatabaseList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Az adatbázislista nem olvasható: %1 (%2)").arg(path, file.errorString()),
            FailureKind::Settings);
    return ParseDatabaseList(path, file.readAll());
}
