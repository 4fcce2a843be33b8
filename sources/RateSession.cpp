/*
 * Asks one bank's source for today's rates or for those of a range of days, and turns the answer
 * into a result for the review list. Both fetches look up the source, bundle the tools it works
 * with, copy the errors it reports and then check the answer. The rates go into the result only
 * after the checks, so a refused answer leaves none of its rates there. Errors, notices and the
 * review note collect in the result while the progress sink shows the steps. The static text
 * builders only word the reports and change no state.
 */
#include "RateSession.h"

#include <QDir>

#include "AnswerChecks.h"
#include "AppError.h"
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

const QString RateSession::kClosedBeforeEndMessage = QStringLiteral(
    "A szerver a fájl vége előtt bontotta a kapcsolatot (a válasz hosszát nem jelezte), a letöltött adat "
    "csonka.");

namespace {
const QString kTempFileName = QStringLiteral("fexlor.tmp");
const QString kBreak = QStringLiteral("\n");
// Begins with a space because it is appended straight after a sentence that ends in a full stop.
const QString kNothingWritten = QStringLiteral(" Az adatbázis nem változott.");

// The kind belongs to the first error alone, so it has to be set before the text is appended:
// afterwards the list is no longer empty and the test would fail. Later errors add their text and
// leave the kind as it was.
void Report(FetchResult& result, const QString& text, FailureKind kind) {
    if (result.errors.isEmpty()) result.firstErrorKind = kind;
    result.errors << text;
}

// The source's errors with the kind of its first, whichever bank sent them.
void TakeErrors(const SourceAnswer& answer, FetchResult& result) {
    // Without this return, an answer free of errors would still hand its errorKind to a result
    // that has none yet.
    if (answer.errors.isEmpty()) return;
    if (result.errors.isEmpty()) result.firstErrorKind = answer.errorKind;
    result.errors << answer.errors;
}

// An answer that contradicts itself or cannot be read is a fault of the data, whichever bank sent it; so
// is one that does not answer the question (a day not asked for, today's rates dated after today).
bool Refused(const std::optional<QString>& reason, FetchResult& result) {
    // No reason means the check passed. The returned true lets a caller report and leave in one
    // line, as in "if (Refused(...)) return;".
    if (!reason) return false;
    Report(result, *reason, FailureKind::Data);
    return true;
}

// The answer's rates of 0: the bank quoted the currency on the day, and its rate cannot be written. A middle
// rate of 0 is one, and so is a sell or buy rate of 0 of the bank's first rate type (OTP's deviza rates),
// which the bank gives for every currency it lists. Another rate type without a price (OTP's cheque rates
// of a currency it does not buy by cheque) is no such rate.
void NameZeroRates(const QList<FetchedRate>& rates, bool everyCurrencyPriced, FetchResult& result) {
    // For the first rate type a rate with middle 400, sell 0 and buy 395 is named; for another
    // type the same rate is not, since only its middle rate counts there. A currency quoted at 0
    // on two days is listed twice, once with each day.
    for (const FetchedRate& rate : rates)
        if (rate.rates.middle == 0 || (everyCurrencyPriced && (rate.rates.sell == 0 || rate.rates.buy == 0)))
            result.zeroRates.append({rate.code, DateOf(rate.day)});
    if (result.zeroRates.isEmpty()) return;
    const QString note = RateSession::ZeroRatesNote(result.zeroRates);
    // A note that is already there, such as the one on missing currencies, is kept in front and
    // the zero rates follow after ". ".
    result.reviewNote = result.reviewNote.isEmpty() ? note : result.reviewNote + QStringLiteral(". ") + note;
}

// Whether the rate type is the source's first, which every currency the bank lists has a price of.
bool FirstRateType(const RateSource& source, const QString& rateType) {
    const QStringList& types = source.Info().rateTypes;
    // An empty choice counts as the first type, and a source that lists no types has nothing to
    // tell apart. With the types A and B, an empty choice and A give true and B gives false. The
    // comparison is case-sensitive.
    return rateType.isEmpty() || types.isEmpty() || types.first() == rateType;
}

// One priced rate is enough. An empty list gives false, so an answer without any rates is treated
// like one whose rates all lack a price.
bool AnyPriced(const QList<FetchedRate>& rates) {
    for (const FetchedRate& rate : rates)
        if (rate.rates.priced()) return true;
    return false;
}
}  // namespace

