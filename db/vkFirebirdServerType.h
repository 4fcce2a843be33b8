#pragma once
// The two Firebird server generations the business system runs on.

#include <QString>

enum class TVarkenoFirebirdVersions { nfb25, nfb40 };

struct TFirebirdVersionInfo {
    QString text;               // "fb25" / "fb40", as the settings file stores it
    QString displayName;        // "Firebird 2.5"
    QString defaultPort;        // "3050"
    int major, minor, release;  // highest server version supported for the generation
};

const TFirebirdVersionInfo& FirebirdVersionInfo(TVarkenoFirebirdVersions version);
QString VarkenoFirebirdVersionToStr(TVarkenoFirebirdVersions version);
// The generation whose text form is exactly text (case-sensitive); AppError otherwise.
TVarkenoFirebirdVersions GetVarkenoFirebirdVersionByStr(const QString& text);
