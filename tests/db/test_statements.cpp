// Statements through the layer: transactions, parameters, fields and text.

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstdlib>
#include <type_traits>

#include "AppError.h"
#include "DbTestSupport.h"
#include "FbClient.h"
#include "StandardTexts.h"

using namespace dbtest;

namespace {

// Tests write through the layer, with q on the connection db, and mostly check through
// fbtest::Query, which is given the database path and not db. That split lets a test tell what is
// committed from what the connection itself sees.
class Statements : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = LoadSettings();
        path = BusinessDatabase(2024);
        db = Connect(settings, QString(), path);
        q.setDatabase(db.get());
        // Tests build on this row: a second 'MNB' is a duplicate key, and a VHELY count of 1 means
        // nothing was added.
        fbtest::Exec(path,
                     QStringLiteral("insert into VHELY (KOD, NEV) values ('MNB', 'Magyar Nemzeti Bank')"));
    }
    // Runs before the members are destroyed, so an open result is closed while db still exists,
    // unless the test itself has freed the connection.
    void TearDown() override { q.Close(); }

    // Does not go through db, so rows in a transaction still open there are not counted: the
    // rollback test gets 0 here while db sees 2. The table name is pasted into the statement, so
    // pass a plain name.
    int Count(const QString& table) {
        return fbtest::Query(path, QStringLiteral("select count(*) from ") + table)[0][0].toInt();
    }
    // Replaces the statement text of q, so a test that reads with q sets its own text afterwards.
    // :middle stands three times but is set once, which gives ELAD, VESZ and KOZEP the same value.
    // Whether the row is committed at once depends on the caller having started a transaction.
    void InsertRate(const QString& dev, double middle, TDateTime dat) {
        q.setSQL(
            QStringLiteral("INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) "
                           "VALUES (:dat,:bank,:dev,'HUF',:middle,:middle,:middle)"));
        q.ParamByName(QStringLiteral("dat")).setAsDateTime(dat);
        q.ParamByName(QStringLiteral("bank")).setAsString(QStringLiteral("MNB"));
        q.ParamByName(QStringLiteral("dev")).setAsString(dev);
        q.ParamByName(QStringLiteral("middle")).setAsFloat(middle);
        q.execSQL(false);
    }

    TvkRunServerSettings settings;
    QString path;
    std::unique_ptr<TvkDatabase> db;
    // Declared after db and so destroyed before it: the query never outlives the connection it is
    // bound to.
    TvkQuery q;
};

}  // namespace

// With no transaction started, each statement is committed by itself. The second connection
// therefore sees the delete as a count of 0 and then the new rate, before commit() is called.
TEST_F(Statements, DeleteThenInsertIsVisibleToAnotherConnectionWithoutCommit) {
    const TDateTime day = EncodeDate(2024, 3, 15);
    InsertRate(QStringLiteral("EUR"), 390.5, day);
    auto other = Connect(settings, QString(), path);

    q.setSQL(QStringLiteral(
        "DELETE FROM ARFOLYAM WHERE DAT = :dat AND BANK = :bank AND DKOD = :dev AND DKKOD = 'HUF'"));
    q.ParamByName(QStringLiteral("dat")).setAsDateTime(day);
    q.ParamByName(QStringLiteral("bank")).setAsString(QStringLiteral("MNB"));
    q.ParamByName(QStringLiteral("dev")).setAsString(QStringLiteral("EUR"));
    q.execSQL(false);
    EXPECT_EQ(Scalar(*other, QStringLiteral("select count(*) as V from ARFOLYAM")), QStringLiteral("0"));

    InsertRate(QStringLiteral("EUR"), 391.25, day);
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Scalar(*other, QStringLiteral("select KOZEP as V from ARFOLYAM")), QStringLiteral("391.25"));
    db->commit();  // nothing open: changes nothing
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select KOZEP from ARFOLYAM")),
              QList<QStringList>({{"391.25"}}));
}

