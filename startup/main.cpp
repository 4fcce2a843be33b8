// The arfolyam program: start-up with the real window, the real message box and the business system's
// settings file. The one place that wires the libraries together: it builds the run's context (the
// command line's options, the connection target with its server settings) and hands it to the work and
// the window.

#include "main.h"

#include <QApplication>
#include <QEvent>

#include "AppVersion.h"
#include "RateWork.h"
#include "ScheduledRun.h"
#include "Startup.h"
#include "StartupOptions.h"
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QuitApplicationOnTerminationSignal();

    StartupHooks hooks;
    hooks.showErrorBox = [](const QString& text) { ShowStartupErrorBox(text); };
    hooks.loadServerSettings = [](const QString& zwinIniPath, const QString& serverName) {
        LoadStartupServerSettings(zwinIniPath, serverName, AppVersion().CoProgYear());
    };
    // Only the message boxes show the application title; a display name would be appended to every window
    // title on X11.
    hooks.setApplicationTitle = [](const QString& title) { SetApplicationTitle(title); };
    hooks.runWizard = [&app](const TStartupOptions& options) {
        // The access layer's one box: registration in LOCKUSER failed every time.
        ConnectionErrorBoxHandler() = [](const QString& text) { MessageDlg(text, mtError, mbOKOnly, 0); };
        // A scheduled run has nobody to press OK: its boxes go to standard error and count as answered.
        if (options.ExitCodes)
            SetMessageDlgHook([](const MessageDlgCall& call) {
                WriteToStandardError(call.caption + QStringLiteral(": ") + call.text);
                return mrOk;
            });
        const RunContext context = MakeRunContext(options, GetDefaultFBServerSpecificConnectSettings());
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context.options);
        QuitAfterFirstPaint quitAfterFirstPaint;
        if (qEnvironmentVariableIsSet("ARFOLYAM_QUIT_AFTER_FIRST_PAINT"))
            form.installEventFilter(&quitAfterFirstPaint);
        form.show();
        form.activateWindow();
        app.exec();
        return form.ExitStatus();
    };
    return RunStartup(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), hooks);
}
