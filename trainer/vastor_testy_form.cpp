/*
 * Runs the practice test window: four pages, of which the fourth ("nový test") holds two options,
 * a grid over the data module's fdpqryTest and a panel with the current question and its answer
 * buttons A to D. A test moves through phases: prepareNewTest makes it Prepared,
 * dxgrpTestSpustiClick draws it through VytvorTest and makes it Running, and dxgrpTestUkonciClick
 * totals its points into the VYSLEDKY row and makes it Ended or Prepared again. The phase is shown
 * through the main window's tiles (main_.tiles) and its time display (main_.cxtmdtTest). Each
 * answer is written to the current fdpqryTest row and committed at once. The one-second tmrTest
 * recolours the answers and updates the elapsed time. Mouse moves over the window stir the data
 * module's RandomStart, which seeds the draw.
 */
#include "trainer/vastor_testy_form.h"

#include "platform/core/day_number.h"
#include "platform/core/dialogs.h"
#include "platform/core/event_guard.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/dataset_navigation.h"
#include "platform/widgets/display_text.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/tile_bar.h"
#include "platform/widgets/time_display.h"
#include "platform/widgets/wait_cursor.h"
#include "trainer/random_stir.h"
#include "trainer/subform_docking.h"
#include "trainer/vastor_data_main.h"
#include "utility/zeq_utility_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zeq {

// The program's one test window: set by dockFormVastorTesty and cleared by the destructor only
// while it still points at the window being destroyed.
TFormVastorTesty* FormVastorTesty = nullptr;

namespace {

// The data module's clock as a day number, the form that every CAS field here is written in.
double now(const TDataModuleVastorixMain& dm) {
    return dayNumberFromDateTime(dm.clock().now());
}

} // namespace

// The answer colours come from the application palette, so the reset in tmrTestTimer follows the
// current theme's colours rather than fixed ones.
QColor TFormVastorTesty::windowText() {
    return QApplication::palette().color(QPalette::WindowText);
}
QColor TFormVastorTesty::windowBackground() {
    return QApplication::palette().color(QPalette::Base);
}
QColor TFormVastorTesty::tooltipBackground() {
    return QApplication::palette().color(QPalette::ToolTipBase);
}

