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

// The one lookup of a bank by its code: the place among infos of the bank with code (any case); -1 when
// none has it.
inline int IndexOfSourceCode(const QList<SourceInfo>& infos, const QString& code) {
    for (int k = 0; k < infos.size(); ++k)
        if (infos[k].code.compare(code, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

// The bank of a code among infos; nullptr when none has it.
inline const SourceInfo* FindSource(const QList<SourceInfo>& infos, const QString& code) {
    const int k = IndexOfSourceCode(infos, code);
    return k < 0 ? nullptr : &infos[k];
}

// The bank a "/b" value picks: the one of that code, else the one with it among its other switch codes
// (any case); and the one rule for a value that names no bank: the first bank. -1 only when there is none.
// named (when given) tells whether the value named a bank.
inline int IndexOfSwitch(const QList<SourceInfo>& infos, const QString& value, bool* named = nullptr) {
    int found = IndexOfSourceCode(infos, value);
    for (int k = 0; found < 0 && k < infos.size(); ++k)
        if (infos[k].otherSwitchCodes.contains(value, Qt::CaseInsensitive)) found = k;
    if (named) *named = found >= 0;
    return found >= 0 ? found : infos.isEmpty() ? -1 : 0;
}
