// The data module against a real results file in an installation root and the private MariaDB
// server; the sqlite3 tool and the mariadb client are the oracles.
#include "data_module_fixture.h"
#include "platform/core/dialogs.h"
#include "trainer/vastor_data_main.h"
#include "trainer/vastor_start.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

// Each test gets a fresh installation root and a freshly started data module, which is ended
// afterwards. Dialogs go to a scripted recorder, so every message the module shows lands in
// dialogs.calls instead of a window.
class DataModule : public ::testing::Test {
protected:
    // SetUp runs after all members are constructed, so root already exists when its program folder
    // is handed to startVastor.
    void SetUp() override { dm = startVastor(root.programFolder()); }
    // endVastor takes the owning pointer. Its effect on the global pointer and on tmpStr is
    // checked in the first test below.
    void TearDown() override { endVastor(dm); }

    InstallRoot root;
    std::unique_ptr<TDataModuleVastorixMain> dm;
    ScriptedDialogs dialogs;
    // This member is declared after dialogs, so it is built after the recorder it refers to and
    // destroyed before it; reversing the order would leave it pointing at a destroyed recorder
    // during teardown.
    ScopedDialogs useDialogs{dialogs};
};

// Starting only records paths and builds the module. No connection is made and no dataset opens
// until a test asks for it.
TEST_F(DataModule, StartKeepsTheFolderAndCreatesTheDataModuleWithoutConnecting) {
    EXPECT_EQ(vastorMainProgram().tmpStr, root.programFolder());
    // The help file is expected under the installation root, not under the program folder.
    EXPECT_EQ(vastorMainProgram().helpFile, root.root() + QStringLiteral("help/zeqvastor.chm"));
    EXPECT_EQ(DataModuleVastorixMain, dm.get());
    EXPECT_EQ(dm->fdconTest.databaseName(), root.resultsFile());
    // The client library path is built from the program folder, so moving the program moves the
    // library it looks for.
    EXPECT_EQ(dm->fdphysmysqldrvrlnkvastor.VendorLib,
              root.programFolder() + QStringLiteral("lib.mariadb/libmariadb.so"));
    EXPECT_EQ(dm->fdphysmysqldrvrlnkvastor.DriverID, QStringLiteral("mariaDB"));
    EXPECT_EQ(dm->testID, -1);
    EXPECT_TRUE(dm->testIDmail.isEmpty());
    EXPECT_TRUE(dm->commonuser.isEmpty());
    // RandomStart must fall within 0 to 86399999 inclusive.
    EXPECT_GE(dm->RandomStart, 0);
    EXPECT_LE(dm->RandomStart, 86399999);
    // At start, otazky maps each index from 1 to 600 to itself. ASSERT stops at the first
    // mismatch, so a broken table yields one failure rather than hundreds.
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(dm->otazky[i], i);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(dm->odpoved[i], i);
    // Index 601 throws std::out_of_range, which makes 600 the last valid index and shows that
    // access is range-checked.
    EXPECT_THROW(dm->otazky[601], std::out_of_range);
    EXPECT_FALSE(dm->fdconTest.isConnected());
    EXPECT_FALSE(dm->fdconvastor.isConnected());
    // None of the nine datasets opens at startup; any one that did would need a connection, which
    // must not exist yet.
    for (Dataset* d : {&dm->fdpqryzeqotazky, &dm->fdpqryzeqotazkyVyber, &dm->fdpqryzeqotazkyTest,
                       &dm->fdpqryzeqotazkyPocet, &dm->fdpqryzeqotazkyPocetKompletne, &dm->fdpqryTest,
                       &dm->fdpqryTesty, &dm->fdpqryVysledok, &dm->fdpqryRegister})
        EXPECT_FALSE(d->isOpen()) << d->name().toStdString();

    // Moving dm out leaves the fixture's pointer empty. TearDown then calls endVastor with an
    // empty pointer, and that call must do nothing.
    std::unique_ptr<TDataModuleVastorixMain> gone = std::move(dm);
    endVastor(gone);
    // Ending clears tmpStr and the global module pointer, so a later start begins from nothing.
    EXPECT_TRUE(vastorMainProgram().tmpStr.isEmpty());
    EXPECT_EQ(DataModuleVastorixMain, nullptr);
}

