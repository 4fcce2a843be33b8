#pragma once
// AES-256-CBC without fill bytes over whole 16-byte blocks: the one place the credential cipher needs a
// cryptographic library (OpenSSL's libcrypto, or the system's CNG on Windows).

#include <QByteArray>

// blocks.size() must be a multiple of 16; key 32 bytes, iv 16. AppError when the library fails.
QByteArray AesCbcWholeBlocks(const QByteArray& key, const QByteArray& iv, const QByteArray& blocks,
                             bool encipher);
