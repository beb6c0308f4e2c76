// The main window through its handlers, over the demo bank on the private MariaDB server and a real
// results file: tiles and pages through a whole test and the results, the review colours, the
// author stamp, the INI file over two window lifetimes, the filters and counts against the
// server's own counts, row heights, the export read back by openpyxl, help and the update hook.
#include "bank_fixture.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/tile_bar.h"
#include "platform/widgets/time_display.h"
#include "tests/support/sqlite_cli.h"
#include "trainer/desktop_launcher.h"
#include "trainer/vastor_main_form.h"
#include "trainer/vastor_otazky_form.h"
#include "trainer/vastor_testy_form.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <iostream>
#include <sys/stat.h>

using namespace zeq;

namespace {

// Records each path it is asked to open and reports success, so no real viewer starts during the
// tests.
class RecordingLauncher : public DesktopLauncher {
public:
    bool openFile(const QString& path) override {
        opened << path;
        return true;
    }
    QStringList opened;
};

// Each test builds the main window over the base fixture's module and bank, with a fixed clock and
// seed, a recording launcher, and an INI file in a temporary folder.
class MainForm : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        // When the base fixture skipped for lack of a server, no window is built and the rest of
        // SetUp is skipped.
        if (IsSkipped())
            return;
        ASSERT_TRUE(dir.isValid());
        // The launcher is installed before the window exists, so help and export opens go to the
        // recorder.
        setDesktopLauncher(&launcher);
        clock.setNow(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        // RandomStart and the clock's counter are fixed before the window is constructed, so every
        // run starts from the same values.
        dm->RandomStart = 4711;
        clock.setCounter(counterForState(dm->RandomStart, 12345));
        window = std::make_unique<TFormVastorMain>(*dm, iniFile());
        // The update hook is replaced with a recorder, so each check only appends its argument to
        // updateChecks.
        window->Aktualizacia = [this](int typ) { updateChecks << typ; };
    }
    void TearDown() override {
        // The window is destroyed first, while the launcher and the base fixture it uses still
        // exist. Only then is the launcher removed.
        window.reset();
        setDesktopLauncher(nullptr);
        BankFixture::TearDown();
    }
    // The INI path lies in the per-test temporary folder, so no test sees another's stored
    // settings.
    QString iniFile() const { return dir.filePath(QStringLiteral("zeq.vastor.dorvinka.ini")); }
    bool tileShown(const char* name) const { return window->dxtlbrMain->isTileVisible(QLatin1String(name)); }
    bool tileEnabled(const char* name) const {
        return window->dxtlbrMain->isTileEnabled(QLatin1String(name));
    }
    void click(const char* tile) { window->dxtlbrMain->clickTile(QLatin1String(tile)); }
    // FormVastorOtazky is set only once the question tile has docked its form, so this must not be
    // called before that.
    int shownBankRows() const { return FormVastorOtazky->cxgrdOtazky->shownRowCount(); }
    // Walks the recorded calls from newest to oldest and returns the latest MessageDlg text,
    // skipping other dialog kinds. It returns an empty string if there is none.
    QString lastMessage() const {
        for (auto it = dialogs.calls.rbegin(); it != dialogs.calls.rend(); ++it)
            if (it->kind == ScriptedDialogs::Kind::MessageDlg)
                return it->text;
        return {};
    }

    // A failed temporary folder is caught by the validity assert in SetUp.
    QTemporaryDir dir;
    RecordingLauncher launcher;
    QList<int> updateChecks;
    std::unique_ptr<TFormVastorMain> window;
};

// Showing the window lands on page 2, the login page, with page tabs hidden. Only the four main
// tiles are visible; the start and end tiles and the test timer display stay hidden.
TEST_F(MainForm, ShowGivesCaptionLoginPageHiddenTabsAndTestTilesThenTheUpdateCheck) {
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("zeq.vastor.dorvinka v.") + VersionText());
    // The version text must be four dot-separated numbers.
    EXPECT_TRUE(VersionText().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))));
    EXPECT_FALSE(window->pgcMain->tabsVisible());
    EXPECT_EQ(window->pgcMain->activePageIndex(), 2);
    EXPECT_EQ(window->pgcMain->tabCaption(2), QStringLiteral("prihlásenie"));
    EXPECT_FALSE(tileShown("dxgrpSpusti"));
    EXPECT_FALSE(tileShown("dxgrpUkonci"));
    EXPECT_TRUE(window->cxtmdtTest->isHidden());
    for (const char* t : {"dxgrpTlac", "dxgrpPocty", "dxgrpVysledky", "dxgrpNovyTest"})
        EXPECT_TRUE(tileShown(t) && tileEnabled(t)) << t;
    EXPECT_EQ(window->dxtlbrMain->tile(QStringLiteral("dxgrpTlac"))->tileColor(), QColor(128, 128, 192));
    EXPECT_EQ(window->dxtlbrMain->tile(QStringLiteral("dxgrpVysledky"))->tileColor(), QColor(210, 127, 31));
    EXPECT_EQ(window->dxtlbrKoniec->tile(QStringLiteral("dxgrp8"))->tileColor(), QColor(210, 127, 31));
    EXPECT_EQ(window->dxtlbrMain->groupCaption(1), QStringLiteral("test"));
    EXPECT_FALSE(dm->commonuser.isEmpty());
    // tmrStart runs at 500 from the first show.
    EXPECT_TRUE(window->tmrStart->isActive());
    EXPECT_EQ(window->tmrStart->interval(), 500);
    // The check runs right after the show, not inside the show event.
    EXPECT_TRUE(updateChecks.isEmpty());
    // The update check is queued by the show, so it runs only once events are processed, and with
    // argument 1. The menu item runs the same check again, also with 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(updateChecks, QList<int>{1});
    window->mniaktualizcia1->trigger();
    EXPECT_EQ(updateChecks, (QList<int>{1, 1}));
}

