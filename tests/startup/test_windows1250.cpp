// The program's own Windows-1250 converter: the business system's letters, every byte, and the same
// answers as Qt's converter (ICU) for every character, wherever Qt has one.

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include "Windows1250.h"

// Checks both directions against fixed bytes written out by hand, so a mistake made alike in
// encoding and decoding cannot cancel itself out.
TEST(Windows1250, HungarianLettersAndSignsHaveTheCodePagesBytes) {
    const struct {
        const char16_t* text;
        const char* hex;
    } cases[] = {
        {u"árvíztűrő tükörfúrógép", "e17276ed7a74fb72f52074fc6bf67266fa72f367e970"},
        {u"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP", "c15256cd5a54db52d52054dc4bd65246da52d347c950"},
        {u"€ „idézet” – 5 Ft", "8020846964e97a65749420962035204674"},
        {u"ŠšŽžŁłŃń", "8a9a8e9ea3b3d1f1"},
        {u"\u0081\u0083\u0088\u0090\u0098", "8183889098"},  // the five bytes the code page leaves unassigned
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Starts as false so that the true expected below has to be set by the encoder. The tests
        // that expect a failure start it as true for the same reason.
        bool ok = false;
        const QByteArray bytes = EncodeWindows1250(text, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(bytes.toHex(), QByteArray(c.hex));
        EXPECT_EQ(DecodeWindows1250(bytes), text);
    }
}

// If 256 bytes become 256 characters and these turn back into the same bytes, no two bytes share a
// character. That includes the zero byte and the five unassigned ones.
TEST(Windows1250, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = DecodeWindows1250(all);
    // Stops the test here, as the comparisons below mean little if a byte gave no character or
    // several.
    ASSERT_EQ(text.size(), 256);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    bool ok = false;
    EXPECT_EQ(EncodeWindows1250(text, &ok), all);
    EXPECT_TRUE(ok);
}

// The substitute is the byte 1a. In the first row "a" gives 61, the unmappable letter 1a and "b"
// 62, so the text around it survives.
TEST(Windows1250, ACharacterWithoutAByteBecomesOneSubstituteAndIsReported) {
    const struct {
        const char16_t* text;
        const char* hex;
    } cases[] = {
        {u"a\u00e3b", "611a62"},            // ã: Windows-1250 has ă, not ã
        {u"\u4e2d", "1a"},                  // a CJK character
        {u"x\U0001F600y", "781a79"},        // beyond the first plane: one character, one substitute
        {u"\u0444\u0438\u0440", "1a1a1a"},  // Cyrillic
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        bool ok = true;
        EXPECT_EQ(EncodeWindows1250(QString::fromUtf16(c.text), &ok).toHex(), QByteArray(c.hex));
        EXPECT_FALSE(ok);
    }
}

// The byte order mark, zero-width space, joiner and tag character vanish, leaving seven bytes, yet
// ok turns false because the bytes no longer give back the whole text.
TEST(Windows1250, CharactersNeverShownLeaveNoSubstituteButAreReported) {
    bool ok = true;
    EXPECT_EQ(EncodeWindows1250(u"\ufeffEUR\u200b/\u200dHUF\U000E0041", &ok), QByteArray("EUR/HUF"));
    EXPECT_FALSE(ok);
}

TEST(Windows1250, AgreesWithQtsConverterForEveryByteAndCharacter) {
    if (!QStringDecoder("windows-1250").isValid())
        GTEST_SKIP() << "this Qt has no converter of its own for Windows-1250 (built without ICU)";
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        QStringDecoder dec("windows-1250");
        EXPECT_EQ(DecodeWindows1250(QByteArrayView(&byte, 1)), dec.decode(QByteArrayView(&byte, 1))) << b;
    }
    // Counts differences over both loops but prints the first ten only, since a shifted table
    // could otherwise produce thousands of messages.
    int differing = 0;
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        // Surrogates are halves of a pair, not characters of their own.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const QChar c(static_cast<char16_t>(code));
        // A new encoder each time, so that an error or state from an earlier character cannot
        // colour this one.
        QStringEncoder enc("windows-1250");
        const QByteArray theirs = enc.encode(QStringView(&c, 1));
        bool ok = false;
        const QByteArray ours = EncodeWindows1250(QStringView(&c, 1), &ok);
        // ok and hasError are opposites, so equal values mean that the two converters disagree on
        // whether the character was representable.
        if (ours != theirs || ok == enc.hasError()) {
            if (++differing <= 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(code) << ": ours " << ours.toHex().constData()
                              << " (ok " << ok << "), Qt's " << theirs.toHex().constData();
        }
    }
    // Steps through each code up to 0x1FFFF and from 0xE0000 on, but takes only every 256th in
    // between to keep the run short.
    for (char32_t code = 0x10000; code <= 0x10FFFF; code += (code < 0x20000 || code >= 0xE0000) ? 1 : 0x100) {
        const QString c = QString::fromUcs4(&code, 1);
        QStringEncoder enc("windows-1250");
        const QByteArray theirs = enc.encode(c);
        bool ok = false;
        const QByteArray ours = EncodeWindows1250(c, &ok);
        if (ours != theirs || ok == enc.hasError()) {
            if (++differing <= 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(code) << ": ours " << ours.toHex().constData()
                              << " (ok " << ok << "), Qt's " << theirs.toHex().constData();
        }
    }
    EXPECT_EQ(differing, 0);
}
