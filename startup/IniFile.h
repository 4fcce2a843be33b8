#pragma once
// Windows-style INI files over SimpleIni: section and key names match without regard to letter case,
// comments and order of a file survive a rewrite. The text encoding is chosen per file: the program's
// own INI file is UTF-8, the business system's settings file Windows-1250.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class IniFile {
  public:
    enum class Encoding { Utf8, Windows1250 };

    explicit IniFile(QString path, Encoding encoding = Encoding::Utf8);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads the file; a missing file reads as empty. False when it exists but cannot be read.
    bool load();
    // Line (from 1) of the first control character of the bytes last loaded that no text file holds
    // (any below a blank but tab, line feed and carriage return, and DEL); 0 when there is none.
    int controlCharacterLine() const { return controlLine_; }
    // Writes the whole file back; false when it cannot be written.
    bool save() const;

    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Integer value, or def when missing or not an integer.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void eraseSection(const QString& section);
    QStringList keys(const QString& section) const;  // in file order

    const QString& path() const { return path_; }

  private:
    QByteArray encode(const QString& text) const;
    QString decode(const char* bytes) const;

    QString path_;
    Encoding encoding_;
    int controlLine_ = 0;
    struct Impl;
    std::unique_ptr<Impl> d;
};
