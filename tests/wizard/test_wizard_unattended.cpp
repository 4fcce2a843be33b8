/*
 * Drives the wizard window through whole runs against a scripted set of work steps and checks what
 * the user, the import and the ini file get from them. The fixtures' "options" and "work" are
 * filled in first, then Create() builds a window from them, so a test that loops over cases builds
 * a fresh window each time. The unattended tests show the window and wait for it to hide or reach
 * a page, while the interactive ones press Next() and edit ticks themselves. "work.calls" records
 * the steps in the order they ran. The ini file outlives a window within a test, which is how one
 * run's ticks reach the next.
 */
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <algorithm>

#include "IniFile.h"
#include "ScheduledRun.h"
#include "WizardFixture.h"

namespace {

// Records how long after the import began the window was hidden.
class CloseWatch : public QObject {
  public:
    // The filter sits on the watched window, so its events pass through eventFilter() before the
    // window handles them. Both the window and the clock must exist before the watch is built.
    CloseWatch(QWidget* w, const QElapsedTimer& clock) : clock_(clock) { w->installEventFilter(this); }
    // -1 means no hide has been seen yet; a real reading is 0 or more, so a test can tell the two
    // apart.
    qint64 closedAfterMs = -1;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only the first hide counts: once a time is stored the value is no longer negative, and a
        // later hide, such as one during teardown, cannot replace it.
        if (e->type() == QEvent::Hide && closedAfterMs < 0) closedAfterMs = clock_.elapsed();
        // Returning false passes the event on; true would swallow it and change how the window
        // under test behaves.
        return false;
    }

  private:
    // Held by reference because the clock is started by the import, after the watch is built; a
    // copy would miss that start.
    const QElapsedTimer& clock_;
};

class UnattendedTest : public WizardTest {
  protected:
    // The base fixture is set up first, and Silent is added on top before a test creates its
    // window.
    void SetUp() override {
        WizardTest::SetUp();
        options.Silent = true;
    }
    // Shows the window the way start-up does; the whole run happens on its first activation.
    void Run() {
        // Bank code, switches and scripted outcomes have to be set before this call, since showing
        // the window can start the run at once.
        Create();
        form->show();
    }
};

TEST_F(UnattendedTest, CurrentRunGoesStraightToImportAndClosesAfterTwoAndAHalfSeconds) {
    options.BankCode = QStringLiteral("MNB");
    // Watching before the window is shown: a window system may activate it, and so run it, at once.
    Create();
    CloseWatch watch(form.get(), work.importClock);
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 15000)) << "the window did not close";
    EXPECT_EQ(work.calls, (QStringList{"LoadBankList", "FetchCurrentRates", "InsertCurrentRates"}));
    // Rules out the -1 of a hide that was never seen, so that the next check compares a real time.
    ASSERT_GE(watch.closedAfterMs, 0);
    // The bound lies half a second under the nominal 2.5 seconds, which leaves room for timer
    // inaccuracy while still catching a window that closes straight after the import.
    EXPECT_GE(watch.closedAfterMs, 2000) << "closed before the wait was over";
    EXPECT_EQ(form->PageIndex(), pgFinished);
    EXPECT_FALSE(Button("CancelButton")->isEnabled());
    EXPECT_TRUE(work.importChoices.silent);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(IniPath()));  // no stored selection read or written
}

