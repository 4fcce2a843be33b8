#include "BankLists.h"

#include "WizardInterfaces.h"

QStringList LoadBankList(const ConnectionTarget& target, WorkHost& host) {
    // The query runs also after a failed connect: the layer then raises, and that error goes to the
    // caller after the connection has been reported.
    BusinessDatabase business = OpenBusinessDatabase(target, host, true);
    TvkQuery& q = *business.query;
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

QStringList LoadHistoryCurrencyList(const ConnectionTarget& target, WorkHost& host) {
    host.ShowStepRunning(1);
    host.ProcessMessages();
    BusinessDatabase business = OpenBusinessDatabase(target, host, true);
    TvkQuery& q = *business.query;
    QStringList codes;
    q.setSQL(QStringLiteral("SELECT KOD FROM DEVIZA ORDER BY KOD"));
    q.open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("KOD")).AsString().toUpper();
        if (code != QLatin1String("HUF") && code.length() == 3) codes << code;
    }
    q.Close();
    q.clearSQL();
    host.ShowStepDone(1);
    return codes;
}
