#include <openssl/evp.h>

#include <memory>

#include "AesCbc.h"
#include "AppError.h"

namespace {
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
}  // namespace

QByteArray AesCbcWholeBlocks(const QByteArray& key, const QByteArray& iv, const QByteArray& blocks,
                             bool encipher) {
    if (blocks.isEmpty()) return {};
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw AppError(QStringLiteral("Cipher: no context"));
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encipher ? 1 : 0) != 1)
        throw AppError(QStringLiteral("Cipher: initialisation failed"));
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(blocks.size() + 16, Qt::Uninitialized);
    int len = 0;
    int tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(blocks.constData()),
                         static_cast<int>(blocks.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + len, &tail) != 1)
        throw AppError(QStringLiteral("Cipher: AES failed"));
    out.truncate(len + tail);
    return out;
}
