// The question-bank server stopped and started again under the real windows (offscreen): while it
// is away every bank road shows one warning and leaves the grids, captions and navigators as they
// were; once it is back the next action opens the connection again; closing the program with the
// server away shows nothing. The server is a private one of this test, so that stopping it
// disturbs no other test.
#include "data_module_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/tile_bar.h"
#include "trainer/install_paths.h"
#include "trainer/vastor_main_form.h"
#include "trainer/vastor_otazky_form.h"
#include "trainer/vastor_start.h"
#include "trainer/vastor_testy_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zeq;

namespace {

int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// What a person sees of a grid: its rows, its column captions and its navigator.
struct GridView {
    int rows = 0;
    QStringList captions;
    QString info;
    QList<bool> buttons;
    bool operator==(const GridView&) const = default;
};

std::ostream& operator<<(std::ostream& o, const GridView& g) {
    return o << g.rows << " rows, captions [" << g.captions.join(QStringLiteral(" | ")).toStdString()
             << "], navigator \"" << g.info.toStdString() << "\"";
}

GridView seen(const BandedGrid& grid) {
    GridView g;
    g.rows = grid.shownRowCount();
    const int columns = grid.sourceModel() ? grid.sourceModel()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        if (!grid.isColumnHidden(c))
            g.captions << grid.columnCaption(c).replace(QLatin1Char('\n'), QLatin1Char(' '));
    g.info = grid.navigator()->infoText();
    for (auto b : {DataNavigator::First, DataNavigator::Prior, DataNavigator::Next, DataNavigator::Last,
                   DataNavigator::Refresh})
        g.buttons << grid.navigator()->isButtonEnabled(b);
    return g;
}

// What a person sees of the review and of the question edit behind it.
struct ReviewView {
    QString reviewNavigator; // "otázka č.5 / 30"
    QString testNavigator;   // "test č.1 / 1"
    QString reviewQuestion;  // the review's question text
    QString editedQuestion;  // the bank question in the editors
    QString editedAnswer;    // its correct answer in the editors
    bool operator==(const ReviewView&) const = default;
};

std::ostream& operator<<(std::ostream& o, const ReviewView& r) {
    return o << "navigators \"" << r.reviewNavigator.toStdString() << "\", \""
             << r.testNavigator.toStdString() << "\"; review \"" << r.reviewQuestion.left(40).toStdString()
             << "…\"; editors \"" << r.editedQuestion.left(40).toStdString() << "…\" / \""
             << r.editedAnswer.left(30).toStdString() << "…\"";
}

ReviewView seenReview(const TFormVastorTesty& t) {
    return {t.cxnvgtrOtazkyVTeste->infoText(), t.cxnvgtrTest->infoText(), t.cxdbtxtdtOTAZKAV->toPlainText(),
            t.cxdbmOTAZKA->toPlainText(), t.cxdbmODPOVED1SPRAVNA->toPlainText()};
}

class BankRestart : public ::testing::Test {
protected:
    void SetUp() override {
        // Run beside the other database tests, which scripts/test gives a server.
        if (!MariaDbEnv::fromEnvironment())
            GTEST_SKIP() << "no MariaDB server: run the tests through scripts/test";
        if (QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty())
            GTEST_SKIP() << "mariadbd is not installed";
        ASSERT_TRUE(serverDir.isValid());
        port = freeLoopbackPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(server(true));
        dm = startVastor(root.programFolder());
        dm->setClock(&clock);
        clock.setNow(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        window = std::make_unique<TFormVastorMain>(*dm, serverDir.filePath(QStringLiteral("main.ini")));
        window->Aktualizacia = [](int) {};
    }
    void TearDown() override {
        window.reset();
        if (dm)
            endVastor(dm);
        if (port > 0)
            server(false);
    }

    bool server(bool up) {
        const QString dir = serverDir.filePath(QStringLiteral("mariadb"));
        const QStringList args =
            up ? QStringList{dir, QString::number(port), connectionSettingsPath(root.programFolder()),
                             QStringLiteral("--demo")}
               : QStringList{dir};
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(ZEQ_SOURCE_DIR "/scripts/mariadb-") + (up ? "start" : "stop"), args);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    void click(const char* tile) { window->dxtlbrMain->clickTile(QLatin1String(tile)); }
    // The window shown, and one test started and ended a minute later (the end confirmed).
    void showAndTakeOneTest() {
        window->show();
        QCoreApplication::processEvents();
        click("dxgrpNovyTest");
        click("dxgrpSpusti");
        clock.advance(60000);
        click("dxgrpUkonci");
    }
    // The warnings shown since the last call.
    int newWarnings() {
        int n = 0;
        for (size_t i = seenCalls; i < dialogs.calls.size(); ++i)
            if (dialogs.calls[i].type == MsgDlgType::Warning) {
                ++n;
                lastWarning = dialogs.calls[i].text;
            }
        seenCalls = dialogs.calls.size();
        return n;
    }
    QString results(const char* sql) const { return root.sqlite(QLatin1String(sql)); }
    // A bank that is away is told in the program's own words, the driver's text as the detail.
    void expectBankAwayMessage() const {
        EXPECT_TRUE(lastWarning.startsWith(QStringLiteral("databáza otázok na serveri 127.0.0.1:%1 (databáza "
                                                          "zeq, používateľ zeq) sa nedá otvoriť.\r\n"
                                                          "správa ovládača: ")
                                               .arg(port)))
            << lastWarning.toStdString();
        for (const char* internal : {"fdconvastor", "QMYSQL"})
            EXPECT_FALSE(lastWarning.contains(QLatin1String(internal))) << lastWarning.toStdString();
    }

    InstallRoot root;
    QTemporaryDir serverDir;
    int port = 0;
    FakeClock clock;
    ScriptedDialogs dialogs;
    ScopedDialogs useDialogs{dialogs};
    std::unique_ptr<TDataModuleVastorixMain> dm;
    std::unique_ptr<TFormVastorMain> window;
    size_t seenCalls = 0;
    QString lastWarning;
};

TEST_F(BankRestart, BankRoadsWarnOnceAndLeaveTheWindowsWhileAwayAndReopenOnceBack) {
    // One test taken and ended, its review open on the bank, then the bank grid.
    showAndTakeOneTest();
    window->mnizobrazvsledky1->trigger();
    TFormVastorTesty* t = FormVastorTesty;
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(dm->fdpqryzeqotazkyTest.isOpen());
    click("dxgrpTlac");
    ASSERT_NE(FormVastorOtazky, nullptr);
    BandedGrid& bankGrid = *FormVastorOtazky->cxgrdOtazky;
    ASSERT_EQ(newWarnings(), 0);

    const GridView bankBefore = seen(bankGrid);
    const GridView listBefore = seen(*t->cxgrdOtazky);
    const GridView reviewBefore = seen(*t->cxgrdOtazkyPrezeranie);
    const int testPage = t->pgcMain->activePageIndex();
    std::cout << "bank grid before:  " << bankBefore << "\nresults before:    " << listBefore
              << "\nreview before:     " << reviewBefore << "\n";
    ASSERT_GT(bankBefore.rows, 600);
    ASSERT_EQ(listBefore.rows, 1);
    ASSERT_EQ(reviewBefore.rows, 30);

    ASSERT_TRUE(server(false));
    struct Road {
        const char* what;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"zoznam otázok", [&] { click("dxgrpTlac"); }},
        {"len úplné otázky", [&] { window->mnilenplnotzky1->trigger(); }},
        {"zobraz len neúplné otázky", [&] { window->mnizobrazlenneplnotzky1->trigger(); }},
        {"nový test", [&] { click("dxgrpNovyTest"); }},
        {"zobraz výsledky", [&] { window->mnizobrazvsledky1->trigger(); }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        r.run();
        EXPECT_EQ(newWarnings(), 1);
        EXPECT_EQ(seen(bankGrid), bankBefore);
        EXPECT_EQ(seen(*t->cxgrdOtazky), listBefore);
        EXPECT_EQ(seen(*t->cxgrdOtazkyPrezeranie), reviewBefore);
        EXPECT_EQ(t->pgcMain->activePageIndex(), testPage);
        EXPECT_FALSE(dm->fdpqryzeqotazky.isFiltered());
    }
    std::cout << "bank grid during:  " << seen(bankGrid) << "\nresults during:    " << seen(*t->cxgrdOtazky)
              << "\nreview during:     " << seen(*t->cxgrdOtazkyPrezeranie) << "\n";

    ASSERT_TRUE(server(true));
    click("dxgrpTlac");
    EXPECT_EQ(newWarnings(), 0);
    EXPECT_EQ(seen(bankGrid), bankBefore);
    std::cout << "bank grid after:   " << seen(bankGrid) << "\n";
    window->mnilenplnotzky1->trigger();
    EXPECT_EQ(newWarnings(), 0);
    EXPECT_TRUE(dm->fdpqryzeqotazky.isFiltered());
    click("dxgrpNovyTest");
    EXPECT_EQ(newWarnings(), 0);
    EXPECT_EQ(t->pgcMain->activePageIndex(), 3);

    // Closing with the server away again: the connection that is gone is let go in silence.
    ASSERT_TRUE(server(false));
    window->close();
    EXPECT_EQ(newWarnings(), 0);
}

TEST_F(BankRestart, TheResultsAndTheReviewComeFromTheLocalFileWhileTheBankIsAway) {
    // One test taken and ended; the review stands on question 5 of the question edit.
    showAndTakeOneTest();
    TFormVastorTesty* t = FormVastorTesty;
    ASSERT_NE(t, nullptr);
    t->pgcMain->setActivePageIndex(2);
    for (int i = 0; i < 4; ++i)
        t->cxnvgtrOtazkyVTeste->press(DataNavigator::Next);
    const ReviewView before = seenReview(*t);
    std::cout << "review tab before:  " << before << "\n";
    ASSERT_EQ(before.reviewNavigator, QStringLiteral("otázka č.5 / 30"));
    ASSERT_EQ(before.testNavigator, QStringLiteral("test č.1 / 1"));
    ASSERT_FALSE(before.editedQuestion.isEmpty());
    ASSERT_EQ(before.editedQuestion, dm->fdpqryTesty.field(QStringLiteral("OTAZKA")).asString());
    t->pgcMain->setActivePageIndex(1);
    ASSERT_EQ(newWarnings(), 0);

    ASSERT_TRUE(server(false));
    // The question edit needs the bank: one warning, and the review and the editors stay on
    // question 5 (an edit posted now would reach the row it shows).
    t->pgcMain->setActivePageIndex(2);
    EXPECT_EQ(newWarnings(), 1);
    expectBankAwayMessage();
    EXPECT_EQ(seenReview(*t), before);
    EXPECT_EQ(dm->fdpqryTesty.recNo(), 5);
    std::cout << "review tab during:  " << seenReview(*t) << "\n  warning: "
              << lastWarning.replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).toStdString() << "\n";

