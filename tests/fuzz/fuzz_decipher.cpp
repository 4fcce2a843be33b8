// The enciphered credentials of zwin2025.ini: any stored text is either deciphered or refused with a
// message, and what EncipherText writes deciphers to the same text. Before the first NUL: a stored key
// text to use instead of the system's.

#include <cstdio>

#include "AppError.h"
#include "CredentialCipher.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    const AppKeys& keys = fuzz::Keys();
    static const QString keyText = DefaultCipherKeyText(keys);
    const auto [steer, rest] = fuzz::SplitAtNul(fuzz::Bytes(data, size));
    const QString text = QString::fromUtf8(rest);
    const QString key = steer.isEmpty() ? keyText : BuildCipherKeyText(QString::fromUtf8(steer));

    try {
        (void)DecipherText(keys, key, text);
    } catch (const AppError&) {
    }
    // Round trip of any text, with the system's key and with the steered one.
    for (const QString& k : {keyText, key}) {
        QString stored;
        try {
            stored = EncipherText(keys, k, text);
        } catch (const AppError&) {
            continue;  // a character Windows-1250 cannot hold is refused, never stored
        }
        FUZZ_CHECK(DecipherText(keys, k, stored) == text);
    }
    return 0;
}
