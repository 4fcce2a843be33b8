#include "RateSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ProgramPaths.h"

const QString RateSession::kSslLibraryMessage =
    QStringLiteral("Nem tölthető be az SSL könyvtár. A libeay32.dll és ssleay32.dll nem található!");
const QString RateSession::kWebserviceErrorMessage = QStringLiteral(
    "Hiba történt az árfolyamokat tartalmazó webservice elérése közben. Kérem, vegye fel a kapcsolatot a "
    "forgalmazó Varkeno Kft.-vel!");
const QString RateSession::kAnalysisErrorMessage = QStringLiteral(
    "Hiba történt az árfolyamokat tartalmazó weboldal elemzése közben. Előfordulhat, hogy megváltozott vagy "
    "hibás a weboldal. Kérem ellenőrizze a weboldal tartalmát a böngészőjén keresztül");
const QString RateSession::kNoRatesYetMessage = QStringLiteral(
    "A kiválasztott bank honlapján (még) nem elérhetőek a napi árfolyamok. Kérjük próbálja újra később!");

const QString RateSession::kCutShortMessage =
    QStringLiteral("A szerver egy sor közepén bontotta a kapcsolatot, a letöltött adat csonka.");

namespace {
const QString kTempFileName = QStringLiteral("fexlor.tmp");
const QString kBreak = QStringLiteral("\n");

}  // namespace

RateSession::RateSession()
    : RateSession(std::make_unique<HttpClient>(), std::make_unique<TMagyarNemzetiBankObject>()) {}

RateSession::RateSession(std::unique_ptr<HttpClient> http, std::unique_ptr<TMagyarNemzetiBankObject> mnb)
    : FHttp(std::move(http)),
      FMnb(std::move(mnb)),
      FOTPCurrencySampleList(OtpReader::SampleList()),
      FTempDir(QDir::tempPath()) {
    FDownload = [this](const QString& address, QIODevice& target,
                       const std::optional<QSslConfiguration>& tls) { return FHttp->Get(address, target, tls); };
}

RateSession::~RateSession() = default;

QString RateSession::TempFilePath() const {
    return QDir(FTempDir).filePath(kTempFileName);
}

QString RateSession::DateTimeCaption(TDateTime value) {
    return FormatDateTime(QStringLiteral("yyyy. mmmm dd., dddd  -  hh:nn:ss"), value);
}

QString RateSession::DownloadErrorText(const QString& address, const QString& reason) {
    return QStringLiteral("Hiba történt a weboldal megnyitása közben:") + kBreak + kBreak + address + kBreak +
           kBreak + QStringLiteral("Hibaüzenet: ") + reason + kBreak + kBreak +
           QStringLiteral("Lehetséges megoldások:") + kBreak +
           QStringLiteral(" - Ellenőrizze a számítógépe hálózati kapcsolatát.") + kBreak +
           QStringLiteral(
               " - Ha a számítógépet vagy a hálózatot tűzfal vagy proxy védi, ellenőrizze, hogy az "
               "Árfolyamlekérdező (") +
           ExecutableFileNameLower() + QStringLiteral(") számára engedélyezett-e a webhozzáférés.");
}

QString RateSession::NoHistoryRatesText(TDateTime start, TDateTime end, const QString& currencies) {
    QString text = QStringLiteral("Az MNB nem küldött árfolyamot a lekérdezett időszakra: %1 - %2")
                       .arg(DateToStr(start), DateToStr(end));
    if (!currencies.isEmpty()) text += QStringLiteral(" (devizák: %1)").arg(currencies);
    return text + QStringLiteral(".") + kBreak +
           QStringLiteral(
               "Lehetséges, hogy az időszakban nem volt banki nap, a kezdőnap a zárónap utánra esik, "
               "vagy a bank nem jegyzi a kért devizákat. Az adatbázis nem változott.");
}

void RateSession::Report(WorkHost& host, const QString& text) {
    host.AddErrorMessage(text);
    host.ShowErrorPage();
}

bool RateSession::AnyPriced(const FetchChoices& choices) const {
    if (choices.bank == kBankMNB) {
        for (int i = 0; i < FCurrencyObjectList->ListCount(); ++i)
            if (RatesOfUnit(*FCurrencyObjectList->GetCurrency(i)).priced()) return true;
        return false;
    }
    for (const TOTPCurrencyRecord& record : FCurrencyList)
        if (RatesOfUnit(record, choices.rateType, choices.onlyMiddle).priced()) return true;
    return false;
}

