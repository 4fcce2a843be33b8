#pragma once
// Built-in secrets of the system, kept out of the source code in one settings file beside the executable
// ("arfolyam-keys.ini"; the environment variable ARFOLYAM_KEYS names another path).
// A missing or malformed file raises AppError naming the file. Start-up loads the file once and hands the
// keys to what needs them.

#include <QByteArray>
#include <QString>

struct AppKeys {
    QString commandLinePassword;  // default of "/p"
    QString fb40DefaultPassword;  // default Firebird 4.0 password of the settings file
    QString defaultUserName;      // plain value of the enciphered default user name (8 characters)
    QString defaultPassword;      // plain value of the enciphered default password (12 characters)
    QString defaultUserNameEnciphered;
    QString defaultPasswordEnciphered;
    QString cipherKeyStored;   // 32 hexadecimal characters the cipher key text is built from
    QString cipherSalt;        // 6 characters
    QByteArray cipherIv;       // 16 bytes
    QByteArray cipherTable;    // 8192 bytes
    QString fb40PasswordSalt;  // 9 characters

    // Path of the keys file in use.
    static QString FilePath();
    // Reads a keys file; throws AppError naming the file when it is missing or malformed.
    static AppKeys Load(const QString& path);
};
