// Test generation against the real demo bank on the private MariaDB server and a real results
// file; the sqlite3 tool and the mariadb client are the oracles.
#include "bank_fixture.h"
#include "trainer/test_generator.h"
#include "utility/zeq_utility_database.h"

#include <QSet>
#include <array>

using namespace zeq;

namespace {

// The draw of a separate model of the generation rules: the generator at state 12,345 after
// seeding, identity tables.
constexpr std::array<int, 30> kNumbers12345 = {72,  8,   1,   89,  71,  139, 190, 170, 195, 175,
                                               270, 253, 290, 227, 274, 378, 383, 399, 335, 377,
                                               415, 451, 403, 479, 405, 567, 502, 503, 513, 520};
// Index i pairs with kNumbers12345[i]: it is the letter, 1 to 4, under which that question's
// correct answer lands. For example, row 0 is question 72 with its correct answer at A, and row 6
// is question 190 with it at D. The numbers come five per hundred-block in row order: 72, 8, 1,
// 89, 71 from 1..100, then 139, 190, 170, 195, 175 from 101..200, and so on.
constexpr std::array<int, 30> kCorrect12345 = {1, 1, 2, 3, 2, 1, 4, 4, 3, 3, 3, 3, 1, 1, 1,
                                               2, 2, 1, 1, 4, 4, 4, 3, 3, 4, 1, 4, 3, 3, 3};

// Every test here gets the bank and the results file from BankFixture and then works only through
// dm, clock, dialogs and the sqlite3 tool on root.
class Generation : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        // A skipped run returns before the datasets are touched, so nothing below runs against a
        // missing bank.
        if (IsSkipped())
            return;
        // The results and tests datasets are opened before any generation. The failing-read test
        // closes them again so that VytvorTest has to read the table anew.
        dm->fdpqryVysledok.open();
        dm->fdpqryTesty.open();
    }

    // The test rows of one test, in question order, as the dataset holds them after generation.
    struct Row {
        // Each field is filled in rowsOf from the column with the matching stem (TESTPORADIE,
        // OTAZKACISLO, ODPOVEDSPRAVNA, ODPOVED, BODY). Right after generation, odpoved is -1 and
        // body is 0.
        int poradie, cislo, spravna, odpoved, body;
        QString skupina, otazka;
        // The four answer texts in column order A to D. Index spravna - 1 must hold the bank's
        // first answer.
        QStringList abcd;
    };
    // Closes and reopens fdpqryTest with the test parameter, so the rows just written by
    // VytvorTest are read rather than an older result set.
    std::vector<Row> rowsOf(int testId) {
        Dataset& t = dm->fdpqryTest;
        t.close();
        t.setParam(QStringLiteral("test"), testId);
        t.open();
        std::vector<Row> rows;
        for (t.first(); !t.eof(); t.next()) {
            rows.push_back({t.field("TESTPORADIE").asInteger(),
                            t.field("OTAZKACISLO").asInteger(),
                            t.field("ODPOVEDSPRAVNA").asInteger(),
                            t.field("ODPOVED").asInteger(),
                            t.field("BODY").asInteger(),
                            t.field("SKUPINA").asString(),
                            t.field("OTAZKA").asString(),
                            {t.field("A").asString(), t.field("B").asString(), t.field("C").asString(),
                             t.field("D").asString()}});
            // The loop also ends once the record number reaches the record count, after that
            // record has been pushed. So the last row is taken exactly once, even if eof were not
            // yet set after next().
            if (t.recNo() == t.recordCount())
                break;
        }
        return rows;
    }

    // Fixes RandomStart at 4711 and sets the fake clock's counter to the value counterForState
    // gives for the wanted state. Generation then starts from that known state, e.g. 12,345 for
    // the constants above.
    void seedTo(quint32 state) {
        dm->RandomStart = 4711;
        clock.setCounter(counterForState(dm->RandomStart, state));
    }
};