TFormVastorTesty::TFormVastorTesty(TDataModuleVastorixMain& dataModule, QWidget* owner, QWidget* parent)
    : QWidget(parent), dm_(dataModule), owner_(owner) {
    setObjectName(QStringLiteral("FormVastorTesty"));
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, so every move over the
    // window stirs RandomStart.
    setMouseTracking(true);

    // The grid and the panel's fields share this one navigation over fdpqryTest, so the answer
    // buttons act on the row that is current in the grid.
    testModel = new DatasetTableModel(&dm_.fdpqryTest, this);
    testNavigation = new DatasetNavigation(&dm_.fdpqryTest, this);

    pgcMain = new PageControl(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    const auto page = [this](const char* name, const QString& caption) {
        return pgcMain->page(pgcMain->addPage(QLatin1String(name), caption));
    };
    // Page indices matter: 0 to 2 are the results pages, which setResultTabsVisible toggles, and 3
    // is the new test page that pgcMainChange and the phase code address by number.
    cxtbshtVysledky = page("cxtbshtVysledky", QStringLiteral("zoznam\r\ntestov"));
    cxtbshtVysledkyDetail = page("cxtbshtVysledkyDetail", QStringLiteral("prezeranie\r\na testovanie"));
    cxtbshtVysledkyOtazka = page("cxtbshtVysledkyOtazka", QStringLiteral("úprava\r\nodpovedí"));
    cxtbshtNovyTest = page("cxtbshtNovyTest", QStringLiteral("nový\r\ntest"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcMain);

    // The page "nový test": the two options, the grid, the panel with the current question.
    auto* pageLayout = new QVBoxLayout(cxtbshtNovyTest);
    auto* options = new QHBoxLayout;
    cxchckbxDalsiZaznam = new QCheckBox(QStringLiteral("po výbere odpovede ďalšia otázka"), cxtbshtNovyTest);
    cxchckbxDalsiZaznam->setObjectName(QStringLiteral("cxchckbxDalsiZaznam"));
    cxchckbxDalsiZaznam->setChecked(true);
    cxchckbxOkamziteOverenie = new QCheckBox(QStringLiteral("okamžité overenie odpovede"), cxtbshtNovyTest);
    cxchckbxOkamziteOverenie->setObjectName(QStringLiteral("cxchckbxOkamziteOverenie"));
    options->addWidget(cxchckbxDalsiZaznam);
    options->addWidget(cxchckbxOkamziteOverenie);
    options->addStretch();
    pageLayout->addLayout(options);

    cxgrdTest = new BandedGrid(cxtbshtNovyTest);
    cxgrdTest->setObjectName(QStringLiteral("cxgrdTest"));
    // The view and the grid are the same object, so settings made through either name reach one
    // widget.
    cxgrdbtblvwTest = cxgrdTest;
    cxgrdTest->setModel(testModel);
    cxgrdTest->setDataNavigation(testNavigation);
    cxgrdTest->setRowHeight(32);
    cxgrdTest->setFooterVisible(true);
    cxgrdTest->setEmptyText(QStringLiteral("žiadne údaje"));
    DataNavigator* nav = cxgrdTest->navigator();
    nav->setButtons(DataNavigator::kMoveButtons | DataNavigator::Edit | DataNavigator::Post |
                    DataNavigator::Cancel | DataNavigator::Refresh);
    nav->setInfoFormat(QStringLiteral("[RecordIndex] / [RecordCount]"));
    cxgrdTest->setNavigatorVisible(true);
    pageLayout->addWidget(cxgrdTest, 1);
    // fdpqryTest's fields exist only once it is open, so the columns are applied again on every
    // model reset (each close/open of the dataset).
    connect(testModel, &QAbstractItemModel::modelReset, this, &TFormVastorTesty::applyColumns);

    pnlTest = new QWidget(cxtbshtNovyTest);
    pnlTest->setObjectName(QStringLiteral("pnlTest"));
    auto* panel = new QGridLayout(pnlTest);
    cxdbtxtdt1 = new DataEdit(pnlTest);
    cxdbtxtdt1->setObjectName(QStringLiteral("cxdbtxtdt1"));
    cxdbtxtdt1->setAlignment(Qt::AlignCenter);
    cxdbtxtdt1->setReadOnly(true);
    cxdbtxtdtOTAZKAT = new DataMemo(pnlTest);
    cxdbtxtdtOTAZKAT->setObjectName(QStringLiteral("cxdbtxtdtOTAZKAT"));
    cxdbtxtdtOTAZKAT->setReadOnly(true);
    // The question memo is capped at four text lines plus 12 pixels of frame, and each answer memo
    // at three, so the panel stays below the grid.
    cxdbtxtdtOTAZKAT->setMaximumHeight(cxdbtxtdtOTAZKAT->fontMetrics().lineSpacing() * 4 + 12);
    panel->addWidget(cxdbtxtdt1, 0, 0);
    panel->addWidget(cxdbtxtdtOTAZKAT, 0, 1);
    const char* memoNames[] = {"cxdbtxtdtAT", "cxdbtxtdtBT", "cxdbtxtdtCT", "cxdbtxtdtDT"};
    const char* buttonNames[] = {"btnAT", "btnBT", "btnCT", "btnDT"};
    DataMemo** memos[] = {&cxdbtxtdtAT, &cxdbtxtdtBT, &cxdbtxtdtCT, &cxdbtxtdtDT};
    QPushButton** buttons[] = {&btnAT, &btnBT, &btnCT, &btnDT};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString(QChar('A' + i)), pnlTest);
        b->setObjectName(QLatin1String(buttonNames[i]));
        auto* m = new DataMemo(pnlTest);
        m->setObjectName(QLatin1String(memoNames[i]));
        m->setReadOnly(true);
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 3 + 12);
        panel->addWidget(b, i + 1, 0);
        panel->addWidget(m, i + 1, 1);
        *buttons[i] = b;
        *memos[i] = m;
        // Letters are 1 based (A = 1 to D = 4), the same values that ODPOVED stores and that
        // nastav accepts.
        const int letter = i + 1;
        connect(b, &QPushButton::clicked, this, [this, letter] { odpovedz(letter); });
        connect(m, &DataMemo::doubleClicked, this, [this, letter] { odpovedz(letter); });
    }
    // This starting colour lasts only until the first tmrTestTimer call, which resets all four
    // memos to the window background.
    cxdbtxtdtAT->setBackgroundColor(QColor(255, 255, 224));
    btn11 = new QPushButton(displayText(QStringLiteral("žiadna\r\nodpoveď")), pnlTest);
    btn11->setObjectName(QStringLiteral("btn11"));
    panel->addWidget(btn11, 5, 0);
    connect(btn11, &QPushButton::clicked, this, &TFormVastorTesty::btn11Click);
    panel->setColumnStretch(1, 1);
    pnlTest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pageLayout->addWidget(pnlTest);

    tmrTest = new QTimer(this);
    tmrTest->setObjectName(QStringLiteral("tmrTest"));
    // tmrTest ticks once a second and runs tmrTestTimer while a test runs; it is started by
    // dxgrpTestSpustiClick and stopped when the test ends, when a start fails, or when page 3 is
    // chosen.
    tmrTest->setInterval(1000);
    connect(tmrTest, &QTimer::timeout, this, &TFormVastorTesty::tmrTestTimer);
    tmrVysledok = new QTimer(this);
    tmrVysledok->setObjectName(QStringLiteral("tmrVysledok"));
    tmrVysledok->setInterval(500);

    connect(pgcMain, &PageControl::pageChanged, this, &TFormVastorTesty::pgcMainChange);
    // Applied now in case fdpqryTest is already open; otherwise the first model reset does it.
    applyColumns();
    buildResultsPages();
}

