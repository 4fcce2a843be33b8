// The arfolyam program: start-up with the real window, the real message box and the business system's
// settings file. The one place that wires the libraries together: it builds the run's context (the
// command line's options, the connection target with its server settings) and hands it to the work and
// the window.

#include "main.h"

#include <QApplication>

#include "AppVersion.h"
#include "RateWork.h"
#include "Startup.h"
#include "VkConnection.h"
#include "VkDialogs.h"
#include "vkNoDBServerSettings.h"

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
        const RunContext context = MakeRunContext(options, GetDefaultFBServerSpecificConnectSettings());
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context.options);
        form.show();
        form.activateWindow();
        return app.exec();
    };
    return RunStartup(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), hooks);
}
