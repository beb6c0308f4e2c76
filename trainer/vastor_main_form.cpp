/*
 * Main window of the trainer: a tile column on the left, a page control holding the questions,
 * tests and sign-in pages, and a menu bar whose handlers run under guarded, so a failure is shown
 * instead of thrown on. The handlers work through the shared data module: they probe the bank,
 * open or refilter its datasets, and dock the question and test windows into pages 0 and 1. The
 * first show sets the title with the version, restores the address and placement from the INI file
 * and queues an update check; closing writes these back and closes the datasets. A 500 ms timer
 * and mouse moves keep stirring the module's RandomStart.
 */
#include "trainer/vastor_main_form.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/event_guard.h"
#include "platform/core/file_version.h"
#include "platform/core/ini_file.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/tile_bar.h"
#include "platform/widgets/time_display.h"
#include "platform/widgets/wait_cursor.h"
#include "trainer/desktop_launcher.h"
#include "trainer/random_stir.h"
#include "trainer/vastor_data_main.h"
#include "trainer/vastor_main_update.h"
#include "trainer/vastor_otazky_form.h"
#include "trainer/vastor_start.h"
#include "trainer/vastor_testy_form.h"
#include "trainer/vastor_xlsx_export.h"
#include "updater/app_update.h"
#include "utility/zeq_utility_common.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace zeq {

// Set at the end of the constructor and cleared by the destructor only while it still names that
// window.
TFormVastorMain* FormVastorMain = nullptr;

namespace {

// Tile colours: kBlue for the two question tiles, kOrange for results, new test and the end tile.
const QColor kBlue(128, 128, 192);
const QColor kOrange(210, 127, 31);

// SQL's TRIM: blanks only.
QString trimBlanks(const QString& s) {
    // Example: "  ab \t" gives "ab \t", since only U+0020 is removed, unlike trimControls in the
    // data module.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString loggedOnUser() {
    // The effective user's name from the password database; when getpwuid finds no entry, the USER
    // environment variable is used instead, and it may be empty.
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

// Why a file cannot be written where it is to go, in the user's words (empty when nothing tells).
QString whyNotWritable(const QString& path) {
    // The checks run from the folder down: a missing folder, a path that is not a folder, a
    // read-only existing file, then a folder without write permission. For "/opt/t/app.ini" with
    // no "/opt/t", only the first message is returned. An empty result means none of these
    // applies, and writeIni then shows the library's own message.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("adresár %1 neexistuje").arg(folder.absoluteFilePath());
    if (!folder.isDir())
        return QStringLiteral("%1 nie je adresár").arg(folder.absoluteFilePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("súbor je len na čítanie");
    if (!folder.isWritable())
        return QStringLiteral("do adresára %1 sa nedá zapisovať").arg(folder.absoluteFilePath());
    return {};
}

// The default size, within the screen's room for windows.
constexpr QSize kDefaultSize(1280, 860);

int countOf(Dataset& q) {
    // Opens the dataset and reads POCET from its current row, or 0 when there are no rows; the
    // caller closes the dataset.
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("POCET")).asInteger();
}

} // namespace

QString VersionText() {
    const auto v = readFileVersionNote(runningProgramFile());
    if (!v)
        throw std::runtime_error(
            QStringLiteral("program %1 nemá údaj o verzii").arg(runningProgramFile()).toStdString());
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v->mostSignificant >> 16)
        .arg(v->mostSignificant & 0xFFFF)
        .arg(v->leastSignificant >> 16)
        .arg(v->leastSignificant & 0xFFFF);
}

QString vastorIniFileName(const QString& programFile) {
    // Example: "/opt/vastor/vastor" gives "/opt/vastor/vastor.ini", the INI file beside the
    // program.
    return programFile + QStringLiteral(".ini");
}

