#pragma once
// The command line, read once at start-up into one record that start-up hands on. Nothing else reads the
// command line.

#include <QString>
#include <QStringList>

struct TStartupOptions {
    QString ServerName, DatabaseName, UserName, Password;
    bool Silent = false, CreateMissingCurrencies = false, OnlyMiddleRate = false;
    // The "/b" value as given, unattended only: the code of the bank to fetch from (the run's table of
    // sources decides which bank a code picks).
    QString BankCode;
    bool BankSwitchGiven = false;  // "/b" was given, with whatever value
    int RateTypeIndex = -1;
    bool CreateCrossRates = false, CrossRatesEnabled = false, CreateReversedRates = false,
         QueryHistory = false;
    // "/catchup", unattended only: fetch the days missing since the bank's latest stored rate and write only
    // the rows not stored yet.
    bool CatchUp = false;
    // "/exitcode", unattended only: a scheduled run that reports its outcome in the exit status.
    bool ExitCodes = false;
    // "/list", unattended only: the file of company databases the run brings up to date, each as a run
    // with "/d" would (DatabaseList.h); such a run is always a scheduled one (ExitCodes is set).
    QString ListFile;
    bool ListGiven = false;
    // Unattended only: what the run does with a switch other than it says (a value it replaces, an argument
    // it ignores), one text per switch, for a scheduled run's standard error.
    QStringList Warnings;
};

// Switches are matched without regard to the case of ASCII letters; args[0] (the program path) is
// never matched.
// Position of the first argument that begins with name; 0 when none does.
int FindSwitch(const QStringList& args, const QString& name);
// The rest of the argument FindSwitch finds (case kept, nothing stripped); empty when none.
QString GetSwitchValue(const QStringList& args, const QString& name);
// True when some argument is exactly the switch name.
bool HasSwitch(const QStringList& args, const QString& name);

// The rate type of a "/ct" value: "0" to "3" exactly, anything else 0.
int RateTypeIndexOfValue(const QString& value);

// Reads the record from the arguments: login values with their defaults (an empty "/p" gives
// defaultPassword, the keys file's), then the unattended choices (only under "/silent"; an interactive run
// gets no bank code, a -1 rate type and only "/crossenabled").
TStartupOptions ReadStartupOptions(const QStringList& args, const QString& defaultPassword);

// A warning about one switch: its name, what is wrong with what was given, and what the run uses instead.
QString SwitchWarning(const QString& name, const QString& problem, const QString& used);

// "/silent" and "/exitcode" both given, or "/silent" and "/list": the run was started by a scheduler.
bool IsScheduledRun(const QStringList& args);
