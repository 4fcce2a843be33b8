// The arfolyam program: start-up with the real window, the real message box and the business system's
// settings file. The one place that links every layer and wires the libraries together: it builds the run's
// context (the command line's options, the keys, the connection target with the run's server settings,
// standard texts and the access layer's error box) and hands it to the work and the run, with the run's
// message boxes. A scheduled run ("/silent /exitcode") is a run without a window: no widget is made and no
// window system is loaded, so it needs no display.

#include "main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <memory>

#include "AppError.h"
#include "AppVersion.h"
#include "ConsoleText.h"
#include "FbClientLoader.h"
#include "ListRun.h"
#include "RateRun.h"
#include "RateWork.h"
#include "RunContext.h"
#include "RunInterruption.h"
#include "RunLog.h"
#include "ScheduledRun.h"
#include "StandardRateSources.h"
#include "Startup.h"
#include "StartupOptions.h"
#include "UnattendedObserver.h"
#include "VkConnection.h"
#include "VkDialogs.h"
#include "vkNoDBServerSettings.h"

namespace {

// For the start-up benchmark (ARFOLYAM_QUIT_AFTER_FIRST_PAINT): quits the event loop as soon as the window
// has painted itself once.
class QuitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The event loop returns as soon as this paint is done; nothing queued after it runs.
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool done_ = false;
};

// The command line as the run takes it. The console twin is started unattended by a scheduler or a script,
// which can press no box and needs the run's status: its "/silent" run is a scheduled one, "/exitcode" or
// not.
QStringList RunArguments(QStringList args) {
#ifdef ARFOLYAM_CONSOLE_TWIN
    if (HasSwitch(args, QStringLiteral("/silent")) && !HasSwitch(args, QStringLiteral("/exitcode")))
        args << QStringLiteral("/exitcode");
#endif
    return args;
}

// Whether the run is a scheduled one ("/silent /exitcode", or one over a list), the one kind that shows no
// window. Decided before the application object exists, because that object decides whether a window
// system is loaded at all; the switches are the command line's as start-up reads them (ASCII, so the local
// encoding of argv cannot change them).
bool ScheduledRun(int argc, char** argv) {
    QStringList args;
    for (int k = 0; k < argc; ++k) args << QString::fromLocal8Bit(argv[k]);
    return IsScheduledRun(RunArguments(args));
}

// A scheduled run: the run alone, observed by nobody; its boxes go where the run's boxes go (standard
// error). Returns its exit status.
int RunWithoutWindow(WizardWork& work, const RunContext& context, TMessageDialogs& dialogs) {
    dialogs.SetApplicationTitle(TCurrencyExchangeQueryMainForm::Caption());
    UnattendedObserver observer(
        [&dialogs](const QString& text, MessageKind kind) { dialogs.MessageDlg(text, kind, mbOKOnly, 0); });
    RateRun run(work, context, observer);
    // The run goes inside the event loop, as a window's would: what its steps leave to the loop (replies
    // to delete, a signal's notice) is handled before the program ends.
    QTimer::singleShot(0, [&run] {
        run.Open();
        run.Execute();
        // A signal heard when no work was left to stop.
        run.EndIfInterrupted();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return run.ExitStatus();
}

// A scheduled run's warning of a "/b" value that names no bank.
void WarnOfUnknownBank(const TStartupOptions& options, const RateSources& sources) {
    bool named = false;
    const RateSource* picked = sources.ForSwitch(options.BankCode, &named);
    if (options.BankSwitchGiven && !named && picked)
        WriteToStandardError(SwitchWarning(
            QStringLiteral("/b"), QStringLiteral("ismeretlen bankkód (\u201E%1\u201D)").arg(options.BankCode),
            picked->Info().code));
}

}  // namespace

int main(int argc, char** argv) {
    // "/?": the switches, and nothing else (no window, no display needed, no run-log record).
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "/?") == 0) {
            WriteStandardStream(StandardStream::Output, UsageText());
            return 0;
        }
    const bool scheduled = ScheduledRun(argc, argv);
    const std::unique_ptr<QCoreApplication> app = scheduled ? std::make_unique<QCoreApplication>(argc, argv)
                                                            : std::make_unique<QApplication>(argc, argv);
    const QStringList args = RunArguments(QCoreApplication::arguments());
