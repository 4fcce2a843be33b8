// Bank and currency lists read from the business database, and the report of a connection that fails.

#include <gtest/gtest.h>

#include "AppError.h"
#include "BankLists.h"
#include "CurrentRateImport.h"
#include "ImportTestSupport.h"
#include "VkConnectionImpl.h"

namespace {

// Holds no shared state: each test creates its own database under its own name, so none depends on
// what another left behind.
class ListsTest : public ::testing::Test {};

// A code of more than five characters used to read back cut to five: the imports then wrote rates under a
// bank that VHELY does not hold.
TEST(BankListItemTest, PadsCodeToFiveAndReadsItBackWhole) {
    // A short code is padded to five characters and followed by " - ", which puts three spaces
    // before the hyphen for MNB. Reading back has to stop at the first hyphen with spaces around
    // it: "R-B" contains a bare hyphen, and two of the names contain " - " themselves. Spaces
    // around code and name are dropped, so " OTP " reads back as "OTP".
    struct Case {
        QString code, name, item, readBack;
    } cases[] = {
        {"MNB", "Magyar Nemzeti Bank", "MNB   - Magyar Nemzeti Bank", "MNB"},
        {"SOPBA", "Sopron Bank", "SOPBA - Sopron Bank", "SOPBA"},
        {"KHBANK", "K&H Bank", "KHBANK - K&H Bank", "KHBANK"},
        {"ABCDEFGHIJ", "Tíz betű - bank", "ABCDEFGHIJ - Tíz betű - bank", "ABCDEFGHIJ"},
        {" OTP ", "  OTP Bank  ", "OTP   - OTP Bank", "OTP"},
        {"R-B", "Bank - Kft.", "R-B   - Bank - Kft.", "R-B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BankListItem(c.code, c.name), c.item) << c.code.toStdString();
        EXPECT_EQ(BankCodeOfItem(c.item), c.readBack) << c.code.toStdString();
    }
}

// The whole text is compared, line breaks included. The variants differ in the breaks and in the
// space after "Adatbázis:" as well as in the computer's name, so they cannot be merged into one
// template without changing a text expected here.
TEST(ConnectionFailureReportTest, TwoVariantsByServerName) {
    // An empty server name means the local machine, which the report calls "Sajátgép".
    ConnectionTarget local{QString(), "C:\\DATA\\CEG.FDB", "SYSDBA", "x", nullptr};
    EXPECT_EQ(ConnectionFailureReport(local, "unavailable database"),
              QStringLiteral("Hiba történt az adatbázishoz való csatlakozás közben!\r\n\r\n"
                             "Számitógép: Sajátgép\r\nAdatbázis: C:\\DATA\\CEG.FDB\r\n\r\n"
                             "Hibaüzenet: unavailable database"));
    ConnectionTarget remote{"SRV01", "D:\\CEG.FDB", "SYSDBA", "x", nullptr};
    EXPECT_EQ(ConnectionFailureReport(remote, "unavailable database"),
              QStringLiteral("Hiba történt az adatbázishoz való csatlakozás közben!\r\n\n"
                             "Számitógép: SRV01\r\nAdatbázis:D:\\CEG.FDB\r\n\n"
                             "Hibaüzenet: unavailable database"));
}

TEST_F(ListsTest, BankListInOrderOfCode) {
    TestBusinessDatabase db("lists_banks");
    // The banks are inserted in reverse order of code, so a list that merely followed insertion
    // would fail. The spaces around the K&H name must not reach the item.
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('SOPBA', 'Sopron Bank')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('KHBANK', '  K&H Bank ')");
    RecordingHost host;
    const QStringList items = LoadBankList(db.target(), host.result);
    EXPECT_EQ(items,
              QStringList({"KHBANK - K&H Bank", "MNB   - Magyar Nemzeti Bank", "SOPBA - Sopron Bank"}));
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join('\n').toStdString();
    EXPECT_TRUE(host.result.ok());
}

// The code read back from an item of the list is the code the import registers and writes under.
TEST_F(ListsTest, CodeReadBackFromEachItemIsTheCodeTheImportWrites) {
    TestBusinessDatabase db("lists_bank_codes");
    // Kept in alphabetical order, because the list comes back in order of code and items[k] is
    // matched with codes[k].
    const QStringList codes = {"ABCDEFGHIJ", "KHBANK", "MNB", "SOPBA"};
    for (const QString& code : codes)
        db.exec(QStringLiteral("INSERT INTO VHELY (KOD, NEV) VALUES ('%1', 'Bank %1')").arg(code));
    db.exec("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'Magyar forint', 2)");
    RecordingHost host;
    const QStringList items = LoadBankList(db.target(), host.result);
    // The loop below indexes codes by the position in items, so a difference in size has to end
    // the test here.
    ASSERT_EQ(items.size(), codes.size());
    auto mnb = MnbRates({{"EUR", EncodeDate(2025, 3, 14), 398, 402, 400}});
    for (int k = 0; k < items.size(); ++k) {
        SCOPED_TRACE(items[k].toStdString());
        EXPECT_EQ(BankCodeOfItem(items[k]), codes[k]);
        TestCurrentChoices choices;
        // The bank stays MNB in every pass; only bankCode changes, and that is the value expected
        // in the BANK column.
        choices.bank = QStringLiteral("MNB");
        choices.bankCode = BankCodeOfItem(items[k]);
        choices.reviewRows = {{"EUR", true}};
        InsertCurrentRates(db.target(), host, host.result, choices, mnb.get(), {});
    }
    EXPECT_TRUE(host.result.errors.isEmpty()) << host.result.errors.join('\n').toStdString();
    QStringList written;
    for (const QStringList& row : db.query("SELECT BANK FROM ARFOLYAM ORDER BY BANK"))
        written << row.join(' ');
    // Each pass writes one EUR rate, so the sorted BANK column must equal the list of codes: one
    // row for each bank, with no code shortened and none written twice.
    EXPECT_EQ(written, codes);
    EXPECT_EQ(db.query("SELECT KOD FROM VHELY").size(), codes.size()) << "no bank registered anew";
}

// A table without banks is not an error: the list is simply empty and nothing is reported, unlike
// a connection that fails.
TEST_F(ListsTest, EmptyBankTableGivesNoItems) {
    TestBusinessDatabase db("lists_nobanks");
    RecordingHost host;
    EXPECT_TRUE(LoadBankList(db.target(), host.result).isEmpty());
    EXPECT_TRUE(host.result.errors.isEmpty());
}

TEST_F(ListsTest, HistoryCurrenciesUpperCasedThreeLettersWithoutHuf) {
    TestBusinessDatabase db("lists_currencies");
    // "eur" must come out as "EUR", "EURO" is dropped for its four letters, and HUF is dropped in
    // either case, so the comparison with HUF must not depend on how the code was typed.
    for (const char* code : {"eur", "HUF", "huf", "EURO", "USD"})
        db.exec(QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', 'x', 2)").arg(code));
    RecordingHost host;
    QStringList codes = LoadHistoryCurrencyList(db.target(), host, host.result);
    codes.sort();  // the order is the database's order of KOD
    EXPECT_EQ(codes, QStringList({"EUR", "USD"}));
    EXPECT_EQ(host.marks, QStringList({"run 1", "done 1"}));
    EXPECT_TRUE(host.result.errors.isEmpty());
}

// The access layer's one box is the run's: when every registration in LOCKUSER fails, the connection
// shows the target's box once and the list still loads.
TEST_F(ListsTest, RegistrationFailureShowsTheTargetsBox) {
    // The failure is provoked by a computer name that does not fit the one-character USERNAME
    // column created below. A name of one character would fit, and there would be no error to
    // observe.
    if (GetLocalComputerName().size() < 2) GTEST_SKIP() << "computer name too short to overflow the column";
    TestBusinessDatabase db("lists_lockuser");
    db.exec("DROP TABLE LOCKUSER");
    db.exec(
        "CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL PRIMARY KEY, USERNAME VARCHAR(1), APPID SMALLINT, "
        "REMOTEADDR VARCHAR(255), KORVENUSERNAME VARCHAR(25), MONATTID INTEGER)");
    // The new table does not inherit the grants of the dropped one. Without this the registration
    // could fail for lack of rights instead of for the column's width.
    db.exec("GRANT ALL ON LOCKUSER TO PUBLIC");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    QStringList boxes;
    ConnectionTarget target = db.target();
    // The lambda holds boxes by reference, so boxes has to live as long as the target can call it.
    target.registrationErrorBox = [&](const QString& text) { boxes << text; };
    RecordingHost host;
    EXPECT_EQ(LoadBankList(target, host.result), QStringList{"MNB   - Magyar Nemzeti Bank"});
    // A failed registration goes to the box only; it neither counts as an error of the run nor
    // stops the list from loading.
    EXPECT_TRUE(host.result.ok()) << host.result.errors.join('\n').toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Váratlan hiba történt adatbázis csatlakozásakor! Hiba szövege: "))
        << boxes[0].toStdString();
}

// The run's standard texts reach the access layer through the target: the connection a step opens, its
// query and the connection's own one-line query report a missing field in the target's texts; a target
// given none reads English.
TEST_F(ListsTest, OpenedConnectionReportsInTheTargetsStandardTexts) {
    TestBusinessDatabase db("lists_texts");
    db.exec("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')");
    const struct {
        const char* name;
        TStandardTexts texts;
        const char* expected;
    } cases[] = {
        {"none", TStandardTexts(), "Field 'KODX' not found"},
        {"Hungarian", TStandardTexts::Hungarian(), " A 'KODX' mező nem létezik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionTarget target = db.target();
        target.standardTexts = c.texts;
        WorkResult report;
        BusinessDatabase business = OpenBusinessDatabase(target, report, true);
        ASSERT_TRUE(business.connected) << report.errors.join('\n').toStdString();
        // Two separate query objects are checked, the one opened with the business database and
        // the connection's own, since the target's texts have to reach both.
        for (TvkQuery* q : {business.query.get(), &business.database->vkSQL()}) {
            q->setSQL(QStringLiteral("SELECT KOD FROM VHELY"));
            q->open();
            q->First();
            // Reading an existing field first shows that the query itself works, so the exception
            // below can only be about the missing field.
            EXPECT_EQ(q->FieldByName(QStringLiteral("KOD")).AsString(), QStringLiteral("MNB"));
            try {
                q->FieldByName(QStringLiteral("KODX"));
                ADD_FAILURE() << "no such field";
            } catch (const AppError& e) {
                // The match is exact, including the space at the start of the Hungarian text.
                EXPECT_EQ(e.message(), QString::fromUtf8(c.expected));
            }
            q->Close();
        }
    }
}

TEST_F(ListsTest, FailedConnectionIsReportedOnceAndTheListLoadFails) {
    TestBusinessDatabase db("lists_noconnect");
    // Each case spoils one setting, the password or the port. The stopped server is imitated with
    // a port from FreePort(), so the server the other tests use is left running.
    struct Case {
        const char* what;
        QString port, password;
    } cases[] = {
        {"wrong password", QString(), "not-the-password"},
        {"server stopped", QString::number(FreePort()), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConnectionTarget target = db.target(TestServerSettings(c.port, c.password));
        RecordingHost host;
        EXPECT_ANY_THROW(LoadBankList(target, host.result));
        // LoadBankList is not given the host, so the single mark checked at the end comes from
        // this call.
        EXPECT_ANY_THROW(LoadHistoryCurrencyList(target, host, host.result));
        // Both loads report into the same result, so two errors mean exactly one for each, even
        // though each load also throws.
        ASSERT_EQ(host.result.errors.size(), 2);
        EXPECT_FALSE(host.result.ok());
        // The start of the local variant of the report, with this database's path. The text after
        // it is the server's own and differs from case to case, so only its presence is checked.
        const QString head = QStringLiteral(
                                 "Hiba történt az adatbázishoz való csatlakozás közben!\r\n\r\n"
                                 "Számitógép: Sajátgép\r\nAdatbázis: ") +
                             db.path() + QStringLiteral("\r\n\r\nHibaüzenet: ");
        for (const QString& text : host.result.errors) {
            EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
            EXPECT_GT(text.size(), head.size()) << "the server's message is missing";
        }
        // The currency list's step stays marked running after the failure.
        EXPECT_EQ(host.marks, QStringList({"run 1"}));
    }
}

}  // namespace
