/*
 * Feeds tables of argument lists to the command-line reader and compares what comes out. The first
 * tests look up single switches by name, as a prefix with a value behind it or as a whole
 * argument; the later ones pass whole command lines to ReadStartupOptions and check the resulting
 * fields and warnings. Whether "/silent" is present decides how most of the other switches are
 * read, so many command lines are tried both with and without it. The tests share nothing that
 * changes and can run in any order.
 */
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "StartupOptions.h"

namespace {
// The keys file's default of "/p", as start-up hands it to the reader.
const QString kDefaultPassword = QStringLiteral("alap-jelszo");

// Puts a program path in front of the given arguments, so the first of them sits at index 1, the
// lowest position the tables expect for a match. The path begins with "/d" on purpose: a lookup
// that started at index 0 would take it for the database switch and return "program/arfolyam".
QStringList Args(std::initializer_list<const char*> rest) {
    QStringList args{QStringLiteral("/dprogram/arfolyam")};  // the program path is never matched
    for (const char* a : rest) args << QString::fromUtf8(a);
    return args;
}
}  // namespace

// Position 0 means not found, which works because index 0 holds the program path. The value alone
// cannot tell the two empty cases apart: a bare "/d" gives position 1 and an empty value, an
// absent one gives position 0 and an empty value.
TEST(Switches, FindAndValue) {
    struct Case {
        QStringList args;
        const char* name;
        int position;
        const char* value;
    };
    // In the row with "/debug" the path is 0, "/silent" 1, "/debug" 2 and "/dreal.fdb" 3. The name
    // "/d" already fits at 2, so the value is what follows those two characters, "ebug", and the
    // later argument is not looked at.
    const Case cases[] = {
        {Args({"/dC:\\DATA\\CEG.FDB"}), "/d", 1, "C:\\DATA\\CEG.FDB"},
        {Args({"/DC:\\Data\\Ceg.fdb"}), "/d", 1, "C:\\Data\\Ceg.fdb"},  // case of the value kept
        {Args({"/dbase.fdb"}), "/d", 1, "base.fdb"},
        {Args({"/silent", "/debug", "/dreal.fdb"}), "/d", 2, "ebug"},  // prefix match, first one wins
        {Args({"/da.fdb", "/db.fdb"}), "/d", 1, "a.fdb"},
        {Args({"/d=x.fdb"}), "/d", 1, "=x.fdb"},
        {Args({"/d"}), "/d", 1, ""},
        {Args({"/d x.fdb "}), "/d", 1, " x.fdb "},  // nothing stripped
        {Args({"/serverSRV01"}), "/server", 1, "SRV01"},
        {Args({"/SERVERsrv01"}), "/server", 1, "srv01"},
        {Args({"/Server"}), "/server", 1, ""},
        {Args({"/serve"}), "/server", 0, ""},  // shorter than the name
        {Args({"x", "/uADMIN"}), "/u", 2, "ADMIN"},
        {Args({}), "/d", 0, ""},
        {QStringList{}, "/d", 0, ""},
        {Args({"-dx.fdb", "d"}), "/d", 0, ""},
        {Args({"/\u00C9x"}), "/\u00E9", 0, ""},  // only ASCII letters fold
        {Args({"/\u0130X"}), "/i", 0, ""},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // The arguments and the name are printed with a failure, since the line number is the same
        // for all the rows.
        EXPECT_EQ(FindSwitch(c.args, name), c.position) << c.args.join(' ').toStdString() << " " << c.name;
        EXPECT_EQ(GetSwitchValue(c.args, name), QString::fromUtf8(c.value))
            << c.args.join(' ').toStdString() << " " << c.name;
    }
}

// Unlike FindSwitch, a longer argument does not count here. That keeps "/cross" and
// "/crossenabled" apart although one begins with the other; by prefix alone, "/crossenabled" would
// switch on "/cross" too.
TEST(Switches, HasSwitchNeedsTheWholeArgument) {
    struct Case {
        QStringList args;
        const char* name;
        bool present;
    };
    const Case cases[] = {
        {Args({"/silent"}), "/silent", true},
        {Args({"/SILENT"}), "/silent", true},
        {Args({"/Silent"}), "/silent", true},
        {Args({"/silentX"}), "/silent", false},
        {Args({"/crossenabled"}), "/cross", false},
        {Args({"/cross"}), "/crossenabled", false},
        {Args({"/dx", "/CROSS"}), "/cross", true},
        {Args({"/s\u0130lent"}), "/silent", false},  // dotted capital I is not an ASCII letter
        {Args({" /silent"}), "/silent", false},
        {QStringList{QStringLiteral("/silent")}, "/silent", false},  // the program path
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasSwitch(c.args, QString::fromUtf8(c.name)), c.present)
            << c.args.join(' ').toStdString() << " " << c.name;
}

