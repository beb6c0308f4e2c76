// Taking a test through the test window's handlers, docked into a plain host, against the demo
// bank on the private MariaDB server and a real results file; sqlite3 reads what the test left.
#include "bank_fixture.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/tile_bar.h"
#include "platform/widgets/time_display.h"
#include "trainer/random_stir.h"
#include "trainer/vastor_testy_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace zeq;

namespace {

using Phase = TFormVastorTesty::TestPhase;

// Each test starts from the same window state. The start and end tiles are added hidden, and the
// end tile is also disabled, so the tests can see prepareNewTest show them. The clock, seed and
// counter are fixed before docking. The window gets the tiles, the time display and a callback as
// its main controls.
class TestyForm : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        // When the base fixture has marked the test skipped, nothing below runs and form stays
        // nullptr.
        if (IsSkipped())
            return;
        tiles.addTile(kTileSpusti, QStringLiteral("spusti\r\ntest"));
        tiles.addTile(kTileUkonci, QStringLiteral("ukonči\r\ntest"));
        tiles.setTileVisible(kTileSpusti, false);
        tiles.setTileVisible(kTileUkonci, false);
        tiles.setTileEnabled(kTileUkonci, false);
        // Every expected time is counted from this start. testStart equals it, the stored CAS
        // values lie 10 s per question after 09:00, and the unended test's creation time shows as
        // 9:00:00.
        clock.setNow(start);
        dm->RandomStart = 4711;
        clock.setCounter(counterForState(dm->RandomStart, 12345));
        form = dockFormVastorTesty(&owner, sheet);
        // The callback is the window's way of showing the tests page; the first test expects
        // exactly one call per prepareNewTest.
        form->setMainControls({&tiles, &timeEdit, [this] { ++testsPageShown; }});
    }
    void TearDown() override {
        // The window is deleted before the base fixture's own teardown runs.
        delete FormVastorTesty;
        BankFixture::TearDown();
    }

    Dataset& test() { return dm->fdpqryTest; }
    // Reads a field of the dataset's current record as an integer, so every check follows
    // whichever row the window has moved to.
    int current(const char* field) { return test().field(QLatin1String(field)).asInteger(); }
    // Letters run 1 to 4 for A to D, so callers must pass only that range.
    void answer(int letter) {
        QPushButton* buttons[] = {form->btnAT, form->btnBT, form->btnCT, form->btnDT};
        buttons[letter - 1]->click();
    }
    // Text colour of each letter's button and background of its memo.
    std::array<std::pair<QColor, QColor>, 4> colours() const {
        // Each pair holds the button's text colour first and the memo's background second, in the
        // same order that marked() builds.
        return {{{form->btnAT->palette().color(QPalette::ButtonText), form->cxdbtxtdtAT->backgroundColor()},
                 {form->btnBT->palette().color(QPalette::ButtonText), form->cxdbtxtdtBT->backgroundColor()},
                 {form->btnCT->palette().color(QPalette::ButtonText), form->cxdbtxtdtCT->backgroundColor()},
                 {form->btnDT->palette().color(QPalette::ButtonText), form->cxdbtxtdtDT->backgroundColor()}}};
    }
    // Expected colours: every letter reset, then one letter marked.
    static std::array<std::pair<QColor, QColor>, 4> marked(int letter, const QColor& text) {
        // Example: marked(2, green) gives index 1 the pair green and tooltip background, and the
        // three others keep window text and window background. Any letter outside 1 to 4, such as
        // 0, leaves all four reset.
        std::array<std::pair<QColor, QColor>, 4> c;
        c.fill({TFormVastorTesty::windowText(), TFormVastorTesty::windowBackground()});
        if (letter >= 1 && letter <= 4)
            c[size_t(letter - 1)] = {text, TFormVastorTesty::tooltipBackground()};
        return c;
    }
    QString answeredCount() const {
        // The grid footer under the OTAZKA column carries the answered count, "počet odpovedí N",
        // and it drops again when an answer is cleared.
        return form->cxgrdTest->footerText(form->testModel->columnOf(QStringLiteral("OTAZKA")));
    }
    // An ASSERT in this helper ends only the helper, not the calling test, so callers use it
    // first, before anything depends on a running test.
    void startTest() {
        form->prepareNewTest();
        form->dxgrpTestSpustiClick();
        ASSERT_EQ(form->phase(), Phase::Running);
        ASSERT_EQ(test().recordCount(), 30);
    }

    const QDateTime start{QDate(2025, 3, 4), QTime(9, 0)};
    QWidget owner;
    // The sheet is a child of owner and is freed with it; the window is docked into it.
    QWidget* sheet = new QWidget(&owner);
    TileBar tiles;
    TimeDisplay timeEdit;
    int testsPageShown = 0;
    TFormVastorTesty* form = nullptr;
};