// The tile and page states are walked in order through one test: prepared, running, ended and then
// viewed among the results.
TEST_F(MainForm, TilesAndPagesThroughPreparedRunningEndedAndResults) {
    window->show();
    // Prepared.
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpNovyTest"));
    ASSERT_NE(FormVastorTesty, nullptr);
    TFormVastorTesty* t = FormVastorTesty;
    EXPECT_EQ(window->pgcMain->activePageIndex(), 1);
    EXPECT_EQ(t->parentWidget(), window->cxtbsht2);
    EXPECT_TRUE(tileShown("dxgrpSpusti") && tileEnabled("dxgrpSpusti"));
    EXPECT_TRUE(tileShown("dxgrpUkonci") && !tileEnabled("dxgrpUkonci"));
    EXPECT_FALSE(window->cxtmdtTest->isHidden());
    // The prepared test sits on its page 3, with tabs 0 to 2 hidden until the test ends.
    EXPECT_EQ(t->pgcMain->activePageIndex(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(t->pgcMain->isTabVisible(i)) << i;
    EXPECT_FALSE(t->tmrTest->isActive());

    // Running.
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpSpusti"));
    EXPECT_TRUE(tileEnabled("dxgrpUkonci"));
    EXPECT_TRUE(t->tmrTest->isActive());
    EXPECT_FALSE(t->tmrVysledok->isActive());
    // Starting fills the running test with 30 questions.
    EXPECT_EQ(dm->fdpqryTest.recordCount(), 30);

    // Ended (the end question answered Yes, then the points).
    clock.advance(90000);
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpUkonci"));
    // No answer was given, so the end message reports 0 points.
    EXPECT_EQ(lastMessage(), QStringLiteral("dosiahnutý počet bodov: 0"));
    EXPECT_TRUE(tileShown("dxgrpUkonci") && !tileEnabled("dxgrpUkonci"));
    EXPECT_FALSE(window->cxtmdtTest->isHidden());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t->pgcMain->isTabVisible(i)) << i;
    EXPECT_FALSE(t->pgcMain->isTabVisible(3));
    // Ending switches the test form to its review page 1. The review timer runs at 500, and the
    // running-test timer stops.
    EXPECT_EQ(t->pgcMain->activePageIndex(), 1);
    EXPECT_FALSE(t->tmrTest->isActive());
    EXPECT_TRUE(t->tmrVysledok->isActive());
    EXPECT_EQ(t->tmrVysledok->interval(), 500);
    EXPECT_EQ(dm->fdpqryVysledok.field(QStringLiteral("TESTID")).asInteger(), 1); // the ended test is current
    EXPECT_EQ(t->cxgrdOtazkyPrezeranie->shownRowCount(), 30);

    // Results.
    window->pgcMain->setActivePageIndex(2);
    window->mnizobrazvsledky1->trigger();
    EXPECT_EQ(window->pgcMain->activePageIndex(), 1);
    EXPECT_FALSE(tileShown("dxgrpSpusti"));
    EXPECT_FALSE(tileShown("dxgrpUkonci"));
    EXPECT_TRUE(window->cxtmdtTest->isHidden());
    EXPECT_EQ(t->pgcMain->activePageIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t->pgcMain->isTabVisible(i)) << i;
    EXPECT_FALSE(t->pgcMain->isTabVisible(3));
    EXPECT_TRUE(t->tmrVysledok->isActive());
    EXPECT_FALSE(t->tmrTest->isActive());
    // One test has ended, so the results list has one row, and testID follows it.
    EXPECT_EQ(t->cxgrdOtazky->shownRowCount(), 1);
    EXPECT_EQ(dm->testID, 1);
    // The results list: bands, captions and the average footer.
    BandedGrid* list = t->cxgrdOtazky;
    const int body = t->vysledokModel->columnOf(QStringLiteral("BODY"));
    EXPECT_EQ(list->bandCaption(0), QStringLiteral("výsledky"));
    EXPECT_EQ(list->bandCaption(1), QStringLiteral("ostatné"));
    EXPECT_EQ(list->columnCaption(body), QStringLiteral("body\nspolu"));
    EXPECT_EQ(list->footerText(body),
              QStringLiteral("priemer .00")); // "###.00" shows no zero before the point
    EXPECT_EQ(list->emptyText(), QStringLiteral("žiadne údaje"));
    // The stored duration (start minus end) shows as the test's length.
    const int cas = t->vysledokModel->columnOf(QStringLiteral("CAS"));
    EXPECT_EQ(list->columnCaption(cas), QStringLiteral("čas\nspracovania"));
    EXPECT_EQ(list->view()->model()->index(0, cas).data().toString(), QStringLiteral("0:01:30"));
    // Page 2 follows the review row into the bank.
    t->pgcMain->setActivePageIndex(2);
    EXPECT_TRUE(dm->fdpqryzeqotazkyTest.isOpen());
    EXPECT_EQ(dm->fdpqryzeqotazkyTest.field(QStringLiteral("PORCISLO")).asInteger(),
              dm->fdpqryTesty.field(QStringLiteral("OTAZKACISLO")).asInteger());
    EXPECT_EQ(t->cxdbmOTAZKA->toPlainText(),
              dm->fdpqryzeqotazkyTest.field(QStringLiteral("OTAZKA")).asString());
}

// A new test requested mid-run hides the running test's panel and grid but keeps its end tile. It
// starts nothing until that test is ended and scored.
TEST_F(MainForm, ANewTestWhileOneRunsLetsTheRunningTestBeEndedAndScoredThenStartsTheNext) {
    window->show();
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpNovyTest"));
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpSpusti"));
    TFormVastorTesty* t = FormVastorTesty;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(dm->fdpqryTest.recordCount(), 30);
    QPushButton* buttons[] = {t->btnAT, t->btnBT, t->btnCT, t->btnDT};
    for (int i = 0; i < 2; ++i) {
        clock.advance(20000);
        // The button index is ODPOVEDSPRAVNA minus 1. For example, a correct answer of 3 clicks
        // btnCT, and each click moves the cursor to the next question.
        buttons[dm->fdpqryTest.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger() - 1]->click();
    }
    // After two answers, the cursor is on the third row, so recNo counts from 1.
    ASSERT_EQ(dm->fdpqryTest.recNo(), 3);

    // Looking at the results or the bank meanwhile keeps the end tile.
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpVysledky"));
    EXPECT_TRUE(tileShown("dxgrpUkonci") && tileEnabled("dxgrpUkonci"));
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpTlac"));
    EXPECT_TRUE(tileShown("dxgrpUkonci") && tileEnabled("dxgrpUkonci"));

    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpNovyTest"));
    EXPECT_TRUE(t->pnlTest->isHidden());
    EXPECT_TRUE(t->cxgrdTest->isHidden());
    EXPECT_TRUE(tileShown("dxgrpUkonci") && tileEnabled("dxgrpUkonci"));
    // Start is shown but disabled while the earlier test still runs.
    EXPECT_TRUE(tileShown("dxgrpSpusti") && !tileEnabled("dxgrpSpusti"));
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpSpusti")); // disabled: nothing happens
    // Only the running test's results row exists, confirming that the disabled click started
    // nothing.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT COUNT(*) FROM vysledky;")), QStringLiteral("1"));

    clock.advance(20000);
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpUkonci")); // the question answered Yes
    // Two correct answers at 2 points each give 4.
    EXPECT_EQ(lastMessage(), QStringLiteral("dosiahnutý počet bodov: 4"));
    // Four points and the minute from the start to the end (stored as start minus end).
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT TESTID, BODY, round(CAS * 86400) FROM vysledky ORDER BY 1;")),
        QStringLiteral("1|4|-60.0"));
    EXPECT_FALSE(tileEnabled("dxgrpUkonci"));
    EXPECT_TRUE(tileShown("dxgrpSpusti") && tileEnabled("dxgrpSpusti"));

    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpSpusti"));
    // The second start numbers the test 2 and writes its results row at once with 0 points, before
    // any answer.
    EXPECT_EQ(t->testCislo, 2);
    EXPECT_EQ(dm->fdpqryTest.recordCount(), 30);
    EXPECT_EQ(window->pgcMain->activePageIndex(), 1);
    EXPECT_EQ(t->pgcMain->activePageIndex(), 3);
    EXPECT_FALSE(t->pnlTest->isHidden());
    EXPECT_TRUE(tileEnabled("dxgrpUkonci"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")),
              QStringLiteral("1|4\n2|0"));

    // The next test's end sums its own rows only.
    buttons[dm->fdpqryTest.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger() - 1]->click();
    // One correct answer gives 2. The sum covers only TESTID 2 rows, so test 1's 4 points do not
    // carry over.
    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpUkonci"));
    EXPECT_EQ(lastMessage(), QStringLiteral("dosiahnutý počet bodov: 2"));
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1;")),
              QStringLiteral("1|4\n2|2"));
    // Each test stored its full 30 rows, with their own point sums.
    EXPECT_EQ(root.sqlite(QStringLiteral("SELECT TESTID, COUNT(*), SUM(BODY) FROM test GROUP BY 1;")),
              QStringLiteral("1|30|4\n2|30|2"));
}