TEST_F(Statements, RollbackOfAStartedTransactionLeavesNothingBehind) {
    db->startTransaction(true, QStringLiteral("import"));
    EXPECT_TRUE(db->InTransaction());
    ASSERT_EQ(db->transactionLog().size(), 1);
    // Just the end of the log entry is compared; what stands before the number is left open.
    EXPECT_TRUE(db->transactionLog()[0].endsWith(QStringLiteral(" (1) = import")));
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    InsertRate(QStringLiteral("USD"), 360.0, EncodeDate(2024, 3, 15));
    // A second table in the same transaction, so the rollback is checked across tables and not for
    // ARFOLYAM alone.
    q.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('HUF', 'Magyar forint', 2)"));
    q.execSQL(false);
    // Inside the transaction the connection sees its own rows; nobody else does.
    EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) as V from ARFOLYAM")), QStringLiteral("2"));
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 0);

    db->rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_TRUE(db->transactionLog().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 0);
    EXPECT_EQ(Count(QStringLiteral("DEVIZA")), 0);
    // The connection must still answer queries after the rollback, and must no longer see the two
    // rows it saw before.
    EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) as V from ARFOLYAM")), QStringLiteral("0"));
}

// The inner rollback takes back USD, which was inserted after the inner start, and leaves EUR and
// the outer transaction alone. InTransaction() stays true until the outer commit, so a caller
// cannot take an inner end for the end of the whole.
TEST_F(Statements, CommitOfAStartedTransactionKeepsEverything) {
    db->startTransaction(true, QStringLiteral("import"));
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    // A nested start is undone on its own.
    db->startTransaction(true, QStringLiteral("inner"));
    InsertRate(QStringLiteral("USD"), 360.0, EncodeDate(2024, 3, 15));
    db->rollback();
    EXPECT_TRUE(db->InTransaction());
    db->commit();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select DKOD from ARFOLYAM")),
              QList<QStringList>({{"EUR"}}));
}

// A refused statement must be undone alone. If the error rolled back the whole transaction, the
// commit would keep 0 rows; if it broke the transaction, the commit itself would fail.
TEST_F(Statements, AFailedStatementInsideATransactionLeavesTheOthers) {
    db->startTransaction(true, QStringLiteral("import"));
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    EXPECT_THROW(InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15)),
                 AppError);  // duplicate key
    db->commit();
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 1);
}

// open() on a text that is not a SELECT runs it and leaves no result, hence Active() is false. The
// row is found from outside the connection, so it was committed too.
TEST_F(Statements, OpenOfAnInsertExecutesIt) {
    q.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('EUR', 'eur', 2)"));
    q.open();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select KOD, NEV, TIZ from DEVIZA")),
              QList<QStringList>({{"EUR", "eur", "2"}}));
}

// open() must recognise the SELECT behind comments and line breaks. Taken for another kind of
// statement, the text would be executed without a result, and Active() would be false as in the
// test above.
TEST_F(Statements, SelectAfterACommentOpensAResult) {
    const char* texts[] = {
        "/* bank codes */ SELECT KOD, NEV FROM VHELY",
        "-- bank codes\nSELECT KOD, NEV FROM VHELY",
        "\r\nSELECT KOD, NEV FROM VHELY",
        "  select KOD, NEV from VHELY",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        q.setSQL(QString::fromLatin1(text));
        q.open();
        ASSERT_TRUE(q.Active());
        q.First();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName(QStringLiteral("KOD")).AsString(), QStringLiteral("MNB"));
        // One step past the single VHELY row reaches the end, so the result holds exactly one row.
        q.Next();
        EXPECT_TRUE(q.Eof());
        q.Close();
    }
}

// Names match without regard to case, and a name also finds the column that has an underscore
// before its last character: KOD2 finds KOD_2, and NEV- finds NEV_-. NEV-1 is there as a near miss
// that must not be taken for NEV-.
TEST_F(Statements, FieldByNameFindsUnderscoreFormAndReportsUnknownNames) {
    q.setSQL(QStringLiteral("SELECT KOD AS KOD_2, NEV AS \"NEV-1\", NEV AS \"NEV_-\" FROM VHELY"));
    q.open();
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("KOD2")).AsString(), QStringLiteral("MNB"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("kod_2")).AsString(), QStringLiteral("MNB"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NEV-")).name(), QStringLiteral("NEV_-"));
    try {
        q.FieldByName(QStringLiteral("KOD3"));
        FAIL() << "no such field";
    } catch (const AppError& e) {
        // The connection was given no standard texts: English.
        EXPECT_EQ(e.message(), QStringLiteral("Field 'KOD3' not found"));
    }
}