// Prepared shows only the new-test page (index 3) with its panel and grid hidden. Starting numbers
// the test 1, records `start` and runs a 1000 ms timer.
TEST_F(TestyForm, AllThirtyAnsweredRightGiveSixtyPointsInTheFileAndTheMessage) {
    form->prepareNewTest();
    EXPECT_EQ(form->phase(), Phase::Prepared);
    EXPECT_EQ(testsPageShown, 1);
    EXPECT_EQ(form->pgcMain->activePageIndex(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(form->pgcMain->isTabVisible(i)) << i;
    EXPECT_TRUE(form->pgcMain->isTabVisible(3));
    EXPECT_EQ(form->pgcMain->tabCaption(3), QStringLiteral("nový\r\ntest"));
    EXPECT_TRUE(form->cxgrdTest->isHidden());
    EXPECT_TRUE(form->pnlTest->isHidden());
    EXPECT_TRUE(tiles.isTileVisible(kTileSpusti) && tiles.isTileEnabled(kTileSpusti));
    EXPECT_TRUE(tiles.isTileVisible(kTileUkonci) && !tiles.isTileEnabled(kTileUkonci));
    EXPECT_FALSE(timeEdit.isHidden());
    EXPECT_FALSE(form->tmrTest->isActive());
    EXPECT_TRUE(form->cxchckbxDalsiZaznam->isChecked());
    EXPECT_FALSE(form->cxchckbxOkamziteOverenie->isChecked());

    form->dxgrpTestSpustiClick();
    EXPECT_EQ(form->phase(), Phase::Running);
    EXPECT_EQ(form->testCislo, 1);
    EXPECT_EQ(form->testStart, start);
    EXPECT_FALSE(form->cxgrdTest->isHidden());
    EXPECT_FALSE(form->pnlTest->isHidden());
    EXPECT_TRUE(form->tmrTest->isActive());
    EXPECT_EQ(form->tmrTest->interval(), 1000);
    EXPECT_FALSE(tiles.isTileEnabled(kTileSpusti));
    EXPECT_TRUE(tiles.isTileEnabled(kTileUkonci));
    ASSERT_EQ(test().recordCount(), 30);
    EXPECT_EQ(test().recNo(), 1);
    EXPECT_EQ(form->cxdbtxtdtOTAZKAT->toPlainText(), test().field(QStringLiteral("OTAZKA")).asString());
    EXPECT_EQ(answeredCount(), QStringLiteral("počet odpovedí 0"));

    // Each answer comes 10 s after the one before, so question i is answered at 10·i s. The
    // strftime check near the end matches this against TESTPORADIE, and 30 answers make the 300000
    // ms the display shows.
    for (int i = 1; i <= 30; ++i) {
        clock.advance(10000);
        ASSERT_EQ(test().recNo(), i);
        const int right = current("ODPOVEDSPRAVNA");
        // Question 7 is answered by a double click on the viewport of the right answer's memo
        // rather than on its button.
        if (i == 7) { // a double click on the answer memo answers too
            DataMemo* memos[] = {form->cxdbtxtdtAT, form->cxdbtxtdtBT, form->cxdbtxtdtCT, form->cxdbtxtdtDT};
            QWidget* target = memos[right - 1]->viewport();
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dbl);
        } else {
            answer(right);
        }
        // "Next question" is checked by default, so every answer but the last moves the record on.
        if (i < 30) {
            EXPECT_EQ(test().recNo(), i + 1) << "moves on to the next question";
        }
    }
    EXPECT_EQ(test().recNo(), 30); // the last question stays current
    // A right answer scores 2, so 30 of them make the 60 points checked later.
    EXPECT_EQ(current("BODY"), 2);
    EXPECT_EQ(colours(), marked(current("ODPOVED"), TFormVastorTesty::green()));
    EXPECT_EQ(timeEdit.text(), TimeDisplay::formatDuration(300000));
    EXPECT_EQ(answeredCount(), QStringLiteral("počet odpovedí 30"));

    // Declining the end question keeps the test running.
    dialogs.answers.push_back(mrNo);
    clock.advance(2000);
    form->dxgrpTestUkonciClick();
    EXPECT_EQ(form->phase(), Phase::Running);
    EXPECT_TRUE(form->tmrTest->isActive());
    EXPECT_FALSE(form->pnlTest->isHidden());
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT BODY FROM vysledky WHERE TESTID=1;")), QStringLiteral("0"));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("test sa ukončí.\r\nchcete test ukončiť?"));
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Confirmation);
    EXPECT_EQ(dialogs.calls[0].buttons, MsgDlgButtons(mbYes | mbNo));

    dialogs.answers.push_back(mrYes);
    clock.advance(3000);
    form->dxgrpTestUkonciClick();
    // Three calls are recorded: the declined confirmation, the accepted one, and then the points
    // message.
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[2].text, QStringLiteral("dosiahnutý počet bodov: 60"));
    EXPECT_EQ(dialogs.calls[2].type, MsgDlgType::Information);
    EXPECT_EQ(dialogs.calls[2].buttons, MsgDlgButtons(mbOK));
    EXPECT_EQ(form->phase(), Phase::Ended);
    EXPECT_FALSE(form->tmrTest->isActive());
    EXPECT_TRUE(form->tmrVysledok->isActive()); // switched on by the review page
    EXPECT_TRUE(form->cxgrdTest->isHidden());
    EXPECT_TRUE(form->pnlTest->isHidden());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form->pgcMain->isTabVisible(i)) << i;
    EXPECT_FALSE(form->pgcMain->isTabVisible(3));
    EXPECT_EQ(form->pgcMain->activePageIndex(), 1);
    // After ending, the next test number has moved on to 2.
    EXPECT_EQ(dm->testID, 2);
    // 305 s is the 300 s of answering plus the 2 s and 3 s before each end click.
    EXPECT_EQ(form->testStop, start.addSecs(305));
    EXPECT_EQ(timeEdit.text(), TimeDisplay::formatDuration(305000)); // the duration's length
    EXPECT_FALSE(tiles.isTileEnabled(kTileUkonci));
    EXPECT_FALSE(tiles.isTileEnabled(kTileSpusti));

    // A second start of the ended test draws nothing.
    form->dxgrpTestSpustiClick();
    EXPECT_EQ(form->phase(), Phase::Ended);
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM vysledky;")), QStringLiteral("1"));

    EXPECT_EQ(root.sqlite(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // The length is stored as the start minus the end: a negative day number of 305 s.
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT TESTID, BODY, typeof(CAS), round(CAS * 86400) FROM vysledky;")),
        QStringLiteral("1|60|real|-305.0"));
    // All 30 rows of test 1 are stored with their answers: 30 right, at 2 points each, giving 60.
    EXPECT_EQ(root.sqlite(QStringLiteral(
                  "SELECT COUNT(*), SUM(BODY), SUM(ODPOVED=ODPOVEDSPRAVNA) FROM test WHERE TESTID=1;")),
              QStringLiteral("30|60|30"));
    // Each answer carries its time: 10 s apart from the start.
    EXPECT_EQ(root.sqlite(QStringLiteral(
                  "SELECT COUNT(*) FROM test WHERE TESTID=1 AND "
                  "strftime('%s', CAS) - strftime('%s', '2025-03-04 09:00:00') = 10 * TESTPORADIE;")),
              QStringLiteral("30"));
    // The results row's points equal the sum over its question rows.
    EXPECT_EQ(root.sqlite(
                  QStringLiteral("SELECT (SELECT SUM(BODY) FROM test WHERE TESTID=1) = BODY FROM vysledky;")),
              QStringLiteral("1"));

    // Only a newly prepared test can be started again; it gets the next number.
    form->prepareNewTest();
    EXPECT_TRUE(tiles.isTileEnabled(kTileSpusti));
    EXPECT_TRUE(form->pgcMain->isTabVisible(3));
    EXPECT_EQ(form->pgcMain->activePageIndex(), 3);
    // The grid still shows the latest stored test (TESTID 1) until the new one is started.
    EXPECT_EQ(test().field(QStringLiteral("TESTID")).asInteger(), 1); // the latest test on show
    form->dxgrpTestSpustiClick();
    EXPECT_EQ(form->testCislo, 2);
    EXPECT_EQ(test().recordCount(), 30);
    // The new test gets its own results row at 0 points, next to test 1's 60.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")),
              QStringLiteral("1|60\n2|0"));
}

