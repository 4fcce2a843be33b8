#pragma once
// Enciphering of the credentials stored in the business system's settings file.
//
// AES-256-CBC over the whole 16-byte blocks, the tail combined with a fixed table, no fill bytes, so the
// output is as long as the input; the result travels as base64 text. The text itself is Windows-1250.
// The stored key text, salt, IV and table come from the keys file (AppKeys), handed in by the caller.

#include <QByteArray>
#include <QString>

struct AppKeys;

// The key text, built at run time from the stored 32-character hexadecimal text.
QString BuildCipherKeyText(const QString& storedKeyText);
// The key text built from the keys file's stored text.
QString DefaultCipherKeyText(const AppKeys& keys);

// AES key of a key text: SHA-256 of MD5(key) + MD5(key + salt), stretched to 256 characters.
QByteArray DeriveCipherKey(const QString& keyText, const QString& salt);

// Base64 text of the enciphered Windows-1250 bytes of plainText, with the salt, IV and table of keys.
// AppError when the text has a character that Windows-1250 cannot hold or a control character (which
// DecipherText refuses).
QString EncipherText(const AppKeys& keys, const QString& keyText, const QString& plainText);
// Reverse of EncipherText. AppError when storedText is not base64 or the bytes do not make a text.
QString DecipherText(const AppKeys& keys, const QString& keyText, const QString& storedText);

// The byte-level transform of one direction, for tests: whole blocks through AES-256-CBC, the tail
// through the table.
QByteArray CipherBytes(const QByteArray& key, const QByteArray& iv, const QByteArray& table,
                       const QByteArray& input, bool encipher);