// An empty iniFile argument selects the INI file beside the running program.
TFormVastorMain::TFormVastorMain(TDataModuleVastorixMain& dataModule, QString iniFile, QWidget* parent)
    : QMainWindow(parent), dm_(dataModule),
      iniFile_(iniFile.isEmpty() ? vastorIniFileName(runningProgramFile()) : std::move(iniFile)) {
    setObjectName(QStringLiteral("FormVastorMain"));
    setWindowTitle(QStringLiteral("zeq.vastor.dorvinka"));
    resize(kDefaultSize);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* side = new QWidget(client);
    side->setFixedWidth(150);
    buildTiles(side);
    layout->addWidget(side);
    pgcMain = new PageControl(client);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain, 1);
    setCentralWidget(client);
    buildPages();
    buildMenu();
    // The window is not shown yet, so fitToScreen sees no frame and only limits the size to the
    // screen's room; it runs again after readIni has applied the stored placement.
    fitToScreen();

    // Mouse moves over the client area stir the seed, whichever child is under the pointer.
    client->setMouseTracking(true);
    // Mouse tracking delivers moves without a pressed button, and this window's eventFilter turns
    // them into FormMouseMove calls.
    client->installEventFilter(this);
    side->setMouseTracking(true);
    side->installEventFilter(this);

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    // Every 500 ms, tmrStartTimer stirs RandomStart with the clock's milliseconds, so the seed
    // also depends on how long the user waits.
    tmrStart->setInterval(500);
    connect(tmrStart, &QTimer::timeout, this, [this] { guarded([this] { tmrStartTimer(); }); });
    tmrStart->start();

    appUpdPROJEKT = new updater::TAppUpdate(this);
    appUpdPROJEKT->setObjectName(QStringLiteral("appUpdPROJEKT"));
    appUpdPROJEKT->setElevate(false);
    aktualizacia_ = std::make_unique<VastorAktualizacia>(*appUpdPROJEKT);
    // The update settings are read from the INI file at each call, so a changed file applies to
    // the next check; VersionText may throw here, and every caller in this file runs under
    // guarded.
    Aktualizacia = [this](int typ) {
        aktualizacia_->run(typ, readVastorUpdateSettings(iniFile_), VersionText());
    };

    // Registered last, once every widget exists, so code that reaches the window through the
    // globals finds it complete.
    FormVastorMain = this;
    utilityCommon().pMainForm = this;
}

TFormVastorMain::~TFormVastorMain() {
    // Each global is cleared only while it still points here, so a window created later stays
    // registered.
    if (FormVastorMain == this)
        FormVastorMain = nullptr;
    if (utilityCommon().pMainForm == this)
        utilityCommon().pMainForm = nullptr;
}

void TFormVastorMain::buildTiles(QWidget* side) {
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);
    dxtlbrMain = new TileBar(side);
    dxtlbrMain->setObjectName(QStringLiteral("dxtlbrMain"));
    dxtlbrMain->addTile(QStringLiteral("dxgrpTlac"), QStringLiteral("zoznam\r\notázok"), 0, kBlue);
    dxtlbrMain->addTile(QStringLiteral("dxgrpPocty"), QStringLiteral("informácie\r\no otázkach"), 0, kBlue);
    // The returned index groups the four test tiles; the first two tiles go to group 0.
    const int test = dxtlbrMain->addGroup(QStringLiteral("test")); // dxgrpTest
    dxtlbrMain->addTile(QStringLiteral("dxgrpVysledky"), QStringLiteral("výsledky\r\ntestov"), test, kOrange);
    dxtlbrMain->addTile(QStringLiteral("dxgrpNovyTest"), QStringLiteral("nový\r\ntest"), test, kOrange);
    dxtlbrMain->addTile(QStringLiteral("dxgrpSpusti"), QStringLiteral("spusti\r\ntest"), test);
    dxtlbrMain->addTile(QStringLiteral("dxgrpUkonci"), QStringLiteral("ukonči\r\ntest"), test);
    // The end-test tile starts disabled; setTestTilesVisible changes only its visibility.
    dxtlbrMain->setTileEnabled(QStringLiteral("dxgrpUkonci"), false);
    v->addWidget(dxtlbrMain, 1);

    cxtmdtTest = new TimeDisplay(side);
    cxtmdtTest->setObjectName(QStringLiteral("cxtmdtTest"));
    v->addWidget(cxtmdtTest);

    dxtlbrKoniec = new TileBar(side);
    dxtlbrKoniec->setObjectName(QStringLiteral("dxtlbrKoniec"));
    dxtlbrKoniec->addTile(QStringLiteral("dxgrp8"), QStringLiteral("ukončenie"), 0, kOrange);
    v->addWidget(dxtlbrKoniec);

    // One router for both tile bars, matched by tile object name; a name with no branch does
    // nothing, and each handler runs inside guarded, so its exception is shown instead of leaving
    // the slot.
    const auto route = [this](const QString& name) {
        guarded([&] {
            if (name == QLatin1String("dxgrpTlac"))
                dxgrpTlacClick();
            else if (name == QLatin1String("dxgrpPocty"))
                dxgrpPoctyClick();
            else if (name == QLatin1String("dxgrpVysledky"))
                dxgrpVysledkyClick();
            else if (name == QLatin1String("dxgrpNovyTest"))
                dxgrpNovyTestClick();
            else if (name == QLatin1String("dxgrpSpusti"))
                dxgrpSpustiClick();
            else if (name == QLatin1String("dxgrpUkonci"))
                dxgrpUkonciClick();
            else if (name == QLatin1String("dxgrp8"))
                dxgrp8Click();
        });
    };
    connect(dxtlbrMain, &TileBar::tileClicked, this, route);
    connect(dxtlbrKoniec, &TileBar::tileClicked, this, route);
}