// The missing-field error is read from the standard texts of the query's connection, with the field's
// name in place of the placeholder (the Hungarian one begins with a blank); a query on no connection has
// none and reads English.
TEST_F(Statements, MissingFieldTextComesFromTheConnectionsStandardTexts) {
    TStandardTexts partial;
    // Replace is keyed by the English text, and the replacement keeps the %s that takes the
    // field's name.
    partial.Replace(QStringLiteral("Field '%s' not found"), QStringLiteral("Nincs '%s' mező"));
    const struct {
        const char* name;
        TStandardTexts texts;
        const char* expected;
    } cases[] = {
        {"none", TStandardTexts(), "Field 'KOD3' not found"},
        {"Hungarian", TStandardTexts::Hungarian(), " A 'KOD3' mező nem létezik"},
        {"one replaced", partial, "Nincs 'KOD3' mező"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on a connection that q has been bound to since SetUp: the new texts must reach a
        // query that already exists.
        db->setStandardTexts(c.texts);
        q.setSQL(QStringLiteral("SELECT KOD FROM VHELY"));
        q.open();
        q.First();
        EXPECT_EQ(q.FieldByName(QStringLiteral("KOD")).AsString(), QStringLiteral("MNB"));
        try {
            q.FieldByName(QStringLiteral("KOD3"));
            // ADD_FAILURE and not FAIL, which would leave the test at once and skip the Close
            // below and the remaining cases.
            ADD_FAILURE() << "no such field";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.expected));
        }
        q.Close();
    }

    // db gets Hungarian texts while the query alone is bound to nothing. English in its error
    // shows that the texts belong to the connection and are not shared by the whole program.
    db->setStandardTexts(TStandardTexts::Hungarian());
    TvkQuery alone;
    try {
        alone.FieldByName(QStringLiteral("KOD"));
        ADD_FAILURE() << "a query on no connection has no fields";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'KOD' not found"));
    }
}

// The server pads 'ab' in a char(8) with six blanks, and a varchar keeps the two blanks of 'cd  ';
// both must be gone in AsString. In the second row V is a lone tab, which reads as empty, while N
// is an empty text that must still differ from null.
TEST_F(Statements, StringsLoseTrailingBlanksAndNullReadsEmpty) {
    fbtest::Exec(
        path, QStringLiteral("create table T (ID integer, C char(8), V varchar(20), N varchar(5), F double "
                             "precision, S smallint, M numeric(15,2))"));
    // T is created outside the layer, so kUser40 has to be given rights to it before q reads it.
    fbtest::GrantAll(path, kUser40);
    fbtest::Exec(path, QStringLiteral("insert into T values (1, 'ab', 'cd  ', null, 2.5, 7, 3.5)"));
    fbtest::Exec(path, QStringLiteral("insert into T values (2, ' x ', '"
                                      "\t"
                                      "', '', 3.5, null, -2.5)"));
    q.setSQL(QStringLiteral("select * from T order by ID"));
    q.open();
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("C")).AsString(), QStringLiteral("ab"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("V")).AsString(), QStringLiteral("cd"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("N")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsString(), QString());
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsInteger(), 0);
    // Floats and scaled numbers round half to even; integers read as they are.
    EXPECT_EQ(q.FieldByName(QStringLiteral("F")).AsInteger(), 2);
    // Row by row, F goes from 2.5 to 2 and from 3.5 to 4, and M from 3.5 to 4 and from -2.5 to -2.
    // Rounding halves away from zero would give 3 for the first and -3 for the last.
    EXPECT_EQ(q.FieldByName(QStringLiteral("M")).AsInteger(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("S")).AsInteger(), 7);
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("C")).AsString(), QStringLiteral(" x"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("V")).AsString(), QString());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("N")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("F")).AsInteger(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("M")).AsInteger(), -2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("S")).AsInteger(), 0);
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    // After a SELECT read to its end, this is the number of rows in the result.
    EXPECT_EQ(q.RowsAffected(), 2);
}