// The value is matched as text and not read as a number: "02" and " 1" give 0, where a numeric
// reading could give 2 and 1. Anything but exactly "1", "2" or "3" falls back to 0, so the result
// 0 does not show whether "0" was really given.
TEST(Switches, RateTypeValues) {
    const std::pair<const char*, int> cases[] = {
        {"0", 0},  {"1", 1},  {"2", 2},  {"3", 3}, {"4", 0}, {"02", 0},     {"01", 0},
        {" 1", 0}, {"1 ", 0}, {"-1", 0}, {"", 0},  {"x", 0}, {"\u0663", 0},  // an Arabic-Indic three is not
                                                                             // "3"
    };
    for (auto [value, index] : cases)
        EXPECT_EQ(RateTypeIndexOfValue(QString::fromUtf8(value)), index) << value;
}

// A bare "/u" or "/p" counts as not given: the user becomes SYSDBA and the password the default
// handed in as the second parameter. Switch names match in either case, but "/UAdmin" still yields
// "Admin" with its capital. The server name stays empty when absent.
TEST(StartupOptions, LoginValuesAndDefaults) {
    const QString defaultPassword = kDefaultPassword;
    struct Case {
        QStringList args;
        const char* server;
        const char* database;
        const char* user;
        QString password;
    };
    const Case cases[] = {
        {Args({"/dx.fdb"}), "", "x.fdb", "SYSDBA", defaultPassword},
        {Args({"/dx.fdb", "/u", "/p"}), "", "x.fdb", "SYSDBA", defaultPassword},
        {Args({"/uadmin", "/psecret", "/dx.fdb", "/serverSRV01"}), "SRV01", "x.fdb", "admin", "secret"},
        {Args({"/D/data/CEG.FDB", "/UAdmin", "/PSecret"}), "", "/data/CEG.FDB", "Admin", "Secret"},
    };
    for (const Case& c : cases) {
        const TStartupOptions o = ReadStartupOptions(c.args, kDefaultPassword);
        const std::string where = c.args.join(' ').toStdString();
        EXPECT_EQ(o.ServerName, QString::fromUtf8(c.server)) << where;
        EXPECT_EQ(o.DatabaseName, QString::fromUtf8(c.database)) << where;
        EXPECT_EQ(o.UserName, QString::fromUtf8(c.user)) << where;
        EXPECT_EQ(o.Password, c.password) << where;
    }
}

// Sets the unattended choices together, so a switch that disturbed a neighbour with a similar
// beginning, such as "/ct2", "/cross" and "/createcurrency", would show up here.
TEST(StartupOptions, UnattendedReadsEveryChoice) {
    const TStartupOptions o =
        ReadStartupOptions(Args({"/dx.fdb", "/SILENT", "/bOTP", "/ct2", "/cross", "/reversed", "/history",
                                 "/createcurrency", "/middle"}),
                           kDefaultPassword);
    EXPECT_TRUE(o.Silent);
    EXPECT_EQ(o.BankCode, QStringLiteral("OTP"));
    EXPECT_EQ(o.RateTypeIndex, 2);
    EXPECT_TRUE(o.CreateCrossRates);
    // The same "/cross" sets this field as well as CreateCrossRates; "/crossenabled" is not among
    // the arguments.
    EXPECT_TRUE(o.CrossRatesEnabled);
    EXPECT_TRUE(o.CreateReversedRates);
    EXPECT_TRUE(o.QueryHistory);
    EXPECT_TRUE(o.CreateMissingCurrencies);
    EXPECT_TRUE(o.OnlyMiddleRate);
}

TEST(StartupOptions, UnattendedDefaults) {
    const TStartupOptions o =
        ReadStartupOptions(Args({"/dx.fdb", "/silent", "/crossenabled"}), kDefaultPassword);
    EXPECT_TRUE(o.Silent);
    EXPECT_EQ(o.BankCode, QString());
    // Without "/ct" an unattended run gets the usable index 0, whereas an interactive one gets -1.
    EXPECT_EQ(o.RateTypeIndex, 0);
    EXPECT_FALSE(o.CreateCrossRates);
    EXPECT_FALSE(o.CrossRatesEnabled);  // "/crossenabled" does not count when unattended
    EXPECT_FALSE(o.CreateReversedRates);
    EXPECT_FALSE(o.QueryHistory);
    EXPECT_FALSE(o.CreateMissingCurrencies);
    EXPECT_FALSE(o.OnlyMiddleRate);
}

