#pragma once
// The seven pages of the window, each built on its notebook widget the first time it is needed and
// filled then from the run's plan as it stands. Only Welcome is built at once, so that the window shows
// sooner.

#include <QList>
#include <memory>

#include "ConnectPage.h"
#include "DatabaseInsertPage.h"
#include "ErrorFinishPage.h"
#include "FinishedPage.h"
#include "HistorySettingsPage.h"
#include "RunPlan.h"
#include "SettingsPage.h"
#include "WelcomePage.h"
#include "WindowFrame.h"

class TWizardPages {
  public:
    // plan: the window's, read whenever a page is built.
    TWizardPages(const TWindowFrame& frame, QList<SourceInfo> sources, const RunPlan& plan);

    TWelcomePage& Welcome() { return *welcome_; }
    THistorySettingsPage& HistorySettings();
    TConnectPage& Connect();
    TSettingsPage& Settings();
    TDatabaseInsertPage& DatabaseInsert();
    TFinishedPage& Finished();
    TErrorFinishPage& ErrorFinish();

    bool Built(int page) const;
    // A page is built before it is shown: controls made on a visible page would stay hidden.
    void Build(int page);
    void BuildAll();

  private:
    const TWindowFrame& frame_;
    const RunPlan& plan_;
    std::unique_ptr<TWelcomePage> welcome_;
    std::unique_ptr<THistorySettingsPage> historySettings_;
    std::unique_ptr<TConnectPage> connect_;
    std::unique_ptr<TSettingsPage> settings_;
    std::unique_ptr<TDatabaseInsertPage> databaseInsert_;
    std::unique_ptr<TFinishedPage> finished_;
    std::unique_ptr<TErrorFinishPage> errorFinish_;
};