    // The results road reads the local file: a result added to it meanwhile is listed and counted.
    results(
        "INSERT INTO vysledky (TESTID, BODY, CAS, POZNAMKA) VALUES (2, 40, -0.01, '');"
        "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, D, ODPOVEDSPRAVNA, "
        "ODPOVED, CAS, BODY) SELECT 2, TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, D, "
        "ODPOVEDSPRAVNA, ODPOVEDSPRAVNA, CAS, 2 FROM test WHERE TESTID=1 AND TESTPORADIE<=20;");
    const GridView listBefore = seen(*t->cxgrdOtazky);
    std::cout << "results before:     " << listBefore << "\n";
    click("dxgrpVysledky");
    EXPECT_EQ(newWarnings(), 1); // the bank row behind the review, told once
    const GridView list = seen(*t->cxgrdOtazky);
    std::cout << "results during:     " << list << ", footer \""
              << t->cxgrdOtazky->footerText(t->vysledokModel->columnOf(QStringLiteral("BODY"))).toStdString()
              << "\"\n";
    EXPECT_EQ(window->pgcMain->activePageIndex(), 1);
    EXPECT_EQ(t->pgcMain->activePageIndex(), 0);
    EXPECT_EQ(list.rows, 2);
    EXPECT_EQ(list.info, QStringLiteral("2 / 2"));
    EXPECT_EQ(t->cxgrdOtazky->footerText(t->vysledokModel->columnOf(QStringLiteral("BODY"))),
              QStringLiteral("priemer 20.00"));
    // Both tests reviewed from the file, without a word about the bank.
    t->pgcMain->setActivePageIndex(1);
    EXPECT_EQ(seen(*t->cxgrdOtazkyPrezeranie).rows, 20);
    t->cxnvgtr11->press(DataNavigator::First);
    EXPECT_EQ(seen(*t->cxgrdOtazkyPrezeranie).rows, 30);
    t->cxgrdOtazkyPrezeranie->navigator()->press(DataNavigator::Last);
    EXPECT_EQ(t->cxdbtxtdtOTAZKAV->toPlainText(), dm->fdpqryTesty.field(QStringLiteral("OTAZKA")).asString());
    EXPECT_EQ(newWarnings(), 0);
    std::cout << "review during:      " << seen(*t->cxgrdOtazkyPrezeranie) << "\n";