TEST_F(Generation, FirstTestFromAFixedStateDrawsTheExpectedQuestionsAndAnswerOrders) {
    seedTo(12345);
    clock.setNow(QDateTime(QDate(2025, 3, 4), QTime(8, 15, 30)));
    // Starting at -7 proves that VytvorTest writes the new number instead of leaving the argument
    // alone.
    qint32 test = -7;
    ASSERT_TRUE(dm->VytvorTest(test));
    // dm->testID must follow the same number.
    EXPECT_EQ(test, 1); // vysledky was empty
    EXPECT_EQ(dm->testID, 1);
    // A successful generation shows no dialog at all.
    EXPECT_TRUE(dialogs.calls.empty());

    const auto rows = rowsOf(1);
    ASSERT_EQ(rows.size(), 30u);
    const auto bankRows = bankAnswers();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(r.poradie, int(i) + 1);
        EXPECT_EQ(r.cislo, kNumbers12345[i]) << i;
        EXPECT_EQ(r.spravna, kCorrect12345[i]) << i;
        EXPECT_EQ(r.odpoved, -1);
        EXPECT_EQ(r.body, 0);
        // Each letter shows one of the bank's answers, every answer once, the correct one at spravna.
        const QStringList bankAnswersOf = bankRows.value(r.cislo);
        EXPECT_EQ(QSet<QString>(r.abcd.begin(), r.abcd.end()),
                  QSet<QString>(bankAnswersOf.begin(), bankAnswersOf.end()));
        EXPECT_EQ(r.abcd[r.spravna - 1], bankAnswersOf[0]);
    }
    // The first drawn question is 72, so its question text and group must be copied from bank row
    // 72.
    EXPECT_EQ(rows[0].otazka,
              bank.adminQuery(QStringLiteral("SELECT OTAZKA FROM zeqotazky2022 WHERE PORCISLO=72")));
    EXPECT_EQ(rows[0].skupina,
              bank.adminQuery(QStringLiteral("SELECT SKUPINA FROM zeqotazky2022 WHERE PORCISLO=72")));

    // The file as another program sees it.
    EXPECT_EQ(root.sqlite(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // CAS is the fake clock's time set above, stored with milliseconds, and POZNAMKA is empty.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY, CAS, POZNAMKA FROM vysledky;")),
              QStringLiteral("1|0|2025-03-04 08:15:30.000|"));
    // The note starts as empty text, not as NULL.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT typeof(POZNAMKA) FROM vysledky;")), QStringLiteral("text"));
    // (OTAZKACISLO-1)/100 maps 1..100 to 0, 101..200 to 1 and so on; 72 gives 0 and 139 gives 1.
    // Each of the six blocks must give five rows with five distinct questions.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT (OTAZKACISLO-1)/100, COUNT(*), COUNT(DISTINCT OTAZKACISLO) "
                                         "FROM test WHERE TESTID=1 GROUP BY 1;")),
              QStringLiteral("0|5|5\n1|5|5\n2|5|5\n3|5|5\n4|5|5\n5|5|5"));
    // The demo bank's correct answer reads 'správna odpoveď k otázke ' followed by the number. All
    // 30 rows matching proves that ODPOVEDSPRAVNA names the right column in the file as well.
    EXPECT_EQ(
        root.sqlite(QStringLiteral(
            "SELECT COUNT(*) FROM test WHERE TESTID=1 AND CASE ODPOVEDSPRAVNA WHEN 1 THEN A "
            "WHEN 2 THEN B WHEN 3 THEN C WHEN 4 THEN D END = 'správna odpoveď k otázke ' || OTAZKACISLO;")),
        QStringLiteral("30"));
    // Every test row holds the same unanswered state: ODPOVED -1, BODY 0 and one fixed CAS value
    // rather than the clock's time.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT DISTINCT ODPOVED, BODY, CAS FROM test;")),
              QStringLiteral("-1|0|1899-12-30 00:00:00.000"));
}

