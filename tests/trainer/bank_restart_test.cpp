// The question-bank server stopped and started again under the real windows (offscreen): while it
// is away every bank road shows one warning and leaves the grids, captions and navigators as they
// were; once it is back the next action opens the connection again; closing the program with the
// server away shows nothing. The server is a private one of this test, so that stopping it
// disturbs no other test.
#include "data_module_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/widgets/banded_grid.h"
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
    // The warnings shown since the last call.
    int newWarnings() {
        int n = 0;
        for (size_t i = seenCalls; i < dialogs.calls.size(); ++i)
            if (dialogs.calls[i].type == MsgDlgType::Warning)
                ++n;
        seenCalls = dialogs.calls.size();
        return n;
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
};

TEST_F(BankRestart, BankRoadsWarnOnceAndLeaveTheWindowsWhileAwayAndReopenOnceBack) {
    window->show();
    QCoreApplication::processEvents();
    // One test taken and ended, its review open on the bank, then the bank grid.
    click("dxgrpNovyTest");
    click("dxgrpSpusti");
    clock.advance(60000);
    click("dxgrpUkonci");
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

} // namespace