TEST_F(TestyForm, WrongAnswersNoAnswerAndTheColoursWithAndWithoutImmediateChecking) {
    startTest();
    // Maps 1→2, 2→3, 3→4 and 4→1, so the result is always a letter from 1 to 4 other than the
    // right one.
    const auto wrongFor = [](int right) { return right % 4 + 1; };

    // Row 1, without immediate checking: a wrong answer shows green like a right one.
    int right = current("ODPOVEDSPRAVNA");
    answer(wrongFor(right));
    // Answering moved on to row 2 because "next question" is still on, so prior() returns to the
    // answered row.
    test().prior();
    EXPECT_EQ(current("BODY"), 0);
    EXPECT_EQ(test().field(QStringLiteral("ODPOVEDANE")).asInteger(), 1);
    EXPECT_EQ(test().field(QStringLiteral("ODPOVEDPISMENO")).asString(),
              QString(QChar('A' + wrongFor(right) - 1)));
    // Without immediate checking, the chosen letter is marked green whether it is right or not.
    EXPECT_EQ(colours(), marked(wrongFor(right), TFormVastorTesty::green()));

    // Row 2, with immediate checking and staying on the row: wrong is red, the correct one unmarked.
    form->cxchckbxDalsiZaznam->setChecked(false);
    form->cxchckbxOkamziteOverenie->setChecked(true);
    test().next();
    right = current("ODPOVEDSPRAVNA");
    answer(wrongFor(right));
    EXPECT_EQ(test().recNo(), 2);
    EXPECT_EQ(colours(), marked(wrongFor(right), TFormVastorTesty::red()));
    // Changed to the right answer: 2 points and green.
    answer(right);
    EXPECT_EQ(current("BODY"), 2);
    EXPECT_EQ(colours(), marked(right, TFormVastorTesty::green()));
    // And back to wrong: 0 points at once.
    answer(wrongFor(right));
    EXPECT_EQ(current("BODY"), 0);

    // Row 3: right, then "žiadna odpoveď": -1, 0 points, its time kept, no move, one answer less.
    test().next();
    // Row 3 is answered at +4 s and cleared at +8 s. Clearing keeps the first CAS, sets ODPOVED to
    // -1 and ODPOVEDANE to 0, and lowers the count from 3 to 2.
    clock.advance(4000);
    answer(current("ODPOVEDSPRAVNA"));
    EXPECT_EQ(current("BODY"), 2);
    EXPECT_EQ(answeredCount(), QStringLiteral("počet odpovedí 3"));
    const QString answeredAt = test().field(QStringLiteral("CAS")).asString();
    const auto before = colours();
    clock.advance(4000);
    form->btn11Click();
    EXPECT_EQ(test().recNo(), 3);
    EXPECT_EQ(current("ODPOVED"), -1);
    EXPECT_EQ(current("BODY"), 0);
    EXPECT_EQ(test().field(QStringLiteral("ODPOVEDANE")).asInteger(), 0);
    EXPECT_EQ(test().field(QStringLiteral("CAS")).asString(), answeredAt);
    EXPECT_EQ(answeredCount(), QStringLiteral("počet odpovedí 2"));
    // The colours still show the cleared answer until the timer handler runs; calling tmrTestTimer
    // directly stands in for a tick.
    EXPECT_EQ(colours(), before); // not refreshed before the next tick
    form->tmrTestTimer();
    EXPECT_EQ(colours(), marked(0, QColor())); // nothing marked for -1

    // With "next question" on, answering the last question leaves it current.
    form->cxchckbxDalsiZaznam->setChecked(true);
    test().last();
    answer(current("ODPOVEDSPRAVNA"));
    EXPECT_EQ(test().recNo(), 30);

    // Rows 1 and 2 end wrong and row 3 is cleared, so only row 30 scores, giving 2 points. The 27
    // rows at -1 are row 3 plus the 26 never answered, rows 4 to 29.
    dialogs.answers.push_back(mrYes);
    form->dxgrpTestUkonciClick();
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back().text, QStringLiteral("dosiahnutý počet bodov: 2"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT BODY FROM vysledky WHERE TESTID=1;")), QStringLiteral("2"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTPORADIE, ODPOVED=ODPOVEDSPRAVNA, BODY FROM test WHERE "
                                         "TESTID=1 AND ODPOVED<>-1 ORDER BY 1;")),
              QStringLiteral("1|0|0\n2|0|0\n30|1|2"));
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT COUNT(*), SUM(BODY) FROM test WHERE TESTID=1 AND ODPOVED=-1;")),
        QStringLiteral("27|0"));
}

