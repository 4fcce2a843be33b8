/*
 * Gives the import tests a database, a login and server settings of their own, and runs the
 * program's imports on them as the window would. Making a TestBusinessDatabase creates the
 * database, has TestServerSettings write and load a settings file, which also creates the login on
 * first use, and then grants that login its rights. target() joins path and settings into what the
 * imports and ReadRates connect with. The insert helpers turn a test's choices and fetched lists
 * into the program's own choices and hand over to its import of the same name.
 */
#include "ImportTestSupport.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <stdexcept>

#include "AppError.h"
#include "CurrentRateImport.h"
#include "FbTestServer.h"
#include "HistoryImport.h"
#include "MnbSource.h"
#include "OtpSource.h"
#include "StandardRateSources.h"
#include "vkNoDBServerSettings.h"

namespace {
const QString kUser = QStringLiteral("IMPTEST");
const QString kPassword = QStringLiteral("Import-teszt-jelszo-1");

}  // namespace

void WriteTestZwinIni(const QString& iniPath, const QString& port, const QString& password40) {
    // Once per server: a test may have a server of its own besides the shared one.
    static QSet<QString> usersMadeOn;
    if (!usersMadeOn.contains(fbtest::Server::Get().dir)) {
        // The server is given the derived password while the settings file below stores the plain
        // one, so a login succeeds only if the connecting side derives it the same way.
        fbtest::CreateUser(kUser, fbtest::DerivedFb40Password(kPassword));
        usersMadeOn.insert(fbtest::Server::Get().dir);
    }
    fbtest::ZwinLocal local;
    local.userName25 = kUser;
    local.password25 = kPassword;
    local.userName40 = kUser.toLower();
    local.password40 = password40.isEmpty() ? kPassword : password40;
    local.portFb40 = port.isEmpty() ? QString::number(fbtest::Server::Get().port) : port;
    fbtest::WriteZwinIni(iniPath, local);
}

TvkRunServerSettings TestServerSettings(const QString& port, const QString& password40) {
    // Written once for each server and login; enciphering the file's credentials starts a program.
    static QTemporaryDir dir;
    static QHash<QString, QString> written;
    // The bars keep the parts apart: without them port "1" with password "23" and port "12" with
    // password "3" would share one file.
    const QString key = fbtest::Server::Get().dir + QLatin1Char('|') +
                        QString::number(fbtest::Server::Get().port) + QLatin1Char('|') + port +
                        QLatin1Char('|') + password40;
    // The lookup inserts an empty entry and ini refers to it, so size() below already counts it:
    // the first folder is named 1, the second 2. Assigning ini stores the path for later calls.
    QString& ini = written[key];
    if (ini.isEmpty()) {
        const QString folder = dir.filePath(QString::number(written.size()));
        QDir().mkpath(folder);
        ini = folder + QStringLiteral("/zwin2025.ini");
        WriteTestZwinIni(ini, port, password40);
    }
    TvkRunServerSettings settings;
    // Loaded anew on each call, so a test may change the settings it gets without touching
    // another's; only the file is shared.
    LoadStartupServerSettings(settings, ini, QString(), 2025, fbtest::Keys());
    return settings;
}

QString TestLoginPassword() {
    return kPassword;
}

int FreePort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; its number has to be read while probe still
    // listens.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // nothing listens there once probe is gone
}

TestBusinessDatabase::TestBusinessDatabase(const QString& name)
    : path_(fbtest::CreateBusinessDatabase(name)), serverSettings_(TestServerSettings()) {
    fbtest::GrantAll(path_, kUser);
}

// Only the server part comes from settings, the path stays this database's: settings with a dead
// port or a wrong password give a failing connection to the same database.
ConnectionTarget TestBusinessDatabase::target(const TvkRunServerSettings& settings) const {
    // "/u" and "/p" of a run; the settings file's login replaces them.
    return {QString(),
            path_,
            QStringLiteral("SYSDBA"),
            QStringLiteral("brovelin"),
            GetDefaultFBServerSpecificConnectSettings(settings),
            {},
            {},
            fbtest::Client()};
}

void TestBusinessDatabase::exec(const QString& sql) const {
    fbtest::Exec(path_, sql);
}

QList<QStringList> TestBusinessDatabase::query(const QString& sql) const {
    return fbtest::Query(path_, sql);
}

void TestBusinessDatabase::rejectRatesOf(const QString& code) const {
    // The exception has to exist before the trigger that raises it. Its name is fixed, so the
    // server refuses this statement if the method is called twice on one database.
    exec(QStringLiteral("CREATE EXCEPTION REFUSED_RATE '%1'").arg(QString::fromLatin1(kRejectedMessage)));
    exec(QStringLiteral("GRANT USAGE ON EXCEPTION REFUSED_RATE TO PUBLIC"));
    // Acts on inserts alone; an update of an existing row still goes through. The code is put
    // between the quotes as it is, so it must not contain an apostrophe.
    exec(QStringLiteral("CREATE TRIGGER ARFOLYAM_REFUSED FOR ARFOLYAM BEFORE INSERT AS BEGIN "
                        "IF (NEW.DKOD = '%1') THEN EXCEPTION REFUSED_RATE; END")
             .arg(code));
}

QList<QStringList> TestBusinessDatabase::snapshot() const {
    QList<QStringList> rows;
    // The leading literal names the table each row came from, and the sorting makes two snapshots
    // comparable row by row. A change in a column not listed here goes unnoticed.
    for (const char* sql : {"SELECT 'VHELY', KOD, NEV FROM VHELY ORDER BY KOD",
                            "SELECT 'DEVIZA', KOD, NEV, TIZ FROM DEVIZA ORDER BY KOD",
                            "SELECT 'CNFKOZOS', KONYVDEV FROM CNFKOZOS",
                            "SELECT 'ARFOLYAM', DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP FROM ARFOLYAM "
                            "ORDER BY DAT, BANK, DKOD, DKKOD"})
        rows += query(QString::fromLatin1(sql));
    return rows;
}