void TFormVastorMain::buildPages() {
    // The pages are added in this order, which fixes the indexes used with setActivePageIndex: 0
    // questions, 1 tests, 2 sign-in.
    cxtbsht1 = new QWidget;
    cxtbsht2 = new QWidget;
    cxtbsht3 = new QWidget;
    pgcMain->addPage(QStringLiteral("cxtbsht1"), QStringLiteral("otázky"), cxtbsht1);
    pgcMain->addPage(QStringLiteral("cxtbsht2"), QStringLiteral("testy"), cxtbsht2);
    pgcMain->addPage(QStringLiteral("cxtbsht3"), QStringLiteral("prihlásenie"), cxtbsht3);

    auto* login = new QVBoxLayout(cxtbsht3);
    auto* label = new QLabel(QStringLiteral("email"), cxtbsht3);
    // Starts with "@" as a prompt; readIni replaces it with the stored address.
    cxtxtdtUzivatel = new QLineEdit(QStringLiteral("@"), cxtbsht3);
    cxtxtdtUzivatel->setObjectName(QStringLiteral("cxtxtdtUzivatel"));
    cxtxtdtUzivatel->setMaximumWidth(420);
    label->setBuddy(cxtxtdtUzivatel);
    login->addStretch(1);
    login->addWidget(label);
    login->addWidget(cxtxtdtUzivatel);
    login->addStretch(2);
    // The address typed here is the one the author stamp and the INI file use.
    // The edit loses the focus also while the window goes: nothing of the window is used then.
    connect(cxtxtdtUzivatel, &QLineEdit::editingFinished, cxtxtdtUzivatel,
            [dm = &dm_, edit = cxtxtdtUzivatel] { dm->testIDmail = edit->text().trimmed(); });
    // Whoever comes to the start page types the address at once.
    connect(pgcMain, &PageControl::pageChanged, cxtxtdtUzivatel, [edit = cxtxtdtUzivatel](int index) {
        // Index 2 is the sign-in page, by the order in which the pages were added.
        if (index == 2)
            edit->setFocus(Qt::OtherFocusReason);
    });
}