    // Back: the question edit follows the reviewed row again.
    ASSERT_TRUE(server(true));
    t->pgcMain->setActivePageIndex(2);
    EXPECT_EQ(newWarnings(), 0);
    const ReviewView after = seenReview(*t);
    std::cout << "review tab after:   " << after << "\n";
    EXPECT_EQ(after.reviewNavigator, QStringLiteral("otázka č.30 / 30"));
    EXPECT_EQ(after.testNavigator, QStringLiteral("test č.1 / 2"));
    EXPECT_EQ(after.editedQuestion, dm->fdpqryTesty.field(QStringLiteral("OTAZKA")).asString());
}

TEST_F(BankRestart, StartingATestAndTheBankRoadsWhileTheBankIsAwayWriteAndMoveNothing) {
    window->show();
    QCoreApplication::processEvents();
    // "nový test" draws from the bank: with the bank away from the start it says so and leaves
    // the start page as it is.
    ASSERT_TRUE(server(false));
    click("dxgrpNovyTest");
    EXPECT_EQ(newWarnings(), 1);
    expectBankAwayMessage();
    EXPECT_EQ(window->pgcMain->activePageIndex(), 2);
    EXPECT_FALSE(window->dxtlbrMain->isTileVisible(QStringLiteral("dxgrpSpusti")));
    std::cout << "nový test during:   page " << window->pgcMain->activePageIndex() << ", \"spusti test\" "
              << (window->dxtlbrMain->isTileVisible(QStringLiteral("dxgrpSpusti")) ? "shown" : "hidden")
              << "\n";

    // The bank back: the bank grid with a filter on, and a test prepared.
    ASSERT_TRUE(server(true));
    click("dxgrpTlac");
    window->mnilenplnotzky1->trigger();
    ASSERT_NE(FormVastorOtazky, nullptr);
    BandedGrid& bankGrid = *FormVastorOtazky->cxgrdOtazky;
    const GridView filtered = seen(bankGrid);
    ASSERT_TRUE(dm->fdpqryzeqotazky.isFiltered());
    click("dxgrpNovyTest");
    ASSERT_EQ(newWarnings(), 0);
    TFormVastorTesty* t = FormVastorTesty;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->phase(), TFormVastorTesty::TestPhase::Prepared);
    const QString before = results("SELECT COUNT(*) FROM vysledky; SELECT COUNT(*) FROM test;");
    std::cout << "spusti test before: rows in vysledky and test: " << before.toStdString() << "\n";
    ASSERT_EQ(before, QStringLiteral("0\n0"));