// "/silentX" is not the switch "/silent", so this run stays interactive and the unattended
// switches before it must leave no trace in the options.
TEST(StartupOptions, InteractiveIgnoresTheUnattendedChoices) {
    const TStartupOptions o = ReadStartupOptions(Args({"/dx.fdb", "/bOTP", "/ct2", "/cross", "/reversed",
                                                       "/history", "/createcurrency", "/middle", "/silentX"}),
                                                 kDefaultPassword);
    EXPECT_FALSE(o.Silent);
    EXPECT_EQ(o.BankCode, QString());
    // -1 stands for no choice made on the command line. It has to differ from 0, which is itself a
    // valid rate type.
    EXPECT_EQ(o.RateTypeIndex, -1);
    EXPECT_FALSE(o.CreateCrossRates);
    EXPECT_FALSE(o.CrossRatesEnabled);
    EXPECT_FALSE(o.CreateReversedRates);
    EXPECT_FALSE(o.QueryHistory);
    EXPECT_FALSE(o.CreateMissingCurrencies);
    EXPECT_FALSE(o.OnlyMiddleRate);
}

// The mirror image of the unattended case: here "/crossenabled" sets the field and "/cross" does
// not. The last line shows that the whole argument must match.
TEST(StartupOptions, CrossRatesEnabledOnlyInteractive) {
    EXPECT_TRUE(ReadStartupOptions(Args({"/dx.fdb", "/CrossEnabled"}), kDefaultPassword).CrossRatesEnabled);
    EXPECT_FALSE(ReadStartupOptions(Args({"/dx.fdb", "/cross"}), kDefaultPassword).CrossRatesEnabled);
    EXPECT_FALSE(ReadStartupOptions(Args({"/dx.fdb", "/crossenabledX"}), kDefaultPassword).CrossRatesEnabled);
}

TEST(StartupOptions, UnattendedBankAndRateType) {
    struct Case {
        const char* b;
        const char* ct;
        const char* bank;
        int rateType;
    };
    // The code is kept as given; which bank it picks is the run's table of sources' to say.
    const Case cases[] = {
        {"/bmnb", "/ct0", "mnb", 0},  {"/bOTP", "/ct3", "OTP", 3}, {"/bXYZ", "/ct4", "XYZ", 0},
        {"/bkhb", "/ct02", "khb", 0}, {"/b", "/ct", "", 0},        {"/bMKB", "/ct1", "MKB", 1},
    };
    // Both switches go into one run, so a row checks that "/b" and "/ct" do not influence each
    // other. Bare ones, as in the row with "/b" and "/ct", give an empty code and index 0.
    for (const Case& c : cases) {
        const TStartupOptions o =
            ReadStartupOptions(Args({"/dx.fdb", "/silent", c.b, c.ct}), kDefaultPassword);
        EXPECT_EQ(o.BankCode, QString::fromUtf8(c.bank)) << c.b;
        EXPECT_EQ(o.RateTypeIndex, c.rateType) << c.ct;
    }
}

// "/exitcode" is an unattended choice like the others: it counts only together with "/silent".
TEST(StartupOptions, ExitCodesOnlyUnattended) {
    struct Case {
        QStringList rest;
        bool exitCodes;
    };
    const Case cases[] = {
        {{"/silent", "/exitcode"}, true},
        {{"/SILENT", "/ExitCode"}, true},
        {{"/exitcode"}, false},
        {{"/silent", "/exitcodeX"}, false},
        {{"/silent"}, false},
        {{"/silent", "/exitcod"}, false},
    };
    for (const Case& c : cases) {
        const QStringList args = QStringList{"arfolyam", "/dx.fdb"} + c.rest;
        EXPECT_EQ(ReadStartupOptions(args, kDefaultPassword).ExitCodes, c.exitCodes)
            << c.rest.join(' ').toStdString();
        // IsScheduledRun works from the raw arguments, without the options, and must come to the
        // same answer as ExitCodes; otherwise the two would disagree on what kind of run this is.
        EXPECT_EQ(IsScheduledRun(args), c.exitCodes) << c.rest.join(' ').toStdString();
    }
}

