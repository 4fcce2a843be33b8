// The arfolyam program: start-up with the real window, the real message box and the business system's
// settings file.

#include "main.h"

#include <QApplication>

#include "AppVersion.h"
#include "FormatSettings.h"
#include "RateWork.h"
#include "Startup.h"
#include "VkDialogs.h"
#include "vkNoDBServerSettings.h"

int main(int argc, char** argv) {
    FormatSettings::InstallHungarian();
    QApplication app(argc, argv);

    StartupHooks hooks;
    hooks.showErrorBox = [](const QString& text) { ShowStartupErrorBox(text); };
    hooks.loadServerSettings = [](const QString& zwinIniPath, const QString& serverName) {
        LoadStartupServerSettings(zwinIniPath, serverName, AppVersion().CoProgYear());
    };
    hooks.setApplicationTitle = [](const QString& title) {
        QGuiApplication::setApplicationDisplayName(title);
        SetApplicationTitle(title);
    };
    hooks.runWizard = [&app]() {
        RateWork work;
        TCurrencyExchangeQueryMainForm form(work);
        form.show();
        form.activateWindow();
        return app.exec();
    };
    return RunStartup(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), hooks);
}
