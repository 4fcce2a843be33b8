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
const QString RateSession::kStaleRatesMessage = QStringLiteral(
    "Lehetséges, hogy a bank honlapján található árfolyam-információk nem naprakészek. Kérem ellenőrizze!");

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
                       const std::optional<QSslConfiguration>& tls) {
        return FHttp->Get(address, target, tls);
    };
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

void RateSession::FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices,
                                    FetchResult& result) {
    const QSslConfiguration tls = FHttp->MakeTlsConfiguration();  // this fetch's own TLS settings
    progress.ShowStepRunning(1);
    progress.ShowStepDone(1);
    progress.ShowStepRunning(2);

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
            if (e.kind() == HttpDownloadError::Kind::SslLibraryMissing)
                progress.MessageDlg(kSslLibraryMessage, mtError);
            else
                result.errors << DownloadErrorText(address, e.message());
        }
    }

    progress.ShowStepDone(2);
    progress.ShowStepRunning(3);

    // Only what this fetch wrote is read back, through the handle that created the file, a line at a time.
    TDateTime rateDateTime = 0;
    if (tempCreated) {
        temp.flush();
        temp.seek(0);
        const std::optional<OtpReader::DateResult> date = FReader.ReadDate(temp, today);
        temp.close();
        if (date && closeDelimited && FReader.EndsInsideRow()) {
            // Only the server's close ended this body, and it ended inside a row: the rest is missing.
            result.errors << DownloadErrorText(address, kCutShortMessage);
        } else if (date) {
            FCurrencyRatesCurrent = date->current;
            rateDateTime = date->dateTime;
            FReader.ReadRows(FOTPCurrencySampleList, rateDateTime, FCurrencyList);
        }
    }
    if (rateDateTime != 0) result.dateTimeCaption = DateTimeCaption(rateDateTime);

    if (choices.bank == kBankMNB && FCurrencyObjectList->ListCount() == 0) {
        result.errors << kWebserviceErrorMessage + kBreak + kBreak;
    } else if (choices.bank != kBankMNB && FCurrencyList.isEmpty()) {
        result.errors << kAnalysisErrorMessage + kBreak + kBreak + OtpReader::PublicRatesPage();
    } else if (!AnyPriced(choices)) {
        progress.MessageDlg(kNoRatesYetMessage, mtWarning);
        result.errors << kNoRatesYetMessage;
    }

    progress.ShowStepDone(3);
    progress.ShowStepRunning(4);
    result.review = ReviewRates::Current;
    progress.ShowStepDone(4);
    progress.ShowStepRunning(5);
    progress.ShowStepDone(5);
    if (!FCurrencyRatesCurrent) result.notices << kStaleRatesMessage;
}

void RateSession::QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices,
                               FetchResult& result) {
    if (choices.bank != kBankMNB) return;
    progress.ShowStepRunning(1);
    progress.ShowStepDone(1);
    progress.ShowStepRunning(2);

    const TDateTime start = choices.from, end = choices.to;
    QString currencies;
    for (const QString& code : choices.currencies) currencies += code.toUpper() + QLatin1Char(',');
    if (currencies.endsWith(QLatin1Char(','))) currencies.chop(1);

    FMnb->GetExchangeRates(start, end, currencies);
    FCurrencyObjectList = &FMnb->GetCurrencyObjectList();
    // An answer without a rate is no success: nothing would be written, and the run would say it was.
    if (FCurrencyObjectList->ListCount() == 0) {
        result.errors << NoHistoryRatesText(start, end, currencies);
        return;
    }

    progress.ShowStepDone(2);
    progress.ShowStepDone(3);
    progress.ShowStepRunning(4);
    result.review = ReviewRates::History;
    progress.ShowStepDone(4);
    progress.ShowStepRunning(5);
    progress.ShowStepDone(5);
}