bool RateSession::FetchCurrentRates(WorkHost& host, const FetchChoices& choices) {
    bool result = true;
    const QSslConfiguration tls = FHttp->MakeTlsConfiguration();  // this fetch's own TLS settings
    host.ShowStepRunning(1);
    host.ProcessMessages();
    host.ShowStepDone(1);
    host.ShowStepRunning(2);
    host.ProcessMessages();

    // The file is removed (a planted link itself, never its target) and made anew below, exclusively.
    QDir().mkpath(FTempDir);
    const QString tempPath = TempFilePath();
    QFile::remove(tempPath);

    FCurrencyList.clear();  // what an earlier fetch of this window left is never reviewed or written again
    const TDateTime today = Today();
    QFile temp(tempPath);
    bool tempCreated = false;
    bool closeDelimited = false;
    QString address;
    if (choices.bank == kBankMNB) {
        FMnb->GetCurrentExchangeRates();
        FCurrencyObjectList = &FMnb->GetCurrencyObjectList();
    } else {
        address = OtpReader::Address(today);
        const bool useTls = address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
        try {
            if (!temp.open(QIODevice::ReadWrite | QIODevice::NewOnly,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw HttpDownloadError(HttpDownloadError::Kind::Failed,
                                        QStringLiteral("Az ideiglenes fájl nem hozható létre (%1): %2")
                                            .arg(QDir::toNativeSeparators(tempPath), temp.errorString()));
            tempCreated = true;
            closeDelimited =
                FDownload(address, temp, useTls ? std::optional<QSslConfiguration>(tls) : std::nullopt)
                    .closeDelimited;
        } catch (const HttpDownloadError& e) {
            if (e.kind() == HttpDownloadError::Kind::SslLibraryMissing) {
                host.MessageDlg(kSslLibraryMessage, mtError);
            } else {
                Report(host, DownloadErrorText(address, e.message()));
                result = false;
            }
        }
    }

    host.ShowStepDone(2);
    host.ShowStepRunning(3);
    host.ProcessMessages();

    // Only what this fetch wrote is read back, through the handle that created the file, a line at a time.
    TDateTime rateDateTime = 0;
    if (tempCreated) {
        temp.flush();
        temp.seek(0);
        const std::optional<OtpReader::DateResult> date = FReader.ReadDate(temp, today);
        temp.close();
        if (date && closeDelimited && FReader.EndsInsideRow()) {
            // Only the server's close ended this body, and it ended inside a row: the rest is missing.
            Report(host, DownloadErrorText(address, kCutShortMessage));
            result = false;
        } else if (date) {
            FCurrencyRatesCurrent = date->current;
            rateDateTime = date->dateTime;
            FReader.ReadRows(FOTPCurrencySampleList, rateDateTime, FCurrencyList);
        }
    }
    if (rateDateTime != 0) host.SetDateTimeLabel(DateTimeCaption(rateDateTime));

    if (choices.bank == kBankMNB && FCurrencyObjectList->ListCount() == 0) {
        Report(host, kWebserviceErrorMessage + kBreak + kBreak);
        result = false;
    } else if (choices.bank != kBankMNB && FCurrencyList.isEmpty()) {
        Report(host, kAnalysisErrorMessage + kBreak + kBreak + OtpReader::PublicRatesPage());
        result = false;
    } else if (!AnyPriced(choices)) {
        host.MessageDlg(kNoRatesYetMessage, mtWarning);
        Report(host, kNoRatesYetMessage);
        result = false;
    }

    host.ShowStepDone(3);
    host.ShowStepRunning(4);
    host.ProcessMessages();
    host.FillCurrentRateList();
    host.ShowStepDone(4);
    host.ShowStepRunning(5);
    host.ProcessMessages();
    host.ShowStepDone(5);
    return result;
}

bool RateSession::QueryHistory(WorkHost& host, const HistoryQueryChoices& choices) {
    if (choices.bank != kBankMNB) return false;
    host.ShowStepRunning(1);
    host.ProcessMessages();
    host.ShowStepDone(1);
    host.ShowStepRunning(2);
    host.ProcessMessages();

    TDateTime start = 0, end = 0;
    if (!TryStrToDate(choices.fromText, start)) start = FirstDayOfHistoryRange(Today());
    if (!TryStrToDate(choices.toText, end)) end = Today();

    QString currencies;
    for (const TickedItem& item : choices.currencies)
        if (choices.allCurrencies || item.ticked) currencies += item.caption.toUpper() + QLatin1Char(',');
    if (currencies.endsWith(QLatin1Char(','))) currencies.chop(1);

    FMnb->GetExchangeRates(start, end, currencies);
    FCurrencyObjectList = &FMnb->GetCurrencyObjectList();
    // An answer without a rate is no success: nothing would be written, and the run would say it was.
    if (FCurrencyObjectList->ListCount() == 0) {
        Report(host, NoHistoryRatesText(start, end, currencies));
        return false;
    }

    host.ShowStepDone(2);
    host.ShowStepDone(3);
    host.ShowStepRunning(4);
    host.ProcessMessages();
    host.FillHistoryRateList();
    host.ShowStepDone(4);
    host.ShowStepRunning(5);
    host.ProcessMessages();
    host.ShowStepDone(5);
    return true;
}