RateSession::RateSession(std::shared_ptr<const RateSources> sources)
    : RateSession(std::make_unique<HttpClient>(), std::move(sources)) {}

// The temporary folder is read once here, so every path of this session stays in the same folder
// even if the environment changes later.
RateSession::RateSession(std::unique_ptr<HttpClient> http, std::shared_ptr<const RateSources> sources)
    : http_(std::move(http)), sources_(std::move(sources)), tempDir_(QDir::tempPath()) {
    // The lambda captures this and looks up http_ when it is called. That holds because a session
    // can be neither copied nor moved: the unique_ptr member rules out the copy and the declared
    // destructor suppresses the move.
    download_ = [this](const QString& address, QIODevice& target,
                       const std::optional<QSslConfiguration>& tls) {
        return http_->Get(address, target, tls);
    };
}

RateSession::~RateSession() = default;

QString RateSession::TempFilePath() const {
    return QDir(tempDir_).filePath(kTempFileName);
}

// The leading :: picks the free function of the same name. Without it the member would call itself
// without end.
QString RateSession::DateTimeCaption(TDateTime value) {
    return ::DateTimeCaption(value);
}

// Both variants share the head with the address and the reason; only the advice after it differs.
// The program's own file name is put into the network advice so that the user can find it in a
// firewall's list.
QString RateSession::DownloadErrorText(const QString& address, const QString& reason, bool tooLarge) {
    const QString head = QStringLiteral("Hiba történt a weboldal megnyitása közben:") + kBreak + kBreak +
                         address + kBreak + kBreak + QStringLiteral("Hibaüzenet: ") + reason + kBreak +
                         kBreak + QStringLiteral("Lehetséges megoldások:") + kBreak;
    if (tooLarge)
        return head +
               QStringLiteral(
                   " - A cím a vártnál jóval nagyobb választ adott: nyissa meg a böngészőjében, és "
                   "ellenőrizze, hogy a bank árfolyamait adja-e (egy tűzfal vagy proxy is adhat helyette "
                   "más oldalt).") +
               kBreak +
               QStringLiteral(
                   " - Ha a bank válasza valóban ekkora, az ARFOLYAM_MAX_ANSWER_BYTES környezeti változóval "
                   "nagyobb méret engedélyezhető (bájtban).");
    return head + QStringLiteral(" - Ellenőrizze a számítógépe hálózati kapcsolatát.") + kBreak +
           QStringLiteral(
               " - Ha a számítógépet vagy a hálózatot tűzfal vagy proxy védi, ellenőrizze, hogy az "
               "Árfolyamlekérdező (") +
           ExecutableFileNameLower() + QStringLiteral(") számára engedélyezett-e a webhozzáférés.");
}

QString RateSession::NoHistoryRatesText(const QString& bank, TDateTime start, TDateTime end,
                                        const QString& currencies) {
    QString text = QStringLiteral("Az %1 nem küldött árfolyamot a lekérdezett időszakra: %2 - %3")
                       .arg(bank, DateToStr(start), DateToStr(end));
    // The currencies fill a placeholder of their own literal before it is appended, so they cannot
    // get mixed up with the bank and the days filled in above. With no currencies asked by name
    // the bracket is left out.
    if (!currencies.isEmpty()) text += QStringLiteral(" (devizák: %1)").arg(currencies);
    return text + QStringLiteral(".") + kBreak +
           QStringLiteral(
               "Lehetséges, hogy az időszakban nem volt banki nap, a kezdőnap a zárónap utánra esik, "
               "vagy a bank nem jegyzi a kért devizákat. Az adatbázis nem változott.");
}