    ASSERT_TRUE(server(false));
    click("dxgrpSpusti");
    EXPECT_EQ(newWarnings(), 1);
    expectBankAwayMessage();
    EXPECT_EQ(results("SELECT COUNT(*) FROM vysledky; SELECT COUNT(*) FROM test;"), before);
    EXPECT_EQ(t->phase(), TFormVastorTesty::TestPhase::Prepared);
    EXPECT_TRUE(t->pnlTest->isHidden());
    EXPECT_TRUE(window->dxtlbrMain->isTileEnabled(QStringLiteral("dxgrpSpusti")));
    std::cout << "spusti test during: rows in vysledky and test: "
              << results("SELECT COUNT(*) FROM vysledky; SELECT COUNT(*) FROM test;").toStdString()
              << "; test window prepared, \"spusti test\" enabled\n";
    // "všetky otázky" would show rows the bank may no longer hold: the filter stays.
    window->mnivetkyotzky1->trigger();
    EXPECT_EQ(newWarnings(), 1);
    EXPECT_TRUE(dm->fdpqryzeqotazky.isFiltered());
    EXPECT_EQ(seen(bankGrid), filtered);

    ASSERT_TRUE(server(true));
    click("dxgrpSpusti");
    EXPECT_EQ(newWarnings(), 0);
    EXPECT_EQ(t->phase(), TFormVastorTesty::TestPhase::Running);
    EXPECT_EQ(results("SELECT TESTID, BODY FROM vysledky; SELECT COUNT(*) FROM test WHERE TESTID=1;"),
              QStringLiteral("1|0\n30"));
    std::cout << "spusti test after:  vysledky and test rows: "
              << results("SELECT TESTID, BODY FROM vysledky; SELECT COUNT(*) FROM test WHERE TESTID=1;")
                     .replace(QLatin1Char('\n'), QStringLiteral("; "))
                     .toStdString()
              << "\n";
}

} // namespace