TFormVastorTesty::~TFormVastorTesty() {
    if (FormVastorTesty == this)
        FormVastorTesty = nullptr;
}

// Throws std::logic_error before any widget is made when there is no data module; the new window
// is docked before it is returned.
TFormVastorTesty* TFormVastorTesty::CreateAsSubform(QWidget* owner, QWidget* host) {
    if (!DataModuleVastorixMain)
        throw std::logic_error("the data module does not exist");
    auto* form = new TFormVastorTesty(*DataModuleVastorixMain, owner);
    form->OpenAsSubform(owner, host);
    return form;
}

void TFormVastorTesty::OpenAsSubform(QWidget* owner, QWidget* host) {
    owner_ = owner;
    dockSubform(this, host);
}

// Only the first call creates the window; every later call redocks the same window into host and
// replaces its owner.
TFormVastorTesty* dockFormVastorTesty(QWidget* owner, QWidget* host) {
    if (!FormVastorTesty)
        FormVastorTesty = TFormVastorTesty::CreateAsSubform(owner, host);
    else
        FormVastorTesty->OpenAsSubform(owner, host);
    return FormVastorTesty;
}

// fdpqryTest's columns are known once it has opened; the grid's columns are set then, once.
void TFormVastorTesty::applyColumns() {
    const std::pair<QWidget*, const char*> fields[] = {
        {cxdbtxtdt1, "TESTPORADIE"}, {cxdbtxtdtOTAZKAT, "OTAZKA"}, {cxdbtxtdtAT, "A"},
        {cxdbtxtdtBT, "B"},          {cxdbtxtdtCT, "C"},           {cxdbtxtdtDT, "D"},
    };
    // Each panel widget is bound again only when its field's column or its model changed, so
    // repeated resets leave unchanged bindings alone.
    for (const auto& [widget, field] : fields) {
        const int column = testModel->columnOf(QLatin1String(field));
        if (auto* m = qobject_cast<DataMemo*>(widget)) {
            if (m->link()->column() != column || m->link()->model() != testModel)
                m->bind(testModel, column, testNavigation);
        } else if (auto* e = qobject_cast<DataEdit*>(widget)) {
            if (e->link()->column() != column || e->link()->model() != testModel)
                e->bind(testModel, column, testNavigation);
        }
    }
    // The grid's column setup needs the dataset's columns, so it waits for a reset with columns
    // and then runs once for the life of the window.
    if (columnsApplied_ || testModel->columnCount() == 0)
        return;
    columnsApplied_ = true;
    const QStringList shown = {QStringLiteral("TESTPORADIE"), QStringLiteral("OTAZKA"),
                               QStringLiteral("ODPOVEDANE"), QStringLiteral("ODPOVEDPISMENO")};
    for (int c = 0; c < testModel->columnCount(); ++c) {
        const QString name =
            testModel->headerData(c, Qt::Horizontal, DatasetTableModel::FieldNameRole).toString();
        // Every column is hidden except the four listed; field names are compared without regard
        // to case.
        cxgrdTest->setColumnHidden(c, !shown.contains(name, Qt::CaseInsensitive));
    }
    const int odpovedane = testModel->columnOf(QStringLiteral("ODPOVEDANE"));
    const int otazka = testModel->columnOf(QStringLiteral("OTAZKA"));
    const int pismeno = testModel->columnOf(QStringLiteral("ODPOVEDPISMENO"));
    if (odpovedane >= 0)
        cxgrdTest->setCheckBoxColumn(odpovedane);
    if (pismeno >= 0)
        cxgrdTest->setColumnCaption(pismeno, QStringLiteral("odpoveď\r\nv teste"));
    if (otazka >= 0)
        cxgrdTest->setColumnWidth(otazka, 600);
    // The footer under the question column shows the sum of the ODPOVEDANE check-box column,
    // captioned "počet odpovedí" and formatted "##0".
    if (otazka >= 0 && odpovedane >= 0)
        cxgrdTest->setFooterSummary(otazka, BandedGrid::SummaryKind::Sum, odpovedane, QStringLiteral("##0"),
                                    QStringLiteral("počet odpovedí"));
}

