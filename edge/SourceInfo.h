#pragma once
// What a bank is, as values: everything the window, the command line, the import and the INI file know of
// it. The work's table of sources holds one per bank (sources/); the window learns them through
// WizardWork::Sources and never sees a source itself.

#include <QString>
#include <QStringList>

struct SourceInfo {
    QString code;                  // "/b" value, code of its "banks" item and of the VHELY row registered
    QString caption;               // item text of the Welcome page's "bank" group
    QString registeredName;        // NEV of the VHELY row registered for it
    QString selectionSection;      // INI section of the review list's remembered ticks
    QStringList rateTypes;         // items of the "tipus" group; the first is the default
    bool middleRatesOnly = false;  // the middle-rate box is ticked and locked; no sell and buy columns
    bool offersHistory = false;    // it answers a range of days (the history tick is enabled)
    QStringList otherSwitchCodes;  // further "/b" values that pick it (other banks served by its download)
    // It answers a range of days (FetchRange) for an unattended catch-up, even where the window offers
    // no history for it; true wherever offersHistory is.
    bool answersRange = false;
    // What the bank calls its one rate, where sell, buy and middle are one ("referencia-árfolyam"), as
    // messages name it; empty: messages name the sell, buy or middle rate.
    QString rateName{};
};

// The source of a "/b" value among infos: its code or one of its other switch codes (any case); nullptr
// when none.
inline const SourceInfo* MatchSource(const QList<SourceInfo>& infos, const QString& value) {
    for (const SourceInfo& info : infos)
        if (info.code.compare(value, Qt::CaseInsensitive) == 0) return &info;
    for (const SourceInfo& info : infos)
        for (const QString& other : info.otherSwitchCodes)
            if (other.compare(value, Qt::CaseInsensitive) == 0) return &info;
    return nullptr;
}
