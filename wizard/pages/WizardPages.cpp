#include "WizardPages.h"

TWizardPages::TWizardPages(const TWindowFrame& frame, QList<SourceInfo> sources, const RunPlan& plan)
    : frame_(frame),
      plan_(plan),
      welcome_(std::make_unique<TWelcomePage>(frame.PageWidget(pgWelcome), std::move(sources))) {}

THistorySettingsPage& TWizardPages::HistorySettings() {
    if (!historySettings_) {
        historySettings_ = std::make_unique<THistorySettingsPage>(frame_.PageWidget(pgHistorySettings));
        historySettings_->Fill(plan_);
    }
    return *historySettings_;
}

TConnectPage& TWizardPages::Connect() {
    if (!connect_) connect_ = std::make_unique<TConnectPage>(frame_.PageWidget(pgConnect));
    return *connect_;
}

TSettingsPage& TWizardPages::Settings() {
    if (!settings_) {
        settings_ = std::make_unique<TSettingsPage>(frame_.PageWidget(pgSettings));
        settings_->Fill(plan_);
    }
    return *settings_;
}

TDatabaseInsertPage& TWizardPages::DatabaseInsert() {
    if (!databaseInsert_)
        databaseInsert_ = std::make_unique<TDatabaseInsertPage>(frame_.PageWidget(pgDatabaseInsert));
    return *databaseInsert_;
}

TFinishedPage& TWizardPages::Finished() {
    if (!finished_) finished_ = std::make_unique<TFinishedPage>(frame_.PageWidget(pgFinished));
    return *finished_;
}

TErrorFinishPage& TWizardPages::ErrorFinish() {
    if (!errorFinish_) errorFinish_ = std::make_unique<TErrorFinishPage>(frame_.PageWidget(pgErrorFinish));
    return *errorFinish_;
}

bool TWizardPages::Built(int page) const {
    switch (page) {
        case pgWelcome:
            return true;
        case pgHistorySettings:
            return historySettings_ != nullptr;
        case pgConnect:
            return connect_ != nullptr;
        case pgSettings:
            return settings_ != nullptr;
        case pgDatabaseInsert:
            return databaseInsert_ != nullptr;
        case pgFinished:
            return finished_ != nullptr;
        case pgErrorFinish:
            return errorFinish_ != nullptr;
        default:
            return false;
    }
}

void TWizardPages::Build(int page) {
    switch (page) {
        case pgHistorySettings:
            HistorySettings();
            break;
        case pgConnect:
            Connect();
            break;
        case pgSettings:
            Settings();
            break;
        case pgDatabaseInsert:
            DatabaseInsert();
            break;
        case pgFinished:
            Finished();
            break;
        case pgErrorFinish:
            ErrorFinish();
            break;
        default:
            break;
    }
}

void TWizardPages::BuildAll() {
    for (int page = pgWelcome; page <= pgErrorFinish; ++page) Build(page);
}
