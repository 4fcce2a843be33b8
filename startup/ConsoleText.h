#pragma once
// Text on the standard streams: UTF-8 bytes, as every line the program writes; on Windows a stream that is
// a console gets the characters themselves (the console's code page is rarely UTF-8), and a console's
// input is read as characters too.

#include <QString>

enum class StandardStream { Output, Error };

// Writes text as it is (no line end added) and flushes it.
void WriteStandardStream(StandardStream stream, const QString& text);
// One line of standard input without its line end ("\n" or "\r\n"); empty at the end of the input.
// On Windows, piped bytes that are not UTF-8 are read in the system's code page.
QString ReadStandardInputLine();