QString RateSession::NothingPublishedText(const QString& bank, TDateTime start, TDateTime end,
                                          TDateTime lastPublished) {
    QString text = QStringLiteral("Az %1 még nem tett közzé árfolyamot a lekérdezett időszakra: %2 - %3")
                       .arg(bank, DateToStr(start), DateToStr(end));
    // A day of 0 stands for no known day, and the bracket is then left out instead of showing a
    // meaningless date.
    if (lastPublished != 0)
        text += QStringLiteral(" (az utolsó közzétett nap: %1)").arg(DateToStr(lastPublished));
    return text + QStringLiteral(". Nincs beírandó árfolyam, az adatbázis nem változott.");
}

QString RateSession::DayOutsideRangeText(TDateTime day, TDateTime start, TDateTime end) {
    return QStringLiteral(
               "A bank válasza %1 napi árfolyamot tartalmaz, amely kívül esik a lekérdezett "
               "időszakon (%2 - %3), ezért az árfolyamok nem írhatók be.")
               .arg(DateToStr(day), DateToStr(start), DateToStr(end)) +
           kNothingWritten;
}

QString RateSession::DayAfterTodayText(TDateTime day, TDateTime today) {
    return QStringLiteral(
               "A bank válasza %1 napi árfolyamot tartalmaz, amely a mai nap (%2) utáni, ezért az "
               "árfolyamok nem írhatók be.")
               .arg(DateToStr(day), DateToStr(today)) +
           kNothingWritten;
}

// Prints the days in the order given; FetchCurrentRates passes the earlier one first.
QString RateSession::CurrentOfManyDaysText(TDateTime first, TDateTime second) {
    return QStringLiteral(
               "A bank mai árfolyamokat tartalmazó válasza egynél több nap árfolyamait tartalmazza (%1 és "
               "%2), ezért az árfolyamok nem írhatók be.")
               .arg(DateToStr(first), DateToStr(second)) +
           kNothingWritten;
}

QString RateSession::DayBeforeFirstPublishedText(TDateTime day, const QString& bank,
                                                 TDateTime firstPublished) {
    return QStringLiteral(
               "A bank válasza %1 napi árfolyamot tartalmaz, pedig a(z) %2 csak %3 óta tesz közzé "
               "árfolyamot, ezért az árfolyamok nem írhatók be.")
               .arg(DateToStr(day), bank, DateToStr(firstPublished)) +
           kNothingWritten;
}

QString RateSession::MissingRatesNote(const QStringList& codes) {
    return QStringLiteral("Nem érkezett árfolyam: %1").arg(codes.join(QStringLiteral(", ")));
}

QString RateSession::ZeroRatesNote(const QList<ZeroRate>& zeros) {
    QStringList named;
    for (const ZeroRate& zero : zeros)
        named << zero.code + QLatin1Char(' ') + zero.day.toString(QStringLiteral("yyyy.MM.dd"));
    return QStringLiteral("Nulla értékű árfolyam, nem kerül beírásra: %1")
        .arg(named.join(QStringLiteral(", ")));
}

// The reference points into an object that sources_ owns. It stays good for the length of a fetch
// because the session holds the shared pointer, and the caller must not delete it.
const RateSource& RateSession::SourceOf(const QString& code) const {
    if (const RateSource* source = sources_->Find(code)) return *source;
    throw AppError(QStringLiteral("Ismeretlen bank (%1): az árfolyamok nem kérdezhetők le.").arg(code));
}

// Today is taken once for each fetch. The source and the checks after it read the same
// tools.today, so a fetch that runs past midnight does not judge its answer by another day.
FetchTools RateSession::Tools(ProgressSink& progress) {
    // Each fetch gets its own TLS settings.
    return {progress, *http_, download_, http_->MakeTlsConfiguration(), tempDir_, TempFilePath(), Today()};
}

