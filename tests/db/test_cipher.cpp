// Enciphering of stored credentials, and the keys file the secrets come from.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "AppError.h"
#include "AppKeys.h"
#include "CredentialCipher.h"
#include "FbTestServer.h"
#include "ProgramPaths.h"
#include "TestWindows1250.h"

using fbtest::Keys;

namespace {

// Runs the openssl tool with input on its standard input. The write channel must be closed, as the
// tool reads until end of input and the wait below has no time limit. A non-zero exit becomes an
// AppError carrying the tool's own error text.
QByteArray Openssl(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted()) throw AppError(QStringLiteral("openssl not found"));
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0) throw AppError(QString::fromUtf8(p.readAllStandardError()));
    return p.readAllStandardOutput();
}

// With "-r" the digest comes first on the line and the input's name after it, so the first 32
// characters are the MD5 in hex.
QByteArray Md5Hex(const QByteArray& data) {
    return Openssl({QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-r")}, data).left(32);
}

QByteArray Win1250(const QString& text) {
    return testcodec::ToWindows1250(text);
}

}  // namespace

// The key, the CBC blocks and the tail worked out with the openssl tool alone.
TEST(Cipher, MatchesAnIndependentComputation) {
#ifdef _WIN32
    GTEST_SKIP() << "no openssl tool on Windows; KnownValuesOfEveryBuild holds this build to the values";
#endif
    const AppKeys& keys = Keys();
    const QString keyText = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    const QString plain = QStringLiteral("Árvíztűrő tükörfúrógép, 2024. március");  // 37 bytes: 2 blocks + 5
    const QByteArray bytes = Win1250(plain);
    ASSERT_EQ(bytes.size(), 37);

    // 64 hex characters, then the characters 64..255 (their UTF-8 bytes), then SHA-256.
    QByteArray stretched = Md5Hex(keyText.toUtf8()) + Md5Hex((keyText + keys.cipherSalt).toUtf8());
    for (int code = 64; code < 256; ++code) {
        if (code < 128) {
            stretched.append(static_cast<char>(code));
        } else {
            stretched.append(static_cast<char>(0xC0 | (code >> 6)));
            stretched.append(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    const QByteArray key =
        Openssl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")}, stretched)
            .toHex();
    ASSERT_EQ(key.size(), 64);
    QByteArray expected = Openssl({QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"),
                                   QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key),
                                   QStringLiteral("-iv"), QString::fromLatin1(keys.cipherIv.toHex())},
                                  bytes.left(32));
    ASSERT_EQ(expected.size(), 32);
    for (int k = 32; k < 37; ++k) expected.append(static_cast<char>(bytes[k] ^ keys.cipherTable[k]));

    EXPECT_EQ(EncipherText(Keys(), keyText, plain), QString::fromLatin1(expected.toBase64()));
    EXPECT_EQ(DecipherText(Keys(), keyText, QString::fromLatin1(expected.toBase64())), plain);
}

// Values enciphered by the build over OpenSSL (checked there against the openssl tool above): the build
// over Windows' CNG must give the same bytes, so a settings file written on one system is read on the other.
TEST(Cipher, KnownValuesOfEveryBuild) {
    QByteArray key, iv, table, input;
    for (int i = 0; i < 32; ++i) key.append(static_cast<char>(i * 7 + 3));
    for (int i = 0; i < 16; ++i) iv.append(static_cast<char>(0xF0 - i * 5));
    for (int i = 0; i < 16; ++i) table.append(static_cast<char>(0x5A ^ (i * 11)));
    for (int i = 0; i < 64; ++i) input.append(static_cast<char>((i * 37 + 11) & 0xFF));
    const struct {
        int length;
        const char* hex;
    } bytes[] = {
        {0, ""},
        {5, "51611901e9"},  // the tail alone
        {16, "65350cb128d6be837cb562a1de60dbcc"},
        {21, "65350cb128d6be837cb562a1de60dbcc01d1e9b199"},
        {37, "65350cb128d6be837cb562a1de60dbcc2200404bddad66998c1eca0d8c46ffccf181b96149"},
        {64,
         "65350cb128d6be837cb562a1de60dbcc2200404bddad66998c1eca0d8c46ffcc994f2d427ba40734dfbf98e8bd26c8e0"
         "e09ded3d0387e127ce7fc786a3c3a60a"},
    };
    for (const auto& c : bytes) {
        SCOPED_TRACE(c.length);
        const QByteArray expected = QByteArray::fromHex(c.hex);
        EXPECT_EQ(CipherBytes(key, iv, table, input.left(c.length), true).toHex(), QByteArray(c.hex));
        EXPECT_EQ(CipherBytes(key, iv, table, expected, false), input.left(c.length));
    }

    // With the keys file's key text: the key's derivation and the Windows-1250 bytes as well.
    const QString keyText = DefaultCipherKeyText(Keys());
    const struct {
        const char16_t* plain;
        const char* stored;
    } texts[] = {
        {u"SYSDBA", "/9PUMpU7"},
        {u"masterkey", "wev0ArIIzaqf"},
        {u"Jelszó ŐŰ 2024!", "5u/rBa2Jhho9FyDI3C1z"},
        {u"Árvíztűrő tükörfúrógép, 2024. március", "VvbZFPWgHZnpY3nC4ZBSdWT6du6GKV7qdkQBMWbc9wvB/Z+dgQ=="},
    };
    for (const auto& c : texts) {
        const QString plain = QString::fromUtf16(c.plain);
        SCOPED_TRACE(plain.toStdString());
        EXPECT_EQ(EncipherText(Keys(), keyText, plain), QLatin1String(c.stored));
        EXPECT_EQ(DecipherText(Keys(), keyText, QLatin1String(c.stored)), plain);
    }
    EXPECT_EQ(EncipherText(Keys(), QStringLiteral("0123456789abcdef0123456789ABCDEF"),
                           QStringLiteral("Árvíztűrő tükörfúrógép, 2024. március")),
              QStringLiteral("bg1AZfELoGmLV7IQuNQGQQQLnQis9KY2hBa/FhQsxCnB/Z+dgQ=="));
}

// Lengths 0 to 50 cover the empty text, tails without a whole block, exact multiples of 16 and up
// to three blocks with a tail. Every character of the alphabet exists in Windows-1250, so the
// number of characters is also the number of bytes.
TEST(Cipher, RoundTripsEveryLengthWithoutFillBytes) {
    const QString keyText = DefaultCipherKeyText(Keys());
    const QString alphabet = QStringLiteral("abcXYZ019 őŐűŰáéíóöüú-_.!@#€");
    for (int length = 0; length <= 50; ++length) {
        SCOPED_TRACE(length);
        QString plain;
        for (int i = 0; i < length; ++i)
            plain += alphabet[static_cast<qsizetype>(QRandomGenerator::global()->bounded(alphabet.size()))];
        const QString stored = EncipherText(Keys(), keyText, plain);
        // Base64 writes four characters for each started group of three bytes: length 16 gives 4 *
        // (18 / 3) = 24, and length 0 gives 0.
        EXPECT_EQ(stored.size(), 4 * ((length + 2) / 3));
        EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()).size(), length);
        EXPECT_EQ(DecipherText(Keys(), keyText, stored), plain);
        // Below 16 bytes there is no whole AES block to compare, only the XORed tail.
        if (length >= 16) {
            EXPECT_NE(QByteArray::fromBase64(stored.toLatin1()).left(16), Win1250(plain).left(16));
        }
    }
}

// The keys file holds each default login value both enciphered and plain, and the two must agree.
// After changing the key text, the salt, the IV or the table, the enciphered entries have to be
// made again.
TEST(Cipher, StoredDefaultsDecipherToTheirPlainValues) {
    const AppKeys& keys = Keys();
    EXPECT_EQ(DecipherText(keys, DefaultCipherKeyText(keys), keys.defaultUserNameEnciphered),
              keys.defaultUserName);
    EXPECT_EQ(DecipherText(keys, DefaultCipherKeyText(keys), keys.defaultPasswordEnciphered),
              keys.defaultPassword);
    EXPECT_EQ(keys.defaultUserName.size(), 8);
    EXPECT_EQ(keys.defaultPassword.size(), 12);
    EXPECT_EQ(keys.fb40DefaultPassword, QStringLiteral("Qolumbe7302!"));
    EXPECT_EQ(keys.commandLinePassword, QStringLiteral("brovelin"));
    const QString keyText = DefaultCipherKeyText(Keys());
    EXPECT_EQ(keyText.size(), 32);
    // The stored key entry is not used as it stands: the key text is derived from it, and the two
    // must differ.
    EXPECT_NE(keyText, keys.cipherKeyStored);
}

TEST(Cipher, InvalidStoredTextsAreErrorsNotCrashes) {
    const QString keyText = DefaultCipherKeyText(Keys());
    const AppKeys& keys = Keys();
    // CipherBytes is called directly because EncipherText refuses control characters. The result
    // is well-formed Base64 that fails only once its deciphered bytes are looked at.
    const QString controlBytes =
        QString::fromLatin1(CipherBytes(DeriveCipherKey(keyText, keys.cipherSalt), keys.cipherIv,
                                        keys.cipherTable, "ab\x01\x02", true)
                                .toBase64());
    // In order: a character outside the Base64 alphabet, a length that is no multiple of four,
    // padding in the middle, a stray character after a whole group, and blanks alone.
    const char* bad[] = {"abc$", "abc", "ab=c", "Zm9v!", "    "};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DecipherText(Keys(), keyText, QString::fromLatin1(text)), AppError);
    }
    // Four characters, so the length alone would pass; the letters are outside the Base64
    // alphabet.
    EXPECT_THROW(DecipherText(Keys(), keyText, QStringLiteral("őőőő")), AppError);
    EXPECT_THROW(DecipherText(Keys(), keyText, controlBytes), AppError);
    // The snowman has no Windows-1250 code, so it must be refused instead of being stored as some
    // substitute.
    EXPECT_THROW(EncipherText(Keys(), keyText, QStringLiteral("☃")), AppError);
    // An empty stored text is valid and gives an empty value, unlike the blanks above.
    EXPECT_EQ(DecipherText(Keys(), keyText, QString()), QString());
}