// Statements are compared as their stored line lists, trailing empty lines included. Reformatting
// the SQL would therefore fail here even if its meaning stayed the same.
TEST_F(DataModule, QueriesKeepTheirStatements) {
    EXPECT_EQ(dm->fdpqryzeqotazky.sql(), QStringList{QStringLiteral("SELECT * FROM `zeqotazky2022` ")});
    EXPECT_EQ(dm->fdpqryzeqotazkyPocetKompletne.sql(),
              (QStringList{"SELECT COUNT(*) AS POCET FROM `zeqotazky2022` ", "where ",
                           "  (odpoved1spravna<>'') and", "  (odpoved2<>'') and", "  (odpoved3<>'') and",
                           "  (odpoved4<>'')", "", "  "}));
    // sqlText joins the lines with "\n". The expected text shows that the trailing space on each
    // line survives the join.
    EXPECT_EQ(
        dm->fdpqryzeqotazkyPocet.sqlText(),
        QStringLiteral("SELECT COUNT(*) AS POCET FROM `zeqotazky2022` \nwhere \n  (ODPOVED1SPRAVNA<>'') "));
    EXPECT_EQ(dm->fdpqryTest.sql(), (QStringList{"SELECT * FROM `test` ", "where testid=:test"}));
    // The parameter ":test" in the WHERE line is reported by its name without the colon.
    EXPECT_EQ(dm->fdpqryTest.paramNames(), QStringList{QStringLiteral("test")});
    EXPECT_EQ(dm->fdpqryTesty.sql(), QStringList{QStringLiteral("SELECT * FROM `test` ")});
    EXPECT_EQ(dm->fdpqryVysledok.sql(), QStringList{QStringLiteral("SELECT * FROM `vysledky` ")});
    // The register query starts as one empty line. The SQL routines overwrite it on every call, as
    // the next tests show.
    EXPECT_EQ(dm->fdpqryRegister.sql(), QStringList{QString()});
}