void RateSession::FetchCurrentRates(ProgressSink& progress, const FetchChoices& choices,
                                    FetchResult& result) {
    const RateSource& source = SourceOf(choices.bank);
    FetchTools tools = Tools(progress);
    // Connecting has no work of its own here: the source opens its connections during the download
    // step, so this step is marked done at once.
    progress.ShowStepRunning(kFetchConnect);
    progress.ShowStepDone(kFetchConnect);
    progress.ShowStepRunning(kFetchDownload);
    SourceAnswer answer = source.FetchCurrent(tools, {choices.rateType, choices.onlyMiddle});
    progress.ShowStepDone(kFetchDownload);
    progress.ShowStepRunning(kFetchRead);

    // Errors of the source do not end this method, unlike QueryHistory. They skip the checks
    // below, and the remaining steps are still shown.
    TakeErrors(answer, result);
    // Set before the checks, so the caption shows the answer's time even when the answer is then
    // refused. A time of 0 leaves the caption as it was.
    if (answer.dateTime != 0) result.dateTimeCaption = DateTimeCaption(answer.dateTime);
    if (answer.errors.isEmpty()) {
        // Today's rates are of one day the bank can have published: not after today, not before the bank
        // began publishing. Anything else is not an answer to the question.
        const TDateTime today = DatePart(tools.today);
        // A first day of 0 switches the lower limit off.
        const TDateTime firstPublished = source.FirstPublishedDay();
        std::optional<TDateTime> answerDay;
        for (const FetchedRate& rate : answer.rates) {
            // A rate without a day (0) is refused by the import, naming it as such.
            if (rate.day == 0) continue;
            // Days are compared without their time: a rate stamped 14:30 today is no later than
            // today, and two rates of 9:00 and 14:30 are of one day.
            const TDateTime day = DatePart(rate.day);
            if (day > today) {
                Refused(DayAfterTodayText(rate.day, today), result);
                return;
            }
            if (firstPublished != 0 && day < firstPublished) {
                Refused(DayBeforeFirstPublishedText(rate.day, source.Info().caption, firstPublished), result);
                return;
            }
            // The first rate with a day sets the day that the others must match.
            if (!answerDay) answerDay = day;
            if (day != *answerDay) {
                // With a rate of 6 January followed by one of 5 January, answerDay is the 6th and
                // day the 5th; min and max make the message name the 5th first.
                Refused(CurrentOfManyDaysText(std::min(*answerDay, day), std::max(*answerDay, day)), result);
                return;
            }
        }
        if (Refused(CheckAnswerRates(answer.rates), result)) return;
        // The method goes on after this error. It only keeps the zero rates from being named
        // below, as the list is not fit for review anyway.
        if (!AnyPriced(answer.rates)) {
            progress.MessageDlg(kNoRatesYetMessage, mtWarning);
            result.errors << kNoRatesYetMessage;
        }
    }

    if (result.errors.isEmpty()) NameZeroRates(answer.rates, FirstRateType(source, choices.rateType), result);
    progress.ShowStepDone(kFetchRead);
    progress.ShowStepRunning(kFetchList);
    result.review = ReviewRates::Current;
    // Also reached with errors in the result, from the source or from a list without prices. The
    // caller therefore has to look at errors, not at whether rates is filled.
    result.rates = answer.rates;
    progress.ShowStepDone(kFetchList);
    progress.ShowStepRunning(kFetchDisconnect);
    progress.ShowStepDone(kFetchDisconnect);
    // The notice on stale rates comes before the source's own notices.
    if (!answer.current) result.notices << kStaleRatesMessage;
    result.notices << answer.notices;
}

