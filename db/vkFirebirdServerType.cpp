/*
 * Maps each Firebird generation to one fixed record of texts, default port and version numbers,
 * and finds the generation again by searching the same records, so both directions stay in step.
 */
#include "vkFirebirdServerType.h"

#include "AppError.h"

const TFirebirdVersionInfo& FirebirdVersionInfo(TVarkenoFirebirdVersions version) {
    static const TFirebirdVersionInfo fb25{
        QStringLiteral("fb25"), QStringLiteral("Firebird 2.5"), QStringLiteral("3050"), 2, 5, 4};
    static const TFirebirdVersionInfo fb40{
        QStringLiteral("fb40"), QStringLiteral("Firebird 4.0"), QStringLiteral("6648"), 4, 0, 4};
    // Every value other than nfb25 gets the fb40 record, so a further generation needs a branch
    // here and an entry in the search loop below.
    return version == TVarkenoFirebirdVersions::nfb25 ? fb25 : fb40;
}

QString VarkenoFirebirdVersionToStr(TVarkenoFirebirdVersions version) {
    return FirebirdVersionInfo(version).text;
}

TVarkenoFirebirdVersions GetVarkenoFirebirdVersionByStr(const QString& text) {
    for (auto v : {TVarkenoFirebirdVersions::nfb25, TVarkenoFirebirdVersions::nfb40})
        if (FirebirdVersionInfo(v).text == text) return v;
    throw AppError(
        QStringLiteral("GetVarkenoFirebirdVersionByStr > Specified str not found in collection: \"") + text +
        QLatin1Char('"'));
}
