// The seam between the banks and the rest, through the window with the real work and database: a source
// the test registers itself, OTP's versions, and answers that do not answer the question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>

#include "BankingCalendar.h"
#include "E2eSupport.h"
#include "OtpReader.h"
#include "OtpSource.h"
#include "RadioGroup.h"
#include "RateSession.h"
#include "StandardRateSources.h"
#include "RateWork.h"
#include "RunContext.h"
#include "VkDialogs.h"
#include "main.h"

namespace {

// The rates' day and the answer's time are both built from this, while the tests spell the stored
// day out as "2025.03.14 00:00:00"; a change here needs those texts changed too.
const TDateTime kScriptedDay = EncodeDate(2025, 3, 14);  // a Friday

// A bank of the test's own: no download, two rates of a fixed day.
class ScriptedSource : public RateSource {
  public:
    // Hands out a reference to the member, so the result is good only as long as the source itself
    // lives.
    const SourceInfo& Info() const override { return info_; }
    // Answers from constants, so every expected price can be read off here. CHF is included on
    // purpose for the checks: Prepare puts no CHF row into DEVIZA, and the tests expect to see it
    // in the review list but never among the written rates.
    SourceAnswer FetchCurrent(FetchTools& tools, const CurrentRequest& request) const override {
        // The interface makes this method const, but the window test counts the calls. Casting
        // const away is defined here because the sources are created as non-const objects by
        // make_shared.
        ++const_cast<ScriptedSource*>(this)->fetches;
        // The only rate type info_ offers; the unattended run reaches it through RateTypeIndex 0.
        EXPECT_EQ(request.rateType, QStringLiteral("Referencia"));
        EXPECT_NE(tools.today, 0);
        SourceAnswer answer;
        // The answer carries a time of day, the rates only the day. The window's caption must
        // therefore show 14:15, while the rows are stored at 00:00:00.
        answer.dateTime = kScriptedDay + EncodeTime(14, 15, 0);
        answer.rates = {Rate("EUR", 401.5), Rate("USD", 361.25), Rate("CHF", 430)};
        return answer;
    }
    int fetches = 0;

  private:
    static FetchedRate Rate(const char* code, double value) {
        const UnitRates rates{value, value, value};
        return {QString::fromLatin1(code), QString::fromLatin1(code), kScriptedDay, 1, rates, rates, {}};
    }
    SourceInfo info_{QStringLiteral("PRB"),
                     QStringLiteral("Próbabank (PRB)"),
                     QStringLiteral("Próbabank"),
                     QStringLiteral("Próbabank"),
                     {QStringLiteral("Referencia")},
                     true,
                     false,
                     {}};
};

class SourcesTest : public ::testing::Test {
  protected:
    // The export has to come before any test builds its RateWork, because the sources run in this
    // process and must find the local servers instead of the banks.
    static void SetUpTestSuite() {
        banks_ = new BankServers;
        banks_->ExportToThisProcess();
    }
    static void TearDownTestSuite() {
        delete banks_;
        banks_ = nullptr;
    }

    static void Prepare(const TestBusinessDatabase& db) {
        for (const char* code : {"EUR", "USD", "GBP", "HUF"})
            db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                        .arg(code, QString::fromLatin1(code).toLower()));
        db.exec("INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'HUF')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
        db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'OTP Bank')");
    }
    RunContext Context(const TestBusinessDatabase& db, bool silent, const QString& bank) {
        TStartupOptions o;
        o.DatabaseName = db.path();
        o.UserName = "SYSDBA";
        o.Password = "brovelin";
        o.Silent = silent;
        if (silent) {
            o.BankCode = bank;
            o.RateTypeIndex = 0;
        }
        return E2eRunContext(o, db.serverSettings());
    }
    static void Next(TCurrencyExchangeQueryMainForm& form) {
        form.findChild<QPushButton*>("NextButton")->click();
    }
    static QStringList Row(TCurrencyExchangeQueryMainForm& form, int row) {
        const QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
        QStringList cells;
        for (int k = 0; k < list->columnCount(); ++k) cells << list->index(row, k).data().toString();
        return cells;
    }

