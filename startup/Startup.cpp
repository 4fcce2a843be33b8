#include "Startup.h"

#include <QFileInfo>

#include "AppError.h"
#include "AppVersion.h"
#include "FormatSettings.h"
#include "ScheduledRun.h"
#include "StartupOptions.h"

QString StartupErrorCaption() {
    return QStringLiteral("Varkeno Árfolyamlekérdező - Hiba");
}

QString MissingDatabaseSwitchText() {
    return QStringLiteral(
        "Az Árfolyamlekérdező csak a Varkeno Ügyviteli Rendszerből indítható! "
        "Hiányzik az adatbázis megadása (/d).");
}

QString ListWithDatabaseSwitchText() {
    return QStringLiteral(
        "Az adatbázislista (/list) mellett nem adható meg adatbázis (/d): az adatbázisok a listában "
        "szerepelnek.");
}

QString DatabaseNotFoundText(const QString& databaseName) {
    return QStringLiteral("A megadott adatbázis nem létezik!\r\n\n") + databaseName;
}

QString ZwinIniPath(const QString& executableDir) {
    QString path = executableDir;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path + QStringLiteral("zwin") + AppVersion().Progyear() + QStringLiteral(".ini");
}

QString UsageText() {
    return QStringLiteral(
        "Árfolyamok a Varkeno Ügyviteli Rendszer adatbázisába (MNB, OTP, EKB).\n"
        "\n"
        "Használat: arfolyam /d<adatbázis> [kapcsolók]\n"
        "A kapcsoló és az értéke egybeírandó (/dC:\\VARKENO\\CEG.FDB).\n"
        "\n"
        "  /d<adatbázis>     a cég adatbázisa (kötelező)\n"
        "  /server<gép[/port]>  a Firebird szerver; nélküle az adatbázis helyi fájl\n"
        "  /u<felhasználó>   bejelentkezési név\n"
        "  /p<jelszó>        jelszó\n"
        "  /crossenabled     a keresztárfolyamok választhatók (párbeszédes futás)\n"
        "  /silent           felügyelet nélküli futás; csak ezzel érvényesek:\n"
        "    /b<bank>        MNB, OTP vagy EKB (BB, CITI, KHB, MKB: az OTP letöltése)\n"
        "    /ct<0-3>        az árfolyam típusa\n"
        "    /middle         csak középárfolyam\n"
        "    /cross          keresztárfolyamok a könyvelési devizára\n"
        "    /reversed       fordított árfolyamok (egy forint értéke)\n"
        "    /createcurrency a hiányzó devizák felvétele\n"
        "    /history        az év eddigi árfolyamai\n"
        "    /catchup        a legutóbbi futás óta kimaradt napok\n"
        "    /exitcode       ütemezett futás: az üzenetek a szabványos hibakimenetre mennek, a kilépési\n"
        "                    kód az eredmény: 0 kész, 2 beállítási, 3 banki, 4 adatbázis-, 5 adathiba,\n"
        "                    1 más hiba vagy megszakítás\n"
        "  /?                ez a leírás\n");
}

QString StartupApplicationTitle() {
    return QStringLiteral("Varkeno Árfolyamlekérdező 2023");
}

namespace {
// A start-up error: a box for a person, standard error for a scheduler (a box would wait for nobody).
int ReportStartupError(const QStringList& args, StartupHooks& hooks, const QString& text) {
    if (hooks.startupErrorReported) hooks.startupErrorReported(text);
    if (!IsScheduledRun(args)) {
        hooks.showErrorBox(text);
        return 0;
    }
    WriteToStandardError(text);
    return esSettings;
}

// Steps after the texts: options, database client, settings file, database check, window. Errors escape as
// exceptions.
// A run over a list: the list is read (a bad one is a start-up error), then every database runs.
int RunListSequence(const QStringList& args, const QString& executableDir, StartupHooks& hooks) {
    if (FindSwitch(args, QStringLiteral("/d")) != 0)
        return ReportStartupError(args, hooks, ListWithDatabaseSwitchText());
    if (hooks.requireDatabaseClient) hooks.requireDatabaseClient();
    const auto keys = std::make_shared<const AppKeys>(AppKeys::Load(AppKeys::FilePath()));
    const TStartupOptions options = ReadStartupOptions(args, keys->commandLinePassword);
    for (const QString& warning : options.Warnings) WriteToStandardError(warning);
    const DatabaseList list = ReadDatabaseList(options.ListFile);
    for (const QString& warning : list.warnings) WriteToStandardError(warning);
    hooks.loadServerSettings(ZwinIniPath(executableDir), options.ServerName, *keys);
    if (!hooks.runList)
        throw AppError(QStringLiteral("Adatbázislista nem futtatható."), FailureKind::Settings);
    return hooks.runList(options, keys, list);
}

int RunSequence(const QStringList& args, const QString& executableDir, StartupHooks& hooks) {
    // A list is an unattended run's only.
    if (HasSwitch(args, QStringLiteral("/silent")) && FindSwitch(args, QStringLiteral("/list")) != 0)
        return RunListSequence(args, executableDir, hooks);
    if (args.size() < 2 || FindSwitch(args, QStringLiteral("/d")) == 0) {
        return ReportStartupError(args, hooks, MissingDatabaseSwitchText());
    }
    // Without a client nothing of the run could reach the database.
    if (hooks.requireDatabaseClient) hooks.requireDatabaseClient();

    const auto keys = std::make_shared<const AppKeys>(AppKeys::Load(AppKeys::FilePath()));
    const TStartupOptions options = ReadStartupOptions(args, keys->commandLinePassword);
    // A scheduled run goes on with what it replaced; its log says so.
    if (options.ExitCodes)
        for (const QString& warning : options.Warnings) WriteToStandardError(warning);
    hooks.loadServerSettings(ZwinIniPath(executableDir), options.ServerName, *keys);

    // A database on a server is a path on that server; only a local file can be checked here.
    // A folder is not a database file.
    if (options.ServerName.isEmpty() && !QFileInfo(options.DatabaseName).isFile()) {
        return ReportStartupError(args, hooks, DatabaseNotFoundText(options.DatabaseName));
    }

    if (hooks.setApplicationTitle) hooks.setApplicationTitle(StartupApplicationTitle());
    const int status = hooks.runWizard(options, keys);
    return options.ExitCodes ? status : 0;
}
}  // namespace

int RunStartup(const QStringList& args, const QString& executableDir, StartupHooks& hooks) {
    FormatSettings::InstallHungarian();
    // Texts that could not be replaced simply stay English.
    TStandardTexts texts;
    try {
        texts.ReplaceWithHungarian();
    } catch (...) {
    }
    hooks.setStandardTexts(texts);

    try {
        return RunSequence(args, executableDir, hooks);
    } catch (const std::exception& e) {
        // Nothing can run without the settings or the options: show why and end.
        return ReportStartupError(args, hooks, ExceptionMessage(e));
    }
}