TEST_F(DataModule, ResultsQueriesShowLabelsCalculatedFieldsAndFollowTheResultsRow) {
    dm->fdpqryVysledok.open();
    dm->fdpqryTesty.open();
    EXPECT_TRUE(dm->fdpqryVysledok.isEmpty());
    EXPECT_TRUE(dm->fdpqryTesty.isEmpty()); // nothing while vysledky is empty
    dm->fdpqryVysledok.close();
    dm->fdpqryTesty.close();

    // The vysledky rows are inserted with TESTID 2 first. For TESTID 1, CAS is given as the plain
    // number 45000.5. The eight test rows split into two for test 1 and six for test 2.
    root.sqlite(QStringLiteral(
        "INSERT INTO vysledky VALUES (2, 4, '2024-05-01 08:00:00.000', ''), (1, 2, 45000.5, 'x');"
        "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, ODPOVED, ODPOVEDSPRAVNA, BODY) VALUES"
        " (1,2,150,1,1,2),(1,1,3,2,1,0),(2,1,7,-1,2,0),(2,2,8,0,2,0),(2,3,9,3,3,2),(2,4,10,4,1,0),(2,5,11,5,"
        "1,0),"
        " (2,6,12,2,2,2);"));
    dm->fdpqryVysledok.open();
    dm->fdpqryTesty.open();
    // TESTID 1 was inserted second but comes first, because the query sorts.
    EXPECT_EQ(dm->fdpqryVysledok.field(QStringLiteral("TESTID")).asInteger(), 1); // ordered by TESTID
    // CAS comes back as a double-valued date-time, so the stored number reads back unchanged.
    EXPECT_DOUBLE_EQ(dm->fdpqryVysledok.field(QStringLiteral("CAS")).asDateTime(), 45000.5);
    // fdpqryTesty shows only the rows of the current results row: two for test 1, then six after
    // next() moves vysledky to test 2.
    EXPECT_EQ(dm->fdpqryTesty.recordCount(), 2);
    // Test 1's rows were inserted with TESTPORADIE 2 before 1, yet the first row shown has 1, so
    // the detail rows are sorted by TESTPORADIE.
    EXPECT_EQ(dm->fdpqryTesty.field(QStringLiteral("TESTPORADIE")).asInteger(), 1);
    dm->fdpqryVysledok.next();
    EXPECT_EQ(dm->fdpqryTesty.recordCount(), 6);

    // Captions use "\r\n" as the line break inside a column header and are compared exactly, byte
    // for byte.
    const std::pair<const char*, const char*> labels[] = {{"TESTID", "číslo\r\ntestu"},
                                                          {"TESTPORADIE", "por.\r\nčíslo"},
                                                          {"OTAZKACISLO", "číslo\r\notázky"},
                                                          {"ODPOVEDSPRAVNA", "správna\r\nodpoveď"},
                                                          {"ODPOVED", "odpoveď\r\nv teste"},
                                                          {"CAS", "doba\r\ntestu"},
                                                          {"BODY", "body"},
                                                          {"ID", "id"},
                                                          {"OTAZKA", "otázka"},
                                                          {"SKUPINA", "skupina\r\notázok"},
                                                          {"A", "A"}};
    for (const auto& [f, l] : labels)
        EXPECT_EQ(dm->fdpqryTesty.field(QString::fromUtf8(f)).displayLabel(), QString::fromUtf8(l)) << f;
    EXPECT_EQ(dm->fdpqryVysledok.field(QStringLiteral("POZNAMKA")).displayLabel(),
              QStringLiteral("poznámka"));
    // ID is read-only in the detail query, so grid edits cannot change the key.
    EXPECT_TRUE(dm->fdpqryTesty.field(QStringLiteral("ID")).def().readOnly);

    // With the parameter set to 2, the query returns exactly test 2's six rows.
    dm->fdpqryTest.setParam(QStringLiteral("test"), 2);
    dm->fdpqryTest.open();
    ASSERT_EQ(dm->fdpqryTest.recordCount(), 6);
    EXPECT_EQ(dm->fdpqryTest.field(QStringLiteral("ODPOVEDANE")).displayLabel(),
              QStringLiteral("odpov.\r\nzadaná"));
    // These four fields stay in the dataset but are hidden, so a grid bound to it does not show
    // them.
    for (const char* hidden : {"TESTID", "ODPOVEDSPRAVNA", "CAS", "BODY"})
        EXPECT_FALSE(dm->fdpqryTest.field(QLatin1String(hidden)).def().visible) << hidden;
    EXPECT_TRUE(dm->fdpqryTest.field(QStringLiteral("OTAZKA")).def().visible);
    EXPECT_EQ(dm->fdpqryTest.field(QStringLiteral("ODPOVEDPISMENO")).def().alignment, Qt::AlignCenter);
    // ODPOVED -1, 0, 3, 4, 5, 2 in TESTPORADIE order: answered means above 0, letters are 1 to 4.
    const std::pair<int, const char*> calc[] = {{0, ""}, {0, ""}, {1, "C"}, {1, "D"}, {1, ""}, {1, "B"}};
    // The calculated fields are recomputed as the cursor moves, so each next() yields the next
    // row's values. ODPOVED 3 gives answered 1 and letter "C". ODPOVED 5 gives answered 1 but no
    // letter, because it lies above 4. ODPOVED 0 and -1 give neither.
    for (const auto& [answered, letter] : calc) {
        EXPECT_EQ(dm->fdpqryTest.field(QStringLiteral("ODPOVEDANE")).asInteger(), answered)
            << dm->fdpqryTest.recNo() << " "
            << dm->fdpqryTest.field(QStringLiteral("ODPOVED")).asString().toStdString() << " "
            << dm->fdpqryTest.field(QStringLiteral("TESTPORADIE")).asString().toStdString();
        EXPECT_EQ(dm->fdpqryTest.field(QStringLiteral("ODPOVEDPISMENO")).asString(), QLatin1String(letter));
        dm->fdpqryTest.next();
    }
}

