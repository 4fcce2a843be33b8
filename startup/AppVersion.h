#pragma once
// The program year, which names the business system's settings file (zwin2025.ini) and picks the
// year-dependent connection rules.

#include <QString>

class TvkAppVersion {
  public:
    explicit TvkAppVersion(int year) : year_(year) {}
    QString Progyear() const { return QString::number(year_); }
    int CoProgYear() const { return year_; }

  private:
    int year_;
};

// The process-wide version object.
inline const TvkAppVersion& AppVersion() {
    static const TvkAppVersion version(2025);
    return version;
}
