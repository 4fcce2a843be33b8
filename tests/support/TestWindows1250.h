#pragma once
// Windows-1250 for the tests' own files and expectations: through Qt's converter where Qt has one (ICU),
// so the tests hold the program's converter against an independent one; through the program's own where
// Qt has none (Qt for Windows), whose table the tests check against ICU wherever ICU is there.

#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

#include "Windows1250.h"

namespace testcodec {

inline bool QtHasWindows1250() {
    return QStringEncoder("windows-1250").isValid();
}

// Throws when a character has no Windows-1250 byte.
inline QByteArray ToWindows1250(const QString& text) {
    bool ok = true;
    QByteArray bytes;
    if (QtHasWindows1250()) {
        QStringEncoder enc("windows-1250");
        bytes = enc.encode(text);
        ok = !enc.hasError();
    } else {
        bytes = EncodeWindows1250(text, &ok);
    }
    if (!ok) throw std::runtime_error("not Windows-1250 text: " + text.toStdString());
    return bytes;
}

inline QString FromWindows1250(QByteArrayView bytes) {
    if (!QtHasWindows1250()) return DecodeWindows1250(bytes);
    QStringDecoder dec("windows-1250");
    return dec.decode(bytes);
}

}  // namespace testcodec