// Three stored rows drive the review colours: a wrong answer, a right one, and a missing one
// (ODPOVED -1). The footer sums BODY 0+2+0 into "body 2".
TEST_F(MainForm, ReviewColoursForAWrongARightAndAMissingAnswer) {
    root.sqlite(QStringLiteral(
        "INSERT INTO vysledky (TESTID, BODY) VALUES (1, 2);"
        "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, OTAZKA, A, B, C, D, ODPOVEDSPRAVNA, ODPOVED, "
        "BODY)"
        " VALUES (1, 1, 5, 'q1', 'a', 'b', 'c', 'd', 4, 2, 0), (1, 2, 6, 'q2', 'a', 'b', 'c', 'd', 3, 3, 2),"
        " (1, 3, 7, 'q3', 'a', 'b', 'c', 'd', 1, -1, 0);"));
    window->show();
    window->mnizobrazvsledky1Click();
    TFormVastorTesty* t = FormVastorTesty;
    t->pgcMain->setActivePageIndex(1);
    EXPECT_EQ(t->cxgrdOtazkyPrezeranie->footerText(t->testyModel->columnOf(QStringLiteral("OTAZKA"))),
              QStringLiteral("body 2"));
    const QColor text = TFormVastorTesty::windowText(), base = TFormVastorTesty::windowBackground(),
                 tip = TFormVastorTesty::tooltipBackground(), green(0, 128, 0), red(255, 0, 0),
                 redOrange(253, 99, 71);
    using Colours = std::array<std::pair<QColor, QColor>, 4>;
    // For each letter A to D, reads the button's text colour and the answer memo's background, so
    // one comparison covers all four.
    const auto colours = [t] {
        QPushButton* b[] = {t->btnA, t->btnB, t->btnC, t->btnD};
        DataMemo* m[] = {t->cxdbtxtdtAV, t->cxdbtxtdtBV, t->cxdbtxtdtCV, t->cxdbtxtdtDV};
        Colours c;
        for (int i = 0; i < 4; ++i)
            c[size_t(i)] = {b[i]->palette().color(QPalette::ButtonText), m[i]->backgroundColor()};
        return c;
    };
    const struct {
        int poradie;
        Colours expected;
    } cases[] = {
        // B chosen, D correct: B red on red-orange, D green on the tooltip colour.
        {1, {{{text, base}, {red, redOrange}, {text, base}, {green, tip}}}},
        // C chosen and correct.
        {2, {{{text, base}, {text, base}, {green, tip}, {text, base}}}},
        // No answer: only the correct letter.
        {3, {{{green, tip}, {text, base}, {text, base}, {text, base}}}},
    };
    for (const auto& c : cases) {
        // The timer handler is called directly after locating each row, so the colours follow that
        // row without waiting for the timer.
        ASSERT_TRUE(dm->fdpqryTesty.locate(QStringLiteral("TESTPORADIE"), c.poradie));
        t->tmrVysledokTimer();
        EXPECT_EQ(colours(), c.expected) << "row " << c.poradie;
        EXPECT_EQ(t->cxdbtxtdtOTAZKAV->toPlainText(), QStringLiteral("q%1").arg(c.poradie));
    }
}