    // Shared between tests, so whatever one changes in a server it must put back before it ends.
    static BankServers* banks_;
    QStringList boxes_;
    // Answers every box with OK so that none can hold up a run, and keeps its text so that a test
    // can demand that there were none.
    TMessageDialogs dialogs_{[this](const MessageDlgCall& call) {
                                 boxes_ << call.text;
                                 return static_cast<int>(mrOk);
                             },
                             TStandardTexts::Hungarian()};
};
BankServers* SourcesTest::banks_ = nullptr;

// A bank is a source and a row of the table: the window offers it, reviews its rates and the import
// registers it and writes them, without a line of the program knowing it.
TEST_F(SourcesTest, ScriptedSourceOfTheTestsOwnWalksTheWindowToFinished) {
    TestBusinessDatabase db("sources_scripted");
    Prepare(db);
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('PRB', 'Próbabank')");
    RunContext context = Context(db, false, {});
    auto sources = std::make_shared<RateSources>(StandardRateSources());
    auto scripted = std::make_shared<ScriptedSource>();
    sources->Add(scripted);
    context.sources = sources;
    QTemporaryDir dir;
    {
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
        form.show();
        QApplication::processEvents();
        auto* bank = form.findChild<TRadioGroup*>("bank");
        // The program's own banks, then the test's as the last.
        ASSERT_EQ(bank->count(), sources->All().size());
        bank->setItemIndex(bank->count() - 1);
        EXPECT_FALSE(form.findChild<QCheckBox*>("cbQueryExchangeHistory")->isEnabled());
        EXPECT_TRUE(form.findChild<QCheckBox*>("cbOnlyMiddleExchangeRate")->isChecked());
        // The business system's row of the bank is found by the source's code.
        EXPECT_EQ(form.findChild<QComboBox*>("banks")->currentText(), "PRB   - Próbabank");
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();
        EXPECT_EQ(scripted->fetches, 1);
        EXPECT_EQ(form.findChild<QLabel*>("DateTimeLabel")->text(),
                  RateSession::DateTimeCaption(kScriptedDay + EncodeTime(14, 15, 0)));
        ASSERT_EQ(form.findChild<QTreeView*>("ListView")->model()->rowCount(), 3);
        EXPECT_EQ(Row(form, 1), QStringList({"USD", "1", "361.25"}));
        QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
        ASSERT_TRUE(list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        ASSERT_TRUE(list->setData(list->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        form.close();
    }
    const QString d = "2025.03.14 00:00:00";
    EXPECT_EQ(RateLines(db), QStringList({RateLine(d, "PRB", "EUR", "HUF", 401.5, 401.5, 401.5),
                                          RateLine(d, "PRB", "USD", "HUF", 361.25, 361.25, 361.25)}));
    // The ticks are remembered in the source's own section.
    QFile ini(dir.filePath("arfolyam.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[Próbabank]"));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// Unattended, "/bPRB" picks the test's source; the rates go under its own code, registered in VHELY.
TEST_F(SourcesTest, ScriptedSourceUnattendedRegistersItsBank) {
    TestBusinessDatabase db("sources_scripted_silent");
    Prepare(db);
    // Lower case on purpose: the source's code is PRB, and the choice must not depend on case.
    RunContext context = Context(db, true, QStringLiteral("prb"));
    auto sources = std::make_shared<RateSources>(StandardRateSources());
    sources->Add(std::make_shared<ScriptedSource>());
    context.sources = sources;
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    EXPECT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
    const QString d = "2025.03.14 00:00:00";
    // Nobody ticks anything here, yet CHF must still stay out although the source answered it.
    EXPECT_EQ(RateLines(db), QStringList({RateLine(d, "PRB", "EUR", "HUF", 401.5, 401.5, 401.5),
                                          RateLine(d, "PRB", "USD", "HUF", 361.25, 361.25, 361.25)}));
    // Prepare inserted no such row, so it can only come from the import, with the code and name
    // taken from the source.
    EXPECT_TRUE(BankLines(db).contains(QStringLiteral("PRB Próbabank")))
        << BankLines(db).join('|').toStdString();
}

// A second bank whose download is in OTP's format: a row of a table of its own, with its code, captions and
// address, and OTP's reader behind it.
std::shared_ptr<RateSources> TableWithSecondOtpFormatBank(const QString& address) {
    auto sources = std::make_shared<RateSources>(StandardRateSources());
    SourceInfo info{QStringLiteral("ABC"),
                    QStringLiteral("ABC Bank (ABC)"),
                    QStringLiteral("ABC Bank Zrt."),
                    QStringLiteral("ABC Bank"),
                    {QStringLiteral("Deviza"), QStringLiteral("Valuta"), QStringLiteral("Csekk")},
                    false,
                    false,
                    {}};
    info.answersRange = true;
    sources->Add(std::make_shared<OtpSource>(info, SourceAddress{address, {}}));
    return sources;
}

// The stand-in's download, asked for as the second bank's own address (so its requests tell it apart).
QString SecondBankAddress(const bankfixture::OtpFixtureServer& otp) {
    return otp.url() + QStringLiteral("&bank=ABC");
}

bool AskedAsTheSecondBank(const bankfixture::OtpFixtureServer& otp) {
    const auto requests = otp.requests();
    return !requests.isEmpty() && requests.last().target.contains("bank=ABC");
}

// Interactive: the window offers the bank, and its code as a new one, since the business system has no
// row of it; choosing that code registers the bank's row as an unattended run does.
TEST_F(SourcesTest, SecondBankInOtpsFormatIsOneRowOfTheTableInTheWindow) {
    TestBusinessDatabase db("sources_second_otp_window");
    Prepare(db);
    RunContext context = Context(db, false, {});
    context.sources = TableWithSecondOtpFormatBank(SecondBankAddress(banks_->otp));
    banks_->otp.clearRequests();
    QTemporaryDir dir;
    {
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
        form.show();
        QApplication::processEvents();
        auto* bank = form.findChild<TRadioGroup*>("bank");
        ASSERT_EQ(bank->count(), 4);
        EXPECT_EQ(bank->items().last(), QStringLiteral("ABC Bank (ABC)"));
        bank->setItemIndex(3);
        auto* banks = form.findChild<QComboBox*>("banks");
        // Not chosen by itself: the user decides whether the rates go under a new code.
        EXPECT_EQ(banks->currentIndex(), -1);
        ASSERT_EQ(banks->count(), 3);
        EXPECT_EQ(banks->itemText(2), QStringLiteral("ABC   - ABC Bank Zrt. (új)"));
        EXPECT_FALSE(form.findChild<QPushButton*>("NextButton")->isEnabled());
        banks->setCurrentIndex(2);
        emit banks->activated(2);
        ASSERT_TRUE(form.findChild<QPushButton*>("NextButton")->isEnabled());
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(AskedAsTheSecondBank(banks_->otp));
        QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
        ASSERT_GE(list->rowCount(), 1);
        EXPECT_EQ(Row(form, 0).first(), QStringLiteral("EUR"));
        ASSERT_TRUE(list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        form.close();
    }
    const QStringList lines = RateLines(db);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(" ABC EUR/HUF ")) << lines[0].toStdString();
    EXPECT_TRUE(BankLines(db).contains(QStringLiteral("ABC ABC Bank Zrt.")))
        << BankLines(db).join('|').toStdString();
    // Its ticks are remembered in its own section.
    QFile ini(dir.filePath("arfolyam.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[ABC Bank]"));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// Unattended, "/bABC" picks the second bank: its own download, its rows under its own code, registered.
TEST_F(SourcesTest, SecondBankInOtpsFormatRunsUnattended) {
    TestBusinessDatabase db("sources_second_otp_silent");
    Prepare(db);
    RunContext context = Context(db, true, QStringLiteral("abc"));
    context.sources = TableWithSecondOtpFormatBank(SecondBankAddress(banks_->otp));
    banks_->otp.clearRequests();
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    RunUnattended(form);
    ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
    EXPECT_TRUE(AskedAsTheSecondBank(banks_->otp));
    const QStringList lines = RateLines(db);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) EXPECT_TRUE(line.contains(" ABC ")) << line.toStdString();
    EXPECT_TRUE(BankLines(db).contains(QStringLiteral("ABC ABC Bank Zrt.")))
        << BankLines(db).join('|').toStdString();
}

// The errors of a second bank in OTP's format name that bank and point at its own download, not at OTP.
TEST_F(SourcesTest, SecondBankInOtpsFormatIsNamedInItsOwnErrors) {
    const QList<QByteArray> lines = BankServers::OtpCsv().split('\n');
    const QByteArray header = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n';
    const struct {
        const char* name;
        bool catchUp;
        QByteArray csv;
        QString entryPart;
    } cases[] = {
        {"a current download without a rate", false, header,
         RateSession::kAnalysisErrorMessage + QStringLiteral("\n\n") +
             OtpReader::Address(SecondBankAddress(banks_->otp), Today())},
        {"a range whose row tells no day", true, header + "EUR;nem dátum;1;401,25;;;;;393,22;409,28;1\r\n",
         QStringLiteral("A(z) ABC időszakra szóló letöltésében a(z) EUR egyik sorának")},
    };
    const auto restore = qScopeGuard([] { banks_->otp.setCsv(BankServers::OtpCsv()); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db("sources_second_otp_errors");
        Prepare(db);
        const QList<QStringList> before = db.snapshot();
        banks_->otp.setCsv(c.csv);
        RunContext context = Context(db, true, QStringLiteral("ABC"));
        context.options.CatchUp = c.catchUp;
        context.sources = TableWithSecondOtpFormatBank(SecondBankAddress(banks_->otp));
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        ASSERT_EQ(form.PageIndex(), pgErrorFinish);
        const QStringList entries = ErrorEntries(ErrorMemo(form));
        ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(entries[0].contains(c.entryPart)) << entries[0].toStdString();
        EXPECT_FALSE(entries[0].contains(QStringLiteral("OTP"))) << entries[0].toStdString();
        EXPECT_FALSE(entries[0].contains(QStringLiteral("otpbank"))) << entries[0].toStdString();
        EXPECT_EQ(db.snapshot(), before);
        form.close();
    }
}

// The new row goes to the end of the download, away from the first EUR row. Of its prices the
// tests expect 402,10 as middle, 394,06 as buying and 410,14 as selling rate; the other two pairs
// must not show up.
QByteArray VersionedOtpCsv() {
    QByteArray csv = BankServers::OtpCsv();
    // EUR's second version of the day, later in the download than the first.
    csv += "EUR;###TODAY### 11:45;1;402,10;385,00;419,50;391,00;413,40;394,06;410,14;2\r\n";
    return csv;
}

// The review list showed both versions of EUR and the import wrote the second's prices under the first's
// time: now the list shows one EUR, the latest, and the import writes exactly that.
TEST_F(SourcesTest, OtpVersionsReviewedAndWrittenAsOne) {
    banks_->otp.setCsv(VersionedOtpCsv());
    const auto restore = qScopeGuard([] { banks_->otp.setCsv(BankServers::OtpCsv()); });
    const QString at1145 = OtpRateDate().replace("07:00:00", "11:45:00");
    {
        TestBusinessDatabase db("sources_otp_versions");
        Prepare(db);
        const RunContext context = Context(db, false, {});
        QTemporaryDir dir;
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.SetRateSelectionFile(dir.filePath("arfolyam.ini"));
        form.show();
        QApplication::processEvents();
        form.findChild<TRadioGroup*>("bank")->setItemIndex(1);
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();
        QAbstractItemModel* list = form.findChild<QTreeView*>("ListView")->model();
        ASSERT_EQ(list->rowCount(), 4);
        // The rows' validity times differ: each row shows the time it is written with, the caption the day.
        EXPECT_EQ(Row(form, 0), QStringList({"EUR", "1", "402.10", "410.14", "394.06", "11:45"}));
        EXPECT_EQ(Row(form, 1).last(), QStringLiteral("07:00"));
        EXPECT_EQ(form.findChild<QLabel*>("DateTimeLabel")->text(), RateDayCaption(Today()));
        ASSERT_TRUE(list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        form.close();
        EXPECT_EQ(RateLines(db),
                  QStringList({RateLine(at1145, "OTP", "EUR", "HUF", 410.14, 394.06, 402.10)}));
    }
    {
        TestBusinessDatabase db("sources_otp_versions_silent");
        Prepare(db);
        const RunContext context = Context(db, true, QStringLiteral("OTP"));
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
        const QStringList lines = RateLines(db);
        EXPECT_TRUE(lines.contains(RateLine(at1145, "OTP", "EUR", "HUF", 410.14, 394.06, 402.10)))
            << lines.join('\n').toStdString();
        for (const QString& line : lines) EXPECT_FALSE(line.contains("409.28")) << line.toStdString();
    }
}

// A history answer holding a day outside the asked range once wrote that day: now it is refused, naming
// the day and the range, and nothing is written, interactive or unattended.
TEST_F(SourcesTest, HistoryAnswerOutsideTheRangeIsRefused) {
    // Built with the program's own date functions, so the text matches the error message whatever
    // day the test runs.
    const QString range =
        QStringLiteral("%1 - %2").arg(DateToStr(FirstDayOfHistoryRange(Today())), DateToStr(Today()));
    {
        TestBusinessDatabase db("sources_range_window");
        Prepare(db);
        // Taken after Prepare, so the later comparison shows that the refused import left no row
        // behind, not even a newly registered bank.
        const QList<QStringList> before = db.snapshot();
        const RunContext context = Context(db, false, {});
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        form.show();
        QApplication::processEvents();
        form.findChild<TRadioGroup*>("bank")->setItemIndex(0);
        form.findChild<QCheckBox*>("cbQueryExchangeHistory")->setChecked(true);
        Next(form);
        ASSERT_EQ(form.PageIndex(), pgHistorySettings) << ErrorMemo(form).toStdString();
        Next(form);  // this year, every currency: the stand-in answers January 2025
        ASSERT_EQ(form.PageIndex(), pgErrorFinish);
        const QStringList entries = ErrorEntries(ErrorMemo(form));
        // The whole answer is refused with a single entry, not one for each stray day.
        ASSERT_EQ(entries.size(), 1) << ErrorMemo(form).toStdString();
        EXPECT_TRUE(entries[0].contains("2025.01.02")) << entries[0].toStdString();
        EXPECT_TRUE(entries[0].contains(range)) << entries[0].toStdString();
        EXPECT_EQ(db.snapshot(), before);
        form.close();
    }
    {
        TestBusinessDatabase db("sources_range_silent");
        Prepare(db);
        const QList<QStringList> before = db.snapshot();
        RunContext context = Context(db, true, QStringLiteral("MNB"));
        // Context never asks for history, so it is switched on here, before RateWork is built.
        context.options.QueryHistory = true;
        RateWork work(context);
        TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
        RunUnattended(form);
        EXPECT_EQ(form.PageIndex(), pgErrorFinish);
        EXPECT_TRUE(ErrorMemo(form).contains(range)) << ErrorMemo(form).toStdString();
        EXPECT_EQ(db.snapshot(), before);
    }
}

// Asked-for currencies the answer does not carry are named above the review list; the others are written.
TEST_F(SourcesTest, CurrenciesMissingFromAHistoryAnswerAreNamedAboveTheList) {
    TestBusinessDatabase db("sources_missing");
    Prepare(db);
    const RunContext context = Context(db, false, {});
    RateWork work(context);
    TCurrencyExchangeQueryMainForm form(work, context, dialogs_);
    form.show();
    QApplication::processEvents();
    form.findChild<TRadioGroup*>("bank")->setItemIndex(0);
    form.findChild<QCheckBox*>("cbQueryExchangeHistory")->setChecked(true);
    Next(form);
    ASSERT_EQ(form.PageIndex(), pgHistorySettings) << ErrorMemo(form).toStdString();
    // The range is narrowed to the days the server answers; with the default range the answer
    // would be refused, as in the test above.
    form.findChild<QLineEdit*>("meFromDate")->setText("2025.01.02");
    form.findChild<QLineEdit*>("meToDate")->setText("2025.01.03");
    Next(form);  // EUR, GBP and USD asked for; the answer has no GBP
    ASSERT_EQ(form.PageIndex(), pgSettings) << ErrorMemo(form).toStdString();
    auto* note = form.findChild<QLabel*>("ReviewNoteLabel");
    ASSERT_NE(note, nullptr);
    // isVisibleTo asks whether the label would show within the form, so the check does not depend
    // on the window really being on screen.
    EXPECT_TRUE(note->isVisibleTo(&form));
    EXPECT_EQ(note->text(), QStringLiteral("Nem érkezett árfolyam: GBP"));
    // Nothing is ticked before this step: the reviewed history rates are imported as they stand.
    Next(form);
    ASSERT_EQ(form.PageIndex(), pgFinished) << ErrorMemo(form).toStdString();
    EXPECT_EQ(RateLines(db).size(), 3);
    // The missing currency is reported by the note alone; a message box would have been recorded
    // here.
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    form.close();
}

}  // namespace
