#pragma once
// The test window: docked into the main window's page "testy", it prepares, runs and ends a test
// on its page "nový test" (index 3). Its other pages (0 "zoznam testov", 1 "prezeranie a
// testovanie", 2 "úprava odpovedí") hold the results list, the review and the question edit
// (vastor_testy_vysledky.cpp).
//
// What the main window does around it:
//   - "nový test" (mnispustitest1Click): hourglass, dockFormVastorTesty(this, the "testy" sheet),
//     then prepareNewTest();
//   - "spusti test" (dxgrpSpustiClick): dxgrpTestSpustiClick(); "ukonči test" (dxgrpUkonciClick):
//     dxgrpTestUkonciClick();
//   - once, setMainControls() with its tile bar (tiles named kTileSpusti and kTileUkonci), its time
//     edit cxtmdtTest and a function that brings its page "testy" forward. Without them (tests,
//     or before the main window exists) the window works alone.
//
// What the results pages will need: pgcMain and its sheets, pgcMainChange (pages 0 to 2 are
// theirs), tmrVysledok (500 ms, not connected yet) and tmrTest, the tiles through mainControls(),
// testStart/testStop/testCislo, and the data module's fdpqryVysledok, fdpqryTesty,
// fdpqryzeqotazkyTest. At the end of a test, dxgrpTestUkonciClick activates page 1 and then calls
// showEndedTest(), where the results pages press their navigators (refresh and last on the results
// list, refresh on the review grid).
//
// The start tile is enabled only while a test is prepared and not yet started: a second start of a
// running or ended test would leave that test's result at 0 points. "nový test" while a test runs
// leaves that test running and endable; the new test can be started once it has ended.
#include <QColor>
#include <QDateTime>
#include <QLatin1String>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QTimer;

namespace zeq {

class BandedGrid;
class DataEdit;
class DataMemo;
class DataNavigator;
class DatasetNavigation;
class DatasetTableModel;
class PageControl;
class TDataModuleVastorixMain;
class TileBar;
class TimeDisplay;

inline constexpr QLatin1String kTileSpusti{"dxgrpSpusti"};
inline constexpr QLatin1String kTileUkonci{"dxgrpUkonci"};

// The main window's controls that the test window drives; each may be missing.
struct TestWindowMainControls {
    QPointer<TileBar> tiles;             // holds the tiles kTileSpusti and kTileUkonci
    QPointer<TimeDisplay> cxtmdtTest;    // the test's elapsed time
    std::function<void()> showTestsPage; // the main window's page "testy" (index 1)
};

class TFormVastorTesty : public QWidget {
    Q_OBJECT
public:
    enum class TestPhase { None, Prepared, Running, Ended };

    TFormVastorTesty(TDataModuleVastorixMain& dataModule, QWidget* owner, QWidget* parent = nullptr);
    ~TFormVastorTesty() override;

    // A new window owned by owner, docked into host (over the program's data module).
    static TFormVastorTesty* CreateAsSubform(QWidget* owner, QWidget* host);
    // Docks this window into host again.
    void OpenAsSubform(QWidget* owner, QWidget* host);
    QWidget* owner() const { return owner_; }

    void setMainControls(const TestWindowMainControls& controls) { main_ = controls; }
    const TestWindowMainControls& mainControls() const { return main_; }

    // Handlers. Each runs guarded: a failure is shown and the program carries on.
    // Steps 3 to 8 of "nový test": the latest test's rows on show, page "nový test" alone. While a
    // test runs, it keeps running and "ukonči test" stays enabled.
    void prepareNewTest();
    // Draws the test (VytvorTest) and starts it. Does nothing unless a test is prepared; when the
    // generation fails the window goes back to the prepared state.
    void dxgrpTestSpustiClick();
    // Answers A, B, C, D (buttons and double clicks on the answer memos).
    void cxdbtxtdtATDblClick() { odpovedz(1); }
    void cxdbtxtdtBTDblClick() { odpovedz(2); }
    void cxdbtxtdtCTDblClick() { odpovedz(3); }
    void cxdbtxtdtDTDblClick() { odpovedz(4); }
    // "žiadna odpoveď".
    void btn11Click();
    // Colours of the answer letters and the elapsed time (every second, and after each answer).
    void tmrTestTimer();
    // Asks, then ends the running test and shows its points.
    void dxgrpTestUkonciClick();
    // The active page changed (page 3 here; pages 0 to 2: the results pages).
    void pgcMainChange(int index);

    TestPhase phase() const { return phase_; }