void TFormVastorMain::fitToScreen() {
    // Without a screen the window is left as it is.
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect room = s->availableGeometry();
    // The frame (title bar, borders) takes its share of the room as well.
    const QMargins frame =
        frameGeometry().size() == size()
            ? QMargins()
            : QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(),
                       frameGeometry().bottom() - geometry().bottom());
    // Before the window has a native frame, frameGeometry equals the size, so the margins are
    // zero. Example: a room of 1366x728 and a 30 px title bar give most = 1366x698, so 1280x860
    // becomes 1280x698; minimumSize wins when it is larger than the room.
    const QSize most = room.size().shrunkBy(frame);
    const QSize wanted = size().boundedTo(most).expandedTo(minimumSize());
    if (wanted != size())
        resize(wanted);
    // A placement stored on another (or a larger) screen is brought back onto this one.
    QRect placed = frameGeometry();
    // Right and bottom are pulled in first, then left and top, so a frame larger than the room
    // ends at the room's top-left corner.
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void TFormVastorMain::buildMenu() {
    // Connects each menu item to its member handler through guarded; the handler is a pointer to
    // member, deduced for each call.
    const auto item = [this](QMenu* menu, const QString& caption, const char* name, auto handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
        return a;
    };
    QMenu* subor = menuBar()->addMenu(QStringLiteral("súbor"));
    mniOtazky = item(subor, QStringLiteral("zobraz otázky"), "mniOtazky", &TFormVastorMain::mniOtazkyClick);
    // Added with no handler connected.
    mniSpracujTest = subor->addAction(QStringLiteral("spracu test"));
    mniSpracujTest->setObjectName(QStringLiteral("mniSpracujTest"));
    subor->addSeparator();
    mniukonenie1 =
        item(subor, QStringLiteral("ukončenie"), "mniukonenie1", &TFormVastorMain::mniukonenie1Click);

    mniOtazkyMain = menuBar()->addMenu(QStringLiteral("otázky"));
    mniOtazkyMain->setObjectName(QStringLiteral("mniOtazkyMain"));
    mnivetkyotzky1 = item(mniOtazkyMain, QStringLiteral("všetky otázky"), "mnivetkyotzky1",
                          &TFormVastorMain::mnivetkyotzky1Click);
    mnizobrazlenneplnotzky1 = item(mniOtazkyMain, QStringLiteral("zobraz len neúplné otázky"),
                                   "mnizobrazlenneplnotzky1", &TFormVastorMain::mnizobrazlenneplnotzky1Click);
    mnilenplnotzky1 = item(mniOtazkyMain, QStringLiteral("len úplné otázky"), "mnilenplnotzky1",
                           &TFormVastorMain::mnilenplnotzky1Click);
    mniOtazkyMain->addSeparator();
    // The tags become row heights of Tag*36 in mniriadkovenie21Click: 36, 72, 144 and 216 pixels.
    const int tags[4] = {1, 2, 4, 6};
    for (int i = 0; i < 4; ++i) {
        QAction* a = mniOtazkyMain->addAction(QStringLiteral("riadkovanie %1").arg(i + 1));
        a->setObjectName(QStringLiteral("mniriadkovenie%1").arg(i + 1));
        a->setData(tags[i]); // the item's Tag
        // The action itself is passed as Sender, so one handler reads the tag of whichever item
        // was chosen.
        connect(a, &QAction::triggered, this, [this, a] { guarded([&] { mniriadkovenie21Click(a); }); });
        mniriadkovenie[i] = a;
    }
    mniOtazkyMain->addSeparator();
    mniXLS = item(mniOtazkyMain, QStringLiteral("export XLS"), "mniXLS", &TFormVastorMain::mniXLSClick);

    mniTestMain = menuBar()->addMenu(QStringLiteral("test"));
    mniTestMain->setObjectName(QStringLiteral("mniTestMain"));
    mnispustitest1 = item(mniTestMain, QStringLiteral("nový test"), "mnispustitest1",
                          &TFormVastorMain::mnispustitest1Click);
    mnizobrazvsledky1 = item(mniTestMain, QStringLiteral("zobraz výsledky"), "mnizobrazvsledky1",
                             &TFormVastorMain::mnizobrazvsledky1Click);

    QMenu* program = menuBar()->addMenu(QStringLiteral("program"));
    mninpoveda1 =
        item(program, QStringLiteral("nápoveda"), "mninpoveda1", &TFormVastorMain::mninpoveda1Click);
    program->addSeparator();
    mniaktualizcia1 = item(program, QStringLiteral("aktualizácia"), "mniaktualizcia1",
                           &TFormVastorMain::mniaktualizcia1Click);
}

