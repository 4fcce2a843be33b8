/*
 * Runs RateSession from end to end: its current fetch and its history query, plus the OTP version
 * rules that decide which rows survive. RecordingHost stands in for the window and collects step
 * marks, boxes and the FetchResult, while SessionFixture points the temporary folder at a
 * throwaway directory and builds sessions. Bank answers come from local fixture servers, reached
 * through ScopedEnv variables for OTP and through the URL given to MnbSource for MNB; one test
 * replaces the download by a lambda instead. A test sets the variables before it starts the fetch,
 * then compares the recorded result with texts and numbers. Because events and boxes pile up over
 * a host's life, tests that compare them use a host of their own.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppError.h"
#include "BankFixture.h"
#include "MnbSource.h"
#include "OtpReader.h"
#include "OtpSource.h"
#include "ProgramPaths.h"
#include "ProxyFixture.h"
#include "RateSession.h"
#include "SourcesTestSupport.h"
#include "StandardRateSources.h"

using bankfixture::Answer;
using bankfixture::MnbFixtureServer;
using bankfixture::OtpFixtureServer;
using bankfixture::RateEntry;

namespace {

// The window as the fetch step sees it, writing down every mark and box, and the step's result.
class RecordingHost : public ProgressSink {
  public:
    void ShowStepRunning(int step) override { events << QStringLiteral("run%1").arg(step); }
    void ShowStepDone(int step) override { events << QStringLiteral("done%1").arg(step); }
    // Progress within a step is dropped, so the event list holds step marks alone and can be
    // compared as a whole.
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void MessageDlg(const QString& text, MessageKind kind) override { boxes.append({text, kind}); }

    // One call of the session into result; true when it left rates to review and reported no error.
    bool Fetch(RateSession& session, const FetchChoices& choices) {
        // The session fills the member in place. If it throws, ok() is not reached and the caller
        // can still look at what the result held at that moment.
        session.FetchCurrentRates(*this, choices, result);
        return result.ok();
    }
    // Runs a history query and demands both an error-free result and rates marked for history
    // review. ok() alone would not do: a query for a bank without history leaves no rates to
    // review.
    bool Query(RateSession& session, const HistoryQueryChoices& choices) {
        // Cleared first because a host may be used for several calls; a History or Current left by
        // an earlier call would otherwise be taken for this one's outcome.
        result.review = ReviewRates::None;
        session.QueryHistory(*this, choices, result);
        return result.ok() && result.review == ReviewRates::History;
    }

    // Marks are appended and not cleared between calls, so a second call on the same host would
    // add its marks after the first one's.
    QStringList events;
    QList<std::pair<QString, MessageKind>> boxes;
    FetchResult result;
};

// The marks of a current fetch. The tests expect this same list after failed downloads and
// unreadable pages too, since the steps run on to the end whatever the outcome. A history query
// leaves a different list, without run3.
const QStringList kStepsInOrder = {"run1",  "done1", "run2",  "done2", "run3",
                                   "done3", "run4",  "done4", "run5",  "done5"};

// The OTP sample the tests share. Several of them rest on its contents: 19 currencies, two EUR
// versions, a CHF row and no cheque prices, so a change to the file reaches well beyond one test.
QByteArray TemplateCsv() {
    return ReadFixture(QStringLiteral("otp/rates.csv"));
}

// The program's sources, the central bank's service at mnbUrl.
std::shared_ptr<const RateSources> Sources(const QString& mnbUrl) {
    // Copies the standard set so that the test's own MnbSource goes into the copy and leaves the
    // original as it was.
    auto sources = std::make_shared<RateSources>(StandardRateSources());
    sources->Add(std::make_shared<MnbSource>(mnbUrl));
    return sources;
}

// A session whose temporary folder and HTTP client are the test's own.
class SessionFixture : public ::testing::Test {
  protected:
    // The variable has to be in place before a session works out its temporary file path, so it is
    // set here and not in the tests. ASSERT stops the set-up if the directory could not be made,
    // as its path would then be useless.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // The variable the system's temporary folder comes from.
#ifdef _WIN32
        tmpEnv = std::make_unique<ScopedEnv>("TMP", temp.path());
#else
        tmpEnv = std::make_unique<ScopedEnv>("TMPDIR", temp.path());
#endif
    }
    // The default address is a loopback port where no test here starts a server, so OTP tests can
    // leave the central bank's service out. The ini path names a file that no test creates, which
    // keeps the settings of the machine running the tests away from the client.
    std::unique_ptr<RateSession> MakeSession(
        const QString& mnbUrl = QStringLiteral("http://127.0.0.1:9/arfolyamok.asmx")) {
        return std::make_unique<RateSession>(
            std::make_unique<HttpClient>(temp.filePath(QStringLiteral("missing.ini"))), Sources(mnbUrl));
    }
    // Declared before tmpEnv on purpose: members are destroyed in reverse order, so the
    // environment variable is let go while the folder it names still exists.
    QTemporaryDir temp;
    std::unique_ptr<ScopedEnv> tmpEnv;
};

// Builds the choices for an OTP fetch. The rate type's text is looked up by index in the source's
// own list, so the tests don't carry a second copy of the caption that could drift from it.
FetchChoices Otp(int rateType = kRateDeviza, bool onlyMiddle = false) {
    return {QStringLiteral("OTP"), OtpSource().Info().rateTypes.value(rateType), onlyMiddle};
}

}  // namespace

// 5 March 2025 fell on a Wednesday, hence Szerda. The month is in lower case, the weekday has a
// capital, the day is padded to two digits and the seconds are printed even when they are zero.
TEST(RateSessionTexts, DateTimeCaption) {
    EXPECT_EQ(RateSession::DateTimeCaption(Dt(2025, 3, 5, 10, 30)),
              QStringLiteral("2025. március 05., Szerda  -  10:30:00"));
}

// The address and the reason are put into a fixed Hungarian text. The program's file name is asked
// for at run time, because the test program's name differs from the real one's.
TEST(RateSessionTexts, DownloadErrorText) {
    EXPECT_EQ(
        RateSession::DownloadErrorText(QStringLiteral("https://x/y"), QStringLiteral("ok")),
        QStringLiteral("Hiba történt a weboldal megnyitása közben:\n\nhttps://x/y\n\nHibaüzenet: ok\n\n"
                       "Lehetséges megoldások:\n - Ellenőrizze a számítógépe hálózati kapcsolatát.\n - Ha a "
                       "számítógépet vagy a hálózatot tűzfal vagy proxy védi, ellenőrizze, hogy az "
                       "Árfolyamlekérdező (") +
            ExecutableFileNameLower() + QStringLiteral(") számára engedélyezett-e a webhozzáférés."));
}

TEST_F(SessionFixture, OtpFetchFillsTheListAndRunsEveryStep) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    // The host must be fresh here, as its events are compared with the complete list below.
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join(QStringLiteral("|")).toStdString();
    EXPECT_TRUE(host.result.ok());
    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_EQ(host.events, kStepsInOrder);
    EXPECT_EQ(host.result.review, ReviewRates::Current);
    EXPECT_TRUE(host.result.notices.isEmpty());
    EXPECT_EQ(host.result.rates.size(), 19);  // one row per currency: EUR's two versions are one
    // the first row's validity "yyyy.MM.dd 07:00" gives the time
    EXPECT_EQ(host.result.dateTimeCaption, RateSession::DateTimeCaption(Today() + EncodeTime(7, 0, 0)));
    // The whole list comes from one request; the ASSERT also guards the first() below, which needs
    // a non-empty list.
    ASSERT_EQ(otp.requestCount(), 1);
    const QString today = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today());
    // The path holds the date twice, as the first and last day of a range that is today alone.
    // Only the start of the target is compared, so the rest of the currency list may change
    // without breaking the test.
    EXPECT_TRUE(otp.requests().first().target.startsWith(
        ("/apps/exchangerate/api/downloads/csv/" + today + "/" + today + "?currencies=EUR,USD").toUtf8()));
    // the downloaded file stays, readable by the user alone
    QFile file(session->TempFilePath());
    // Proves that SetUp's variable took effect: the file lies in the test's own directory, not in
    // the system's shared one.
    EXPECT_EQ(session->TempFilePath(), QDir(temp.path()).filePath(QStringLiteral("fexlor.tmp")));
    ASSERT_TRUE(file.exists());
#ifndef _WIN32  // Windows has no group or other bits: the user's temporary folder is the user's alone
    // Masks out the owner's bits and expects nothing to be left, so the test fails if a single
    // group or other bit is set, whatever the owner may do.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
#endif
}

TEST_F(SessionFixture, TimeAfterTheDateReachesTheLabel) {
    OtpFixtureServer otp;
    // Four spaces stand between date and time, and there is no version column, so the row tests
    // both a loose separator and a header with fewer columns. The fixture's answer carries today's
    // date where the marker stands, which the expected values below rely on.
    otp.setCsv(
        "Név;Érvényesség;Egység;Közép;Deviza vételi;Deviza eladási\r\n"
        "EUR;###TODAY###    10:30;1;401,25;393,22;409,28\r\n");
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    EXPECT_EQ(host.result.dateTimeCaption, RateSession::DateTimeCaption(Today() + EncodeTime(10, 30, 0)));
    ASSERT_EQ(host.result.rates.size(), 1);
    // The row's day holds the time as well, not a bare date. The comparison allows for rounding,
    // since 10:30 is stored as the fraction 0.4375 added to a large day number.
    EXPECT_DOUBLE_EQ(host.result.rates[0].day, Today() + EncodeTime(10, 30, 0));
}

TEST_F(SessionFixture, PageWithoutRecordsGivesOneReportEndingInTheAddress) {
    OtpFixtureServer otp;
    // The page arrives as a good answer, so nothing is wrong with the download itself. Its
    // sentence contains a semicolon, the CSV's cell separator, so the line splits into cells and
    // still must not pass for a record.
    otp.setCsv("<html><body>Karbantartás; kérjük, látogasson vissza később</body></html>\r\n");
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    EXPECT_FALSE(host.Fetch(*session, Otp()));
    // One report and not two: the download succeeded and just the reading failed. Compare
    // FailedDownloadGivesTwoReports, where the download error comes before the analysis error.
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_EQ(host.result.errors[0], RateSession::kAnalysisErrorMessage + QStringLiteral("\n\n") +
                                         QStringLiteral("https://www.otpbank.hu/portal/hu/Arfolyamok/OTP"));
    EXPECT_FALSE(host.result.ok());
    EXPECT_TRUE(host.boxes.isEmpty());
    // no date of today in that page: the stale-rates notice below
    EXPECT_EQ(host.result.notices, QStringList{RateSession::kStaleRatesMessage});
    EXPECT_TRUE(host.result.dateTimeCaption.isEmpty());
    EXPECT_EQ(host.events, kStepsInOrder);
}

TEST_F(SessionFixture, NothingPricedGivesTheWarningBoxAndOneReport) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());  // no cheque prices at all
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    // Rows are read but none has a price of the chosen type. The user is told at once in a box,
    // and the same text goes into the errors so that the result counts as failed.
    EXPECT_FALSE(host.Fetch(*session, Otp(kRateCsekk)));
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].first, RateSession::kNoRatesYetMessage);
    EXPECT_EQ(host.boxes[0].second, mtWarning);
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_EQ(host.result.errors[0], RateSession::kNoRatesYetMessage);
    // The rows read stay in the result even though it failed, so rates being present is no sign of
    // success; ok() is.
    EXPECT_FALSE(host.result.rates.isEmpty());
}

TEST_F(SessionFixture, MiddleOnlyPricesEveryRecordWithAMiddleRate) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    // Same file and same rate type as the test before, which failed for want of cheque prices.
    // With onlyMiddle set the middle rate is what counts, so the fetch succeeds.
    EXPECT_TRUE(host.Fetch(*session, Otp(kRateCsekk, true)));
    EXPECT_TRUE(host.result.errors.isEmpty());
}

TEST_F(SessionFixture, FailedDownloadGivesTwoReports) {
    // Keeps the NoAnswer case short: the client gives up after 300 ms.
    ScopedEnv timeout("ARFOLYAM_HTTP_TIMEOUT_MS", QStringLiteral("300"));
    struct Case {
        Answer answer;
        bool trustCa;
        const char* reasonStart;
    };
    // Each row pairs a way of failing with the start of the reason shown to the user. A redirect
    // counts as a failure and is reported by its status line. The TLS row fixes just the prefix,
    // since the text after it comes from elsewhere.
    const Case cases[] = {
        {Answer::Http500, true, "HTTP/1.1 500 Internal Server Error"},
        {Answer::Redirect, true, "HTTP/1.1 302 Found"},
        {Answer::NoAnswer, true, "Időtúllépés"},
        {Answer::CloseMidBody, true, "A szerver idő előtt bontotta a kapcsolatot"},
        {Answer::Ok, false, "TLS-hiba: "},
    };
    for (const Case& c : cases) {
        // Leaves out this one row when the helper says it can't be tried here; continue lets the
        // remaining rows run.
        if (!c.trustCa && bankfixture::SkipUntrustedCase(c.reasonStart)) continue;
        // Server, variables, session and host are made anew for each row, so one row's answer or
        // certificate can't affect the next.
        OtpFixtureServer otp;
        otp.setCsv(TemplateCsv());
        otp.setAnswer(c.answer);
        ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
        ScopedEnv ca("ARFOLYAM_CA_FILE", c.trustCa ? otp.caFile() : QString());
        auto session = MakeSession();
        RecordingHost host;
        EXPECT_FALSE(host.Fetch(*session, Otp()));
        // Both entries are read by index below, so the count is asserted first. The order matters
        // too: first why the download failed, then that there was nothing to analyse.
        ASSERT_EQ(host.result.errors.size(), 2) << int(c.answer);
        const QString address = OtpReader::Address(Today());
        const QString prefix = QStringLiteral("Hiba történt a weboldal megnyitása közben:\n\n") + address +
                               QStringLiteral("\n\nHibaüzenet: ") + QString::fromUtf8(c.reasonStart);
        // The report is checked from both ends because the middle may hold a reason whose full
        // wording isn't fixed here.
        EXPECT_TRUE(host.result.errors[0].startsWith(prefix)) << host.result.errors[0].toStdString();
        EXPECT_TRUE(
            host.result.errors[0].endsWith(QStringLiteral(") számára engedélyezett-e a webhozzáférés.")));
        EXPECT_TRUE(host.result.errors[1].startsWith(RateSession::kAnalysisErrorMessage));
        EXPECT_TRUE(host.result.rates.isEmpty()) << "nothing of a failed download is read";
        EXPECT_TRUE(host.boxes.isEmpty());
    }
}

TEST_F(SessionFixture, PlantedLinkAtTheTemporaryFileLeavesItsTargetAlone) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    {
        // The inner scope closes the file, so its content is on disk before the fetch runs and a
        // later change could come from the fetch alone.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    auto session = MakeSession();
    // The link can be made only after the session exists, since the session tells its path, and
    // must be there before the fetch, which has to replace the link by a file of its own.
    ASSERT_TRUE(QFile::link(target, session->TempFilePath()));
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious"));
    // All three checks are needed. QFileInfo follows links for the size, so a link left in place
    // would report the size of the target; isSymLink rules that out, and the size then shows that
    // the download was really written.
    const QFileInfo info(session->TempFilePath());
    EXPECT_FALSE(info.isSymLink());
    EXPECT_GT(info.size(), 0);
}

// Differs from the test before in that the link's target does not exist. QFile::exists gives false
// for such a link, so a plain check for an existing file would miss it, and opening the path for
// writing would create the target.
TEST_F(SessionFixture, PlantedDanglingLinkIsNotFollowed) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("made-through-the-link.txt"));
    auto session = MakeSession();
    ASSERT_TRUE(QFile::link(target, session->TempFilePath()));
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    EXPECT_FALSE(QFile::exists(target)) << "the download was written through the link";
    EXPECT_FALSE(QFileInfo(session->TempFilePath()).isSymLink());
    EXPECT_EQ(host.result.rates.size(), 19);  // one row per currency: EUR's two versions are one
}

// The body has no announced length and ends when the server closes the connection. Its end alone
// can't tell a whole file from a broken one, so this shows that a complete CSV still passes.
TEST_F(SessionFixture, CloseDelimitedDownloadIsReadWhenWhole) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());
    otp.setAnswer(Answer::CloseDelimited);
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(host.result.rates.size(), 19);  // one row per currency: EUR's two versions are one
}

TEST_F(SessionFixture, CloseDelimitedDownloadEndingInsideARowIsADownloadError) {
    const QByteArray whole = TemplateCsv();
    // Searching with the line break in front finds CHF at the start of a row; adding 1 steps over
    // that break. The fixture needs a CHF row below its first line, since a failed search gives -1
    // and would turn chf into 0.
    const qsizetype chf = whole.indexOf("\nCHF;") + 1;
    // Points just past the row's line feed. The lines end in CR LF, so chfEnd - 1 keeps the CR and
    // drops the LF, and chfEnd - 2 drops both.
    const qsizetype chfEnd = whole.indexOf('\n', chf) + 1;
    // CHF's row up to two characters into its deviza sell price (the tenth cell)
    qsizetype cut = chf;
    // Nine separators are skipped, which leaves cut on the first character of the tenth cell. Two
    // more characters are then kept: of a price such as 410,14 that leaves 41, which would still
    // read as a number. That is why a cut must be noticed from the shape of the row and not from
    // the value.
    for (int k = 0; k < 9; ++k) cut = whole.indexOf(';', cut) + 1;
    cut += 2;
    struct Case {
        const char* what;
        QByteArray body;
        Answer answer;
        bool cutShort;
    };
    // The first two bodies stop inside CHF's row. Adding a line break to the second shows that a
    // proper line end is not enough when the row has fewer cells than the header. The next two
    // hold CHF's full row, with or without its final LF, and pass. The last has no line break at
    // all but matches its announced length, so it passes as well.
    const Case cases[] = {
        {"last line without its break", whole.left(cut), Answer::CloseDelimited, true},
        {"a row with fewer cells than the header", whole.left(cut) + "\r\n", Answer::CloseDelimited, true},
        {"cut between CR and LF is still whole", whole.left(chfEnd - 1), Answer::CloseDelimited, false},
        {"whole up to CHF", whole.left(chfEnd), Answer::CloseDelimited, false},
        // with an announced length, the length tells whether the body is whole
        {"no last break, but the announced length", whole.left(chfEnd - 2), Answer::Ok, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtpFixtureServer otp;
        otp.setCsv(c.body);
        otp.setAnswer(c.answer);
        ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
        ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
        auto session = MakeSession();
        RecordingHost host;
        // A cut body has to fail the fetch and a whole one has to succeed, so the expected value
        // is the reverse of cutShort.
        EXPECT_EQ(host.Fetch(*session, Otp()), !c.cutShort);
        if (!c.cutShort) {
            EXPECT_TRUE(host.result.errors.isEmpty())
                << host.result.errors.join(QStringLiteral("|")).toStdString();
            EXPECT_FALSE(host.result.rates.isEmpty());
            // The body ends with CHF, so finding it last shows that the final row was kept and not
            // dropped as doubtful.
            EXPECT_EQ(host.result.rates.last().code, QStringLiteral("CHF"));
            continue;
        }
        ASSERT_EQ(host.result.errors.size(), 2) << host.result.errors.join(QStringLiteral("|")).toStdString();
        // The transfer itself ended without an error; the cut is still reported in the form of a
        // download error, with the cut-short text as its reason.
        EXPECT_EQ(host.result.errors[0],
                  RateSession::DownloadErrorText(OtpReader::Address(Today()), RateSession::kCutShortMessage));
        EXPECT_TRUE(host.result.errors[1].startsWith(RateSession::kAnalysisErrorMessage));
        EXPECT_FALSE(host.result.ok());
        EXPECT_TRUE(host.result.rates.isEmpty()) << "nothing of a cut download is read";
        EXPECT_EQ(host.events, kStepsInOrder);
    }
}

TEST_F(SessionFixture, NetworkFaultsThroughAProxyNeverShowItsPassword) {
    // Two limits for two kinds of delay: the short one suits a server that says nothing, while the
    // longer total deadline is for the one that drips, where bytes keep arriving and a limit on
    // silence need not be reached.
    ScopedEnv timeout("ARFOLYAM_HTTP_TIMEOUT_MS", QStringLiteral("500"));
    ScopedEnv deadline("ARFOLYAM_HTTP_DEADLINE_MS", QStringLiteral("2000"));
    const QString password = QStringLiteral("Pr0xy-J3lsz0");
    struct Case {
        const char* what;
        Answer answer;
        bankfixture::CertificateFault fault;
        bool trustCa;
    };
    // The faults lie behind the proxy: four in how the bank's server answers and three in its
    // certificate. For the last three the server would answer normally, so the certificate alone
    // must stop the fetch.
    const Case cases[] = {
        {"accepts and never answers", Answer::NoAnswer, bankfixture::CertificateFault::None, true},
        {"reset mid-body", Answer::ResetMidBody, bankfixture::CertificateFault::None, true},
        {"drips past the deadline", Answer::Drip, bankfixture::CertificateFault::None, true},
        {"announces 10 GB", Answer::HugeLength, bankfixture::CertificateFault::None, true},
        {"untrusted certificate", Answer::Ok, bankfixture::CertificateFault::None, false},
        {"expired certificate", Answer::Ok, bankfixture::CertificateFault::Expired, true},
        {"wrongly named certificate", Answer::Ok, bankfixture::CertificateFault::WrongName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.trustCa && bankfixture::SkipUntrustedCase(c.what)) continue;
        // Started for each row, as is the bank's server, so forwardedCount below counts this row's
        // tunnel alone.
        bankfixture::ProxyFixtureServer proxy("anna", password.toUtf8());
        OtpFixtureServer otp(true, QString(), c.fault);
        otp.setCsv(TemplateCsv());
        otp.setAnswer(c.answer);
        ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
        ScopedEnv ca("ARFOLYAM_CA_FILE", c.trustCa ? otp.caFile() : QString());
        const QString ini = temp.filePath(QStringLiteral("proxy.ini"));
        {
            QFile f(ini);
            // Truncate is needed because the same file is written again for each row with another
            // proxy port. The scope closes it before the client is given its path.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("[Proxy Settings]\nBasicAuthentication=1\nProxyServer=127.0.0.1\n"
                                   "ProxyPort=%1\nProxyUsername=anna\nProxyPassword=%2\n")
                        .arg(proxy.port())
                        .arg(password)
                        .toUtf8());
        }
        // Built directly and not through MakeSession, which would hand the client an ini file that
        // doesn't exist and so no proxy.
        RateSession session(std::make_unique<HttpClient>(ini),
                            Sources(QStringLiteral("http://127.0.0.1:9/arfolyamok.asmx")));
        RecordingHost host;
        EXPECT_FALSE(host.Fetch(session, Otp()));
        ASSERT_EQ(host.result.errors.size(), 2) << host.result.errors.join(QStringLiteral("|")).toStdString();
        EXPECT_TRUE(
            host.result.errors[0].startsWith(QStringLiteral("Hiba történt a weboldal megnyitása közben:")));
        // Without this check the test could pass for the wrong reason: if the proxy had not been
        // used, its password could not have turned up in the messages anyway.
        EXPECT_EQ(proxy.forwardedCount(), 1) << "the proxy took the credentials and opened the tunnel";
        EXPECT_TRUE(host.result.rates.isEmpty());
        // Gathers the texts meant for the user: errors, caption and boxes. The search below looks
        // for the password as it is and also in the Base64 form of user and password that Basic
        // authentication sends, which a plain search would miss.
        QString everything = host.result.errors.join(QLatin1Char('\n')) + host.result.dateTimeCaption;
        for (const auto& box : host.boxes) everything += box.first;
        EXPECT_FALSE(everything.contains(password)) << everything.toStdString();
        EXPECT_FALSE(everything.contains(QString::fromLatin1(("anna:" + password).toUtf8().toBase64())));
    }
}

// One session fetches first over HTTPS and then over HTTP. TLS settings from the first fetch must
// not be needed by or carried into the second, and the first list must not remain in the second
// result.
TEST_F(SessionFixture, PlainHttpFetchAfterAnHttpsOne) {
    OtpFixtureServer secure;
    OtpFixtureServer plain(false);
    secure.setCsv(TemplateCsv());
    plain.setCsv(TemplateCsv());
    ScopedEnv ca("ARFOLYAM_CA_FILE", secure.caFile());
    auto session = MakeSession();
    {
        ScopedEnv url("ARFOLYAM_OTP_URL", secure.url());
        RecordingHost host;
        EXPECT_TRUE(host.Fetch(*session, Otp()));
    }
    ScopedEnv url("ARFOLYAM_OTP_URL", plain.url());
    RecordingHost host;
    EXPECT_TRUE(host.Fetch(*session, Otp()));
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join(QStringLiteral("|")).toStdString();
    // Shows that the second fetch really went to the plain server and did not reuse the first
    // address.
    EXPECT_EQ(plain.requestCount(), 1);
    EXPECT_EQ(host.result.rates.size(), 19) << "a fetch holds its own rows alone";
}

TEST_F(SessionFixture, MnbFetchStoresTheClientsList) {
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                    QString::fromUtf8(ReadFixture(QStringLiteral("mnb/current.xml"))));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    // The three values are the bank, the rate type and whether the middle rate alone is wanted, in
    // the same order as in Otp().
    EXPECT_TRUE(host.Fetch(*session, {"MNB", "Deviza", false}));
    EXPECT_TRUE(host.result.errors.isEmpty());
    EXPECT_EQ(host.events, kStepsInOrder);
    EXPECT_EQ(host.result.rates.size(), 32);
    EXPECT_TRUE(host.result.notices.isEmpty());
    // Unlike an OTP fetch, this one gives no caption and writes no temporary file, though it goes
    // through the same five steps.
    EXPECT_TRUE(host.result.dateTimeCaption.isEmpty());
    EXPECT_FALSE(QFile::exists(session->TempFilePath()));
}

TEST_F(SessionFixture, MnbFetchWithoutRatesReportsTheWebservice) {
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), QStringLiteral("<MNBCurrentExchangeRates/>"));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    EXPECT_FALSE(host.Fetch(*session, {"MNB", "Deviza", false}));
    ASSERT_EQ(host.result.errors.size(), 1);
    // The text ends in two line breaks with nothing after them. OTP's analysis error has the same
    // form but puts the page's address there.
    EXPECT_EQ(host.result.errors[0], RateSession::kWebserviceErrorMessage + QStringLiteral("\n\n"));
}

TEST_F(SessionFixture, MnbFetchFaultEscapesUnfinished) {
    MnbFixtureServer mnb;
    mnb.setAnswer(Answer::SoapFault);
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    // A SOAP fault leaves the call as an AppError, unlike a failed OTP download, which is written
    // into the result. Callers therefore have to handle both ways; after the throw the result
    // holds no error and nothing to review.
    EXPECT_THROW(host.Fetch(*session, {"MNB", "Deviza", false}), AppError);
    EXPECT_TRUE(host.result.errors.isEmpty());
    EXPECT_EQ(host.result.review, ReviewRates::None);
}

TEST_F(SessionFixture, HistoryQuerySendsTheChosenCurrenciesAndDates) {
    MnbFixtureServer mnb;
    auto session = MakeSession(mnb.url());
    struct Case {
        HistoryQueryChoices choices;
        const char* start;
        QString end;
        const char* currencies;
    };
    const QString today = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today());
    // QDate copies digits in a format unchanged, so just the year is filled in: 14 December 2026
    // gives 2026-01-01. The bytes are kept in a named variable because the last case stores a bare
    // pointer into them.
    const QByteArray newYear = DateOf(Today()).toString(QStringLiteral("yyyy-01-01")).toUtf8();
    // The first two cases show that codes are sent in upper case and in the order chosen, not
    // sorted. The third chooses no currency and asks from the first of January to today.
    const Case cases[] = {
        {{{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 31), {"eur", "usd"}},
         "2025-01-02",
         "2025-01-31",
         "EUR,USD"},
        {{{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 31), {"eur", "chf", "usd"}},
         "2025-01-02",
         "2025-01-31",
         "EUR,CHF,USD"},
        {{{"MNB", {}}, FirstDayOfHistoryRange(Today()), Today(), {}}, newYear.constData(), today, ""},
    };
    for (const Case& c : cases) {
        // The answer holds the first day asked for.
        mnb.setDocument(QStringLiteral("GetExchangeRates"),
                        MnbFixtureServer::BuildRatesDocument(
                            {{c.start, "EUR", "1", "413,9"}, {c.start, "USD", "1", "399,13"}}));
        // Drops the earlier cases' requests, so that the count of 1 and first() below speak of
        // this query.
        mnb.clearRequests();
        RecordingHost host;
        EXPECT_TRUE(host.Query(*session, c.choices));
        ASSERT_EQ(mnb.requestCount(), 1);
        const QByteArray body = mnb.requests().first().body;
        EXPECT_TRUE(body.contains(QByteArray("<startDate>") + c.start + "</startDate>"))
            << body.toStdString();
        EXPECT_TRUE(body.contains("<endDate>" + c.end.toUtf8() + "</endDate>")) << body.toStdString();
        const QByteArray names = QByteArray(c.currencies);
        // With no currency chosen the element may be written as an open and close pair or in its
        // short form; XML treats the two alike, so both are accepted.
        EXPECT_TRUE(body.contains("<currencyNames>" + names + "</currencyNames>") ||
                    (names.isEmpty() && body.contains("<currencyNames/>")))
            << body.toStdString();
        // Step 3 is marked done without being marked as running, so a history query leaves nine
        // marks against the ten of a current fetch.
        EXPECT_EQ(host.events,
                  (QStringList{"run1", "done1", "run2", "done2", "done3", "run4", "done4", "run5", "done5"}));
        EXPECT_EQ(host.result.rates.size(), 2) << "each query holds its own rates alone";
    }
}

TEST_F(SessionFixture, HistoryQueryOfAnotherBankDoesNothing) {
    MnbFixtureServer mnb;
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    // Query gives false here because review stays None. No step is marked and no request is sent,
    // so the bank is checked before any work starts.
    EXPECT_FALSE(
        host.Query(*session, {{"OTP", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 31), {"EUR"}}));
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_EQ(host.result.review, ReviewRates::None);
    EXPECT_EQ(mnb.requestCount(), 0);
    EXPECT_TRUE(host.result.rates.isEmpty());
}

TEST(HistoryRangeTest, StartsOnTheFirstOfJanuaryOfTodaysYear) {
    // The time of day plays no part: 31 December 23:59 still belongs to its own year, and 1
    // January gives itself.
    const struct {
        TDateTime today, first;
    } cases[] = {
        {Dt(2026, 12, 14, 17, 30), EncodeDate(2026, 1, 1)},
        {Dt(2027, 3, 1), EncodeDate(2027, 1, 1)},
        {Dt(2028, 1, 1), EncodeDate(2028, 1, 1)},
        {Dt(2025, 12, 31, 23, 59), EncodeDate(2025, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstDayOfHistoryRange(c.today), c.first) << DateToStr(c.today).toStdString();
}

// A history answer without a rate used to end the run as a success with nothing written.
TEST_F(SessionFixture, HistoryAnswerWithoutRatesIsReportedNamingTheRange) {
    const struct {
        const char* what;
        QString document;
    } cases[] = {
        {"well-formed, no day", QStringLiteral("<MNBExchangeRates/>")},
        {"days without rates",
         QStringLiteral("<MNBExchangeRates><Day date=\"2026-01-03\"/><Day date=\"2026-01-04\"/>"
                        "</MNBExchangeRates>")},
        {"blank result text", QStringLiteral("  ")},
        {"empty result text", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MnbFixtureServer mnb;
        mnb.setDocument(QStringLiteral("GetExchangeRates"), c.document);
        auto session = MakeSession(mnb.url());
        RecordingHost host;
        EXPECT_FALSE(
            host.Query(*session, {{"MNB", {}}, EncodeDate(2026, 1, 3), EncodeDate(2026, 1, 4), {"EUR"}}));
        ASSERT_EQ(host.result.errors.size(), 1);
        EXPECT_EQ(host.result.errors[0],
                  RateSession::NoHistoryRatesText(QStringLiteral("MNB"), EncodeDate(2026, 1, 3),
                                                  EncodeDate(2026, 1, 4), QStringLiteral("EUR")));
        // The comparison above builds its expected text with the session's own function and would
        // agree with any mistake in it, so the start is also checked against fixed words.
        EXPECT_TRUE(host.result.errors[0].startsWith(QStringLiteral(
            "Az MNB nem küldött árfolyamot a lekérdezett időszakra: 2026.01.03 - 2026.01.04")));
        EXPECT_FALSE(host.result.ok());
        EXPECT_EQ(host.result.review, ReviewRates::None);
    }
}

// The client's list used to grow with every query: a current fetch after a history query reviewed and
// wrote the history's rates too, and a blank current answer looked like a full one.
TEST_F(SessionFixture, EachCentralBankQueryStartsFromAnEmptyList) {
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument(
                        {{"2025-01-02", "CHF", "1", "440,5"}, {"2025-01-02", "EUR", "1", "413,9"}}));
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument({{"2025-03-14", "GBP", "1", "470,1"}}));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    // The same host is used for the fetch below on purpose: the history's two rates must give way
    // to the single GBP rate, in the session and in the result alike.
    ASSERT_TRUE(
        host.Query(*session, {{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 2), {"CHF", "EUR"}}));
    ASSERT_EQ(host.result.rates.size(), 2);
    ASSERT_TRUE(host.Fetch(*session, {"MNB", "Deviza", false}));
    ASSERT_EQ(host.result.rates.size(), 1);
    EXPECT_EQ(host.result.rates[0].code, QStringLiteral("GBP"));

    // Queries again so that two rates have just been fetched when the blank answer comes; if they
    // were kept, the blank answer would seem to have brought them.
    ASSERT_TRUE(
        host.Query(*session, {{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 2), {"CHF", "EUR"}}));
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"), QStringLiteral(" "));
    // A new host starts with an empty result, so rates found in it could come from the session
    // alone.
    RecordingHost blank;
    EXPECT_FALSE(blank.Fetch(*session, {"MNB", "Deviza", false}));
    EXPECT_TRUE(blank.result.rates.isEmpty());
    ASSERT_EQ(blank.result.errors.size(), 1);
    EXPECT_EQ(blank.result.errors[0], RateSession::kWebserviceErrorMessage + QStringLiteral("\n\n"));
    EXPECT_FALSE(blank.result.ok());
}

// Without the TLS library the fetch step tells the user in a box, goes on through its steps and reports
// the page it could not read.
TEST_F(SessionFixture, MissingTlsLibraryGivesTheBoxThenTheAnalysisError) {
    auto session = MakeSession();
    int downloads = 0;
    // Takes the place of the real download, so no server or variable is needed. The lambda throws
    // before it returns, and the session has to turn that exception into a box and not let it out.
    session->SetDownload(
        [&](const QString& address, QIODevice&, const std::optional<QSslConfiguration>& tls) -> HttpOutcome {
            ++downloads;
            EXPECT_EQ(address, OtpReader::Address(Today()));
            // A TLS configuration is passed exactly when the address is an HTTPS one.
            EXPECT_EQ(tls.has_value(), address.startsWith(QStringLiteral("https://")));
            throw HttpDownloadError(HttpDownloadError::Kind::SslLibraryMissing, QStringLiteral("no TLS"));
        });
    RecordingHost host;
    EXPECT_FALSE(host.Fetch(*session, Otp()));
    EXPECT_EQ(downloads, 1);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].first, RateSession::kSslLibraryMessage);
    EXPECT_EQ(host.boxes[0].second, mtError);
    EXPECT_EQ(host.events, kStepsInOrder);
    // One report, where other failed downloads give two: the box has already told the user the
    // reason, and the analysis error follows as usual.
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_EQ(host.result.errors[0],
              RateSession::kAnalysisErrorMessage + QStringLiteral("\n\n") + OtpReader::PublicRatesPage());
    EXPECT_TRUE(host.result.rates.isEmpty());
}

namespace {

// Makes a record with just the fields that the version rules look at. Left out, validity is 0 for
// such rows, so they count as valid from the same moment; an empty version means that the bank
// gave none.
TOTPCurrencyRecord Row(const char* code, std::optional<int> version, double middle, TDateTime validity = 0) {
    TOTPCurrencyRecord r;
    r.Code = QString::fromUtf8(code);
    r.Version = version;
    r.Middle = middle;
    r.PriceQty = 1;
    r.DateTime = validity;
    return r;
}

// The review list once showed every version of a day's rate while the import wrote the last one under the
// first one's time: a currency is one record, its latest version.
TEST(OtpVersions, LatestVersionOfEachCurrencyInThePlaceOfItsFirstRow) {
    const TDateTime day = EncodeDate(2026, 10, 22);
    // EUR comes as versions 1, 3 and 2, so the highest number must win over the last row. CHF has
    // no versions and GBP has version 2 twice with different times; there the later row wins. This
    // gives 403, 441 and 471, while USD keeps its single 350.
    const TOTPCurrencyList rows = {Row("EUR", 1, 401),
                                   Row("USD", 1, 350),
                                   Row("EUR", 3, 403),
                                   Row("EUR", 2, 402),
                                   Row("CHF", {}, 440),
                                   Row("CHF", {}, 441),
                                   Row("GBP", 2, 470, day + EncodeTime(7, 0, 0)),
                                   Row("GBP", 2, 471, day + EncodeTime(11, 45, 0))};
    const TOTPCurrencyList latest = OtpSource::LatestVersions(rows);
    ASSERT_EQ(latest.size(), 4);
    // The order is that of each currency's first row. EUR stays in front although its winning row
    // came third.
    const std::pair<const char*, double> expected[] = {
        {"EUR", 403}, {"USD", 350}, {"CHF", 441}, {"GBP", 471}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(latest[i].Code, QString::fromUtf8(expected[i].first)) << i;
        EXPECT_EQ(latest[i].Middle, expected[i].second) << i;
    }
}

// Two rows of one version valid from the same moment with different prices were once taken as "the later
// row" and stored: nothing tells which one the bank meant.
TEST(OtpVersions, OneVersionAndValidityWithTwoPricesRefusesTheAnswer) {
    const TDateTime at = EncodeDate(2026, 10, 22) + EncodeTime(11, 45, 0);
    // Equal in the middle rate and different only in the selling price, 410 against 411, so the
    // check can't be limited to the middle rate.
    TOTPCurrencyRecord sellDiffers = Row("EUR", 2, 401.5, at);
    sellDiffers.CurrencySale = 410;
    TOTPCurrencyRecord sellDiffersToo = sellDiffers;
    sellDiffersToo.CurrencySale = 411;
    const struct {
        const char* name;
        TOTPCurrencyList rows;
        const char* refusal;  // nullptr: taken, the last row kept
    } cases[] = {
        {"middle differs", {Row("EUR", 2, 401.5, at), Row("EUR", 2, 402.25, at)}, "közép: 401,50 és 402,25"},
        {"deviza selling price differs", {sellDiffers, sellDiffersToo}, "deviza eladási: 410,00 és 411,00"},
        // Two decimals alone would show both as 402,54.
        {"middle differs in the fourth decimal",
         {Row("EUR", 2, 402.5412, at), Row("EUR", 2, 402.5418, at)},
         "közép: 402,5412 és 402,5418"},
        {"the same prices twice are one rate", {Row("EUR", 2, 401.5, at), Row("EUR", 2, 401.5, at)}, nullptr},
        {"other validity: the later row", {Row("EUR", 2, 401.5, at), Row("EUR", 2, 402, at + 0.01)}, nullptr},
        {"no versions: the later row", {Row("EUR", {}, 401.5, at), Row("EUR", {}, 402, at)}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of choosing the latest version have to refuse and accept the same pairs. All
        // rows fall on one day, so choosing per day also leaves one row.
        for (const bool perDay : {false, true}) {
            auto latest = [&] {
                return perDay ? OtpSource::LatestVersionsPerDay(c.rows) : OtpSource::LatestVersions(c.rows);
            };
            if (!c.refusal) {
                const TOTPCurrencyList kept = latest();
                ASSERT_EQ(kept.size(), 1);
                EXPECT_EQ(kept[0].Middle, c.rows.last().Middle);
                continue;
            }
            try {
                latest();
                ADD_FAILURE() << "taken";
            } catch (const AppError& e) {
                // The failure is classed as one of data, and its text names currency, day, version
                // and validity, enough to find the two rows in the bank's list.
                EXPECT_EQ(e.kind(), FailureKind::Data);
                EXPECT_TRUE(
                    e.message().contains(QStringLiteral("EUR 2026.10.22 napi árfolyamának 2. verzióját "
                                                        "(érvényesség: 2026.10.22 11:45)")))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
            }
        }
    }
}

TEST_F(SessionFixture, OtpFetchKeepsTheLatestVersionDatedByItsOwnValidity) {
    OtpFixtureServer otp;
    otp.setCsv(TemplateCsv());  // EUR: version 1 at 07:00, version 2 at 11:45
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    auto session = MakeSession();
    RecordingHost host;
    ASSERT_TRUE(host.Fetch(*session, Otp()));
    // Counted because the checks sit inside a loop that would pass without a word if no EUR row
    // came.
    int eurRows = 0;
    for (const FetchedRate& rate : host.result.rates) {
        if (rate.code != QStringLiteral("EUR")) continue;
        ++eurRows;
        EXPECT_EQ(rate.version, std::optional<int>(2));
        // The day comes from the kept version's own validity, 11:45, and not from the 07:00 of the
        // version it replaces; prices and time must belong to the same row.
        EXPECT_DOUBLE_EQ(rate.day, Today() + EncodeTime(11, 45, 0));
        EXPECT_DOUBLE_EQ(rate.rates.sell, 410.14);
        EXPECT_DOUBLE_EQ(rate.shown.sell, 410.14);
        EXPECT_DOUBLE_EQ(rate.rates.buy, 394.06);
    }
    EXPECT_EQ(eurRows, 1);
}

// Asking a range and writing days outside it once wrote a year-old January for this year's question.
TEST_F(SessionFixture, HistoryAnswerWithADayOutsideTheRangeIsRefusedNamingDayAndRange) {
    MnbFixtureServer mnb;
    // The first day lies within the range asked for and the second a year before it. One day
    // outside is enough to refuse the whole answer, and the report names that day.
    mnb.setDocument(QStringLiteral("GetExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument(
                        {{"2026-01-05", "EUR", "1", "401,5"}, {"2025-01-02", "EUR", "1", "413,9"}}));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    EXPECT_FALSE(
        host.Query(*session, {{"MNB", {}}, EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 14), {"EUR"}}));
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_EQ(host.result.errors[0],
              RateSession::DayOutsideRangeText(EncodeDate(2025, 1, 2), EncodeDate(2026, 1, 1),
                                               EncodeDate(2026, 12, 14)));
    EXPECT_TRUE(host.result.errors[0].contains(QStringLiteral("2025.01.02")));
    EXPECT_TRUE(host.result.errors[0].contains(QStringLiteral("2026.01.01 - 2026.12.14")));
    EXPECT_EQ(host.result.review, ReviewRates::None);
}

TEST_F(SessionFixture, CurrenciesMissingFromAHistoryAnswerAreNamedAndTheRestReviewed) {
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument({{"2025-01-02", "EUR", "1", "413,9"}}));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    // CHF is asked for in lower case and named in upper case, in the order asked. The query still
    // succeeds with the one rate that came.
    EXPECT_TRUE(host.Query(
        *session, {{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 31), {"chf", "EUR", "GBP"}}));
    EXPECT_EQ(host.result.reviewNote, QStringLiteral("Nem érkezett árfolyam: CHF, GBP"));
    EXPECT_EQ(host.result.rates.size(), 1);
    EXPECT_TRUE(host.boxes.isEmpty()) << "nobody is made to wait for it";
}

// A rate the bank gives as 0 is reviewed as it came but named, beside the currencies that did not arrive:
// it is never written.
TEST_F(SessionFixture, RatesOfZeroAreNamedBesideTheMissingCurrencies) {
    MnbFixtureServer mnb;
    // EUR has a good rate on one day and 0 on the next; USD has 0 alone, written as 0,00 and sent
    // twice. USD did arrive, so it is not among the missing, and its doubled row is named once.
    mnb.setDocument(QStringLiteral("GetExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument({{"2025-01-02", "EUR", "1", "413,9"},
                                                          {"2025-01-03", "EUR", "1", "0"},
                                                          {"2025-01-03", "USD", "1", "0,00"},
                                                          {"2025-01-03", "USD", "1", "0,00"}}));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    EXPECT_TRUE(host.Query(
        *session, {{"MNB", {}}, EncodeDate(2025, 1, 2), EncodeDate(2025, 1, 31), {"EUR", "GBP", "USD"}}));
    const QList<ZeroRate> zeros = {{"EUR", QDate(2025, 1, 3)}, {"USD", QDate(2025, 1, 3)}};
    EXPECT_EQ(host.result.zeroRates, zeros);
    EXPECT_EQ(host.result.reviewNote,
              QStringLiteral("Nem érkezett árfolyam: GBP. Nulla értékű árfolyam, nem kerül beírásra: "
                             "EUR 2025.01.03, USD 2025.01.03"));
    EXPECT_TRUE(host.boxes.isEmpty());

    // Every currency arrived: the note names the rates of 0 alone; so does a current answer.
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument(
                        {{"2025-01-03", "EUR", "1", "413,9"}, {"2025-01-03", "CHF", "1", "0"}}));
    RecordingHost current;
    EXPECT_TRUE(current.Fetch(*session, {"MNB", "Deviza", false}));
    EXPECT_EQ(current.result.reviewNote,
              QStringLiteral("Nulla értékű árfolyam, nem kerül beírásra: CHF 2025.01.03"));
}

// Checks both banks, since a date in the future must be refused whichever way the rates came.
TEST_F(SessionFixture, CurrentAnswerDatedAfterTodayIsRefused) {
    const TDateTime tomorrow = Today() + 1;
    // Kept in a variable because the document's builder is given a pointer into these bytes.
    const QByteArray day = FormatDateTime(QStringLiteral("yyyy-mm-dd"), tomorrow).toUtf8();
    MnbFixtureServer mnb;
    mnb.setDocument(QStringLiteral("GetCurrentExchangeRates"),
                    MnbFixtureServer::BuildRatesDocument({{day.constData(), "EUR", "1", "401,5"}}));
    auto session = MakeSession(mnb.url());
    RecordingHost host;
    EXPECT_FALSE(host.Fetch(*session, {"MNB", "Deviza", false}));
    ASSERT_EQ(host.result.errors.size(), 1);
    EXPECT_EQ(host.result.errors[0], RateSession::DayAfterTodayText(tomorrow, Today()));
    EXPECT_TRUE(host.result.errors[0].contains(DateToStr(tomorrow)));
    EXPECT_TRUE(host.boxes.isEmpty());

    OtpFixtureServer otp;
    // EUR is dated today and USD tomorrow, so a single row in the future must refuse the list.
    // Tomorrow's date is formatted here, as the marker in the text stands for today.
    otp.setCsv(QByteArray("Név;Érvényesség;Egység;Közép;Deviza vételi;Deviza eladási;Verzió\r\n"
                          "EUR;###TODAY### 07:00;1;401,25;393,22;409,28;1\r\n"
                          "USD;") +
               FormatDateTime(QStringLiteral("yyyy.mm.dd"), tomorrow).toUtf8() +
               " 07:00;1;350,25;343,22;359,28;1\r\n");
    ScopedEnv url("ARFOLYAM_OTP_URL", otp.url());
    ScopedEnv ca("ARFOLYAM_CA_FILE", otp.caFile());
    RecordingHost otpHost;
    EXPECT_FALSE(otpHost.Fetch(*session, Otp()));
    ASSERT_EQ(otpHost.result.errors.size(), 1);
    // The day named includes 07:00, because an OTP row's day carries its validity time; the MNB
    // report above has a bare date.
    EXPECT_EQ(otpHost.result.errors[0],
              RateSession::DayAfterTodayText(tomorrow + EncodeTime(7, 0, 0), Today()));
}

}  // namespace
