/*
 * Reads two code lists from the business database, each with one ordered SELECT walked row by row
 * into a string list. The loaders open a connection for a single read and release it on return.
 * The readers work on the query they are handed and, after a complete read, leave it closed with
 * its SQL cleared.
 */
#include "BankLists.h"

#include "Banks.h"
#include "WizardWork.h"

QStringList LoadBankList(const ConnectionTarget& target, WorkResult& report, ProgressSink* progress) {
    // The query runs also after a failed connect: the layer then raises, and that error goes to the
    // caller after the connection has been reported.
    BusinessDatabase business = OpenBusinessDatabase(target, report, true, progress);
    return ReadBankList(*business.query);
}

QStringList ReadBankList(TvkQuery& q) {
    QStringList items;
    q.setSQL(QStringLiteral("SELECT KOD, NEV FROM VHELY ORDER BY KOD"));
    q.open();
    for (q.First(); !q.Eof(); q.Next())
        items << BankListItem(q.FieldByName(QStringLiteral("KOD")).AsString(),
                              q.FieldByName(QStringLiteral("NEV")).AsString());
    q.Close();
    q.clearSQL();
    return items;
}

QStringList LoadHistoryCurrencyList(const ConnectionTarget& target, ProgressSink& progress,
                                    WorkResult& report) {
    progress.ShowStepRunning(kCurrencyListLoad);
    BusinessDatabase business = OpenBusinessDatabase(target, report, true, &progress);
    const QStringList codes = ReadHistoryCurrencyList(*business.query);
    // Reached only when the read did not throw, so after a failed query the step is not marked
    // done.
    progress.ShowStepDone(kCurrencyListLoad);
    return codes;
}

QStringList ReadHistoryCurrencyList(TvkQuery& q) {
    QStringList codes;
    q.setSQL(QStringLiteral("SELECT KOD FROM DEVIZA ORDER BY KOD"));
    q.open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("KOD")).AsString().toUpper();
        // Upper-casing comes before both tests, so a stored "huf" is dropped too, while "eur" is
        // listed as "EUR".
        if (code != QLatin1String("HUF") && code.length() == 3) codes << code;
    }
    q.Close();
    q.clearSQL();
    return codes;
}