void TFormVastorMain::setTestTilesVisible(bool visible) {
    // A running test keeps its end tile, whatever page is shown.
    const bool running = FormVastorTesty && FormVastorTesty->phase() == TFormVastorTesty::TestPhase::Running;
    // Example: visible false during a running test hides dxgrpSpusti and the time display but
    // keeps dxgrpUkonci.
    dxtlbrMain->setTileVisible(QStringLiteral("dxgrpSpusti"), visible);
    dxtlbrMain->setTileVisible(QStringLiteral("dxgrpUkonci"), visible || running);
    cxtmdtTest->setVisible(visible);
}

// ---- show and close --------------------------------------------------------------------------

void TFormVastorMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows that come from the window system are spontaneous, for example after restoring from an
    // icon; only the first show the program itself asks for runs the setup, and only once.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        guarded([this] { dxFluentDesignFormShow(); });
    }
}

void TFormVastorMain::dxFluentDesignFormShow() {
    // Without a version note VersionText throws; guarded in showEvent shows it, and the rest of
    // this setup is then skipped.
    setWindowTitle(QStringLiteral("zeq.vastor.dorvinka v.") + VersionText());
    setTestTilesVisible(false);
    pgcMain->setTabsVisible(false);
    pgcMain->setActivePageIndex(2);
    // readIni moves and sizes the window from the file, then fitToScreen pulls it back inside the
    // current screen's room.
    readIni();
    fitToScreen();
    cxtxtdtUzivatel->setFocus(Qt::OtherFocusReason);
    // commonuser holds the system login name, kept apart from the typed address.
    dm_.commonuser = loggedOnUser();
    // Right after the show, so that no nested event loop of the check runs inside the show event.
    QTimer::singleShot(0, this, [this] {
        guarded([this] {
            if (Aktualizacia)
                Aktualizacia(1);
        });
    });
}

void TFormVastorMain::readIni() {
    IniFile ini(iniFile_);
    ini.load(); // a missing file gives the defaults
    // A missing key keeps the current value; a file with Left=100 but no Top keeps y and moves x
    // to 100.
    dm_.testIDmail = ini.readString(QStringLiteral("DATA"), QStringLiteral("EMAIL"), QString());
    cxtxtdtUzivatel->setText(dm_.testIDmail);
    const QString p = QStringLiteral("Placement");
    // Top and Left are applied as two moves, each keeping the other coordinate; width and height
    // are set the same way.
    move(x(), ini.readInteger(p, QStringLiteral("Top"), y()));
    move(ini.readInteger(p, QStringLiteral("Left"), x()), y());
    resize(ini.readInteger(p, QStringLiteral("Width"), width()), height());
    resize(width(), ini.readInteger(p, QStringLiteral("Height"), height()));
}

void TFormVastorMain::writeIni() {
    try {
        writeIniFile();
    } catch (const std::exception& e) {
        // The failure is rethrown naming the file and, when whyNotWritable finds a cause, that
        // cause; otherwise the original message follows "podrobnosti".
        const QString why = whyNotWritable(iniFile_);
        throw std::runtime_error(
            QStringLiteral("nastavenia programu sa nepodarilo uložiť do súboru %1%2")
                .arg(iniFile_, why.isEmpty() ? QStringLiteral("\r\npodrobnosti: ") + exceptionMessage(e)
                                             : QStringLiteral(": ") + why)
                .toStdString());
    }
}

void TFormVastorMain::writeIniFile() {
    IniFile ini(iniFile_);
    // The file is loaded first so that its other sections and keys are kept; only EMAIL and the
    // four placement values are replaced.
    ini.load();
    ini.writeString(QStringLiteral("DATA"), QStringLiteral("EMAIL"), dm_.testIDmail);
    const QString p = QStringLiteral("Placement");
    ini.writeInteger(p, QStringLiteral("Top"), y());
    ini.writeInteger(p, QStringLiteral("Left"), x());
    ini.writeInteger(p, QStringLiteral("Width"), width());
    ini.writeInteger(p, QStringLiteral("Height"), height());
    ini.save();
}

void TFormVastorMain::closeEvent(QCloseEvent* event) {
    // The close is accepted whatever happens while saving, because the failures stay inside
    // guarded.
    dxFluentDesignFormClose();
    event->accept();
}