TEST_F(Generation, ManySeedsKeepTheInvariantsAndEachTestContinuesFromTheLastTables) {
    const auto bankRows = bankAnswers();
    const int kTests = 12;
    for (int n = 1; n <= kTests; ++n) {
        // The shift by 33 puts bits above the low 32 into the counter, so counters that do not fit
        // in 32 bits are exercised too.
        dm->RandomStart = n * 7919;
        clock.setCounter(qint64(n) * 1000003 + (qint64(n) << 33));
        qint32 test = 0;
        ASSERT_TRUE(dm->VytvorTest(test)) << n;
        // Each generation adds one results row, so the n-th test must get number n.
        ASSERT_EQ(test, n);
        const auto rows = rowsOf(n);
        ASSERT_EQ(rows.size(), 30u) << n;
        QSet<int> numbers;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            EXPECT_EQ(r.poradie, int(i) + 1);
            // Row i must come from block i/5. For example, row 7 has i/5 = 1, so its question lies
            // in 101..200.
            EXPECT_EQ((r.cislo - 1) / 100, int(i) / 5) << "test " << n << " row " << i;
            numbers.insert(r.cislo);
            ASSERT_GE(r.spravna, 1);
            ASSERT_LE(r.spravna, 4);
            const QStringList b = bankRows.value(r.cislo);
            EXPECT_EQ(QSet<QString>(r.abcd.begin(), r.abcd.end()), QSet<QString>(b.begin(), b.end()));
            EXPECT_EQ(r.abcd[r.spravna - 1], b[0]);
        }
        // Thirty distinct numbers means no question repeats within one test.
        EXPECT_EQ(numbers.size(), 30) << n;
    }
    // The tables moved on from test to test and still hold each block's numbers.
    for (int b = 0; b < 6; ++b) {
        // dm->otazky is read at 1..600 in six blocks of 100. After twelve tests each block must
        // still hold 100 distinct numbers, the lowest being 100b+1.
        QSet<int> block;
        for (int i = 1; i <= 100; ++i)
            block.insert(dm->otazky[100 * b + i]);
        EXPECT_EQ(block.size(), 100);
        EXPECT_EQ(*std::min_element(block.begin(), block.end()), 100 * b + 1);
    }
    // 12 tests of 30 rows give 360 rows under 12 ids, and no points have been scored yet.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT TESTID), SUM(BODY) FROM test;")),
              QStringLiteral("%1|%2|0").arg(30 * kTests).arg(kTests));
    // The results rows are exactly ids 1 to 12.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*), MIN(TESTID), MAX(TESTID) FROM vysledky;")),
              QStringLiteral("%1|1|%1").arg(kTests));
    EXPECT_TRUE(dialogs.calls.empty());
}