// On each post, the user's address is added to SPRACOVAL once. When the address is empty,
// SPRACOVAL is only trimmed.
TEST_F(MainForm, AnEditedQuestionGetsTheAuthorStampOnceAndAnEmptyAddressOnlyTrims) {
    Dataset& q = dm->fdpqryzeqotazkyTest;
    dm->fdpqryTesty.open();
    // Detaching the master lets the bank query reach any bank row, not only the current test row's
    // question.
    q.clearMaster();
    q.open();
    const auto spracoval = [&] {
        return bank.adminQuery(QStringLiteral("SELECT SPRACOVAL FROM zeqotazky2022 WHERE PORCISLO=3"));
    };
    const auto editQuestion = [&](const QString& text) {
        // Each edit first locates question 3 and then posts, so every edit runs the post handler
        // on the same row.
        ASSERT_TRUE(q.locate(QStringLiteral("PORCISLO"), 3));
        q.edit();
        q.field(QStringLiteral("POZNAMKA")).setAsString(text);
        q.post();
    };
    dm->testIDmail = QStringLiteral("jozo@example.sk");
    editQuestion(QStringLiteral("prvá úprava"));
    EXPECT_EQ(spracoval(), QStringLiteral("demo jozo@example.sk"));
    editQuestion(QStringLiteral("druhá úprava"));
    // The second edit leaves SPRACOVAL as it was, because the address is already in it.
    EXPECT_EQ(spracoval(), QStringLiteral("demo jozo@example.sk"));
    // The search is case-sensitive: the address in other letters is not the user's.
    bank.adminQuery(
        QStringLiteral("UPDATE zeqotazky2022 SET SPRACOVAL='demo JOZO@example.sk' WHERE PORCISLO=3"));
    // The row was changed on the server behind the dataset, so it is reread before the next edit.
    q.refresh();
    editQuestion(QStringLiteral("úprava po inom autorovi"));
    // The address is appended with one space, after the differently cased one.
    EXPECT_EQ(spracoval(), QStringLiteral("demo JOZO@example.sk jozo@example.sk"));

    bank.adminQuery(QStringLiteral("UPDATE zeqotazky2022 SET SPRACOVAL='  demo\t ' WHERE PORCISLO=3"));
    q.refresh();
    dm->testIDmail.clear();
    editQuestion(QStringLiteral("tretia úprava"));
    // With no address, the post only trims: "  demo\t " becomes "demo".
    EXPECT_EQ(spracoval(), QStringLiteral("demo"));

    // The bank query of the main window stamps its posts the same way.
    Dataset& bankQuery = dm->fdpqryzeqotazky;
    bankQuery.open();
    dm->testIDmail = QStringLiteral("anna@example.sk");
    ASSERT_TRUE(bankQuery.locate(QStringLiteral("PORCISLO"), 4));
    bankQuery.edit();
    bankQuery.field(QStringLiteral("POZNAMKA")).setAsString(QStringLiteral("x"));
    bankQuery.post();
    // The main window's bank query gets the same stamp as the test's bank query.
    EXPECT_EQ(bank.adminQuery(QStringLiteral("SELECT SPRACOVAL FROM zeqotazky2022 WHERE PORCISLO=4")),
              QStringLiteral("demo anna@example.sk"));
}