// WIN1250 stores one byte a character, so the octet length must equal name.size(), which is 25. In
// UTF-8 the eleven accented letters would take two bytes each and make it 36.
TEST_F(Statements, HungarianTextRoundTripsThroughAWin1250Column) {
    const QString name = QStringLiteral("Árvíztűrő tükörfúrógép ŐŰ");
    q.setSQL(QStringLiteral("INSERT INTO VHELY (KOD,NEV) VALUES (:kod,:nev)"));
    q.ParamByName(QStringLiteral("kod")).setAsString(QStringLiteral("ŐRS"));
    q.ParamByName(QStringLiteral("nev")).setAsString(name);
    q.execSQL(false);
    // Accented letters in the statement text itself take another way to the server than parameter
    // values do, so both are tried.
    q.setSQL(QStringLiteral("INSERT INTO VHELY (KOD,NEV) VALUES ('LIT', 'Hétfô és ő')"));
    q.execSQL(false);

    // As the server stores it (checked byte-wise in WIN1250) ...
    EXPECT_EQ(
        fbtest::Query(path, QStringLiteral("select NEV, octet_length(NEV) from VHELY where KOD = 'ŐRS'")),
        QList<QStringList>({{name, QString::number(name.size())}}));
    // ... and as the layer reads it back.
    q.setSQL(QStringLiteral("SELECT KOD, NEV FROM VHELY WHERE KOD <> 'MNB' ORDER BY KOD"));
    q.open();
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NEV")).AsString(), QStringLiteral("Hétfô és ő"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("KOD")).AsString(), QStringLiteral("ŐRS"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NEV")).AsString(), name);
}

// Ignoring case has to cover accented letters too: név finds NÉV. The fields are read straight
// after open(), without First(), so open() must leave the first row current.
TEST_F(Statements, ColumnNamesWithAccentsAreFound) {
    q.setSQL(QStringLiteral("SELECT NEV AS \"NÉV\", KOD AS \"KÓD2\" FROM VHELY"));
    q.open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("név")).AsString(), QStringLiteral("Magyar Nemzeti Bank"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("KÓD2")).AsString(), QStringLiteral("MNB"));
}

// The same text runs on the statement the server prepared the first time.
TEST_F(Statements, AStatementTextIsPreparedOncePerConnection) {
    // Asks the server's monitoring tables for the prepared inserts of this very connection, so the
    // query has to run on db. Its own text begins with "select" and does not match the LIKE.
    // Firebird fixes a monitoring snapshot for the length of a transaction, so the calls must not
    // share one, or the second would repeat the first.
    auto statementIds = [&] {
        TvkQuery mon;
        mon.setDatabase(db.get());
        mon.setSQL(
            QStringLiteral("select MON$STATEMENT_ID as ID from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                           "CURRENT_CONNECTION and MON$SQL_TEXT like 'INSERT INTO ARFOLYAM%'"));
        mon.open();
        QStringList ids;
        for (mon.First(); !mon.Eof(); mon.Next()) ids << mon.FieldByName(QStringLiteral("ID")).AsString();
        return ids;
    };
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    const QStringList first = statementIds();
    ASSERT_EQ(first.size(), 1);
    InsertRate(QStringLiteral("USD"), 360.5, EncodeDate(2024, 3, 15));
    InsertRate(QStringLiteral("CHF"), 410.5, EncodeDate(2024, 3, 15));
    // Three inserts with different values must still show the one statement id. Preparing again
    // would add an id or change it.
    EXPECT_EQ(statementIds(), first);
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 3);
}

TEST_F(Statements, TextThatWindows1250CannotHoldIsRefused) {
    q.setSQL(QStringLiteral("INSERT INTO VHELY (KOD,NEV) VALUES ('X', :nev)"));
    // WIN1250 has the euro sign but no snowman, so one character that cannot be converted is
    // enough to refuse the whole value. It must not be stored as a question mark.
    q.ParamByName(QStringLiteral("nev")).setAsString(QStringLiteral("€ és ☃"));
    EXPECT_THROW(q.execSQL(false), AppError);
    EXPECT_EQ(Count(QStringLiteral("VHELY")), 1);
}

// The layer must pass a too long value on whole and let the server object. If it cut the text to
// fit, a wrong code would be stored without an error.
TEST_F(Statements, TooLongTextIsRefusedByTheServer) {
    q.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES (:kod,:nev,2)"));
    q.ParamByName(QStringLiteral("kod")).setAsString(QStringLiteral("TOOLONG"));
    q.ParamByName(QStringLiteral("nev")).setAsString(QStringLiteral("x"));
    try {
        q.execSQL(false);
        FAIL() << "a 7-character code went into a 5-character column";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("string right truncation"))) << e.what();
    }
    EXPECT_EQ(Count(QStringLiteral("DEVIZA")), 0);
}