void TFormVastorMain::dxFluentDesignFormClose() {
    // A read-only program folder must not keep the window open: the failure is shown and the
    // window closes all the same.
    guarded([this] {
        // A modified text is taken here as well, so the address saved is the one the edit holds.
        if (cxtxtdtUzivatel->isModified())
            dm_.testIDmail = cxtxtdtUzivatel->text().trimmed();
        writeIni();
    });
    // Each close has its own guard, so a failure on one dataset still lets the later ones close.
    for (Dataset* d : {&dm_.fdpqryzeqotazkyVyber, &dm_.fdpqryzeqotazky, &dm_.fdpqryVysledok, &dm_.fdpqryTest,
                       &dm_.fdpqryTesty})
        guarded([d] { d->close(); });
}

// ---- seed stirring -----------------------------------------------------------------------------

void TFormVastorMain::tmrStartTimer() {
    // The previous value and the clock's milliseconds give the next one, so each tick changes the
    // seed.
    dm_.RandomStart = stirRandomStartByTimer(dm_.RandomStart, dm_.clock().msecsSinceMidnight());
}

void TFormVastorMain::FormMouseMove(int X, int Y) {
    // X and Y are in central-widget coordinates, as eventFilter maps them.
    dm_.RandomStart = stirRandomStartByMouse(dm_.RandomStart, X, Y);
}

bool TFormVastorMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto* m = static_cast<QMouseEvent*>(event);
        // Positions seen by the side column or the client are mapped into central-widget
        // coordinates, so one point gives the same X and Y whichever widget saw it.
        const QPoint p = centralWidget()->mapFrom(static_cast<QWidget*>(watched), m->position().toPoint());
        FormMouseMove(p.x(), p.y());
    }
    // The event is not consumed: the base filter's answer is returned, and the widget still gets
    // its move.
    return QMainWindow::eventFilter(watched, event);
}

// ---- the question bank ------------------------------------------------------------------------

void TFormVastorMain::mniOtazkyClick() {
    WaitCursor wait;
    // A bank that is away leaves the grid with the rows it shows.
    dm_.requireQuestionBank();
    // The question window is docked into page 0 before its dataset is reopened.
    dockFormVastorOtazky(this, cxtbsht1);
    dm_.fdpqryzeqotazky.close();
    dm_.fdpqryzeqotazky.setReadOnly(true); // the bank view does not allow editing
    // Closing and opening re-reads the whole table, now read-only.
    dm_.fdpqryzeqotazky.open();
    pgcMain->setActivePageIndex(0);
    setTestTilesVisible(false);
    FormVastorOtazky->pgcMain->setActivePageIndex(0);
    FormVastorOtazky->show();
}

bool TFormVastorMain::refreshQuestionGrid() {
    if (!FormVastorOtazky)
        return false;
    // The navigator's Refresh re-reads the grid's data so the new filter shows; false tells the
    // caller that no question window exists.
    FormVastorOtazky->cxgrdOtazky->navigator()->press(DataNavigator::Refresh);
    return true;
}

void TFormVastorMain::mnivetkyotzky1Click() {
    if (!FormVastorOtazky)
        return;
    dm_.requireQuestionBank(); // before the filter changes what the grid shows
    // With the filter flag off, every row of the bank is shown.
    dm_.fdpqryzeqotazky.setFiltered(false);
    refreshQuestionGrid();
}

void TFormVastorMain::mnizobrazlenneplnotzky1Click() {
    if (!FormVastorOtazky)
        return;
    dm_.requireQuestionBank(); // before the filter changes what the grid shows
    Dataset& q = dm_.fdpqryzeqotazky;
    // Filtering is turned off before the predicate is replaced and on again afterwards, so the
    // grid never runs with a half-set filter.
    q.setFiltered(false);
    // (TRIM(ODPOVED1SPRAVNA)='')OR(ODPOVED1SPRAVNA IS NULL)
    q.setFilter([](const RecordView& r) {
        // Example: NULL, "" and "   " pass, and " a " does not; trimBlanks does not treat a tab as
        // a blank, so "\t" does not pass.
        return r.isNull(QStringLiteral("ODPOVED1SPRAVNA")) ||
               trimBlanks(r.asString(QStringLiteral("ODPOVED1SPRAVNA"))).isEmpty();
    });
    q.setFiltered(true);
    refreshQuestionGrid();
}