// A foreign section and an existing [UPDATE] key must survive the window's own writes. The address
// and placement must come back in a second window.
TEST_F(MainForm, TheIniFileKeepsAddressAndPlacementOverTwoRuns) {
    {
        QFile f(iniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[iny]\nkluc=hodnota\n[UPDATE]\nURL=https://127.0.0.1:9/x.INF\n");
    }
    window->show();
    EXPECT_EQ(window->cxtxtdtUzivatel->text(), QString()); // a missing key gives the default
    // A placement that lies on the screen (the offscreen screen is 800 × 800).
    window->move(140, 120);
    // The placement lies fully on the 800 × 800 offscreen screen, so restoring it needs no
    // adjustment.
    window->resize(520, 600);
    window->cxtxtdtUzivatel->setText(QStringLiteral("jožo@príklad.sk"));
    // setText clears QLineEdit's modified flag, so the flag is set again to make the edit look
    // typed.
    window->cxtxtdtUzivatel->setModified(true);
    const QPoint pos = window->pos();
    // Closing stores the address in testIDmail and closes the bank query.
    window->close();
    EXPECT_EQ(dm->testIDmail, QStringLiteral("jožo@príklad.sk"));
    EXPECT_FALSE(dm->fdpqryzeqotazky.isOpen());

    // The address is cleared, so the second window must read it back from the INI file.
    dm->testIDmail.clear();
    window = std::make_unique<TFormVastorMain>(*dm, iniFile());
    window->show();
    EXPECT_EQ(dm->testIDmail, QStringLiteral("jožo@príklad.sk"));
    EXPECT_EQ(window->cxtxtdtUzivatel->text(), QStringLiteral("jožo@príklad.sk"));
    EXPECT_EQ(window->pos(), pos);
    EXPECT_EQ(window->size(), QSize(520, 600));
    QFile f(iniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[iny]\nkluc=hodnota"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[UPDATE]\nURL=https://127.0.0.1:9/x.INF")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[DATA]\nEMAIL=jožo@príklad.sk"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Width=520"))) << text.toStdString();
}

TEST_F(MainForm, AnIniFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
    {
        QFile blocker(dir.filePath(QStringLiteral("soubor")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // A plain file named "soubor" is a path component of the INI path, so the settings file cannot
    // be created.
    window = std::make_unique<TFormVastorMain>(*dm, dir.filePath(QStringLiteral("soubor/x.ini")));
    window->show();
    ASSERT_TRUE(window->isVisible());
    dialogs.calls.clear();
    // The failed save does not stop the close. One message names both the INI path and the
    // blocking file.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text,
              QStringLiteral("nastavenia programu sa nepodarilo uložiť do súboru %1: %2 nie je adresár")
                  .arg(dir.filePath(QStringLiteral("soubor/x.ini")), dir.filePath(QStringLiteral("soubor"))));
}

// The email edit must get focus on first show, again after the window is activated, and whenever
// page 2 is shown again.
TEST_F(MainForm, TheStartPageGivesTheEmailEditTheFocus) {
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), window->cxtxtdtUzivatel);
    // Typing goes into the edit at once.
    window->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->cxtxtdtUzivatel);

    // Away to the question bank and back to the start page.
    click("dxgrpTlac");
    window->pgcMain->setFocus();
    ASSERT_NE(window->focusWidget(), window->cxtxtdtUzivatel);
    window->pgcMain->setActivePageIndex(2);
    EXPECT_EQ(window->focusWidget(), window->cxtxtdtUzivatel);
}