// The 250 milliseconds come back as .2500 because the server counts ten-thousandths of a second.
// The full value of 390.123456789 in all three columns shows that the one parameter filled three
// markers without losing digits.
TEST_F(Statements, RepeatedParameterAndTimestampWithTimeOfDay) {
    const TDateTime at = EncodeDate(2024, 3, 15) + EncodeTime(11, 5, 30, 250);
    InsertRate(QStringLiteral("EUR"), 390.123456789, at);
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select DAT, ELAD, VESZ, KOZEP from ARFOLYAM")),
              QList<QStringList>(
                  {{"2024-03-15 11:05:30.2500", "390.123456789", "390.123456789", "390.123456789"}}));

    // A date parameter compared with the date part, as the imports look for existing rows.
    q.setSQL(
        QStringLiteral("SELECT DAT, KOZEP FROM ARFOLYAM WHERE CAST(DAT AS DATE) = :dat AND KOZEP = :middle"));
    q.ParamByName(QStringLiteral("dat")).setAsDateTime(EncodeDate(2024, 3, 15));
    q.ParamByName(QStringLiteral("middle")).setAsFloat(390.123456789);
    q.open();
    q.First();
    ASSERT_FALSE(q.Eof());
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("DAT")).AsDateTime(), at);
    // As text, a timestamp is given to the second and the milliseconds are dropped; AsDateTime
    // above keeps them.
    EXPECT_EQ(q.FieldByName(QStringLiteral("DAT")).AsString(), QStringLiteral("2024.03.15 11:05:30"));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("KOZEP")).AsFloat(), 390.123456789);
}

// Day 0 is 1899-12-30. In -1.25 the whole part names the day before it and .25 adds six hours to
// that day. Plain arithmetic would go back 30 hours and store 1899-12-28 18:00.
TEST_F(Statements, DatesBeforeTheEpochKeepTheirTimeOfDay) {
    const TDateTime at = -1.25;  // 1899-12-29 06:00: the fraction counts forward from the day
    InsertRate(QStringLiteral("EUR"), 1, at);
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select DAT from ARFOLYAM")),
              QList<QStringList>({{"1899-12-29 06:00:00"}}));
    q.setSQL(QStringLiteral("SELECT DAT FROM ARFOLYAM"));
    q.open();
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("DAT")).AsDateTime(), -1.25);
}

// A day beyond the 32-bit date field once wrapped around into another, valid day and was stored so.
TEST_F(Statements, DatesBeyondTheTimestampRangeAreRefused) {
    // 4294967296 is 2 to the 32nd, so cutting the day number to 32 bits would leave exactly
    // 2023-05-01, a date nobody would notice as wrong.
    const TDateTime wrapsInto2023 = 4294967296.0 + EncodeDate(2023, 5, 1);
    // The other values lie one day past either end of the range, and 1e300 is too large for an
    // integer of any usual size, so the check has to come before the conversion.
    for (TDateTime at : {wrapsInto2023, EncodeDate(9999, 12, 31) + 1, EncodeDate(1, 1, 1) - 1, 1e300})
        EXPECT_THROW(InsertRate(QStringLiteral("EUR"), 1, at), AppError) << at;
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 0);
    // The last day itself is still accepted: the upper limit is inclusive.
    InsertRate(QStringLiteral("EUR"), 1, EncodeDate(9999, 12, 31));
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 1);
}