// Removing three drawn questions must drop only their places. Every other place keeps the question
// it had in the full draw.
TEST_F(Generation, QuestionsMissingFromTheBankLeaveGapsAndKeepTheOtherPlaces) {
    // 8, 190 and 567 are drawn at places 2, 7 and 26 from this state.
    bank.adminQuery(QStringLiteral("DELETE FROM zeqotazky2022 WHERE PORCISLO IN (8, 190, 567)"));
    seedTo(12345);
    qint32 test = 0;
    ASSERT_TRUE(dm->VytvorTest(test));
    const auto rows = rowsOf(test);
    // 30 places minus the 3 deleted questions gives 27 rows.
    ASSERT_EQ(rows.size(), 27u);
    std::vector<int> places;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        places.push_back(r.poradie);
        // The place still indexes the full draw. For example, place 3 must hold kNumbers12345[2],
        // which is question 1.
        EXPECT_EQ(r.cislo, kNumbers12345[size_t(r.poradie - 1)]);
        // The answer order changes once per added question only: the i-th row added takes the
        // order the i-th row of the full draw had.
        EXPECT_EQ(r.spravna, kCorrect12345[i]) << "row " << i << ", place " << r.poradie;
    }
    // Places 2, 7 and 26 are those of questions 8, 190 and 567 (indices 1, 6, 25).
    for (int missing : {2, 7, 26})
        EXPECT_EQ(std::count(places.begin(), places.end(), missing), 0) << missing;
    // Of the gaps and their neighbours, only the six neighbours may remain.
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT group_concat(TESTPORADIE) FROM (SELECT TESTPORADIE FROM test "
                                   "WHERE TESTID=1 AND TESTPORADIE IN (1,2,3,6,7,8,25,26,27) ORDER BY 1);")),
        QStringLiteral("1,3,6,8,25,27"));
    // Every present row still carries the bank's correct answer at its correct letter.
    EXPECT_EQ(root.sqlite(QStringLiteral(
                  "SELECT COUNT(*) FROM test WHERE CASE ODPOVEDSPRAVNA WHEN 1 THEN A WHEN 2 THEN B "
                  "WHEN 3 THEN C WHEN 4 THEN D END = 'správna odpoveď k otázke ' || OTAZKACISLO;")),
              QStringLiteral("27"));
}

// The leftover rows of test 2 (places 1, 2 and 31, each with 2 points) must go when number 2 is
// given out again. The row of test 1 must stay.
TEST_F(Generation, AReusedNumberRemovesTheOldRowsAndResetsItsPoints) {
    // A results row was deleted on the results list, but rows of its test stayed behind.
    root.sqlite(QStringLiteral("INSERT INTO vysledky (TESTID, BODY) VALUES (1, 40);"
                               "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, BODY) VALUES "
                               "(2, 1, 5, 2), (2, 2, 6, 2), (2, 31, 7, 2), (1, 1, 9, 2);"));
    // The refresh lets the dataset see the results row inserted by sqlite3. The highest number is
    // then 1, so the next test must be 2.
    dm->fdpqryVysledok.refresh();
    seedTo(777);
    qint32 test = 0;
    ASSERT_TRUE(dm->VytvorTest(test));
    EXPECT_EQ(test, 2);
    // Exactly places 1 to 30 with zero points: the leftover place 31 and the old points are gone.
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT COUNT(*), MIN(TESTPORADIE), MAX(TESTPORADIE), SUM(BODY) FROM test "
                                   "WHERE TESTID=2;")),
        QStringLiteral("30|1|30|0"));
    // Only the reused number is cleared, so test 1's single row stays.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test WHERE TESTID=1;")), QStringLiteral("1"));
    // Result 1 keeps its 40 points, and the new result 2 starts at 0.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")),
              QStringLiteral("1|40\n2|0"));
}

// Renaming vysledky makes reading the highest number fail. A row of test 0 is planted to show that
// the generation does not go on as test 0.
TEST_F(Generation, AFailedReadOfTheHighestNumberStopsBeforeAnythingIsWritten) {
    // Rows of a test 0 must survive: the generation must not go on as test 0.
    root.sqlite(QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO) VALUES (0, 1, 5);"
                               "ALTER TABLE vysledky RENAME TO vysledky_old;"));
    // Both datasets are closed, so VytvorTest has to reopen them and meets the missing table.
    dm->fdpqryVysledok.close();
    dm->fdpqryTesty.close();
    qint32 test = 55;
    EXPECT_FALSE(dm->VytvorTest(test));
    // On failure the argument keeps its incoming value.
    EXPECT_EQ(test, 55);
    // Exactly one warning, and it must name the table.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("vysledky"), Qt::CaseInsensitive))
        << dialogs.calls[0].text.toStdString();
    // The planted row is the only test row, and the renamed table stays empty: nothing was
    // written.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test;")), QStringLiteral("1"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM vysledky_old;")), QStringLiteral("0"));
}