// Each kind of damaged results file must produce one warning per tile click, naming the file, and
// no second warning from the same click.
TEST_F(MainForm, EachDamagedResultsFileIsToldOncePerClick) {
    window->show();
    QCoreApplication::processEvents();
    const QString file = root.resultsFile();
    struct Case {
        const char* what;
        std::function<void()> damage;
        QString message;
    };
    // The FIFO is made with mkfifo at the results path, with mode 0600.
    const Case cases[] = {
        {"missing", [&] { QFile::remove(file); },
         QStringLiteral("databáza výsledkov: súbor databázy %1 neexistuje").arg(file)},
        {"a folder", [&] { QDir().mkdir(file); },
         QStringLiteral("databáza výsledkov: %1 je adresár, nie súbor databázy").arg(file)},
        {"a text file",
         [&] {
             QFile f(file);
             // Inside a void lambda, ASSERT ends only the lambda, so a failed open leaves no file
             // and the next checks report the wrong message.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray("toto nie je databáza, len text s viac ako sto bajtami, aby SQLite "
                                "prečítal jeho hlavičku celú a povedal, že nejde o databázu.\n"));
         },
         QStringLiteral("databáza výsledkov: súbor %1 nie je databáza SQLite").arg(file)},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
         QStringLiteral("databáza výsledkov: %1 nie je súbor databázy").arg(file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing the datasets and the connection makes the next click reopen the file.
        dm->fdpqryVysledok.close();
        dm->fdpqryTesty.close();
        dm->fdpqryTest.close();
        dm->fdconTest.close();
        QFile::remove(file);
        c.damage();
        for (const char* tile : {"dxgrpVysledky", "dxgrpNovyTest"}) {
            SCOPED_TRACE(tile);
            dialogs.calls.clear();
            click(tile);
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
            EXPECT_EQ(dialogs.calls[0].text, c.message);
        }
        // rmdir undoes the folder case and remove undoes the others. The schema is then recreated,
        // so each case starts from a working file.
        QDir().rmdir(file);
        QFile::remove(file);
        createResultsSchema(file);
    }
}

// Questions 11 to 13 get a NULL, an empty and a blank correct answer, and 14 and 15 an empty
// fourth answer. Every filter and count is then compared with the server's own COUNT.
TEST_F(MainForm, FiltersCountsAndRowHeightsAgreeWithTheServer) {
    // Questions without a correct answer: NULL, empty and blanks only.
    bank.adminQuery(QStringLiteral("UPDATE zeqotazky2022 SET ODPOVED1SPRAVNA=NULL WHERE PORCISLO=11;"
                                   "UPDATE zeqotazky2022 SET ODPOVED1SPRAVNA='' WHERE PORCISLO=12;"
                                   "UPDATE zeqotazky2022 SET ODPOVED1SPRAVNA='   ' WHERE PORCISLO=13;"
                                   "UPDATE zeqotazky2022 SET ODPOVED4='' WHERE PORCISLO IN (14, 15);"));
    window->show();
    // The menu "otázky" does nothing before the question window exists.
    window->mnizobrazlenneplnotzky1->trigger();
    // Before the question window exists, the filter menu item leaves the bank query unfiltered.
    EXPECT_FALSE(dm->fdpqryzeqotazky.isFiltered());

    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpTlac"));
    ASSERT_NE(FormVastorOtazky, nullptr);
    EXPECT_EQ(window->pgcMain->activePageIndex(), 0);
    EXPECT_EQ(FormVastorOtazky->parentWidget(), window->cxtbsht1);
    // The docked question grid makes the bank query read-only.
    EXPECT_TRUE(dm->fdpqryzeqotazky.isReadOnly());
    const auto count = [&](const QString& where) {
        return bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022") + where).toInt();
    };
    EXPECT_EQ(shownBankRows(), count(QString()));
    window->mnizobrazlenneplnotzky1->trigger();
    EXPECT_EQ(shownBankRows(),
              count(QStringLiteral(" WHERE (TRIM(ODPOVED1SPRAVNA)='')OR(ODPOVED1SPRAVNA IS NULL)")));
    // The three altered rows guarantee at least three shown. TRIM makes the blank answer count as
    // empty.
    EXPECT_GE(shownBankRows(), 3);
    window->mnilenplnotzky1->trigger();
    EXPECT_EQ(shownBankRows(), count(QStringLiteral(" WHERE (TRIM(ODPOVED1SPRAVNA)<>'')")));
    window->mnivetkyotzky1->trigger();
    EXPECT_EQ(shownBankRows(), count(QString()));

    window->dxtlbrMain->clickTile(QStringLiteral("dxgrpPocty"));
    EXPECT_EQ(
        dialogs.calls.back().text,
        QStringLiteral("počty otázok\r\nso správnymi odpoveďami: %1\r\nso všetkými štyrmi odpoveďami: %2")
            .arg(count(QStringLiteral(" WHERE ODPOVED1SPRAVNA<>''")))
            .arg(count(QStringLiteral(" WHERE ODPOVED1SPRAVNA<>'' AND ODPOVED2<>'' AND ODPOVED3<>''"
                                      " AND ODPOVED4<>''"))));
    EXPECT_EQ(dialogs.calls.back().type, MsgDlgType::Information);
    EXPECT_EQ(dialogs.calls.back().buttons, MsgDlgButtons(mbOK));
    // The count queries are closed again after the message is shown.
    EXPECT_FALSE(dm->fdpqryzeqotazkyPocet.isOpen());
    EXPECT_FALSE(dm->fdpqryzeqotazkyPocetKompletne.isOpen());

    // The four line-spacing items scale the row height by 1, 2, 4 and 6, giving 36, 72, 144 and
    // 216.
    const int tags[] = {1, 2, 4, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window->mniriadkovenie[i]->text(), QStringLiteral("riadkovanie %1").arg(i + 1));
        window->mniriadkovenie[i]->trigger();
        EXPECT_EQ(FormVastorOtazky->cxgrdbndtblvwOtazky->rowHeight(), tags[i] * 36);
    }
}