// An empty text compared with a number makes the server report a conversion error, after which the
// layer sends 0 in its place. The row with TIZ 0 is there so that the retry shows as a count of 1.
TEST_F(Statements, EmptyParameterIsRetriedAsZeroAfterAConversionError) {
    fbtest::Exec(path, QStringLiteral("insert into DEVIZA (KOD, NEV, TIZ) values ('EUR', 'eur', 0)"));
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM DEVIZA WHERE TIZ = :tiz"));
    q.ParamByName(QStringLiteral("tiz")).setAsString(QString());
    q.open();
    // The server names an unaliased count(*) column COUNT, which is why it can be found by that
    // name.
    EXPECT_EQ(q.FieldByName(QStringLiteral("COUNT")).AsInteger(), 1);

    // Nothing to change: the error stands.
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM DEVIZA WHERE TIZ = :tiz"));
    q.ParamByName(QStringLiteral("tiz")).setAsString(QStringLiteral("abc"));
    try {
        q.open();
        FAIL() << "a text compared with a number";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("conversion error from string"))) << e.what();
    }
}

// Asking for a parameter that the text does not contain is an error and does not create one.
// Without a connection, open() and execSQL() fail with different texts: the second adds the
// statement after a carriage return.
TEST_F(Statements, MissingParameterAndMissingDatabaseAreErrors) {
    q.setSQL(QStringLiteral("SELECT * FROM VHELY WHERE KOD = :kod"));
    EXPECT_THROW(q.ParamByName(QStringLiteral("bank")), AppError);
    TvkQuery loose;
    loose.setSQL(QStringLiteral("SELECT * FROM VHELY"));
    try {
        loose.open();
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TvkQuery : database missing! "));
    }
    try {
        loose.execSQL(false);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TvkSql : database missing! \rSELECT * FROM VHELY"));
    }
}

// A parameter never given a value is sent as null, not as an empty text or 0. fbtest::Query writes
// null as <null>, which keeps it apart from an empty text.
TEST_F(Statements, NullParameterStoresNull) {
    q.setSQL(QStringLiteral("INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES (:kod,:nev,:tiz)"));
    q.ParamByName(QStringLiteral("kod")).setAsString(QStringLiteral("EUR"));
    q.execSQL(false);  // :nev and :tiz never set
    EXPECT_EQ(fbtest::Query(path, QStringLiteral("select KOD, NEV, TIZ from DEVIZA")),
              QList<QStringList>({{"EUR", "<null>", "<null>"}}));
}

// The connection has to close the results of the queries bound to it. Eof() must then be true, so
// that a loop reading until the end stops instead of reading a result that is gone.
TEST_F(Statements, DisconnectClosesBoundResults) {
    q.setSQL(QStringLiteral("SELECT KOD FROM VHELY"));
    q.open();
    ASSERT_TRUE(q.Active());
    db->setConnected(false);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
}

// Multiplying by a negative power of ten misses the nearest double for many four-decimal values
// (12345 at scale -4 gave 1.2345000000000002).
TEST_F(Statements, ScaledNumbersReadAsTheNearestDouble) {
    fbtest::Exec(path, QStringLiteral("create table R (ID integer, V numeric(15,4))"));
    fbtest::GrantAll(path, kUser40);
    const char* values[] = {"1.2345", "400.1234", "0.0001", "-2.5413", "360.1"};
    for (int k = 0; k < 5; ++k)
        fbtest::Exec(path,
                     QStringLiteral("insert into R values (%1, %2)").arg(k).arg(QLatin1String(values[k])));
    q.setSQL(QStringLiteral("select V from R order by ID"));
    q.open();
    int k = 0;
    for (q.First(); !q.Eof(); q.Next(), ++k)
        EXPECT_EQ(q.FieldByName(QStringLiteral("V")).AsFloat(), std::strtod(values[k], nullptr)) << values[k];
    // Without this, a result with no rows would pass, since the loop would compare nothing.
    EXPECT_EQ(k, 5);
}

