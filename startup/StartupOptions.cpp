#include "StartupOptions.h"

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

}  // namespace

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
        o.BankCode = GetSwitchValue(args, QStringLiteral("/b"));
        o.RateTypeIndex = RateTypeIndexOfValue(GetSwitchValue(args, QStringLiteral("/ct")));
        o.CreateCrossRates = HasSwitch(args, QStringLiteral("/cross"));
        o.CrossRatesEnabled = o.CreateCrossRates;
        o.CreateReversedRates = HasSwitch(args, QStringLiteral("/reversed"));
        o.QueryHistory = HasSwitch(args, QStringLiteral("/history"));
        o.ExitCodes = HasSwitch(args, QStringLiteral("/exitcode"));
        o.CatchUp = HasSwitch(args, QStringLiteral("/catchup"));
    } else {
        o.CreateMissingCurrencies = false;
        o.OnlyMiddleRate = false;
        o.BankCode.clear();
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
    return HasSwitch(args, QStringLiteral("/silent")) && HasSwitch(args, QStringLiteral("/exitcode"));
}