void RateSession::QueryHistory(ProgressSink& progress, const HistoryQueryChoices& choices,
                               FetchResult& result) {
    const RateSource& source = SourceOf(choices.bank);
    // A source that answers ranges without offering history is asked only for a catch-up. The
    // return comes before any step is marked, so the page shows nothing of a query that was not
    // made.
    if (!source.Info().offersHistory && !(choices.catchUp && source.Info().answersRange)) return;
    FetchTools tools = Tools(progress);
    progress.ShowStepRunning(kFetchConnect);
    progress.ShowStepDone(kFetchConnect);
    progress.ShowStepRunning(kFetchDownload);

    const TDateTime start = choices.from, end = choices.to;
    QStringList asked;
    // An empty list stays empty: then no currency can be missing, and the error text names none.
    for (const QString& code : choices.currencies) asked << code.toUpper();
    SourceAnswer answer = source.FetchRange(
        tools, {start, end, asked, choices.rateType, choices.onlyMiddle, choices.everyCurrency});
    TakeErrors(answer, result);
    // Leaves with the download step still running on the page, as do the refusals below; the steps
    // are marked done only for an answer that passed.
    if (!answer.errors.isEmpty()) return;
    // An answer without a rate is no success: nothing would be written, and the run would say it was.
    // Unless the bank says it has published nothing of the range yet: in the first days of a year an
    // unattended run has nothing to do, and that is no failure.
    if (answer.rates.isEmpty()) {
        if (choices.acceptNothingPublished) {
            std::optional<TDateTime> last;
            try {
                last = source.LastPublishedDay(tools);
            } catch (const std::exception&) {
                // The bank cannot tell: the empty answer stays the error it is.
            }
            // With a range from 1 January and a last published day of 31 December, nothing was due
            // and the run ends without an error. With a last day of 2 January the bank has
            // published within the range, so the empty answer stays an error. A source that cannot
            // tell leaves last without a value and ends there too.
            if (last && DatePart(*last) < DatePart(start)) {
                result.nothingPublished = true;
                result.reviewNote = NothingPublishedText(source.Info().code, start, end, *last);
                progress.ShowStepDone(kFetchDownload);
                progress.ShowStepDone(kFetchRead);
                progress.ShowStepRunning(kFetchList);
                result.review = ReviewRates::History;
                progress.ShowStepDone(kFetchList);
                progress.ShowStepRunning(kFetchDisconnect);
                progress.ShowStepDone(kFetchDisconnect);
                return;
            }
        }
        result.errors << NoHistoryRatesText(source.Info().code, start, end, asked.join(QLatin1Char(',')));
        return;
    }
    // Both ends belong to the range: for 5 to 9 January, rates of the 5th and the 9th pass and one
    // of the 10th refuses the whole answer. If start is after end, no day can pass.
    for (const FetchedRate& rate : answer.rates)
        if (DatePart(rate.day) < DatePart(start) || DatePart(rate.day) > DatePart(end)) {
            Refused(DayOutsideRangeText(rate.day, start, end), result);
            return;
        }
    if (Refused(CheckAnswerRates(answer.rates, &asked), result)) return;
    // One rate on any day makes a currency count as arrived, even if its other days are absent.
    // With EUR, USD and CHF asked and rates for the first two, only CHF is missing. That is a note
    // for the review and no error.
    QStringList missing;
    for (const QString& code : asked) {
        bool arrived = false;
        for (const FetchedRate& rate : answer.rates)
            if (rate.code.compare(code, Qt::CaseInsensitive) == 0) {
                arrived = true;
                break;
            }
        if (!arrived) missing << code;
    }
    // Has to come before NameZeroRates, which appends to the note; the other way round this
    // assignment would wipe out the zero rates.
    if (!missing.isEmpty()) result.reviewNote = MissingRatesNote(missing);
    NameZeroRates(answer.rates, FirstRateType(source, choices.rateType), result);

    progress.ShowStepDone(kFetchDownload);
    progress.ShowStepDone(kFetchRead);
    progress.ShowStepRunning(kFetchList);
    result.review = ReviewRates::History;
    result.rates = answer.rates;
    progress.ShowStepDone(kFetchList);
    progress.ShowStepRunning(kFetchDisconnect);
    progress.ShowStepDone(kFetchDisconnect);
    result.notices << answer.notices;
}
