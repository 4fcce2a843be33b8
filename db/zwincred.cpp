// zwincred encipher | decipher
// Enciphers or deciphers one credential of the business system's settings file with the program's keys.
// The value is read from standard input (one line; the line end is not part of it) so that it never shows
// in a process list; the result goes to standard output.

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "AppError.h"
#include "AppKeys.h"
#include "CredentialCipher.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || (args[1] != QLatin1String("encipher") && args[1] != QLatin1String("decipher"))) {
        std::cerr << "usage: zwincred encipher|decipher   (the value comes from standard input)\n";
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const QString value = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    try {
        const AppKeys keys = AppKeys::Load(AppKeys::FilePath());
        const QString keyText = DefaultCipherKeyText(keys);
        const QString result = args[1] == QLatin1String("encipher") ? EncipherText(keys, keyText, value)
                                                                    : DecipherText(keys, keyText, value);
        const QByteArray out = result.toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const AppError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