// Each routine rewrites fdpqryRegister's statement and runs it, so sql() afterwards shows exactly
// what the last call executed.
TEST_F(DataModule, SqlRoutinesBuildTheirStatementsAndReturnTheirResults) {
    // On an empty table, MAX yields NULL, which comes back as 0. The failure value, -1, appears
    // only in the warning test.
    EXPECT_EQ(dm->UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID")), 0);
    EXPECT_EQ(dm->fdpqryRegister.sql(),
              QStringList{QStringLiteral("SELECT DISTINCT MAX(TESTID) AS TESTID FROM VYSLEDKY")});
    // The register query is closed after the call and does not stay open between routines.
    EXPECT_FALSE(dm->fdpqryRegister.isOpen());
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"), QStringLiteral("TESTID=1")),
              0);

    root.sqlite(QStringLiteral(
        "INSERT INTO vysledky (TESTID, BODY) VALUES (3, 5), (17, 9), (4, 1);"
        "INSERT INTO test (TESTID, BODY) VALUES (1, 2), (1, 2), (1, 0), (2, 2), (5, 0), (5, 0);"));
    // The largest TESTID is 17, although it was inserted in the middle of the three rows.
    EXPECT_EQ(dm->UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID")), 17);

    // The TESTID 1 rows have BODY 2, 2 and 0, which sum to 4. The condition goes on its own line,
    // wrapped in parentheses.
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"), QStringLiteral("TESTID=1")),
              4);
    EXPECT_EQ(dm->fdpqryRegister.sql(),
              (QStringList{"select sum (cast( BODY as Integer)) as sucet from TEST", "where (TESTID=1)"}));
    EXPECT_EQ(QString::number(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"),
                                                  QStringLiteral("TESTID=1"))),
              root.sqlite(QStringLiteral("SELECT SUM(BODY) FROM test WHERE TESTID=1")));
    // TESTID 5 sums to 0 over two rows, and TESTID 6 has no rows at all. Both return 0, so a
    // caller cannot tell an empty match from a zero sum.
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"), QStringLiteral("TESTID=5")),
              0);
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"), QStringLiteral("TESTID=6")),
              0);
    // With an empty condition, no WHERE line is written and all six rows are summed: 2+2+0+2+0+0
    // gives 6.
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"), QString()), 6);
    EXPECT_EQ(dm->fdpqryRegister.sql().size(), 1);

    // TESTID>3 matches 17 with BODY 9 and 4 with BODY 1, which gives 10.0. Unlike the integer sum,
    // the float sum has no cast.
    EXPECT_DOUBLE_EQ(
        dm->TableSumFloat(QStringLiteral("VYSLEDKY"), QStringLiteral("BODY"), QStringLiteral("TESTID>3")),
        10.0);
    EXPECT_EQ(dm->fdpqryRegister.sql(),
              (QStringList{"select sum (BODY) as sucet from VYSLEDKY", "where (TESTID>3)"}));

    // The distinct TESTIDs in test are 1, 2 and 5, so the count is 3.
    EXPECT_EQ(dm->UrciPocet(QStringLiteral("TEST"), QStringLiteral("TESTID"), QString()), 3);
    EXPECT_EQ(dm->fdpqryRegister.sql(),
              QStringList{QStringLiteral("select count(distinct TESTID) AS pocet from TEST")});
    // BODY=2 matches rows of tests 1 and 2, so the count is 2. This WHERE line starts with a space
    // and has no parentheses, unlike the sums.
    EXPECT_EQ(dm->UrciPocet(QStringLiteral("TEST"), QStringLiteral("TESTID"), QStringLiteral("BODY=2")), 2);
    EXPECT_EQ(dm->fdpqryRegister.sql(),
              (QStringList{"select count(distinct TESTID) AS pocet from TEST", " WHERE BODY=2"}));

    // The update hits only row 17, so the other two rows keep their BODY values.
    dm->TableUpdateData(QStringLiteral("VYSLEDKY"), QStringLiteral("BODY=0"), QStringLiteral("testid=17"));
    EXPECT_EQ(dm->fdpqryRegister.sql(), (QStringList{"UPDATE VYSLEDKY SET BODY=0", "WHERE (testid=17)"}));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1")),
              QStringLiteral("3|5\n4|1\n17|0"));

    // The delete statement is a single line with its condition unwrapped. It removes the three
    // TESTID 1 rows, leaving three of the six.
    dm->TableDeleteData(QStringLiteral("TEST"), QStringLiteral("testid=1"));
    EXPECT_EQ(dm->fdpqryRegister.sql(), QStringList{QStringLiteral("DELETE FROM TEST WHERE testid=1")});
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test WHERE TESTID=1")), QStringLiteral("0"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test")), QStringLiteral("3"));
    // Successful routines show no dialog at all.
    EXPECT_TRUE(dialogs.calls.empty());
}