// Three triggers are tried. With no file name scripted, the save dialog counts as one call and is
// cancelled. With a name but a No answer, nothing is written, not even the folder. With two Yes
// answers, the file is written and opened.
TEST_F(MainForm, ExportWritesTheFilteredGridOnceNamedAndOpensIt) {
    window->show();
    window->mniOtazkyClick();
    window->mnilenplnotzky1Click();
    const QString target = dir.filePath(QStringLiteral("export/otazky.xlsx"));

    // A cancelled save dialog: nothing is asked, nothing is written.
    dialogs.calls.clear();
    window->mniXLS->trigger();
    EXPECT_EQ(dialogs.calls.size(), 1u);
    // The first question declined: nothing is written.
    dialogs.fileNames.push_back(target);
    dialogs.answers = {mrNo};
    window->mniXLS->trigger();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("export"))).exists());

    dialogs.fileNames.push_back(target);
    dialogs.answers = {mrYes, mrYes};
    dialogs.calls.clear();
    window->mniXLS->trigger();
    ASSERT_TRUE(QFile::exists(target));
    // The successful export records three dialog calls: the save dialog, the warning before
    // writing, and the confirmation before opening.
    ASSERT_EQ(dialogs.calls.size(), 3u);
    const QString adresar = dir.filePath(QStringLiteral("export/"));
    EXPECT_EQ(dialogs.calls[1].text,
              QStringLiteral("vytvorí sa súbor otazky.xlsx so zoznamom otázok\r\nv adresári ") + adresar +
                  QStringLiteral("\r\nchcete pokračovať?"));
    EXPECT_EQ(dialogs.calls[1].type, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.calls[2].text, QStringLiteral("XLS bol vytvorený\r\nadresár : ") + adresar +
                                         QStringLiteral("\r\nsúbor   : otazky.xlsx\r\nchcete zobraziť?"));
    EXPECT_EQ(dialogs.calls[2].type, MsgDlgType::Confirmation);
    EXPECT_EQ(launcher.opened, QStringList{target});
    // The chosen name already ends in .xlsx, so no second extension is added.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".xlsx")));

    QProcess p;
    // openpyxl must report two rows more than the server's count of questions with a correct
    // answer, the caption "otázka" in A1, and an integer in A3.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                            "print(ws.max_row - 2, ws['A1'].value, type(ws['A3'].value).__name__)"),
             target});
    // Reading a workbook can be slow, so the wait is up to 60000.
    p.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              bank.adminQuery(
                  QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022 WHERE TRIM(ODPOVED1SPRAVNA)<>''")) +
                  QStringLiteral(" otázka int"))
        << p.readAllStandardError().toStdString();
}

TEST_F(MainForm, HelpOpensTheHelpFileAndTheSeedIsStirred) {
    window->show();
    window->mninpoveda1->trigger();
    EXPECT_EQ(launcher.opened, QStringList{root.root() + QStringLiteral("help/zeqvastor.chm")});

    // A mouse move at (3, 4) adds 7: 1000 becomes 1007. At 00:00:01 on the clock, the start timer
    // adds 1000: 1007 becomes 2007.
    dm->RandomStart = 1000;
    window->FormMouseMove(3, 4);
    EXPECT_EQ(dm->RandomStart, 1007);
    clock.setNow(QDateTime(QDate(2025, 3, 4), QTime(0, 0, 1)));
    window->tmrStartTimer();
    EXPECT_EQ(dm->RandomStart, 2007);
}

} // namespace

