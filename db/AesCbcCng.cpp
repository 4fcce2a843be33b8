// Windows: AES through the system's CNG (bcrypt.dll), so no cryptographic library travels with the program.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "AesCbc.h"
#include "AppError.h"

namespace {

void Require(NTSTATUS status, const char* what) {
    if (status < 0)
        throw AppError(QStringLiteral("Cipher: %1 failed (0x%2)")
                           .arg(QLatin1String(what))
                           .arg(static_cast<unsigned long>(status), 8, 16, QLatin1Char('0')));
}

struct Algorithm {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~Algorithm() {
        if (handle) BCryptCloseAlgorithmProvider(handle, 0);
    }
};

struct Key {
    BCRYPT_KEY_HANDLE handle = nullptr;
    ~Key() {
        if (handle) BCryptDestroyKey(handle);
    }
};

}  // namespace

QByteArray AesCbcWholeBlocks(const QByteArray& key, const QByteArray& iv, const QByteArray& blocks,
                             bool encipher) {
    if (blocks.isEmpty()) return {};
    if (key.size() != 32 || iv.size() != 16 || blocks.size() % 16 != 0)
        throw AppError(QStringLiteral("Cipher: wrong key, IV or block length"));
    Algorithm aes;
    Require(BCryptOpenAlgorithmProvider(&aes.handle, BCRYPT_AES_ALGORITHM, nullptr, 0),
            "BCryptOpenAlgorithmProvider");
    Require(BCryptSetProperty(aes.handle, BCRYPT_CHAINING_MODE,
                              reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                              sizeof(BCRYPT_CHAIN_MODE_CBC), 0),
            "BCryptSetProperty");
    Key k;
    Require(BCryptGenerateSymmetricKey(aes.handle, &k.handle, nullptr, 0,
                                       reinterpret_cast<PUCHAR>(const_cast<char*>(key.constData())),
                                       ULONG(key.size()), 0),
            "BCryptGenerateSymmetricKey");
    // CNG writes the chaining state back into the IV it is given: a copy keeps the caller's.
    QByteArray chain = iv;
    QByteArray out(blocks.size(), Qt::Uninitialized);
    ULONG written = 0;
    auto* in = reinterpret_cast<PUCHAR>(const_cast<char*>(blocks.constData()));
    auto* o = reinterpret_cast<PUCHAR>(out.data());
    auto* v = reinterpret_cast<PUCHAR>(chain.data());
    // No BCRYPT_BLOCK_PADDING: whole blocks in, as many bytes out.
    const NTSTATUS status = encipher ? BCryptEncrypt(k.handle, in, ULONG(blocks.size()), nullptr, v,
                                                     ULONG(chain.size()), o, ULONG(out.size()), &written, 0)
                                     : BCryptDecrypt(k.handle, in, ULONG(blocks.size()), nullptr, v,
                                                     ULONG(chain.size()), o, ULONG(out.size()), &written, 0);
    Require(status, encipher ? "BCryptEncrypt" : "BCryptDecrypt");
    if (written != ULONG(blocks.size())) throw AppError(QStringLiteral("Cipher: AES failed"));
    return out;
}