#ifdef ARFOLYAM_CONSOLE_TWIN
    // The console twin of the Windows program: the same program, with the same user data folder.
    QCoreApplication::setApplicationName(QStringLiteral("arfolyam"));
#endif
    // The database client is loaded once, with the process and before its signal handlers are set, where
    // a linked client would have been; the start-up sequence reports a failure in its turn.
    std::shared_ptr<const FbClientLibrary> client;
    QString clientError;
    try {
        client = LoadFbClient(FbClientCandidates(QCoreApplication::applicationDirPath()));
        KeepDatabaseClientThroughTerminationSignals(*client);
    } catch (const AppError& e) {
        clientError = e.message();
    }
    WatchTerminationSignals();

    // What start-up makes for the run and hands on: its standard texts (given to the boxes at once, before
    // the first one), its boxes and, once loaded, its server settings.
    TStandardTexts texts;
    TMessageDialogs dialogs;
    TvkRunServerSettings serverSettings;
    StartupHooks hooks;
    hooks.requireDatabaseClient = [&client, &clientError] {
        if (!client) throw AppError(clientError, FailureKind::Settings);
    };
    hooks.setStandardTexts = [&texts, &dialogs](const TStandardTexts& runTexts) {
        texts = runTexts;
        dialogs.SetStandardTexts(runTexts);
    };
    hooks.showErrorBox = [&dialogs](const QString& text) { dialogs.ShowStartupErrorBox(text); };
    hooks.loadServerSettings = [&serverSettings](const QString& zwinIniPath, const QString& serverName,
                                                 const AppKeys& keys) {
        LoadStartupServerSettings(serverSettings, zwinIniPath, serverName, AppVersion().CoProgYear(), keys);
    };
    // Only the message boxes show the application title; a display name would be appended to every window
    // title on X11.
    hooks.setApplicationTitle = [&dialogs](const QString& title) { dialogs.SetApplicationTitle(title); };
    // Every run leaves one record in the run log; the run writes it when it ends, start-up when the run
    // ended before it began.
    RunLogger runLog(BeginRunRecord(args), RunLogPath());
    hooks.startupErrorReported = [&runLog](const QString& text) { runLog.record().errors << text; };
    hooks.runWizard = [&app, &client, &texts, &dialogs, &serverSettings, &runLog](
                          const TStartupOptions& options, std::shared_ptr<const AppKeys> keys) {
        auto sources = std::make_shared<const RateSources>(StandardRateSources());
        if (options.ExitCodes) {
            if (const auto port =
                    ReplacedServerPort(serverSettings, options.ServerName, options.DatabaseName))
                WriteToStandardError(SwitchWarning(
                    QStringLiteral("/server"),
                    QStringLiteral("a megadott port (\u201E%1\u201D) nem számít").arg(port->given),
                    QStringLiteral("a(z) %1 port").arg(port->used)));
            WarnOfUnknownBank(options, *sources);
        }
        // A scheduled run has nobody to press OK: its boxes go to standard error and count as answered.
        if (options.ExitCodes)
            dialogs.SetPresenter([](const MessageDlgCall& call) {
                WriteToStandardError(call.caption + QStringLiteral(": ") + call.text);
                return mrOk;
            });
        // The access layer's one box: registration in LOCKUSER failed every time.
        RunContext context = MakeRunContext(
            options, std::move(keys), client, GetDefaultFBServerSpecificConnectSettings(serverSettings),
            texts, [&dialogs](const QString& text) { dialogs.MessageDlg(text, mtError, mbOKOnly, 0); });
        context.runLog = &runLog;
        context.sources = sources;
        RateWork work(context);
        if (options.ExitCodes) return RunWithoutWindow(work, context, dialogs);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs);
        QuitAfterFirstPaint quitAfterFirstPaint;
        if (qEnvironmentVariableIsSet("ARFOLYAM_QUIT_AFTER_FIRST_PAINT"))
            form.installEventFilter(&quitAfterFirstPaint);
        form.show();
        form.activateWindow();
        app->exec();
        return form.ExitStatus();
    };
    // A run over a list: each database gets a record of its own, the run as a whole none.
    bool listRan = false;
    hooks.runList = [&client, &texts, &runLog, &listRan](const TStartupOptions& options,
                                                         std::shared_ptr<const AppKeys> keys,
                                                         const DatabaseList& list) {
        listRan = true;
        auto sources = std::make_shared<const RateSources>(StandardRateSources());
        WarnOfUnknownBank(options, *sources);
        const QString zwinIni = ZwinIniPath(QCoreApplication::applicationDirPath());
        // The bank is asked by a work of its own, on this thread; what it notes of the answer (today's
        // rates of a stale day) goes into a record that is never written, to be copied into each one's.
        TvkRunServerSettings commandLineSettings;
        LoadStartupServerSettings(commandLineSettings, zwinIni, options.ServerName, AppVersion().CoProgYear(),
                                  *keys);
        RunLogger bankNotes(RunRecord{}, QString());
        RunContext bankContext = MakeRunContext(
            options, keys, client, GetDefaultFBServerSpecificConnectSettings(commandLineSettings), texts);
        bankContext.runLog = &bankNotes;
        bankContext.sources = sources;
        RateWork bank(bankContext);
        // Each database connects by the settings of its own server, loaded for it alone.
        auto prepare = [&](const ListedDatabase& entry) {
            ListedRun run;
            run.options = options;
            if (!entry.server.isEmpty()) run.options.ServerName = entry.server;
            run.options.DatabaseName = entry.database;
            if (run.options.ServerName.isEmpty() && !QFileInfo(entry.database).isFile()) {
                run.setupError = DatabaseNotFoundText(entry.database);
                run.setupKind = FailureKind::Settings;
                return run;
            }
            TvkRunServerSettings serverSettings;
            try {
                LoadStartupServerSettings(serverSettings, zwinIni, run.options.ServerName,
                                          AppVersion().CoProgYear(), *keys);
            } catch (const std::exception& e) {
                run.setupError = ExceptionMessage(e);
                run.setupKind = FailureKind::Settings;
                return run;
            }
            if (const auto port =
                    ReplacedServerPort(serverSettings, run.options.ServerName, run.options.DatabaseName))
                run.warnings << SwitchWarning(
                    QStringLiteral("/server"),
                    QStringLiteral("a megadott port (\u201E%1\u201D) nem számít").arg(port->given),
                    QStringLiteral("a(z) %1 port").arg(port->used));
            run.work = std::make_unique<DatabaseWork>(
                ConnectionTargetOf(run.options, client,
                                   GetDefaultFBServerSpecificConnectSettings(serverSettings), texts),
                sources);
            return run;
        };
        ListRun listRun(options, list, bank, &bankNotes, prepare,
                        ListRunBoundsOf(QThread::idealThreadCount()), runLog.record(), RunLogPath());
        return listRun.Execute();
    };
    const int status = RunStartup(args, QCoreApplication::applicationDirPath(), hooks);
    if (!runLog.written() && !listRan) {
        const QString failure =
            runLog.Finish(runLog.record().errors.isEmpty() ? RunOutcome::Closed : RunOutcome::Error,
                          scheduled ? std::optional<int>(status) : std::nullopt, scheduled);
        if (!failure.isEmpty()) WriteToStandardError(failure);
    }
    return status;
}