// With immediate checking on and "next question" off, all four letters are tried on every row, 120
// answers in all. Each answer must score 2 or 0 and mark only its own letter, green or red.
TEST_F(TestyForm, ImmediateCheckingShowsEachWrongLetterRedAndTheRightOneGreenOnEveryRow) {
    startTest();
    form->cxchckbxDalsiZaznam->setChecked(false);
    form->cxchckbxOkamziteOverenie->setChecked(true);
    // Every letter answered on every row, so that each letter is a wrong answer somewhere.
    std::array<int, 4> wrongSeen{};
    for (int row = 1; row <= 30; ++row) {
        // With "next question" off, answering never moves the record, so setRecNo alone picks the
        // row.
        test().setRecNo(row);
        const int right = current("ODPOVEDSPRAVNA");
        for (int letter = 1; letter <= 4; ++letter) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", letter " << char('A' + letter - 1)
                                            << ", right " << char('A' + right - 1));
            answer(letter);
            ASSERT_EQ(test().recNo(), row);
            EXPECT_EQ(current("BODY"), letter == right ? 2 : 0);
            EXPECT_EQ(colours(),
                      marked(letter, letter == right ? TFormVastorTesty::green() : TFormVastorTesty::red()));
            if (letter != right)
                ++wrongSeen[size_t(letter - 1)];
        }
    }
    // Each letter must have been wrong on some row, so the red marking is seen for every button.
    for (int letter = 0; letter < 4; ++letter)
        EXPECT_GT(wrongSeen[size_t(letter)], 0) << char('A' + letter);
}

