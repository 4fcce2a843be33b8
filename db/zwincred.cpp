// zwincred encipher | decipher
// Enciphers or deciphers one credential of the business system's settings file with the program's keys.
// The value is read from standard input (one line; the line end is not part of it) so that it never shows
// in a process list; the result goes to standard output.

#include <QCoreApplication>

#include "AppError.h"
#include "AppKeys.h"
#include "ConsoleText.h"
#include "CredentialCipher.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || (args[1] != QLatin1String("encipher") && args[1] != QLatin1String("decipher"))) {
        WriteStandardStream(
            StandardStream::Error,
            QStringLiteral("usage: zwincred encipher|decipher   (the value comes from standard input)\n"));
        return 2;
    }
    const QString value = ReadStandardInputLine();
    try {
        const AppKeys keys = AppKeys::Load(AppKeys::FilePath());
        const QString keyText = DefaultCipherKeyText(keys);
        const QString result = args[1] == QLatin1String("encipher") ? EncipherText(keys, keyText, value)
                                                                    : DecipherText(keys, keyText, value);
        WriteStandardStream(StandardStream::Output, result + QLatin1Char('\n'));
        return 0;
    } catch (const AppError& e) {
        WriteStandardStream(StandardStream::Error, QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }
}
