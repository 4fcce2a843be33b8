/*
 * Writes text to the standard streams and reads a line from them, choosing at each call between
 * the Windows console's character interface and plain bytes. ConsoleHandle makes that choice on
 * Windows; a redirected stream, or another platform, takes the byte path, with UTF-8 going out and
 * FromInputBytes decoding what comes in.
 */
#include "ConsoleText.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cstdio>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

std::FILE* FileOf(StandardStream stream) {
    return stream == StandardStream::Output ? stdout : stderr;
}

QString FromInputBytes(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    // Piped from another program: UTF-8 when it is that, else the system's code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // hasError() speaks of the decode just made, so the decoding has to come first.
    return utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
#else
    return QString::fromUtf8(bytes);
#endif
}

#ifdef Q_OS_WIN
HANDLE ConsoleHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how a redirected stream ends up as
    // nullptr here.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}
#endif

}  // namespace

void WriteStandardStream(StandardStream stream, const QString& text) {
    std::FILE* file = FileOf(stream);
#ifdef Q_OS_WIN
    if (const HANDLE console =
            ConsoleHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE)) {
        // Bytes still buffered in the C stream would otherwise appear after the text that goes
        // straight to the console.
        std::fflush(file);
        DWORD written = 0;
        WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
}

QString ReadStandardInputLine() {
#ifdef Q_OS_WIN
    if (const HANDLE console = ConsoleHandle(STD_INPUT_HANDLE)) {
        QString line;
        wchar_t buffer[256];
        DWORD count = 0;
        // A line longer than the buffer arrives in several pieces, so reading goes on until one
        // ends in a line feed.
        while (ReadConsoleW(console, buffer, DWORD(std::size(buffer)), &count, nullptr) && count > 0) {
            line += QString::fromWCharArray(buffer, qsizetype(count));
            if (line.endsWith(QLatin1Char('\n'))) break;
        }
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        return line;
    }
#endif
    QByteArray bytes;
    // c is an int so that EOF stays distinct from a byte 0xFF.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        bytes.append(static_cast<char>(c));
    if (bytes.endsWith('\r')) bytes.chop(1);
    return FromInputBytes(bytes);
}