TEST_F(UnattendedTest, StoredSelectionIsNeitherReadNorWritten) {
    {
        IniFile ini(IniPath());
        // A stored "1" would tick EUR if the run read the section, so the empty review rows below
        // have something to disprove.
        ini.writeString(QStringLiteral("Magyar Nemzeti Bank"), QStringLiteral("EUR"), QStringLiteral("1"));
        ASSERT_TRUE(ini.save());
    }
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed here and opened again after the run, so that the second readAll() starts at the
    // beginning of whatever the file then holds.
    f.close();
    options.BankCode = QStringLiteral("MNB");
    Run();
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 15000));
    // The import gets the four fetched rates and no ticks: an unattended run builds no review list, so no
    // stored tick can reach it.
    ASSERT_EQ(work.importChoices.rates.size(), 4);
    EXPECT_TRUE(work.importChoices.reviewRows.isEmpty());
    EXPECT_EQ(List("ListView")->model()->rowCount(), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(UnattendedTest, StaysOpenOnErrorFinish) {
    options.BankCode = QStringLiteral("MNB");
    work.fetch = Outcome::ReportError;
    Run();
    ASSERT_TRUE(WaitUntil([&] { return form->PageIndex() == pgErrorFinish; }, 5000));
    // The condition never holds, so this uses up its full 3000 ms, against a close delay of about
    // 2500 ms; its result is of no interest.
    WaitUntil([] { return false; }, 3000);  // longer than the close delay of a finished run
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ButtonState(), (Buttons{false, false, true, "Kilépés"}));
    // InsertCurrentRates is absent: a failed fetch ends the run before anything is imported.
    EXPECT_EQ(work.calls, (QStringList{"LoadBankList", "FetchCurrentRates"}));
    EXPECT_EQ(form->ExitStatus(), 0);  // without "/exitcode" the status says nothing
}

// With "/exitcode" a failed unattended run closes by itself like a finished one, and its status names
// the kind of the first error.
TEST_F(UnattendedTest, ScheduledRunClosesOnErrorFinishWithTheStatusOfTheFirstError) {
    const struct {
        const char* name;
        // One scripted outcome for each step, in the order the run takes them: bank list, rates
        // from the bank, database import.
        Outcome bankLoad, fetch, import;
        int status;
        // Checked apart from the status because the two can disagree: "bank list only" ends on
        // pgFinished and still reports esDatabase.
        int finalPage;
    } cases[] = {
        {"finished", Outcome::Success, Outcome::Success, Outcome::Success, esFinished, pgFinished},
        {"bank reported", Outcome::Success, Outcome::ReportError, Outcome::Success, esBank, pgErrorFinish},
        {"bank thrown", Outcome::Success, Outcome::ThrowStdException, Outcome::Success, esBank,
         pgErrorFinish},
        {"database", Outcome::Success, Outcome::Success, Outcome::ReportError, esDatabase, pgErrorFinish},
        {"database thrown", Outcome::Success, Outcome::Success, Outcome::ThrowAppError, esDatabase,
         pgErrorFinish},
        {"data", Outcome::Success, Outcome::Success, Outcome::ThrowDataError, esData, pgErrorFinish},
        // The first error decides, and a run that went on to Finished after it is no success.
        {"bank list, then bank", Outcome::ReportError, Outcome::ReportError, Outcome::Success, esDatabase,
         pgErrorFinish},
        {"bank list only", Outcome::ReportError, Outcome::Success, Outcome::Success, esDatabase, pgFinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The work object is shared by the cases, so its call list is emptied, and its three
        // outcomes are all set again to keep one case from leaking into the next.
        work.calls.clear();
        work.bankLoad = c.bankLoad;
        work.fetch = c.fetch;
        work.import = c.import;
        options.BankCode = QStringLiteral("MNB");
        // This makes an error finish close the window too; without it the wait below would run out
        // in the failing cases.
        options.ExitCodes = true;
        Run();
        ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 15000)) << "the window did not close";
        EXPECT_EQ(form->PageIndex(), c.finalPage);
        // In "bank list, then bank" the list fails first and gives esDatabase; the failed fetch,
        // which alone would give esBank, no longer changes it.
        EXPECT_EQ(form->ExitStatus(), c.status);
        EXPECT_TRUE(boxes.isEmpty());
    }
}

