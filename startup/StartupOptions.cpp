#include "StartupOptions.h"

#include <QRegularExpression>

#include "FormatSettings.h"

namespace {
// Switches fold A-Z only: the business system passes file paths whose accented letters must not match.
QChar FoldAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
}

bool EqualsAscii(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

const char* const kValueSwitches[] = {"/server", "/d", "/u", "/p", "/b", "/ct", "/list"};
const char* const kUnattendedFlags[] = {"/silent",   "/createcurrency", "/middle",   "/cross",
                                        "/reversed", "/history",        "/exitcode", "/catchup"};

// Warnings of an unattended run about switches it does not use as written: empty login values, an
// interactive-only switch, a value switch given again, an argument that is no switch. The bank and the
// rate type are warned about where they are read.
QStringList UnusedSwitchWarnings(const QStringList& args) {
    QStringList warnings;
    if (FindSwitch(args, QStringLiteral("/u")) != 0 && GetSwitchValue(args, QStringLiteral("/u")).isEmpty())
        warnings << SwitchWarning(QStringLiteral("/u"), QStringLiteral("üres érték"),
                                  QStringLiteral("SYSDBA"));
    if (FindSwitch(args, QStringLiteral("/p")) != 0 && GetSwitchValue(args, QStringLiteral("/p")).isEmpty())
        warnings << SwitchWarning(QStringLiteral("/p"), QStringLiteral("üres érték"),
                                  QStringLiteral("a kulcsfájl alapértelmezett jelszava"));
    if (HasSwitch(args, QStringLiteral("/crossenabled")))
        warnings << SwitchWarning(QStringLiteral("/crossenabled"),
                                  QStringLiteral("felügyelet nélküli futásban nem számít"),
                                  QStringLiteral("a /cross kapcsoló"));
    for (int i = 1; i < args.size(); ++i) {
        // "/crossenabled" has its own warning above.
        bool used = EqualsAscii(args[i], QStringLiteral("/crossenabled"));
        for (const char* flag : kUnattendedFlags)
            used = used || EqualsAscii(args[i], QString::fromLatin1(flag));
        for (const char* name : kValueSwitches) {
            const QString switchName = QLatin1String(name);
            const int first = FindSwitch(args, switchName);
            if (first == i) {
                used = true;
            } else if (!used && first != 0 && first < i &&
                       FindSwitch(QStringList{QString(), args[i]}, switchName) == 1) {
                // The value is not shown: the argument may be a password.
                warnings << SwitchWarning(switchName,
                                          QStringLiteral("ismét megadva (%1. argumentum), nem számít").arg(i),
                                          QStringLiteral("az első, a(z) %1. argumentum").arg(first));
                used = true;
            }
        }
        if (used) continue;
        // An argument is named only when it looks like a switch name; anything else could be a secret.
        static const QRegularExpression switchLike(QStringLiteral("^/[A-Za-z]+$"));
        const QString what =
            switchLike.match(args[i]).hasMatch() ? args[i] : QStringLiteral("a(z) %1. argumentum").arg(i);
        warnings << SwitchWarning(what, QStringLiteral("ismeretlen kapcsoló"),
                                  QStringLiteral("semmi, figyelmen kívül marad"));
    }
    return warnings;
}

}  // namespace

QString SwitchWarning(const QString& name, const QString& problem, const QString& used) {
    return QStringLiteral("Figyelmeztetés: %1: %2; helyette: %3").arg(name, problem, used);
}

int FindSwitch(const QStringList& args, const QString& name) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.size() >= name.size() && EqualsAscii(QStringView(arg).left(name.size()), name)) return i;
    }
    return 0;
}

QString GetSwitchValue(const QStringList& args, const QString& name) {
    const int i = FindSwitch(args, name);
    return i == 0 ? QString() : args[i].mid(name.size());
}

bool HasSwitch(const QStringList& args, const QString& name) {
    for (int i = 1; i < args.size(); ++i)
        if (EqualsAscii(args[i], name)) return true;
    return false;
}

int RateTypeIndexOfValue(const QString& value) {
    if (value.size() == 1 && value[0] >= u'0' && value[0] <= u'3') return value[0].unicode() - u'0';
    return 0;
}

TStartupOptions ReadStartupOptions(const QStringList& args, const QString& defaultPassword) {
    TStartupOptions o;
    o.ServerName = GetSwitchValue(args, QStringLiteral("/server"));
    o.DatabaseName = GetSwitchValue(args, QStringLiteral("/d"));
    o.UserName = GetSwitchValue(args, QStringLiteral("/u"));
    if (o.UserName.isEmpty()) o.UserName = QStringLiteral("SYSDBA");
    o.Password = GetSwitchValue(args, QStringLiteral("/p"));
    // The default login password lives in the keys file, not in the program.
    if (o.Password.isEmpty()) o.Password = defaultPassword;
    o.Silent = HasSwitch(args, QStringLiteral("/silent"));

    if (o.Silent) {
        o.CreateMissingCurrencies = HasSwitch(args, QStringLiteral("/createcurrency"));
        o.OnlyMiddleRate = HasSwitch(args, QStringLiteral("/middle"));
        // Which bank a code picks is the run's table of sources' to say; start-up warns of an unknown one.
        o.BankCode = GetSwitchValue(args, QStringLiteral("/b"));
        o.BankSwitchGiven = FindSwitch(args, QStringLiteral("/b")) != 0;
        const QString rateType = GetSwitchValue(args, QStringLiteral("/ct"));
        o.RateTypeIndex = RateTypeIndexOfValue(rateType);
        if (FindSwitch(args, QStringLiteral("/ct")) != 0 && rateType != QString::number(o.RateTypeIndex))
            o.Warnings << SwitchWarning(QStringLiteral("/ct"),
                                        QStringLiteral("\u201E%1\u201D nem 0, 1, 2 vagy 3").arg(rateType),
                                        QStringLiteral("0"));
        o.CreateCrossRates = HasSwitch(args, QStringLiteral("/cross"));
        o.CrossRatesEnabled = o.CreateCrossRates;
        o.CreateReversedRates = HasSwitch(args, QStringLiteral("/reversed"));
        o.QueryHistory = HasSwitch(args, QStringLiteral("/history"));
        o.ExitCodes = HasSwitch(args, QStringLiteral("/exitcode"));
        o.CatchUp = HasSwitch(args, QStringLiteral("/catchup"));
        o.ListGiven = FindSwitch(args, QStringLiteral("/list")) != 0;
        o.ListFile = GetSwitchValue(args, QStringLiteral("/list"));
        // A list is worked through by nobody watching: its outcome is the exit status.
        if (o.ListGiven) o.ExitCodes = true;
        o.Warnings << UnusedSwitchWarnings(args);
    } else {
        o.CreateMissingCurrencies = false;
        o.OnlyMiddleRate = false;
        o.BankCode.clear();
        o.BankSwitchGiven = false;
        o.RateTypeIndex = -1;
        o.CreateCrossRates = false;
        o.CreateReversedRates = false;
        o.QueryHistory = false;
        o.ExitCodes = false;
        o.CatchUp = false;
        o.CrossRatesEnabled = HasSwitch(args, QStringLiteral("/crossenabled"));
    }
    return o;
}

bool IsScheduledRun(const QStringList& args) {
    return HasSwitch(args, QStringLiteral("/silent")) &&
           (HasSwitch(args, QStringLiteral("/exitcode")) || FindSwitch(args, QStringLiteral("/list")) != 0);
}