void TFormVastorMain::mnilenplnotzky1Click() {
    if (!FormVastorOtazky)
        return;
    dm_.requireQuestionBank(); // before the filter changes what the grid shows
    Dataset& q = dm_.fdpqryzeqotazky;
    q.setFiltered(false);
    // (TRIM(ODPOVED1SPRAVNA)<>''): NULL compares to nothing, so it is not shown.
    q.setFilter([](const RecordView& r) {
        // The exact complement of the filter above: a row passes when the answer holds anything
        // other than spaces.
        return !r.isNull(QStringLiteral("ODPOVED1SPRAVNA")) &&
               !trimBlanks(r.asString(QStringLiteral("ODPOVED1SPRAVNA"))).isEmpty();
    });
    q.setFiltered(true);
    refreshQuestionGrid();
}

void TFormVastorMain::mniriadkovenie21Click(QAction* Sender) {
    if (!FormVastorOtazky || !Sender)
        return;
    // Example: "riadkovanie 3" carries Tag 4, giving rows 144 px high.
    FormVastorOtazky->cxgrdbndtblvwOtazky->setRowHeight(Sender->data().toInt() * 36);
    refreshQuestionGrid();
}

void TFormVastorMain::dxgrpPoctyClick() {
    Dataset& pocet = dm_.fdpqryzeqotazkyPocet;
    Dataset& kompletne = dm_.fdpqryzeqotazkyPocetKompletne;
    // Closes both count datasets when the scope ends, also when a count throws, so neither stays
    // open.
    struct CloseBoth {
        Dataset &a, &b;
        ~CloseBoth() {
            a.close();
            b.close();
        }
    } closeBoth{pocet, kompletne};
    // spravne counts the questions with a right answer, and vsetky those with all four answers.
    const int spravne = countOf(pocet);
    const int vsetky = countOf(kompletne);
    dialogs().messageDlg(QStringLiteral("počty otázok\r\nso správnymi odpoveďami: ") +
                             QString::number(spravne) + QStringLiteral("\r\n") +
                             QStringLiteral("so všetkými štyrmi odpoveďami: ") + QString::number(vsetky),
                         MsgDlgType::Information, mbOK);
}