TEST_F(UnattendedTest, ErrorsAfterAFailedBankListGetTheNextNumbers) {
    options.BankCode = QStringLiteral("MNB");
    work.bankLoad = Outcome::ReportError;
    work.fetch = Outcome::ThrowAppError;
    Run();
    // The page is checked right after this without another wait. That works because the run does
    // its steps within a single activation, so the error page is up by the time the condition is
    // looked at again.
    ASSERT_TRUE(WaitUntil([&] { return work.calls.contains(QStringLiteral("FetchCurrentRates")); }, 5000));
    EXPECT_EQ(form->PageIndex(), pgErrorFinish);
    // Each entry is a number line, the message and a line holding one space. The failed bank list
    // takes number 1 although the run went on after it, so the failed fetch gets 2.
    EXPECT_EQ(Memo(), QStringLiteral("[Hibaüzenet sorszáma: 1]\nAz adatbázis nem érhető el (bankok)\n \n"
                                     "[Hibaüzenet sorszáma: 2]\nA bank szervere nem válaszol\n "));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(UnattendedTest, CommandLineRateChoicesWinOverTheBanksDefaults) {
    const struct {
        const char* bankCode;
        // Position in the bank's list of rate types. -1 stands for no choice and gives item 0; a
        // number past the end gives the last item, so 5 becomes 2 for OTP and 2 becomes 0 for MNB.
        int rateTypeIndex;
        bool onlyMiddle;
        int bank, rateType;  // items of "bank" (MNB 0, OTP 1) and "tipus"
        // Differs from onlyMiddle for MNB alone, where the box is ticked although the option is
        // false.
        bool middleTicked;
    } cases[] = {
        {"OTP", 2, true, 1, 2, true},
        {"otp", 1, false, 1, 1, false},
        {"CITI", 5, false, 1, 2, false},  // CITI works on OTP; rate type clamped to the last
        {"MKB", -1, false, 1, 0, false},
        {"MNB", 2, false, 0, 0, true},  // MNB has one rate type and middle rates only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bankCode) + " " + std::to_string(c.rateTypeIndex));
        work.calls.clear();
        options.BankCode = QString::fromUtf8(c.bankCode);
        options.RateTypeIndex = c.rateTypeIndex;
        options.OnlyMiddleRate = c.onlyMiddle;
        options.CreateMissingCurrencies = true;
        options.CreateReversedRates = true;
        Create();  // not shown: the presets are in place before the first activation
        // Still on the welcome page, which shows that the values below come from creating the
        // window and not from a run.
        EXPECT_EQ(form->PageIndex(), pgWelcome);
        EXPECT_EQ(Bank()->itemIndex(), c.bank);
        EXPECT_EQ(Tipus()->itemIndex(), c.rateType);
        EXPECT_EQ(Check("cbOnlyMiddleExchangeRate")->isChecked(), c.middleTicked);
        EXPECT_TRUE(Check("cbCreateNonExistsCurrencies")->isChecked());
        EXPECT_TRUE(Check("cbCreateReversedExchanges")->isChecked());
        EXPECT_FALSE(Check("cbQueryExchangeHistory")->isChecked());
        // A current-rate run leaves the bank code to the import's fixed codes.
        EXPECT_EQ(Banks()->currentIndex(), -1);
    }
}

TEST_F(UnattendedTest, HistoryRunPreselectsTheBankAndImportsEveryCurrency) {
    options.BankCode = QStringLiteral("MNB");
    options.QueryHistory = true;
    Run();
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 15000));
    // A history run loads the currency list and queries the range where a current run fetches
    // rates, and it ends in its own insert step.
    EXPECT_EQ(work.calls,
              (QStringList{"LoadBankList", "LoadHistoryCurrencyList", "QueryHistory", "InsertHistoryRates"}));
    EXPECT_EQ(Banks()->currentText(), QStringLiteral("MNB   - Magyar Nemzeti Bank"));
    EXPECT_TRUE(Check("cbQueryExchangeHistory")->isChecked());
    EXPECT_EQ(work.historyChoices.currencies, work.historyCurrencies);  // every currency, ticked or not
    // With no dates given the range runs from 1 January of the current year to today: on 14 March
    // it is 1 January to 14 March. DatePart drops the time of day from the end.
    EXPECT_EQ(work.historyChoices.from, EncodeDate(DateOf(Today()).year(), 1, 1));
    EXPECT_EQ(work.historyChoices.to, DatePart(Today()));
    EXPECT_EQ(work.historyImportChoices.bankCode, QStringLiteral("MNB"));
    EXPECT_TRUE(boxes.isEmpty());
}

// --- remembered ticks ---------------------------------------------------------------------------------