// Leaving the block destroys the guard without a commit, and that alone must roll the insert back,
// as it does when an exception leaves the block.
TEST_F(Statements, AGuardedTransactionLeftUncommittedKeepsNothing) {
    {
        TvkTransactionGuard transaction(*db, QStringLiteral("test"));
        InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
        EXPECT_TRUE(db->InTransaction());
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 0);

    // The connection goes on; a committed guard keeps its rows and is done.
    TvkTransactionGuard transaction(*db, QStringLiteral("test"));
    InsertRate(QStringLiteral("USD"), 360.5, EncodeDate(2024, 3, 15));
    transaction.commit();
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 1);
}

// The guard outlives the connection here, so it has to learn that its transaction is gone: its
// destructor runs at the end of the test, after db has been freed.
TEST_F(Statements, FreeingAConnectionInsideAGuardedTransactionKeepsNothing) {
    // A transaction started by hand is committed by the disconnect; a guarded one never is.
    TvkTransactionGuard transaction(*db, QStringLiteral("test"));
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    // Read before the reset, since afterwards there is no object left to ask. The rates are rolled
    // back while the registration row is deleted, so that delete must not be part of the guarded
    // transaction.
    const int lockUserId = db->lockUserId();
    ASSERT_NE(lockUserId, 0);
    db.reset();

    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 0);
    // The registration row still went away with the connection.
    EXPECT_EQ(fbtest::Query(
                  path, QStringLiteral("select count(*) from LOCKUSER where USERID = %1").arg(lockUserId)),
              QList<QStringList>({{"0"}}));
}

// A guard that was moved from must be inactive; otherwise its destructor would roll back a
// transaction that another guard now owns. The transaction goes from first to second and back
// again, and the commit through first still keeps the row.
TEST_F(Statements, AMovedGuardCarriesTheTransaction) {
    static_assert(!std::is_copy_constructible_v<TvkTransactionGuard>);
    static_assert(std::is_nothrow_move_constructible_v<TvkTransactionGuard>);
    TvkTransactionGuard first(*db, QStringLiteral("test"));
    InsertRate(QStringLiteral("EUR"), 390.5, EncodeDate(2024, 3, 15));
    TvkTransactionGuard second(std::move(first));
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(second.active());
    first = std::move(second);
    EXPECT_TRUE(first.active());
    EXPECT_FALSE(second.active());
    first.commit();
    EXPECT_EQ(Count(QStringLiteral("ARFOLYAM")), 1);
}

// Callers tell failures apart by these codes, so they must survive the way from the server into
// the exception. open() serves all three cases because it also executes statements that are not a
// SELECT.
TEST_F(Statements, ServerFailuresCarryTheirErrorCodeAndSqlState) {
    struct Case {
        const char* what;
        const char* sql;
        long code;
        const char* sqlState;
    };
    const Case cases[] = {
        {"duplicate key", "INSERT INTO VHELY (KOD,NEV) VALUES ('MNB', 'again')", isc_unique_key_violation,
         "23000"},
        {"too long text", "INSERT INTO DEVIZA (KOD,NEV,TIZ) VALUES ('TOOLONG', 'x', 2)", isc_arith_except,
         "22001"},
        {"missing table", "SELECT * FROM NO_SUCH_TABLE", isc_dsql_error, "42S02"},
    };
    for (const Case& c : cases) {
        q.setSQL(QString::fromLatin1(c.sql));
        try {
            q.open();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DatabaseError& e) {
            // has() looks for the code among those the error carries: one Firebird failure can
            // report several, a general one followed by more exact ones.
            EXPECT_TRUE(e.has(c.code)) << c.what << ": " << e.what();
            EXPECT_EQ(e.sqlState(), QByteArray(c.sqlState)) << c.what;
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
    }
}