// Found by fuzzing: a text with a control character was enciphered, and the stored value could then never
// be read back. Whatever EncipherText stores, DecipherText gives back.
TEST(Cipher, WhatIsStoredReadsBackOrIsRefusedBeforeStoring) {
    const QString keyText = DefaultCipherKeyText(Keys());
    const QString fuzzKeyText = BuildCipherKeyText(QStringLiteral("f4bd1dc41280dm6e9c2b"));
    // The first text is given with its length, 3 + 1 + 20 = 24, because the NUL inside it would
    // otherwise end it. Its literal is split after the "\0" since a digit 5 right behind it would
    // be read as part of the octal escape.
    const struct {
        QString text;
        bool stored;
    } cases[] = {
        {QString::fromUtf8("52b\0"
                           "5cfXYpIp8cfXYpIp8g==",
                           24),
         false},  // the fuzzer's input
        {QStringLiteral("secret\n"), false},
        {QStringLiteral("\tx"), false},
        {QStringLiteral("x\x7f"), false},
        {QStringLiteral("Árvíztűrő tükörfúrógép"), true},
        {QStringLiteral(" szóköz a végén "), true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each text is tried under both key texts, as whether it is accepted must not depend on
        // the key.
        for (const QString& key : {keyText, fuzzKeyText}) {
            if (!c.stored) {
                EXPECT_THROW(EncipherText(Keys(), key, c.text), AppError);
                continue;
            }
            EXPECT_EQ(DecipherText(Keys(), key, EncipherText(Keys(), key, c.text)), c.text);
        }
    }
}

TEST(KeysFile, MissingOrMalformedFileNamesTheFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nincs.ini"));
    try {
        AppKeys::Load(missing);
        // Reached only when Load didn't throw. FAIL records the failure and returns from the test;
        // it is not an AppError, so the handler below doesn't take it.
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(missing));
    }

    QFile good(AppKeys::FilePath());
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray original = good.readAll();
    struct Case {
        const char* name;
        QByteArray from, to;
    };
    // Each case spoils one entry of a working keys file: an IV of one byte, a table whose first
    // two digits are no hex while its length stays the same, and a salt entry that is missing
    // because its name was changed.
    const Case cases[] = {
        {"short IV", "CipherIv=" + Keys().cipherIv.toHex(), "CipherIv=00"},
        {"table not hex", "CipherTable=" + Keys().cipherTable.toHex().left(4),
         "CipherTable=zz" + Keys().cipherTable.toHex().mid(2, 2)},
        {"no salt", "CipherSalt=", "Nothing="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = original;
        // If the keys file were written differently, for example with upper-case hex, the
        // replacement would change nothing; this stops the test with a clear cause.
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing writes out the buffered text, which Load then reads through the path.
        f.close();
        try {
            AppKeys::Load(path);
            FAIL() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
    }
    // The unchanged file still loads, so the errors above come from the changes made to the
    // copies.
    EXPECT_NO_THROW(AppKeys::Load(AppKeys::FilePath()));
}

namespace {

// One finished run of the tool. Its standard error is not kept.
struct ToolRun {
    int exitCode;
    QString out;
};

// The file name is appended directly, so ExecutableDir() has to end with a separator. Unlike
// Openssl above, a non-zero exit is returned for the test to check, not thrown.
ToolRun Zwincred(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(ExecutableDir() + QStringLiteral("zwincred"), args);  // built beside the tests
    if (!p.waitForStarted()) throw AppError(QStringLiteral("zwincred not found"));
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

// The tool reads the value from standard input only and uses the program's own keys; it ends its line
// as the system's text files do.
namespace {
#ifdef _WIN32
const QString kLineEnd = QStringLiteral("\r\n");
#else
const QString kLineEnd = QStringLiteral("\n");
#endif
}  // namespace

TEST(Zwincred, EnciphersAndDeciphersFromStandardInput) {
    const QString plain = QStringLiteral("Jelszó ŐŰ 2024!");
    const ToolRun enc = Zwincred({QStringLiteral("encipher")}, plain.toUtf8() + "\r\n");
    ASSERT_EQ(enc.exitCode, 0);
    EXPECT_EQ(enc.out, EncipherText(Keys(), DefaultCipherKeyText(Keys()), plain) + kLineEnd);
    const ToolRun dec = Zwincred({QStringLiteral("decipher")}, enc.out.toUtf8());
    ASSERT_EQ(dec.exitCode, 0);
    EXPECT_EQ(dec.out, plain + kLineEnd);

    EXPECT_EQ(Zwincred({QStringLiteral("decipher")}, "not base64!\n").exitCode, 1);
    EXPECT_EQ(Zwincred({QStringLiteral("encipher"), QStringLiteral("secret")}, "").exitCode, 2);
    EXPECT_EQ(Zwincred({}, "x\n").exitCode, 2);
}