    // The results pages (vastor_testy_vysledky.cpp).
    // Step 10 of "zobraz výsledky": tabs of pages 0 to 2 shown, "nový test" hidden, refresh and last
    // on the results list, page 0, the window shown.
    void showResults();
    // Colours of the review's answer letters (every 500 ms while tmrVysledok runs).
    void tmrVysledokTimer();
    // Page 0 "zoznam testov".
    BandedGrid* cxgrdOtazky;
    BandedGrid* cxgrdbndtblvwOtazky;       // the grid's view: the grid itself
    DatasetTableModel* vysledokModel;      // dsVysledok
    DatasetNavigation* vysledokNavigation; // fdpqryVysledok's current row
    // Page 1 "prezeranie a testovanie".
    DataNavigator* cxnvgtr11; // through the results list
    DataEdit* cxdbmTESTID;
    BandedGrid* cxgrdOtazkyPrezeranie;
    BandedGrid* cxgrdbtblvwOtazkyPrezeranie;
    DatasetTableModel* testyModel;      // dsTesty
    DatasetNavigation* testyNavigation; // fdpqryTesty's current row
    DataMemo* cxdbtxtdtOTAZKAV;
    DataMemo* cxdbtxtdtAV;
    DataMemo* cxdbtxtdtBV;
    DataMemo* cxdbtxtdtCV;
    DataMemo* cxdbtxtdtDV;
    QPushButton* btnA;
    QPushButton* btnB;
    QPushButton* btnC;
    QPushButton* btnD;
    // Page 2 "úprava odpovedí".
    DatasetTableModel* zeqotazkyTestModel;      // dszeqotazkyTest
    DatasetNavigation* zeqotazkyTestNavigation; // fdpqryzeqotazkyTest's current row
    DataMemo* cxdbmOTAZKA;
    DataMemo* cxdbmODPOVED1SPRAVNA;
    DataMemo* cxdbmODPOVED2;
    DataMemo* cxdbmODPOVED3;
    DataMemo* cxdbmODPOVED4;
    DataMemo* cxdbmPOPIS;
    DataMemo* cxdbmPOZNAMKA;
    DataMemo* cxdbmSPRACOVAL;
    DataEdit* cxdbdtdtDATUM;
    DataEdit* cxdbmSKUPINA;
    DataEdit* cxdbtxtdtPOCETNOST;
    DataNavigator* cxdbnvgtr1;
    DataNavigator* cxnvgtrOtazkyVTeste;
    DataNavigator* cxnvgtrTest;

    // Components.
    PageControl* pgcMain;
    QWidget* cxtbshtVysledky;       // 0 "zoznam\r\ntestov"
    QWidget* cxtbshtVysledkyDetail; // 1 "prezeranie\r\na testovanie"
    QWidget* cxtbshtVysledkyOtazka; // 2 "úprava\r\nodpovedí"
    QWidget* cxtbshtNovyTest;       // 3 "nový\r\ntest"
    BandedGrid* cxgrdTest;
    BandedGrid* cxgrdbtblvwTest;       // the grid's view: the grid itself
    DatasetTableModel* testModel;      // dsTest
    DatasetNavigation* testNavigation; // fdpqryTest's current row
    QWidget* pnlTest;
    DataEdit* cxdbtxtdt1;
    DataMemo* cxdbtxtdtOTAZKAT;
    DataMemo* cxdbtxtdtAT;
    DataMemo* cxdbtxtdtBT;
    DataMemo* cxdbtxtdtCT;
    DataMemo* cxdbtxtdtDT;
    QPushButton* btnAT;
    QPushButton* btnBT;
    QPushButton* btnCT;
    QPushButton* btnDT;
    QPushButton* btn11;
    QCheckBox* cxchckbxDalsiZaznam;
    QCheckBox* cxchckbxOkamziteOverenie;
    QTimer* tmrTest;
    QTimer* tmrVysledok;

    // Fields.
    QDateTime testStart;
    QDateTime testStop;
    bool testRunning = false;
    qint32 testCislo = 0;

    // The colours the timer sets: green RGB (0, 128, 0), red RGB (255, 0, 0); the others are the
    // theme's window text, window background (the edit background) and tooltip background.
    static QColor green() { return QColor(0, 128, 0); }
    static QColor red() { return QColor(255, 0, 0); }
    static QColor windowText();
    static QColor windowBackground();
    static QColor tooltipBackground();

protected:
    void mouseMoveEvent(QMouseEvent* event) override; // FormMouseMove
    void showEvent(QShowEvent* event) override;       // FormShow

private:
    void odpovedz(int letter);
    void nastav(int letter, const QColor& text, const QColor& memo);
    void applyColumns();
    void setTile(const QString& name, bool visible, bool enabled);
    void setTimeEditVisible(bool visible);
    void setResultTabsVisible(bool visible);
    void pressTestNavigator(int button);
    // Brings the ended test forward on the results pages.
    void showEndedTest();
    // Page "nový test" alone and active, unless it is already.
    void showNewTestPage();
    // The results pages (vastor_testy_vysledky.cpp).
    void buildResultsPages();
    void applyResultColumns();
    void pgcMainChangeResults(int index);
    void nastavVysledok(int letter, const QColor& text, const QColor& memo);
    bool resultColumnsApplied_ = false;

    TDataModuleVastorixMain& dm_;
    QWidget* owner_;
    TestWindowMainControls main_;
    TestPhase phase_ = TestPhase::None;
    bool nextTestPrepared_ = false; // "nový test" while a test ran
    bool columnsApplied_ = false;
};

// The program's test window, once created (cleared when it goes).
extern TFormVastorTesty* FormVastorTesty;

// Creates the window docked into host and stores it in FormVastorTesty, or docks the existing one
// there again; returns it.
TFormVastorTesty* dockFormVastorTesty(QWidget* owner, QWidget* host);

} // namespace zeq