namespace {

// The window on a screen of 1024 × 768, in a process of its own: the offscreen screen's size is
// fixed when the application starts. Disabled in the plain run, which would share the child's
// scratch database (named after the test) at the same moment.
constexpr const char* kSmallScreenChild = "ZEQ_SMALL_SCREEN_CHILD";

// This runs only in the child process started below. It checks that the window frame, every tile
// and the test timer display fit a 1024 × 768 screen. It then checks that a placement stored for a
// larger screen is brought back onto this one.
TEST_F(MainForm, DISABLED_OnASmallScreenEveryTileIsOnTheWindowAndTheWindowOnTheScreen) {
    if (!qEnvironmentVariableIsSet(kSmallScreenChild))
        GTEST_SKIP() << "run by TheWindowFitsAScreenOf1024By768";
    // The child's offscreen screen comes from the configuration file, so any other size means it
    // did not apply.
    const QRect room = window->screen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1024, 768));
    window->show();
    QCoreApplication::processEvents();
    EXPECT_LE(window->frameGeometry().width(), room.width());
    EXPECT_LE(window->frameGeometry().height(), room.height());
    // Both subforms docked and the test tiles shown: the largest the window has to hold.
    click("dxgrpTlac");
    click("dxgrpVysledky");
    click("dxgrpNovyTest");
    QCoreApplication::processEvents();
    std::cout << "window " << window->frameGeometry().width() << " x " << window->frameGeometry().height()
              << " at " << window->frameGeometry().x() << ", " << window->frameGeometry().y() << " on "
              << room.width() << " x " << room.height() << "\n";
    EXPECT_TRUE(room.contains(window->frameGeometry()));
    const std::pair<TileBar*, const char*> tiles[] = {
        {window->dxtlbrMain, "dxgrpTlac"},     {window->dxtlbrMain, "dxgrpPocty"},
        {window->dxtlbrMain, "dxgrpVysledky"}, {window->dxtlbrMain, "dxgrpNovyTest"},
        {window->dxtlbrMain, "dxgrpSpusti"},   {window->dxtlbrMain, "dxgrpUkonci"},
        {window->dxtlbrKoniec, "dxgrp8"},
    };
    for (const auto& [bar, name] : tiles) {
        SCOPED_TRACE(name);
        QWidget* tile = bar->tile(QLatin1String(name));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        // mapTo gives the tile's top-left corner in window coordinates, so the tile is checked
        // against the window's own rectangle.
        const QRect onWindow(tile->mapTo(window.get(), QPoint(0, 0)), tile->size());
        EXPECT_TRUE(window->rect().contains(onWindow));
        // mapToGlobal puts the tile on the screen, so it is checked against the available screen
        // area.
        EXPECT_TRUE(room.contains(QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size())));
    }
    EXPECT_TRUE(window->rect().contains(
        QRect(window->cxtmdtTest->mapTo(window.get(), QPoint(0, 0)), window->cxtmdtTest->size())));
    window->close();

    // A placement stored on a larger screen is brought back onto this one.
    {
        QFile f(iniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Placement]\nTop=2000\nLeft=3000\nWidth=1600\nHeight=1200\n");
    }
    window = std::make_unique<TFormVastorMain>(*dm, iniFile());
    // The hook is set only on the fixture's first window, so this new window gets a hook that does
    // nothing.
    window->Aktualizacia = [](int) {};
    window->show();
    QCoreApplication::processEvents();
    std::cout << "stored 1600 x 1200 at 3000, 2000 shown " << window->frameGeometry().width() << " x "
              << window->frameGeometry().height() << " at " << window->frameGeometry().x() << ", "
              << window->frameGeometry().y() << "\n";
    EXPECT_TRUE(room.contains(window->frameGeometry()));
}

// Writes a one-screen offscreen configuration, then runs this same test binary as a child with the
// marker variable set. The filter plus --gtest_also_run_disabled_tests selects the disabled test
// alone.
TEST(MainWindowScreen, TheWindowFitsAScreenOf1024By768) {
    if (qEnvironmentVariableIsSet(kSmallScreenChild))
        GTEST_SKIP() << "the child itself";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kSmallScreenChild), QStringLiteral("1"));
    // The offscreen platform's configfile option fixes the child's screen size before its
    // application starts.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=MainForm."
                                "DISABLED_OnASmallScreenEveryTileIsOnTheWindowAndTheWindowOnTheScreen")});
    // The child is given up to 120000 to finish. Its merged output is echoed, so its geometry
    // lines appear in this run's log.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    std::cout << out.toStdString();
    // Exit code 0 is required even without a server, because a skipped test exits 0. The pass and
    // no-skip checks follow only when a server exists.
    EXPECT_EQ(child.exitCode(), 0);
    if (!MariaDbEnv::fromEnvironment())
        GTEST_SKIP() << "no MariaDB server: run the tests through scripts/test";
    // Exactly one passing test is required, so a filter that matched nothing cannot pass as
    // success.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("SKIPPED"))) << out.toStdString();
}

} // namespace
