/*
 * Keeps an INI file in memory through SimpleIni as raw bytes in the file's own encoding. Section
 * names, keys and values are encoded on the way in, for lookups too, and decoded on the way out.
 * load() replaces what memory holds, edits touch memory only, and save() writes all of it back, so
 * load before editing an existing file or its other entries are lost.
 */
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include "IniFile.h"

#include <SimpleIni.h>

#include <QFile>
#include <QSaveFile>

#include "FormatSettings.h"
#include "Windows1250.h"

struct IniFile::Impl {
    // UTF-8 handling, repeated keys and multi-line values are off: of a key given twice in a
    // section the last value counts.
    CSimpleIniA ini{false, false, false};
};

IniFile::IniFile(QString path, Encoding encoding)
    : path_(std::move(path)), encoding_(encoding), d(std::make_unique<Impl>()) {
    d->ini.SetSpaces(false);
}

IniFile::~IniFile() = default;

QByteArray IniFile::encode(const QString& text) const {
    if (encoding_ == Encoding::Utf8) return text.toUtf8();
    return EncodeWindows1250(text);
}

QString IniFile::decode(const char* bytes) const {
    if (!bytes) return {};
    if (encoding_ == Encoding::Utf8) return QString::fromUtf8(bytes);
    return DecodeWindows1250(QByteArrayView(bytes));
}

namespace {
// The cast matters where char is signed: bytes from 0x80 up, such as accented letters, would be
// negative and pass for control characters. "a\nb\x01" gives 2.
int FirstControlCharacterLine(const QByteArray& data) {
    int line = 1;
    for (const char c : data) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n')
            ++line;
        else if ((u < 0x20 && u != '\t' && u != '\r') || u == 0x7f)
            return line;
    }
    return 0;
}
}  // namespace

bool IniFile::load() {
    d->ini.Reset();
    controlLine_ = 0;
    QFile f(path_);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    // Set before parsing, so the line is known even when LoadData fails.
    controlLine_ = FirstControlCharacterLine(data);
    return d->ini.LoadData(data.constData(), static_cast<size_t>(data.size())) >= 0;
}

bool IniFile::save() const {
    std::string out;
    if (d->ini.Save(out) < 0) return false;
    // QSaveFile replaces the old file only at commit(); a return before that leaves it as it was.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size())) return false;
    return f.commit();
}

bool IniFile::hasSection(const QString& section) const {
    return d->ini.GetSection(encode(section).constData()) != nullptr;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const char* v = d->ini.GetValue(encode(section).constData(), encode(key).constData(), nullptr);
    if (!v) return std::nullopt;
    return decode(v);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return value(section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    // TryStrToInt takes no blanks, hence the trimming: " 12 " reads as 12, "12a" gives def.
    const auto v = value(section, key);
    int n = 0;
    if (!v || !TryStrToInt(v->trimmed(), n)) return def;
    return n;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    d->ini.SetValue(encode(section).constData(), encode(key).constData(), encode(value).constData());
}

void IniFile::eraseSection(const QString& section) {
    // A null key deletes the section with all its keys.
    d->ini.Delete(encode(section).constData(), nullptr);
}

QStringList IniFile::keys(const QString& section) const {
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllKeys(encode(section).constData(), names);
    // SimpleIni hands the names over sorted by name.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names) out << decode(n.pItem);
    return out;
}