// With both tables dropped, each routine must show exactly one OK-only warning that carries the
// database's own text. It must then return its default: -1 for UrciMaxCislo and 0 for the others.
TEST_F(DataModule, AFailingStatementShowsItsMessageAsAWarningAndGivesTheDefault) {
    root.sqlite(QStringLiteral("DROP TABLE vysledky; DROP TABLE test;"));
    struct Case {
        const char* what;
        // Each routine is wrapped to return a double, so int, double and void routines fit one
        // table of cases.
        std::function<double()> run;
        double expected;
    };
    TDataModuleVastorixMain& d = *dm;
    const Case cases[] = {
        {"UrciMaxCislo",
         [&] { return double(d.UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID"))); }, -1},
        {"UrciPocet",
         [&] { return double(d.UrciPocet(QStringLiteral("TEST"), QStringLiteral("TESTID"), {})); }, 0},
        {"TableSumInteger",
         [&] {
             return double(d.TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"),
                                             QStringLiteral("TESTID=1")));
         },
         0},
        {"TableSumFloat", [&] { return d.TableSumFloat(QStringLiteral("TEST"), QStringLiteral("BODY"), {}); },
         0},
        {"TableDeleteData",
         [&] {
             d.TableDeleteData(QStringLiteral("TEST"), QStringLiteral("testid=1"));
             return 0.0;
         },
         0},
        {"TableUpdateData",
         [&] {
             d.TableUpdateData(QStringLiteral("VYSLEDKY"), QStringLiteral("BODY=0"),
                               QStringLiteral("testid=1"));
             return 0.0;
         },
         0},
    };
    for (const Case& c : cases) {
        // The recorder is cleared per case, so the size check counts only the dialogs of this one
        // call.
        dialogs.calls.clear();
        EXPECT_EQ(c.run(), c.expected) << c.what;
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning) << c.what;
        EXPECT_EQ(dialogs.calls[0].buttons, MsgDlgButtons(mbOK)) << c.what;
        EXPECT_EQ(dialogs.calls[0].helpContext, 0);
        EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("no such table"), Qt::CaseInsensitive))
            << c.what << ": " << dialogs.calls[0].text.toStdString();
    }
    // Table and column arguments must be plain identifiers: nothing runs otherwise.
    dialogs.calls.clear();
    // A refused call still returns its usual default and shows one message. The first message
    // quotes the refused table name as given.
    EXPECT_EQ(dm->UrciMaxCislo(QStringLiteral("VYSLEDKY; DROP TABLE x"), QStringLiteral("TESTID")), -1);
    EXPECT_EQ(dm->TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY) FROM x --"), {}), 0);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("VYSLEDKY; DROP TABLE x")));
}

TEST_F(DataModule, OnlyNamesOfThePlainIdentifierPatternReachTheStatement) {
    // With QRegularExpression's default options, $ also matches just before one final newline. So
    // "VYSLEDKY\n" counts as plain here while "V\n\n", "V\r" and "V\t" do not. The module's check
    // must agree with this pattern name by name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const char* const names[] = {"VYSLEDKY", "vysledky", "_v9",     "V",      "VYSLEDKY\n", "9V",
                                 "",         "\n",       "V\n\n",   "V W",    " V",         "V ",
                                 "V-W",      "V;",       "v\u00e1", "\u00e1", "V\r",        "V\t"};
    for (const char* name : names) {
        const QString table = QString::fromUtf8(name);
        SCOPED_TRACE(table.toStdString());
        dialogs.calls.clear();
        dm->UrciMaxCislo(table, QStringLiteral("TESTID"));
        // A plain name that is not an existing table, such as "_v9", still runs and fails with the
        // database's warning. That text lacks "neplatný", so it does not count as refused.
        const bool refused =
            !dialogs.calls.empty() && dialogs.calls[0].text.contains(QStringLiteral("neplatný"));
        EXPECT_EQ(refused, !plain.match(table).hasMatch());
    }
}