// One right answer is given, then 60 s pass before a new test is prepared while the first still
// runs.
TEST_F(TestyForm, ANewTestWhileOneRunsHidesThePanelButKeepsThatTestRunningAndEndable) {
    startTest();
    answer(current("ODPOVEDSPRAVNA"));
    clock.advance(60000);
    form->prepareNewTest();
    // Preparing does not end or pause the running test: the phase and timer stay, only the panel
    // and grid are hidden, and its 30 rows stay on show.
    EXPECT_EQ(form->phase(), Phase::Running);
    EXPECT_TRUE(form->pnlTest->isHidden());
    EXPECT_TRUE(form->cxgrdTest->isHidden());
    EXPECT_TRUE(form->tmrTest->isActive()); // the page did not change
    EXPECT_FALSE(tiles.isTileEnabled(kTileSpusti));
    EXPECT_TRUE(tiles.isTileEnabled(kTileUkonci));
    EXPECT_EQ(test().recordCount(), 30); // the running test's rows on show
    // A start now would leave the running test at 0 points: it does nothing.
    form->dxgrpTestSpustiClick();
    EXPECT_EQ(form->testCislo, 1);
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM vysledky;")), QStringLiteral("1"));

    dialogs.answers.push_back(mrYes);
    form->dxgrpTestUkonciClick();
    EXPECT_EQ(dialogs.calls.back().text, QStringLiteral("dosiahnutý počet bodov: 2"));
    // Only 60 s passed between start and end, so CAS holds -60 s, stored as start minus end. The
    // score is the single right answer's 2 points.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY, round(CAS * 86400) FROM vysledky;")),
              QStringLiteral("1|2|-60.0"));
    EXPECT_EQ(form->pgcMain->activePageIndex(), 1); // the ended test's review
    // Ending opens the review page and enables the start tile again, because a test was prepared
    // in the meantime.
    EXPECT_TRUE(tiles.isTileEnabled(kTileSpusti));  // the test prepared meanwhile
    EXPECT_FALSE(tiles.isTileEnabled(kTileUkonci));

    form->dxgrpTestSpustiClick();
    EXPECT_EQ(form->phase(), Phase::Running);
    EXPECT_EQ(form->testCislo, 2);
    EXPECT_EQ(form->pgcMain->activePageIndex(), 3);
    EXPECT_TRUE(form->pgcMain->isTabVisible(3));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(form->pgcMain->isTabVisible(i)) << i;
    EXPECT_FALSE(form->pnlTest->isHidden());
    EXPECT_TRUE(form->tmrTest->isActive());
    // The second test gets its own 30 rows, so the question table holds 60 rows under 2 test
    // numbers.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT TESTID) FROM test;")),
              QStringLiteral("60|2"));
}

