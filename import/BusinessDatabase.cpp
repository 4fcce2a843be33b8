/*
 * Builds a database object and a query bound to it, sets the connection up from the target and
 * tries to connect. A failure derived from std::exception becomes text in the report, so callers
 * learn of it from the connected flag or the report's errors. Configuration comes before the
 * connect attempt, and the caller owns both objects afterwards.
 */
#include "BusinessDatabase.h"

#include "AppError.h"
#include "WizardWork.h"
#include "vkNoDBServerSettings.h"

QString ConnectionFailureReport(const ConnectionTarget& target, const QString& errorMessage) {
    const QString head = QStringLiteral("Hiba történt az adatbázishoz való csatlakozás közben!");
    // The two variants differ in their line breaks and in the blank after "Adatbázis:"; the business
    // system's users know both, so they are kept as they are.
    if (!target.serverName.isEmpty()) {
        return head + QStringLiteral("\r\n\nSzámitógép: ") + target.serverName +
               QStringLiteral("\r\nAdatbázis:") + target.databaseName + QStringLiteral("\r\n\nHibaüzenet: ") +
               errorMessage;
    }
    return head + QStringLiteral("\r\n\r\nSzámitógép: Sajátgép\r\nAdatbázis: ") + target.databaseName +
           QStringLiteral("\r\n\r\nHibaüzenet: ") + errorMessage;
}

BusinessDatabase OpenBusinessDatabase(const ConnectionTarget& target, WorkResult& report,
                                      bool withTransaction, ProgressSink* progress) {
    BusinessDatabase result;
    result.database = std::make_unique<TvkDatabase>(target.client);
    result.query = std::make_unique<TvkQuery>();
    TvkDatabase& db = *result.database;

    db.setConnected(false);
    const bool hasServer = !target.serverName.isEmpty();
    // With server "srv" and database "rates.fdb" the name is "srv:rates.fdb"; with no server it is
    // "rates.fdb" alone.
    db.setDatabaseName(hasServer ? target.serverName + QLatin1Char(':') + target.databaseName
                                 : target.databaseName);
    db.initConnection(TvkDbDriver::VkDbFirebird, target.serverName + QLatin1Char(':') + target.databaseName,
                      target.userName, target.password, QStringLiteral("WIN1250"),
                      TvkTransactionIsolationLevel::VkTrReadCommitted,
                      target.serverSettings ? target.serverSettings->clone() : nullptr);
    db.setLoginPrompt(false);
    db.setRegistrationErrorBox(target.registrationErrorBox);
    db.setStandardTexts(target.standardTexts);
    // The lambda keeps the raw pointer, so progress must outlive the returned connection.
    if (progress) db.setPause([progress](int milliseconds) { progress->Pause(milliseconds); });
    // The database lives on the heap, so this address stays valid when result is moved to the
    // caller.
    result.query->setDatabase(&db);
    if (withTransaction) result.query->setTransaction(&db);

    try {
        db.setConnected(true);
        result.connected = db.Connected();
    } catch (const std::exception& e) {
        if (ExceptionKind(e) == FailureKind::Interrupted) {
            // The kind is set before the text is appended, because the empty list is what shows
            // that this is the first error.
            if (report.errors.isEmpty()) report.firstErrorKind = FailureKind::Interrupted;
            report.errors << ExceptionMessage(e);
        } else {
            report.errors << ConnectionFailureReport(target, ExceptionMessage(e));
        }
        result.connected = false;
    }
    // Both pointers are set even after a failed connect, so callers may dereference query without
    // a null check.
    return result;
}