// This fixture writes no connection settings, so opening the bank query must throw, and the
// message must name the settings file the module looked for.
TEST_F(DataModule, ABankWithoutSettingsFailsWithTheFileName) {
    try {
        dm->fdpqryzeqotazky.open();
        FAIL() << "opened without connection settings";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(dm->connectionSettingsFile())) << e.what();
    }
}

// The same fixture with a MariaDB scratch database as the question bank. Tests are skipped when no
// server is configured.
class DataModuleWithBank : public DataModule {
protected:
    void SetUp() override {
        DataModule::SetUp();
        env_ = MariaDbEnv::fromEnvironment();
        if (!env_)
            GTEST_SKIP() << "no MariaDB server: run the tests through scripts/test";
        // One scratch database per test (tests run in parallel against one server).
        const QByteArray name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The first 16 hex digits of the test name's SHA-1 give a short database name made only of
        // letters and digits, whatever the test name's length.
        bank = env_->scratchDatabase(
            QStringLiteral("zeq_trainer_dm_") +
                QString::fromLatin1(
                    QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16)),
            true);
        // The settings are written after the module has started, and the bank tests still connect,
        // so the module reads them when a bank query opens, not at startup.
        root.writeConnectionSettings(bank, bank.accountPassword());
    }
    std::optional<MariaDbEnv> env_;
    MariaDbEnv bank;
};

// The bank query's row count and both count queries are checked against the server's own COUNT(*)
// through the admin connection.
TEST_F(DataModuleWithBank, BankQueriesShowTheRowsAndLabelsAndTheCountsAgreeWithTheServer) {
    dm->fdpqryzeqotazky.open();
    EXPECT_EQ(QString::number(dm->fdpqryzeqotazky.recordCount()),
              bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022")));
    const std::pair<const char*, const char*> labels[] = {
        {"PORCISLO", "por.číslo\r\notázky"},
        {"OTAZKA", "text otázky"},
        {"ODPOVED1SPRAVNA", "odpoveď č.1\r\nsprávna"},
        {"ODPOVED2", "odpoveď č.2"},
        {"ODPOVED3", "odpoveď č.3"},
        {"ODPOVED4", "odpoveď č.4"},
        {"ZAKON", "odkaz na zákon"},
        {"MN", "citácia z MN"},
        {"DMN", "citácia z DMN alebo\r\nmetodických listov"},
        {"POPIS", "popis (širšie súvislosti)"},
        {"POZNAMKA", "poznámka"},
        {"SPRACOVAL", "autor/autori\r\nodpovee"},
        {"DATUM", "dátum\r\nposl.zmeny"},
        {"SKUPINA", "skupina\r\notázok"},
        {"POCETNOST", "početnosť\r\nvýberu"}};
    for (const auto& [f, l] : labels)
        EXPECT_EQ(dm->fdpqryzeqotazky.field(QString::fromUtf8(f)).displayLabel(), QString::fromUtf8(l)) << f;

    // fdpqryzeqotazkyVyber sets no captions, so every field's label equals its field name.
    dm->fdpqryzeqotazkyVyber.open();
    EXPECT_EQ(dm->fdpqryzeqotazkyVyber.recordCount(), dm->fdpqryzeqotazky.recordCount());
    for (int i = 0; i < dm->fdpqryzeqotazkyVyber.fieldCount(); ++i)
        EXPECT_EQ(dm->fdpqryzeqotazkyVyber.field(i).displayLabel(),
                  dm->fdpqryzeqotazkyVyber.field(i).fieldName());
    ASSERT_TRUE(dm->fdpqryzeqotazkyVyber.locate(QStringLiteral("PORCISLO"), 600));
    EXPECT_EQ(dm->fdpqryzeqotazkyVyber.field(QStringLiteral("OTAZKA")).asString(),
              bank.adminQuery(QStringLiteral("SELECT OTAZKA FROM zeqotazky2022 WHERE PORCISLO=600")));

    dm->fdpqryzeqotazkyPocet.open();
    dm->fdpqryzeqotazkyPocetKompletne.open();
    // COUNT(*) arrives as a read-only large integer field.
    EXPECT_EQ(dm->fdpqryzeqotazkyPocet.field(QStringLiteral("POCET")).def().kind, FieldKind::LargeInt);
    EXPECT_TRUE(dm->fdpqryzeqotazkyPocet.field(QStringLiteral("POCET")).def().readOnly);
    EXPECT_EQ(
        dm->fdpqryzeqotazkyPocet.field(QStringLiteral("POCET")).asString(),
        bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022 WHERE ODPOVED1SPRAVNA<>''")));
    EXPECT_EQ(
        dm->fdpqryzeqotazkyPocetKompletne.field(QStringLiteral("POCET")).asString(),
        bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022 WHERE ODPOVED1SPRAVNA<>'' AND "
                                       "ODPOVED2<>'' AND ODPOVED3<>'' AND ODPOVED4<>''")));
    EXPECT_LT(dm->fdpqryzeqotazkyPocetKompletne.field(QStringLiteral("POCET")).asInteger(),
              dm->fdpqryzeqotazky.recordCount()); // the demo bank's incomplete rows are left out
    EXPECT_TRUE(dialogs.calls.empty());
}