class RateSelectionWindowTest : public WizardTest {
  protected:
    // One interactive current-rate run of a bank up to the review page.
    void ReachReview(const char* bank) {
        // A new window for each call, so a second call in the same test acts as the next run and
        // can learn of earlier ticks only from the ini file.
        Create();
        ChooseBank(bank);
        Next();
        ASSERT_EQ(form->PageIndex(), pgSettings);
    }
    // Column 0 of each row, from the top down; this is also the order in which SetTicks and Ticks
    // take their flags.
    QStringList Captions() {
        QStringList out;
        for (int k = 0; k < List("ListView")->model()->rowCount(); ++k) out << Cell(List("ListView"), k, 0);
        return out;
    }
};

TEST_F(RateSelectionWindowTest, TicksComeBackOnTheNextRunOfTheSameBank) {
    ReachReview("MNB");
    ASSERT_EQ(Captions(), (QStringList{"EUR", "USD", "CHF", "JPY"}));
    SetTicks("ListView", {true, true, false, false});
    // Leaving the review page saves the ticks and runs the import.
    Next();
    ASSERT_EQ(form->PageIndex(), pgFinished);

    IniFile ini(IniPath());
    ASSERT_TRUE(ini.load());
    const QString mnb = QStringLiteral("Magyar Nemzeti Bank");
    // Unticked currencies are stored as well, with "0", so the section lists the whole review page
    // in its order.
    EXPECT_EQ(ini.keys(mnb), (QStringList{"EUR", "USD", "CHF", "JPY"}));
    EXPECT_EQ(ini.readString(mnb, "EUR"), "1");
    EXPECT_EQ(ini.readString(mnb, "USD"), "1");
    EXPECT_EQ(ini.readString(mnb, "CHF"), "0");
    EXPECT_EQ(ini.readString(mnb, "JPY"), "0");

    ReachReview("MNB");
    EXPECT_EQ(Ticks("ListView"), (QList<bool>{true, true, false, false}));
}

TEST_F(RateSelectionWindowTest, BanksKeepSeparateSelectionsAndSectionMirrorsTheList) {
    work.AddOtp(QStringLiteral("EUR"), 1, 400, 390);
    work.AddOtp(QStringLiteral("CHF"), 1, 420, 410);
    ReachReview("MNB");
    SetTicks("ListView", {false, true, false, false});
    Next();

    ReachReview("OTP");
    // MNB's ticks are already in the file here, so a selection shared between banks would show up
    // as a ticked row.
    EXPECT_EQ(Ticks("ListView"), (QList<bool>{false, false}));  // nothing stored for OTP yet
    SetTicks("ListView", {true, false});
    Next();

    // The central bank drops JPY: its key disappears from the section.
    work.mnb.reset();
    work.AddMnb(QStringLiteral("EUR"), 1, 400.5);
    work.AddMnb(QStringLiteral("USD"), 1, 360.25);
    ReachReview("MNB");
    // EUR was stored as 0 and USD as 1; ticks are matched by currency code, whatever else has left
    // the list.
    EXPECT_EQ(Ticks("ListView"), (QList<bool>{false, true}));
    Next();

    IniFile ini(IniPath());
    ASSERT_TRUE(ini.load());
    // The section held four keys after the first run and is written anew from the two rows now
    // listed, so nothing of the old list stays behind.
    EXPECT_EQ(ini.keys(QStringLiteral("Magyar Nemzeti Bank")), (QStringList{"EUR", "USD"}));
    // Saving MNB a second time leaves the other bank's section as it was.
    EXPECT_EQ(ini.keys(QStringLiteral("Országos TakarékPénztár")), (QStringList{"EUR", "CHF"}));
    EXPECT_EQ(ini.readString(QStringLiteral("Országos TakarékPénztár"), "EUR"), "1");
}

TEST_F(RateSelectionWindowTest, StoredTicksMatchSectionAndKeyWithoutCase) {
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as raw text to fix the letter case and the values. eur=1 and Usd=7 give a tick,
    // chf=no does not, and JPY, which has no key, stays unticked.
    f.write("[MAGYAR NEMZETI BANK]\neur=1\nUsd=7\nchf=no\n");
    f.close();
    ReachReview("MNB");
    EXPECT_EQ(Ticks("ListView"), (QList<bool>{true, true, false, false}));
}

