/*
 * Finds the keys file, reads its "Keys" section and returns the values as one AppKeys. Load takes
 * each entry through Required, or RequiredHexBytes for binary ones, and the first entry that fails
 * ends the load with an AppError, so a caller gets a full set or an exception.
 */
#include "AppKeys.h"

#include <QFileInfo>

#include "AppError.h"
#include "IniFile.h"
#include "ProgramPaths.h"

namespace {

const QString kSection = QStringLiteral("Keys");

[[noreturn]] void Malformed(const QString& path, const QString& what) {
    throw AppError(QStringLiteral("A kulcsfájl hibás (%1): %2").arg(path, what));
}

// A length of 0 accepts a text of any length except empty; a positive length must match exactly.
QString Required(const IniFile& ini, const QString& key, int length) {
    const auto v = ini.value(kSection, key);
    if (!v || v->isEmpty()) Malformed(ini.path(), QStringLiteral("hiányzik a(z) \"%1\" kulcs").arg(key));
    if (length > 0 && v->size() != length)
        Malformed(ini.path(), QStringLiteral("a(z) \"%1\" kulcs hossza nem %2").arg(key).arg(length));
    return *v;
}

// An empty text passes; Required has already refused it for the callers here.
bool IsHex(const QString& text) {
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    return true;
}

QByteArray RequiredHexBytes(const IniFile& ini, const QString& key, int bytes) {
    // Two hexadecimal digits make a byte, so 16 bytes need 32 characters.
    const QString text = Required(ini, key, bytes * 2);
    // QByteArray::fromHex skips characters that are not hexadecimal, so without this check a bad
    // entry would come out short.
    if (!IsHex(text)) Malformed(ini.path(), QStringLiteral("a(z) \"%1\" kulcs nem hexadecimális").arg(key));
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

QString AppKeys::FilePath() {
    const QString fromEnv = qEnvironmentVariable("ARFOLYAM_KEYS");
    // An empty variable counts as unset.
    if (!fromEnv.isEmpty()) return fromEnv;
    return ExecutableDir() + QStringLiteral("arfolyam-keys.ini");
}

AppKeys AppKeys::Load(const QString& path) {
    if (!QFileInfo(path).isFile()) throw AppError(QStringLiteral("A kulcsfájl nem található: %1").arg(path));
    IniFile ini(path);
    if (!ini.load()) throw AppError(QStringLiteral("A kulcsfájl nem olvasható: %1").arg(path));

    AppKeys k;
    k.commandLinePassword = Required(ini, QStringLiteral("CommandLinePassword"), 0);
    k.fb40DefaultPassword = Required(ini, QStringLiteral("Fb40DefaultPassword"), 0);
    k.defaultUserName = Required(ini, QStringLiteral("DefaultUserName"), 8);
    k.defaultPassword = Required(ini, QStringLiteral("DefaultPassword"), 12);
    k.defaultUserNameEnciphered = Required(ini, QStringLiteral("DefaultUserNameEnciphered"), 12);
    k.defaultPasswordEnciphered = Required(ini, QStringLiteral("DefaultPasswordEnciphered"), 16);
    k.cipherKeyStored = Required(ini, QStringLiteral("CipherKeyStored"), 32);
    // This entry stays text, so RequiredHexBytes does not fit and the digits are checked here.
    if (!IsHex(k.cipherKeyStored))
        Malformed(path, QStringLiteral("a(z) \"CipherKeyStored\" kulcs nem hexadecimális"));
    k.cipherSalt = Required(ini, QStringLiteral("CipherSalt"), 6);
    k.cipherIv = RequiredHexBytes(ini, QStringLiteral("CipherIv"), 16);
    k.cipherTable = RequiredHexBytes(ini, QStringLiteral("CipherTable"), 8192);
    k.fb40PasswordSalt = Required(ini, QStringLiteral("Fb40PasswordSalt"), 9);
    return k;
}