void TFormVastorTesty::setTile(const QString& name, bool visible, bool enabled) {
    // Does nothing when the main window has no tile bar or no tile by that name.
    if (!main_.tiles || !main_.tiles->tile(name))
        return;
    main_.tiles->setTileVisible(name, visible);
    main_.tiles->setTileEnabled(name, enabled);
}

void TFormVastorTesty::setTimeEditVisible(bool visible) {
    if (main_.cxtmdtTest)
        main_.cxtmdtTest->setVisible(visible);
}

void TFormVastorTesty::setResultTabsVisible(bool visible) {
    for (int i = 0; i <= 2; ++i)
        pgcMain->setTabVisible(i, visible);
}

void TFormVastorTesty::pressTestNavigator(int button) {
    cxgrdTest->navigator()->press(DataNavigator::Button(button));
}

void TFormVastorTesty::prepareNewTest() {
    // guarded shows an exception raised inside instead of letting it leave the handler; the wait
    // cursor lasts for the lambda.
    guarded([&] {
        WaitCursor wait;
        // A test is drawn from the bank: one that is away is told before anything changes, and
        // the question under review follows the results that are read again below.
        dm_.requireQuestionBank();
        const int highest = dm_.UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID"));
        if (highest < 0)
            return; // the results file's failure has been shown; its datasets would repeat it
        // testID is the highest existing test, not the next one; VytvorTest adds one itself. Until
        // then, fdpqryTest shows that last test's rows behind the hidden grid.
        dm_.testID = highest;
        dm_.fdpqryVysledok.close();
        dm_.fdpqryVysledok.open();
        dm_.fdpqryTesty.close();
        dm_.fdpqryTesty.open();
        dm_.fdpqryTest.close();
        dm_.fdpqryTest.setParam(QStringLiteral("test"), dm_.testID);
        dm_.fdpqryTest.open();
        if (main_.showTestsPage)
            main_.showTestsPage();
        pgcMain->setActivePageIndex(3);
        pgcMain->setTabVisible(3, true);
        cxtbshtNovyTest->setVisible(true);
        cxgrdTest->hide();
        setResultTabsVisible(false);
        pnlTest->hide();
        pgcMain->setActivePageIndex(3);
        show();
        // While a test runs, the new one only marks nextTestPrepared_; Spusti stays disabled and
        // Ukonci enabled, so the running test must end first.
        if (phase_ == TestPhase::Running) {
            // The running test stays endable and keeps its clock; the new test can be started
            // once it has ended.
            nextTestPrepared_ = true;
            setTile(kTileSpusti, true, false);
            setTile(kTileUkonci, true, true);
        } else {
            phase_ = TestPhase::Prepared;
            setTile(kTileSpusti, true, true);
            setTile(kTileUkonci, true, false);
        }
        setTimeEditVisible(true);
    });
}

void TFormVastorTesty::showNewTestPage() {
    // Nothing is done when page 3 is already visible and active, so a repeated start does not hide
    // the results tabs again.
    if (pgcMain->isTabVisible(3) && pgcMain->activePageIndex() == 3)
        return;
    pgcMain->setTabVisible(3, true);
    cxtbshtNovyTest->setVisible(true);
    pgcMain->setActivePageIndex(3);
    setResultTabsVisible(false);
    if (main_.showTestsPage)
        main_.showTestsPage();
}