void TFormVastorMain::mniXLSClick() {
    if (!FormVastorOtazky)
        return;
    // A cancelled dialog ends the export: nothing is written.
    const auto chosen =
        dialogs().saveFileName(QStringLiteral("export XLS"), lastExportName_, xlsxDialogFilter());
    // saveFileName returns no value on cancel; an empty name ends the export the same way.
    if (!chosen || chosen->isEmpty())
        return;
    // Remembered as chosen, so the next dialog starts from it.
    lastExportName_ = *chosen;
    // The final name is formed once and used for the questions, the export and the opening.
    const QString fileName = xlsxFinalFileName(QFileInfo(*chosen).absoluteFilePath());
    const QFileInfo info(fileName);
    const QString adresar = info.absolutePath() + QLatin1Char('/');
    const QString subor = info.fileName();
    if (dialogs().messageDlg(QStringLiteral("vytvorí sa súbor ") + subor +
                                 QStringLiteral(" so zoznamom otázok") + QStringLiteral("\r\n") +
                                 QStringLiteral("v adresári ") + adresar + QStringLiteral("\r\n") +
                                 QStringLiteral("chcete pokračovať?"),
                             MsgDlgType::Warning, mbYes | mbNo) != mrYes)
        return;
    // mkpath also succeeds when the folder already exists; a failure throws before anything is
    // exported.
    if (!QDir().mkpath(adresar))
        throw std::runtime_error(QStringLiteral("adresár %1 sa nedá vytvoriť").arg(adresar).toStdString());
    exportGridToXlsx(*FormVastorOtazky->cxgrdOtazky, fileName);
    if (dialogs().messageDlg(QStringLiteral("XLS bol vytvorený\r\nadresár : ") + adresar +
                                 QStringLiteral("\r\n") + QStringLiteral("súbor   : ") + subor +
                                 QStringLiteral("\r\n") + QStringLiteral("chcete zobraziť?"),
                             MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
        // When the desktop cannot open the file, the export stays where it is and a warning names
        // it.
        if (!desktopLauncher().openFile(fileName))
            dialogs().messageDlg(QStringLiteral("súbor ") + fileName + QStringLiteral(" sa nedá zobraziť"),
                                 MsgDlgType::Warning, mbOK);
    }
}

// ---- tests and results ------------------------------------------------------------------------

TFormVastorTesty* TFormVastorMain::dockTestWindow() {
    TFormVastorTesty* t = dockFormVastorTesty(this, cxtbsht2);
    // The tile bar, the time display and a callback that turns to page 1 are handed over once, the
    // first time the test window has no tiles set.
    if (!t->mainControls().tiles)
        t->setMainControls({dxtlbrMain, cxtmdtTest, [this] { pgcMain->setActivePageIndex(1); }});
    return t;
}

void TFormVastorMain::mnispustitest1Click() {
    WaitCursor wait;
    dockTestWindow()->prepareNewTest();
}

void TFormVastorMain::dxgrpSpustiClick() {
    // Without a test window the tile does nothing.
    if (FormVastorTesty)
        FormVastorTesty->dxgrpTestSpustiClick();
}

void TFormVastorMain::dxgrpUkonciClick() {
    if (FormVastorTesty)
        FormVastorTesty->dxgrpTestUkonciClick();
}

void TFormVastorMain::mnizobrazvsledky1Click() {
    WaitCursor wait;
    TFormVastorTesty* t = dockTestWindow();
    // The highest TESTID in VYSLEDKY is the latest test: with tests 1 to 7 stored, test 7 is
    // shown.
    const int highest = dm_.UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID"));
    if (highest < 0)
        return; // the results file's failure has been shown, and its datasets would only repeat it
    // testID becomes the test under review, and fdpqryTest's parameter is set from it below.
    dm_.testID = highest;
    // The results come from the local file alone: the bank row under review, which would follow
    // each of them, is let go first and asked for once below.
    dm_.fdpqryzeqotazkyTest.close();
    dm_.fdpqryVysledok.close();
    // Masters are opened before their details: fdpqryVysledok, then fdpqryTesty linked to it, then
    // fdpqryTest for the one test.
    dm_.fdpqryVysledok.open();
    dm_.fdpqryTesty.close();
    dm_.fdpqryTesty.open();
    dm_.fdpqryTest.close();
    dm_.fdpqryTest.setParam(QStringLiteral("test"), dm_.testID);
    dm_.fdpqryTest.open();
    // The bank behind the review may be unreachable: that is shown, and the local results are
    // shown all the same.
    guarded([this] {
        dm_.fdpqryzeqotazkyTest.close();
        // Opened last, so it follows fdpqryTesty's current row once.
        dm_.fdpqryzeqotazkyTest.open();
    });
    pgcMain->setActivePageIndex(1);
    t->tmrVysledok->start();
    t->tmrTest->stop();
    // The start and end tiles hide unless a test is running, as setTestTilesVisible decides.
    setTestTilesVisible(false);
    t->showResults();
}

// ---- help and update ---------------------------------------------------------------------------

void TFormVastorMain::mninpoveda1Click() {
    // The path comes from the main program's data; kHelpContext is only written to stderr.
    const QString help = vastorMainProgram().helpFile;
    // The desktop's viewer opens the file at its start; the context cannot be handed over.
    QTextStream(stderr) << "zeq.vastor.dorvinka: help context " << kHelpContext
                        << " not passed to the viewer of " << help << "\n";
    // A failed open shows a warning that names the help file.
    if (!desktopLauncher().openFile(help))
        dialogs().messageDlg(QStringLiteral("nápovedu ") + help + QStringLiteral(" sa nepodarilo otvoriť"),
                             MsgDlgType::Warning, mbOK);
}

void TFormVastorMain::mniaktualizcia1Click() {
    // Aktualizacia is set in the constructor; type 1 is the same call the first show queues.
    if (Aktualizacia)
        Aktualizacia(1);
}

} // namespace zeq
