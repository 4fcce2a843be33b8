#include "CredentialCipher.h"

#include <QCryptographicHash>

#include "AesCbc.h"
#include "AppError.h"
#include "AppKeys.h"
#include "Windows1250.h"

namespace {

QByteArray Md5Hex(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

// A deciphered credential is text when every byte is a defined, printable Windows-1250 character.
// Control characters (a line end, a tab, NUL) never belong to a credential.
bool HasControlByte(const QByteArray& bytes) {
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

bool IsCredentialText(const QByteArray& bytes, QString& text) {
    if (HasControlByte(bytes)) return false;
    text = DecodeWindows1250(bytes);
    return !text.contains(QChar::ReplacementCharacter);
}

}  // namespace

// A 32-character text gives characters 10 to 25 followed by 0 to 15: again 32 characters, with 10
// to 15 used twice and 26 to 31 left out.
QString BuildCipherKeyText(const QString& storedKeyText) {
    // Two overlapping pieces, joined in the other order.
    return storedKeyText.mid(10, 16) + storedKeyText.left(16);
}

QString DefaultCipherKeyText(const AppKeys& keys) {
    return BuildCipherKeyText(keys.cipherKeyStored);
}

QByteArray DeriveCipherKey(const QString& keyText, const QString& salt) {
    // The two hex digests make 64 characters. Each character added has the current length as its
    // code, so 64 adds '@', 65 adds 'A', up to 255. Codes from 128 take two bytes in UTF-8, so 384
    // bytes are hashed.
    QString s = QString::fromLatin1(Md5Hex(keyText) + Md5Hex(keyText + salt));
    while (s.size() < 256) s += QChar(static_cast<char16_t>(s.size()));
    return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray CipherBytes(const QByteArray& key, const QByteArray& iv, const QByteArray& table,
                       const QByteArray& input, bool encipher) {
    // A 20-byte input sends 16 bytes through AES and XORs bytes 16 to 19 with the table. XOR
    // undoes itself, so the tail needs no direction. With a tail present the table must not be
    // empty, because its size is the divisor.
    const qsizetype whole = input.size() / 16 * 16;
    QByteArray out = AesCbcWholeBlocks(key, iv, input.left(whole), encipher);
    for (qsizetype k = whole; k < input.size(); ++k)
        out.append(static_cast<char>(input[k] ^ table[k % table.size()]));
    return out;
}

QString EncipherText(const AppKeys& keys, const QString& keyText, const QString& plainText) {
    bool representable = false;
    const QByteArray bytes = EncodeWindows1250(plainText, &representable);
    if (!representable) throw AppError(QStringLiteral("A szöveg nem írható le Windows-1250 kódolással"));
    // What DecipherText would refuse is not stored in the first place.
    if (HasControlByte(bytes)) throw AppError(QStringLiteral("A szöveg vezérlőkaraktert tartalmaz"));
    const QByteArray out =
        CipherBytes(DeriveCipherKey(keyText, keys.cipherSalt), keys.cipherIv, keys.cipherTable, bytes, true);
    return QString::fromLatin1(out.toBase64());
}

QString DecipherText(const AppKeys& keys, const QString& keyText, const QString& storedText) {
    for (QChar c : storedText)
        if (c.unicode() > 0x7f) throw AppError(QStringLiteral("nem érvényes base64 szöveg"));
    const QByteArray latin = storedText.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    // The remainder test demands full padding as well. An empty stored text passes and comes back
    // as an empty text.
    if (!decoded || latin.size() % 4 != 0) throw AppError(QStringLiteral("nem érvényes base64 szöveg"));
    const QByteArray plain = CipherBytes(DeriveCipherKey(keyText, keys.cipherSalt), keys.cipherIv,
                                         keys.cipherTable, *decoded, false);
    QString text;
    if (!IsCredentialText(plain, text)) throw AppError(QStringLiteral("a visszafejtett érték nem szöveg"));
    return text;
}