// An unattended run says which switches it does not use as written; the texts never carry a value that may
// be a password.
TEST(StartupOptions, WarningsNameTheSwitchAndWhatIsUsedInstead) {
    struct Case {
        QStringList rest;
        QStringList warnings;
    };
    // The positions in the texts count from the program path at 0, and "/dx.fdb" is 1. In the
    // third row "/silent" is therefore 2, "/pTitok1" 3, "/PTitok2" 4 and "/dmasik.fdb" 5: the
    // fourth repeats the third and the fifth repeats the first. An argument that does not look
    // like a switch, "Titok=3", is told by its position only, because its text could be a secret.
    const Case cases[] = {
        {{"/silent", "/bOTP", "/ct3", "/uanna", "/pTitok", "/cross", "/history", "/exitcode"}, {}},
        // An unknown bank code is told by the run, which knows its banks (tested end to end).
        {{"/silent", "/b", "/ct"}, {"Figyelmeztetés: /ct: \u201E\u201D nem 0, 1, 2 vagy 3; helyette: 0"}},
        {{"/silent", "/pTitok1", "/PTitok2", "/dmasik.fdb"},
         {"Figyelmeztetés: /p: ismét megadva (4. argumentum), nem számít; helyette: az első, a(z) 3. "
          "argumentum",
          "Figyelmeztetés: /d: ismét megadva (5. argumentum), nem számít; helyette: az első, a(z) 1. "
          "argumentum"}},
        {{"/silent", "/silentX", "Titok=3"},
         {"Figyelmeztetés: /silentX: ismeretlen kapcsoló; helyette: semmi, figyelmen kívül marad",
          "Figyelmeztetés: a(z) 4. argumentum: ismeretlen kapcsoló; helyette: semmi, figyelmen kívül marad"}},
        // An interactive run takes no unattended choice and has nobody to tell.
        {{"/bXYZ", "/ct9", "/histroy"}, {}},
    };
    for (const Case& c : cases) {
        const TStartupOptions o =
            ReadStartupOptions(QStringList{"/dprogram/arfolyam", "/dx.fdb"} + c.rest, kDefaultPassword);
        // Compares the whole list, so the number and the order of the warnings count as well as
        // their wording.
        EXPECT_EQ(o.Warnings, c.warnings) << c.rest.join(' ').toStdString();
        // Holds for new rows too: "Titok" begins each password in the table, and a warning that
        // quoted one would be caught even if the expected text were copied from the output.
        for (const QString& w : o.Warnings)
            EXPECT_FALSE(w.contains(QStringLiteral("Titok"))) << w.toStdString();
    }
}

// "/list" begins with no other switch's name and no other begins with it: it takes nothing of another
// switch's and gives nothing to one.
TEST(StartupOptions, ListSwitchIsASwitchOfItsOwn) {
    struct Case {
        QStringList args;
        bool given;
        QString file, database;
        QStringList warnings;
    };
    // The file name is whatever follows the five characters of "/list", so "/lista.txt" gives
    // "a.txt". "/l" is shorter than the name and is therefore reported as unknown. In the last row
    // "/lista" is at 2 and "/listb" at 3; the first one is used and the warning names both
    // positions.
    const Case cases[] = {
        {{"arfolyam", "/silent", "/listC:\\IRODA\\CEGEK.TXT"}, true, "C:\\IRODA\\CEGEK.TXT", "", {}},
        {{"arfolyam", "/SILENT", "/LIST/srv/cegek.txt", "/catchup", "/bMNB"}, true, "/srv/cegek.txt", "", {}},
        {{"arfolyam", "/silent", "/lista.txt", "/dx.fdb", "/serverS", "/uanna", "/bOTP", "/ct1"},
         true,
         "a.txt",
         "x.fdb",
         {}},
        // Unattended only.
        {{"arfolyam", "/listcegek.txt"}, false, "", "", {}},
        {{"arfolyam", "/silent", "/l"},
         false,
         "",
         "",
         {"Figyelmeztetés: /l: ismeretlen kapcsoló; helyette: semmi, figyelmen kívül marad"}},
        {{"arfolyam", "/silent", "/lista", "/listb"},
         true,
         "a",
         "",
         {"Figyelmeztetés: /list: ismét megadva (3. argumentum), nem számít; helyette: az első, a(z) 2. "
          "argumentum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TStartupOptions o = ReadStartupOptions(c.args, kDefaultPassword);
        EXPECT_EQ(o.ListGiven, c.given);
        EXPECT_EQ(o.ListFile, c.file);
        EXPECT_EQ(o.DatabaseName, c.database);
        EXPECT_EQ(o.Warnings, c.warnings);
        // A list is always worked through as a scheduled run.
        EXPECT_EQ(o.ExitCodes, c.given);
        // No row passes "/exitcode", so a true answer here can come only from "/list" together
        // with "/silent".
        EXPECT_EQ(IsScheduledRun(c.args), c.given);
    }
}