TEST_F(RateSelectionWindowTest, UnwritableFileWarnsAndTheImportStillRuns) {
    // A folder that does not exist cannot take the file, whoever runs the test.
    const QString path = dir.filePath(QStringLiteral("missing/arfolyam.ini"));
    ReachReview("MNB");
    // Changed only once the review list is built, so it is the save, not the reading, that meets
    // the missing folder.
    form->SetRateSelectionFile(path);
    SetTicks("ListView", {true, false, false, false});
    Next();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, mtWarning);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("A kiválasztott devizák nem menthetők: %1").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(form->PageIndex(), pgFinished);
    ASSERT_EQ(work.calls.last(), QStringLiteral("InsertCurrentRates"));
    // The import takes its ticks from the page, so the failed save does not lose the user's choice
    // for this run.
    EXPECT_TRUE(work.importChoices.reviewRows[0].ticked);
}

TEST_F(RateSelectionWindowTest, UnreadableFileIsNotOverwritten) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("arfolyam.ini")));  // a folder where the file should be
    ReachReview("MNB");
    Next();
    // One warning for the whole run, even though the file is wanted both for reading and for
    // saving.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, mtWarning);
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
    EXPECT_EQ(form->PageIndex(), pgFinished);
}

TEST_F(RateSelectionWindowTest, ReviewListShowsOtpPairsOfTheChosenRateType) {
    // The last argument shows up in the pairs below with an offset for each rate type: 1000
    // becomes 1,003 and 1,004 for kRateValuta, 1,005 and 1,006 for kRateCsekk.
    work.AddOtp(QStringLiteral("USD"), 100, 1234.5, 1000);
    const struct {
        int rateType;
        bool onlyMiddle;
        // The expected row, whose length is also the expected column count: five with the pair,
        // three when only the middle rate is wanted.
        QStringList cells;
    } cases[] = {
        {kRateValuta, false, {"USD", "100", "1,234.50", "1,003.00", "1,004.00"}},
        {kRateCsekk, false, {"USD", "100", "1,234.50", "1,005.00", "1,006.00"}},
        {kRateDeviza, true, {"USD", "100", "1,234.50"}},
    };
    for (const auto& c : cases) {
        Create();
        // The bank is chosen before the rate type because the types on offer depend on it: MNB has
        // one, OTP at least three.
        ChooseBank("OTP");
        Tipus()->setItemIndex(c.rateType);
        Check("cbOnlyMiddleExchangeRate")->setChecked(c.onlyMiddle);
        Next();
        ASSERT_EQ(form->PageIndex(), pgSettings);
        QTreeView* list = List("ListView");
        const QAbstractItemModel* model = list->model();
        EXPECT_EQ(model->columnCount(), c.cells.size());
        ASSERT_EQ(model->rowCount(), 1);
        QStringList cells;
        for (int col = 0; col < model->columnCount(); ++col) cells << Cell(list, 0, col);
        EXPECT_EQ(cells, c.cells);
        auto alignment = [&](int col) {
            // The role's value may carry a vertical flag too; the mask keeps the horizontal part,
            // so right-aligned and vertically centred still equals AlignRight.
            return model->index(0, col).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
        };
        EXPECT_EQ(alignment(1), Qt::AlignRight);
        EXPECT_EQ(alignment(0), Qt::AlignLeft);
        // The list's widths, unless the style's fonts make the header's smallest section wider.
        const int narrowest = list->header()->minimumSectionSize();
        // With a smallest section of 60, for example, this column keeps its 75 while the next one
        // grows from 50 to 60.
        EXPECT_EQ(list->columnWidth(0), std::max(75, narrowest));
        EXPECT_EQ(list->columnWidth(1), std::max(50, narrowest));
        // The choice must reach the fetch as the source's own rate type, looked up by the same
        // index that was set in the list.
        EXPECT_EQ(work.fetchChoices.rateType, OtpSource().Info().rateTypes[c.rateType]);
        EXPECT_EQ(work.fetchChoices.onlyMiddle, c.onlyMiddle);
    }
}

}  // namespace