void TFormVastorTesty::dxgrpTestSpustiClick() {
    guarded([&] {
        // Only a prepared test starts; clicks in any other phase are ignored.
        if (phase_ != TestPhase::Prepared)
            return;
        // A test prepared while the previous one ran is started from that test's results.
        showNewTestPage();
        testStart = dm_.clock().now();
        testRunning = true;
        cxgrdTest->show();
        pnlTest->show();
        tmrVysledok->stop();
        tmrTest->start();
        phase_ = TestPhase::Running;
        setTile(kTileSpusti, true, false);
        // The phase becomes Running and Spusti is disabled before VytvorTest, which can show
        // dialogs; on failure, the grid, panel, timer and tile return to the Prepared state.
        if (!dm_.VytvorTest(testCislo)) {
            // The failure has been shown; nothing to answer, so back to the prepared test.
            tmrTest->stop();
            cxgrdTest->hide();
            pnlTest->hide();
            phase_ = TestPhase::Prepared;
            setTile(kTileSpusti, true, true);
            return;
        }
        Dataset& test = dm_.fdpqryTest;
        // Only the first question's CAS gets the start time; a row's later CAS comes from odpovedz
        // when it is answered.
        if (!test.isEmpty()) {
            test.first();
            test.edit();
            test.field(QStringLiteral("CAS")).setAsDateTime(now(dm_));
            test.post();
            zeqCommitUpdates(test);
        }
        setTimeEditVisible(true);
        setTile(kTileUkonci, true, true);
        setResultTabsVisible(false);
    });
}

void TFormVastorTesty::odpovedz(int letter) {
    guarded([&] {
        Dataset& test = dm_.fdpqryTest;
        // Ignored while the panel is hidden (no running test) or while fdpqryTest is closed or
        // empty.
        if (pnlTest->isHidden() || !test.isOpen() || test.isEmpty())
            return;
        test.edit();
        test.field(QStringLiteral("ODPOVED")).setAsInteger(letter);
        test.field(QStringLiteral("CAS")).setAsDateTime(now(dm_));
        test.post();
        zeqCommitUpdates(test);
        // The navigator's refresh rereads the row so the grid shows its answered state;
        // tmrTestTimer then recolours at once instead of at the next tick.
        pressTestNavigator(DataNavigator::Refresh);
        tmrTestTimer();
        // With "po výbere odpovede ďalšia otázka" checked, the grid moves on to the next question
        // after each answer.
        if (cxchckbxDalsiZaznam->isChecked())
            pressTestNavigator(DataNavigator::Next);
    });
}

void TFormVastorTesty::btn11Click() {
    guarded([&] {
        Dataset& test = dm_.fdpqryTest;
        if (pnlTest->isHidden() || !test.isOpen() || test.isEmpty())
            return;
        test.edit();
        // -1 is the value that pridajOtazku gives an unanswered row, so this takes the answer
        // back; CAS is kept and the current row does not move.
        test.field(QStringLiteral("ODPOVED")).setAsInteger(-1);
        test.post();
        zeqCommitUpdates(test);
        pressTestNavigator(DataNavigator::Refresh);
    });
}

void TFormVastorTesty::nastav(int letter, const QColor& text, const QColor& memo) {
    // Values outside 1 to 4 are ignored, so the 0 or -1 of an unanswered row recolours nothing.
    if (letter < 1 || letter > 4)
        return;
    QPushButton* buttons[] = {btnAT, btnBT, btnCT, btnDT};
    DataMemo* memos[] = {cxdbtxtdtAT, cxdbtxtdtBT, cxdbtxtdtCT, cxdbtxtdtDT};
    QPushButton* b = buttons[letter - 1];
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, text);
    b->setPalette(p);
    memos[letter - 1]->setBackgroundColor(memo);
}