QList<RateRow> ReadRates(const ConnectionTarget& target) {
    // Reading back: any report is a test failure.
    WorkResult report;
    BusinessDatabase business = OpenBusinessDatabase(target, report, true);
    // Opening reports its errors instead of returning them, so the report is checked before the
    // query is used.
    if (!report.ok()) throw std::runtime_error(report.errors.join('\n').toStdString());
    TvkQuery& q = *business.query;
    q.setSQL(QStringLiteral(
        "SELECT DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP FROM ARFOLYAM ORDER BY DAT, BANK, DKOD, DKKOD"));
    q.open();
    QList<RateRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        RateRow row;
        row.dat = FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn:ss"),
                                 q.FieldByName(QStringLiteral("DAT")).AsDateTime());
        row.bank = q.FieldByName(QStringLiteral("BANK")).AsString();
        row.dkod = q.FieldByName(QStringLiteral("DKOD")).AsString();
        row.dkkod = q.FieldByName(QStringLiteral("DKKOD")).AsString();
        row.elad = q.FieldByName(QStringLiteral("ELAD")).AsFloat();
        row.vesz = q.FieldByName(QStringLiteral("VESZ")).AsFloat();
        row.kozep = q.FieldByName(QStringLiteral("KOZEP")).AsFloat();
        rows << row;
    }
    q.Close();
    business.database->setConnected(false);
    return rows;
}

QString RateRowText(const RateRow& r) {
    // 17 significant digits tell any two different doubles apart: 0.1 is shown as
    // 0.10000000000000001.
    return QStringLiteral("%1 %2 %3/%4 %5 %6 %7")
        .arg(r.dat, r.bank, r.dkod, r.dkkod)
        .arg(r.elad, 0, 'g', 17)
        .arg(r.vesz, 0, 'g', 17)
        .arg(r.kozep, 0, 'g', 17);
}

std::unique_ptr<TCurrencyObjectList> MnbRates(
    const QList<std::tuple<QString, TDateTime, double, double, double>>& rows) {
    auto list = std::make_unique<TCurrencyObjectList>();
    for (const auto& [code, day, buy, sell, middle] : rows) {
        auto rate = std::make_unique<TCurrencyObject>();
        rate->FillWithData(code, code.toLower(), QStringLiteral("Budapest"), day, 1, buy, sell, middle);
        // The list takes over each rate; the caller owns the list.
        list->AddCurrency(std::move(rate));
    }
    return list;
}

namespace {
// The window's "Dátum képzés" items are T-2 ... T+2.
int DayOffsetOf(int dateChoice) {
    // Item 0 gives -2, item 2 gives 0 and item 4 gives +2; an index outside the list, such as -1,
    // counts as no shift.
    return dateChoice >= 0 && dateChoice <= 4 ? dateChoice - 2 : 0;
}

FixedBank RegistrationOf(const QString& bank) {
    // Built once and kept, so the pointer Find returns stays valid while it is read.
    static const RateSources sources = StandardRateSources();
    const RateSource* source = sources.Find(bank);
    if (!source)
        throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem írhatók be.").arg(bank));
    return {source->Info().code, source->Info().registeredName};
}
}  // namespace

QList<FetchedRate> FetchedRatesOf(const TCurrencyObjectList* mnbRates) {
    return mnbRates ? MnbSource::RatesOf(*mnbRates) : QList<FetchedRate>();
}

QList<FetchedRate> FetchedRatesOf(const QString& bank, int rateType, bool onlyMiddle,
                                  const TCurrencyObjectList* mnbRates, const TOTPCurrencyList& otpRates) {
    if (bank == QLatin1String("MNB")) return FetchedRatesOf(mnbRates);
    QList<FetchedRate> rates;
    if (bank != QLatin1String("OTP")) return rates;
    const OtpSource otp;
    // One rate for each row, in the order of otpRates; rateType picks from the source's own rate
    // types.
    for (const TOTPCurrencyRecord& row : otpRates)
        rates.append(otp.RateOf(row, {otp.Info().rateTypes.value(rateType), onlyMiddle}));
    return rates;
}

void InsertCurrentRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const TestCurrentChoices& choices, const TCurrencyObjectList* mnbRates,
                        const TOTPCurrencyList& otpRates) {
    // Copies only the base part of the choices. A dateOffset or rates set by the test is
    // overwritten below: tests steer them through dateChoice and the fetched lists.
    CurrentImportChoices window = choices;
    window.dateOffset = DayOffsetOf(choices.dateChoice);
    window.rates = FetchedRatesOf(choices.bank, choices.rateType, choices.onlyMiddle, mnbRates, otpRates);
    // The FixedBank argument selects the program's import, not this helper again. An unknown bank
    // throws here, before the import starts.
    InsertCurrentRates(target, progress, report, window, RegistrationOf(choices.bank));
}

void InsertHistoryRates(const ConnectionTarget& target, ProgressSink& progress, WorkResult& report,
                        const TestHistoryChoices& choices, const TCurrencyObjectList* mnbRates) {
    HistoryImportChoices window = choices;
    window.dateOffset = DayOffsetOf(choices.dateChoice);
    // History takes the central bank's list whatever choices.bank says; the bank decides only the
    // registration.
    window.rates = FetchedRatesOf(mnbRates);
    InsertHistoryRates(target, progress, report, window, RegistrationOf(choices.bank));
}