TEST_F(TestyForm, TheResultsListShowsAnEndedTestsLengthAndAnUnendedTestsCreationTime) {
    // VytvorTest draws test 1 directly, and nothing ever ends it. The window's own start then gets
    // number 2, which is ended after 90 s.
    qint32 unended = 0; // test 1 is drawn by a run that never ended it
    ASSERT_TRUE(dm->VytvorTest(unended));
    ASSERT_EQ(unended, 1);
    form->prepareNewTest();
    form->dxgrpTestSpustiClick();
    ASSERT_EQ(form->testCislo, 2);
    clock.advance(90000);
    dialogs.answers.push_back(mrYes);
    form->dxgrpTestUkonciClick();
    ASSERT_EQ(form->phase(), Phase::Ended);

    form->showResults();
    const int testid = form->vysledokModel->columnOf(QStringLiteral("TESTID"));
    const int cas = form->vysledokModel->columnOf(QStringLiteral("CAS"));
    QAbstractItemModel* shown = form->cxgrdOtazky->view()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    // The rows are keyed by TESTID, so their order in the view does not matter.
    QMap<int, QString> texts;
    for (int r = 0; r < 2; ++r)
        texts.insert(shown->index(r, testid).data().toInt(), shown->index(r, cas).data().toString());
    // The unended test shows its creation time at `start`, while the ended one shows its 90 s
    // length as 0:01:30.
    EXPECT_EQ(texts.value(1), QStringLiteral("4.3.2025 9:00:00"));
    EXPECT_EQ(texts.value(2), QStringLiteral("0:01:30"));
}