// Following the chain vysledky, then test, then the bank, the bank query shows one row: the
// question whose PORCISLO equals the current test row's OTAZKACISLO. Test 1's rows point at 5 and
// 105, and test 2's only row at 599.
TEST_F(DataModuleWithBank, TheBankRowFollowsTheReviewedQuestionOfTheCurrentTest) {
    root.sqlite(QStringLiteral(
        "INSERT INTO vysledky (TESTID, BODY) VALUES (1, 0), (2, 0);"
        "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO) VALUES (1,1,5),(1,2,105),(2,1,599);"));
    dm->fdpqryVysledok.open();
    dm->fdpqryTesty.open();
    dm->fdpqryzeqotazkyTest.open();
    const auto bankQuestion = [&](int n) {
        return bank.adminQuery(QStringLiteral("SELECT OTAZKA FROM zeqotazky2022 WHERE PORCISLO=%1").arg(n));
    };
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("PORCISLO")).displayLabel(),
              QStringLiteral("por.číslo\r\notázky"));
    ASSERT_EQ(dm->fdpqryzeqotazkyTest.recordCount(), 1);
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("OTAZKA")).asString(), bankQuestion(5));
    dm->fdpqryTesty.next();
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("PORCISLO")).asInteger(), 105);
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("OTAZKA")).asString(), bankQuestion(105));
    dm->fdpqryVysledok.next(); // the second test: its one row, and that row's bank question
    EXPECT_EQ(dm->fdpqryTesty.recordCount(), 1);
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("PORCISLO")).asInteger(), 599);
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("OTAZKA")).asString(), bankQuestion(599));
}

// The options string is split on ';' with empty parts dropped, so neither option order nor a
// trailing separator affects the check.
TEST_F(DataModuleWithBank, TheBankIsGivenFiveSecondsToAnswerAConnect) {
    dm->requireQuestionBank();
    ASSERT_TRUE(dm->fdconvastor.isConnected());
    // What the driver was given, option by option: a server that does not answer keeps a click
    // waiting five seconds, not the client library's default of minutes.
    const QStringList options =
        dm->fdconvastor.database().connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_TRUE(options.contains(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5")))
        << options.join(';').toStdString();
}

TEST_F(DataModuleWithBank, AWrongPasswordIsNeverPartOfTheError) {
    // The wrong password includes the server port, so it differs on each server and cannot match
    // the real one by chance.
    const QString wrong = QStringLiteral("zle-heslo-%1").arg(bank.port);
    root.writeConnectionSettings(bank, wrong);
    try {
        dm->fdpqryzeqotazky.open();
        FAIL() << "connected with a wrong password";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message().contains(wrong)) << e.what();
        // The message must not contain the account's real password either, not just the wrong one
        // that was tried.
        EXPECT_FALSE(e.message().contains(bank.accountPassword())) << e.what();
    }
}

} // namespace