void TFormVastorTesty::tmrTestTimer() {
    guarded([&] {
        Dataset& test = dm_.fdpqryTest;
        int odp = 0;
        int spr = 0;
        if (test.isOpen() && !test.isEmpty()) {
            odp = test.field(QStringLiteral("ODPOVED")).asInteger();
            spr = test.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger();
        }
        for (int letter = 1; letter <= 4; ++letter)
            nastav(letter, windowText(), windowBackground());
        // With instant checking, a wrong choice turns red and the right one green: with
        // ODPOVEDSPRAVNA 3, an answer of 2 paints B red and an answer of 3 paints C green. Without
        // it, any chosen letter is green.
        if (cxchckbxOkamziteOverenie->isChecked()) {
            if (odp >= 1 && odp != spr)
                nastav(odp, red(), tooltipBackground());
            else
                nastav(odp, green(), tooltipBackground());
        } else if (odp > 0) {
            nastav(odp, green(), tooltipBackground());
        }
        if (main_.cxtmdtTest)
            main_.cxtmdtTest->setMilliseconds(testStart.msecsTo(dm_.clock().now()));
    });
}

void TFormVastorTesty::dxgrpTestUkonciClick() {
    guarded([&] {
        if (phase_ != TestPhase::Running)
            return;
        // Nothing changes unless the user confirms with Yes.
        if (dialogs().messageDlg(QStringLiteral("test sa ukončí.\r\nchcete test ukončiť?"),
                                 MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            return;
        tmrVysledok->stop();
        tmrTest->stop();
        cxgrdTest->hide();
        pnlTest->hide();
        testStop = dm_.clock().now();
        if (main_.cxtmdtTest)
            main_.cxtmdtTest->setMilliseconds(testStop.msecsTo(testStart));
        const QString number = QString::number(testCislo);
        // The test's points are the sum of BODY over its TEST rows, filtered by TESTID.
        const int spolu = dm_.TableSumInteger(QStringLiteral("TEST"), QStringLiteral("BODY"),
                                              QStringLiteral("TESTID=") + number);
        Dataset& vysledok = dm_.fdpqryVysledok;
        if (!vysledok.isOpen())
            vysledok.open();
        // The results row is updated only when a row for testCislo is found; the point total is
        // still shown either way.
        if (vysledok.locate(QStringLiteral("TESTID"), testCislo)) {
            vysledok.edit();
            vysledok.field(QStringLiteral("BODY")).setAsInteger(spolu);
            vysledok.field(QStringLiteral("CAS"))
                .setAsDateTime(dayNumberFromDateTime(testStart) - dayNumberFromDateTime(testStop));
            vysledok.post();
            zeqCommitUpdates(vysledok);
        }
        // A test prepared during the run becomes the current prepared one, so Spusti is enabled
        // again; otherwise the phase is Ended and Spusti stays disabled.
        phase_ = nextTestPrepared_ ? TestPhase::Prepared : TestPhase::Ended;
        nextTestPrepared_ = false;
        dialogs().messageDlg(QStringLiteral("dosiahnutý počet bodov: ") + QString::number(spolu),
                             MsgDlgType::Information, mbOK);
        setTile(kTileUkonci, true, false);
        setTile(kTileSpusti, true, phase_ == TestPhase::Prepared);
        setResultTabsVisible(true);
        pgcMain->setTabVisible(3, false);
        // testID moves past the ended test, and the refreshed results then open on page 1 with
        // that test shown.
        dm_.testID = testCislo + 1;
        vysledok.refresh();
        pgcMain->setActivePageIndex(1);
        showEndedTest();
    });
}

void TFormVastorTesty::pgcMainChange(int index) {
    guarded([&] {
        switch (index) {
        // Choosing the new test page stops both timers and refreshes the test grid through its
        // navigator.
        case 3:
            tmrTest->stop();
            tmrVysledok->stop();
            pressTestNavigator(DataNavigator::Refresh);
            break;
        // Pages 0 to 2 are the results pages, handled by pgcMainChangeResults.
        default: // pages 0 to 2: the results pages (vastor_testy_vysledky.cpp)
            pgcMainChangeResults(index);
            break;
        }
    });
}

void TFormVastorTesty::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Each pointer position is mixed into RandomStart, which VytvorTest passes to setSeed64 before
    // drawing the questions.
    dm_.RandomStart = stirRandomStartByMouse(dm_.RandomStart, p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void TFormVastorTesty::showEvent(QShowEvent* event) {
    // testRunning is cleared each time the window is shown, which includes each time it is docked
    // again.
    testRunning = false;
    QWidget::showEvent(event);
}

} // namespace zeq
