/*
 * Overrides environment variables for a scope, reads fixture files under a root that
 * ARFOLYAM_SOURCE_DIR can redirect, and builds date-times from calendar fields.
 */
#pragma once
// Small helpers shared by the rate-source tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

#include "FormatSettings.h"

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QString& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Kept as a bare pointer, so the name must outlive this object.
    const char* name_;
    // Empty means the variable was unset, so the destructor unsets it again.
    std::optional<QByteArray> old_;
};

inline QString FixturePath(const QString& relative) {
    return qEnvironmentVariable("ARFOLYAM_SOURCE_DIR", QStringLiteral(ARFOLYAM_SOURCE_DIR_DEFAULT)) +
           QStringLiteral("/tests/fixtures/") + relative;
}

// An unreadable file gives the same empty array as an empty one.
inline QByteArray ReadFixture(const QString& relative) {
    QFile f(FixturePath(relative));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline TDateTime Dt(int y, int m, int d, int h = 0, int n = 0) {
    return EncodeDate(y, m, d) + EncodeTime(h, n, 0);
}
