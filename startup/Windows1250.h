#pragma once
// Windows-1250, the business system's character set (its settings file, its database, the stored
// credentials), converted by the program itself so that every platform converts alike: Qt converts it only
// through ICU, which Qt for Windows is built without. The table is the system's own code page 1250,
// including the five bytes it leaves unassigned, which stand for U+0081, U+0083, U+0088, U+0090 and
// U+0098 both ways (as ICU's and Windows' own converters do).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A character Windows-1250 cannot hold sets *ok to false (else *ok is true) and becomes 0x1A, but for the
// characters that are never shown (Unicode's default-ignorable ones: joiners, direction marks, the byte
// order mark), which leave nothing, as with ICU's converter.
QByteArray EncodeWindows1250(QStringView text, bool* ok = nullptr);
// Every byte stands for a character.
QString DecodeWindows1250(QByteArrayView bytes);