TEST_F(TestyForm, ATestWithoutQuestionsIsNotKeptAndAFailedDrawGoesBackToThePreparedTest) {
    // One test taken, so that the average has something to keep.
    startTest();
    // One test ended with 2 points gives the results list a row to keep when the failed draw
    // follows.
    answer(current("ODPOVEDSPRAVNA"));
    dialogs.answers.push_back(mrYes);
    form->dxgrpTestUkonciClick();
    const QString before = root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;"));
    ASSERT_EQ(before, QStringLiteral("1|2"));

    // A bank without any of the numbers drawn: the draw is told to have failed and leaves no row
    // that the results list or its average would count.
    bank.adminQuery(QStringLiteral("DELETE FROM zeqotazky2022"));
    dm->fdpqryzeqotazkyVyber.close();
    form->prepareNewTest();
    dialogs.calls.clear();
    form->dxgrpTestSpustiClick();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.calls[0].text,
              QStringLiteral("v databáze otázok nie je žiadna z otázok č. 1 až 600, test sa nedá vytvoriť"));
    EXPECT_EQ(form->phase(), Phase::Prepared);
    EXPECT_TRUE(form->pnlTest->isHidden());
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")), before);
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM test WHERE TESTID<>1;")), QStringLiteral("0"));
    // The open results list drops the row at once, before any refresh of its own.
    EXPECT_EQ(dm->fdpqryVysledok.recordCount(), 1);
    form->showResults();
    EXPECT_EQ(form->cxgrdOtazky->shownRowCount(), 1);
    EXPECT_EQ(dm->fdpqryVysledok.recordCount(), 1);

    // The bank cannot be reached: "nový test" says so once and the start tile once more; neither
    // writes a row.
    root.writeConnectionSettings(bank, QStringLiteral("zle-heslo"));
    dm->fdconvastor.close();
    dm->fdpqryzeqotazkyVyber.close();
    dialogs.calls.clear();
    form->prepareNewTest();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    dialogs.calls.clear();
    form->dxgrpTestSpustiClick();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    // After the failed start, the window is left exactly as prepared: no timer, panel hidden,
    // start tile enabled and end tile disabled.
    EXPECT_EQ(form->phase(), Phase::Prepared);
    EXPECT_FALSE(form->tmrTest->isActive());
    EXPECT_TRUE(form->pnlTest->isHidden());
    EXPECT_TRUE(tiles.isTileEnabled(kTileSpusti));
    EXPECT_FALSE(tiles.isTileEnabled(kTileUkonci));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")), before);
}

TEST_F(TestyForm, DockingAgainKeepsTheOneWindowAndItsTest) {
    startTest();
    // Docking again returns the same window, and the sheet still has a single child of its type.
    EXPECT_EQ(dockFormVastorTesty(&owner, sheet), form);
    EXPECT_EQ(sheet->findChildren<TFormVastorTesty*>().size(), 1);
    EXPECT_EQ(form->phase(), Phase::Running);
    QWidget* other = new QWidget(&owner);
    // Docking into another parent moves the one window there without stopping its running test.
    EXPECT_EQ(dockFormVastorTesty(&owner, other), form);
    EXPECT_EQ(form->parentWidget(), other);
    EXPECT_TRUE(form->tmrTest->isActive());
}

TEST_F(TestyForm, MouseMovesStirTheSeedAndShowingClearsTheRunningFlag) {
    const qint32 before = dm->RandomStart;
    // A mouse move over the window at (30, 12) changes the seed to stirRandomStartByMouse of the
    // old seed and those coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 12), form->mapToGlobal(QPointF(30, 12)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    EXPECT_EQ(dm->RandomStart, stirRandomStartByMouse(before, 30, 12));

    // The owner is shown first so that hiding and showing the window are real visibility changes.
    // Showing it clears testRunning even while a test is running.
    owner.show();
    startTest();
    EXPECT_TRUE(form->testRunning);
    form->hide();
    form->show();
    EXPECT_FALSE(form->testRunning);
}

} // namespace