TEST_F(Generation, AnUnreachableBankIsReportedBeforeAnythingIsWritten) {
    // A wrong password in the connection settings makes the bank refuse the program from the first
    // call.
    root.writeConnectionSettings(bank, QStringLiteral("zle-heslo"));
    seedTo(12345);
    qint32 test = 55;
    EXPECT_FALSE(dm->VytvorTest(test));
    EXPECT_EQ(test, 55);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    // The warning must not echo the password from the settings.
    EXPECT_FALSE(dialogs.calls[0].text.contains(QStringLiteral("zle-heslo")));
    // Neither a results row nor test rows are written when the bank cannot be reached.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM vysledky;")), QStringLiteral("0"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test;")), QStringLiteral("0"));
}

TEST_F(Generation, ABankOnceReadButNowAwayIsReportedBeforeAnythingIsWritten) {
    seedTo(12345);
    qint32 test = 0;
    ASSERT_TRUE(dm->VytvorTest(test));
    ASSERT_TRUE(dm->fdpqryzeqotazkyVyber.isOpen());
    // The bank's rows are still in memory; the bank itself no longer lets the program in.
    root.writeConnectionSettings(bank, QStringLiteral("zle-heslo"));
    // The connection is closed so the next call must connect again with the wrong password,
    // instead of reusing the session while the bank's rows are still in memory.
    dm->fdconvastor.close();
    dialogs.calls.clear();
    EXPECT_FALSE(dm->VytvorTest(test));
    // The failing call leaves the number from the first, successful generation.
    EXPECT_EQ(test, 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    // Only the first test exists, in both the results and the test table.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID FROM vysledky;")), QStringLiteral("1"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test WHERE TESTID<>1;")), QStringLiteral("0"));
}

// RandomStart is the clock's time of day in milliseconds: 01:02:03.004 gives
// ((1*60+2)*60+3)*1000+4 = 3,723,004.
TEST_F(Generation, RandomStartStartsAtTheClocksTimeOfDay) {
    clock.setNow(QDateTime(QDate(2025, 1, 2), QTime(1, 2, 3, 4)));
    dm->DataModuleCreate();
    EXPECT_EQ(dm->RandomStart, ((1 * 60 + 2) * 60 + 3) * 1000 + 4);
}

} // namespace

namespace {

// Scoring needs no bank: rows put into the results file by sqlite3, answered through the dataset.
TEST(TestScoring, TwoPointsForTheCorrectLetterElseNone) {
    // A fresh install root and program with no bank, enough to score rows already in the file.
    InstallRoot root;
    auto dm = startVastor(root.programFolder());
    // Row 2 has no correct letter. Only row 1 is answered below.
    root.sqlite(QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE, ODPOVEDSPRAVNA, ODPOVED, BODY) "
                               "VALUES (1, 1, 3, -1, 0), (1, 2, NULL, -1, 0);"));
    Dataset& t = dm->fdpqryTest;
    t.setParam(QStringLiteral("test"), 1);
    t.open();
    // Only the letter equal to ODPOVEDSPRAVNA (3) scores 2. Wrong letters, -1 and 0 all score 0,
    // and the final 3 shows the points come back after being reset.
    const struct { int odpoved, body; } cases[] = {{3, 2}, {1, 0}, {2, 0}, {4, 0}, {-1, 0}, {0, 0}, {3, 2}};
    for (const auto& c : cases) {
        t.edit();
        t.field(QStringLiteral("ODPOVED")).setAsInteger(c.odpoved);
        t.post();
        EXPECT_EQ(t.field(QStringLiteral("BODY")).asInteger(), c.body) << c.odpoved;
        // The file is read as well, so the points must reach it on post, not only the dataset.
        EXPECT_EQ(root.sqlite(QStringLiteral("SELECT BODY FROM test WHERE TESTPORADIE=1;")),
                  QString::number(c.body));
    }
    endVastor(dm);
}

} // namespace
