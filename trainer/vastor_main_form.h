#pragma once
// The exam trainer's main window: tiles on the left, the main menu, and a page control (tabs
// hidden) whose pages host the question window, the test window and the login page with the
// user's e-mail address. It reads its INI file when shown and writes it when it closes, stirs the
// random seed, and carries the question bank's filters, row heights, counts and spreadsheet export.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QTimer;

namespace zeq {

class PageControl;
class TDataModuleVastorixMain;
class TFormVastorTesty;
class TileBar;
class TimeDisplay;
class VastorAktualizacia;
namespace updater {
class TAppUpdate;
}

// The program file's version as "%d.%d.%d.%d" from its version note. Throws std::runtime_error
// when the program file carries none.
QString VersionText();

// The INI file of a program file: its name with ".ini" appended (the program file has no
// extension to replace).
QString vastorIniFileName(const QString& programFile);

class TFormVastorMain : public QMainWindow {
    Q_OBJECT
public:
    // iniFile: the window's INI file (by default the program file's).
    explicit TFormVastorMain(TDataModuleVastorixMain& dataModule, QString iniFile = {},
                             QWidget* parent = nullptr);
    ~TFormVastorMain() override;

    TDataModuleVastorixMain& dataModule() const { return dm_; }
    const QString& iniFileName() const { return iniFile_; }

    // The update check: run with kind 1 right after the window is shown and by the menu item
    // "aktualizácia". By default the check of appUpdPROJEKT with its dialogs (tests replace it).
    std::function<void(int typ)> Aktualizacia;
    // The window's update component; updates are applied in this process.
    updater::TAppUpdate* appUpdPROJEKT;

    // Handlers.
    void dxFluentDesignFormShow();
    void dxFluentDesignFormClose();
    void FormMouseMove(int X, int Y);
    void tmrStartTimer();
    void dxgrpTlacClick() { mniOtazkyClick(); }
    void dxgrpPoctyClick();
    void dxgrpVysledkyClick() { mnizobrazvsledky1Click(); }
    void dxgrpNovyTestClick() { mnispustitest1Click(); }
    void dxgrpSpustiClick();
    void dxgrpUkonciClick();
    void dxgrp8Click() { close(); }
    void mniOtazkyClick();
    void mniukonenie1Click() { close(); }
    void mnivetkyotzky1Click();
    void mnizobrazlenneplnotzky1Click();
    void mnilenplnotzky1Click();
    void mniriadkovenie21Click(QAction* Sender);
    void mniXLSClick();
    void mnispustitest1Click();
    void mnizobrazvsledky1Click();
    void mninpoveda1Click();
    void mniaktualizcia1Click();

    // Components.
    TileBar* dxtlbrMain;   // dxgrpTlac, dxgrpPocty; group dxgrpTest
    TileBar* dxtlbrKoniec; // dxgrp8
    TimeDisplay* cxtmdtTest;
    PageControl* pgcMain;
    QWidget* cxtbsht1; // "otázky"
    QWidget* cxtbsht2; // "testy"
    QWidget* cxtbsht3; // "prihlásenie"
    QLineEdit* cxtxtdtUzivatel;
    QTimer* tmrStart;
    QMenu* mniOtazkyMain;
    QMenu* mniTestMain;
    QAction* mniOtazky;
    QAction* mniSpracujTest;
    QAction* mniukonenie1;
    QAction* mnivetkyotzky1;
    QAction* mnizobrazlenneplnotzky1;
    QAction* mnilenplnotzky1;
    QAction* mniriadkovenie[4]; // Tags 1, 2, 4, 6
    QAction* mniXLS;
    QAction* mnispustitest1;
    QAction* mnizobrazvsledky1;
    QAction* mninpoveda1;
    QAction* mniaktualizcia1;

    // Shows or hides the tiles "spusti test" and "ukonči test" with the time edit.
    void setTestTilesVisible(bool visible);
    // The help context the original viewer opened, which a desktop program cannot be given.
    static constexpr int kHelpContext = 3;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildTiles(QWidget* side);
    void buildPages();
    void readIni();
    // Writes the INI file; a failure says in Slovak which file and why.
    void writeIni();
    void writeIniFile();
    // Default size at most the screen's room for windows, and the whole window on that screen.
    void fitToScreen();
    // Presses refresh on the question grid's navigator, when the question window exists.
    bool refreshQuestionGrid();
    // The test window docked into the page "testy", with the main window's controls given to it.
    TFormVastorTesty* dockTestWindow();

    TDataModuleVastorixMain& dm_;
    QString iniFile_;
    QString lastExportName_;
    std::unique_ptr<VastorAktualizacia> aktualizacia_;
    bool shown_ = false;
};

// The program's main window while it exists.
extern TFormVastorMain* FormVastorMain;

} // namespace zeq
