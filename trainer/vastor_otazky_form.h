#pragma once
// The question window: the question bank (fdpqryzeqotazky) in a banded grid on the page
// "zoznam otázok" and one question in detail on the page "detaily otázky". The main window creates
// it once, docks it into its page "otázky" and docks it again on every later showing; its menu
// "otázky" works on cxgrdOtazky (filters on the dataset, row height, the spreadsheet export).
#include "trainer/kopiruj_stlpec.h"

#include <QWidget>

class QKeyEvent;

namespace zeq {

class BandedGrid;
class DataEdit;
class DataMemo;
class DataNavigator;
class DatasetNavigation;
class DatasetTableModel;
class PageControl;
class TDataModuleVastorixMain;

class TFormVastorOtazky : public QWidget {
    Q_OBJECT
public:
    TFormVastorOtazky(TDataModuleVastorixMain& dataModule, QWidget* owner, QWidget* parent = nullptr);
    ~TFormVastorOtazky() override;

    // A new window owned by owner, docked into host (over the program's data module).
    static TFormVastorOtazky* CreateAsSubform(QWidget* owner, QWidget* host);
    // Docks this window into host again.
    void OpenAsSubform(QWidget* owner, QWidget* host);

    // Key handler of the grid's cell editors: Ctrl+D (character 4) copies the previous row's value
    // of the edited column into the editor, Ctrl+E (character 5) the next row's. Returns true when
    // it took the key. A failure of the copy is shown as "Exception = <class>/<message>".
    bool cxgrdbndtblvwOtazkyEditKeyPress(int sourceRow, int column, QWidget* editor, QKeyEvent* key);

    QWidget* owner() const { return owner_; }

    // Components.
    PageControl* pgcMain;
    QWidget* cxtbsht1; // "zoznam otázok"
    QWidget* cxtbsht2; // "detaily otázky"
    BandedGrid* cxgrdOtazky;
    // The grid's view: the grid widget itself carries bands, row height and the navigator.
    BandedGrid* cxgrdbndtblvwOtazky;
    DatasetTableModel* bankModel;      // dszeqotazky
    DatasetNavigation* bankNavigation; // the dataset's current row
    DataEdit* cxdbspndtPORCISLO;
    DataMemo* cxdbtxtdtOTAZKA;
    DataMemo* cxdbtxtdtODPOVED1SPRAVNA;
    DataMemo* cxdbtxtdtODPOVED2;
    DataMemo* cxdbtxtdtODPOVED3;
    DataMemo* cxdbtxtdtODPOVED4;
    DataMemo* cxdbmPOPIS;
    DataMemo* cxdbmPOZNAMKA;
    DataEdit* cxdbtxtdtSPRACOVAL;
    DataEdit* cxdbdtdtDATUM;
    DataEdit* cxdbmSKUPINA;
    DataEdit* cxdbspndtPOCETNOST;
    DataNavigator* cxnvgtr11; // on the grid's view

private:
    void applyColumns();
    void bindFields();

    TDataModuleVastorixMain& dm_;
    QWidget* owner_;
    bool columnsApplied_ = false;
};

// The program's question window, once created (cleared when it goes).
extern TFormVastorOtazky* FormVastorOtazky;

// Creates the window docked into host and stores it in FormVastorOtazky, or docks the existing one
// there again; returns it.
TFormVastorOtazky* dockFormVastorOtazky(QWidget* owner, QWidget* host);

// The grid as KopirujStlpec sees it while a cell editor is open: the neighbouring rows are read
// from the shown rows without moving the grid (which would close the editor), and the text goes
// into the editor.
class GridCellCopy : public KopirujStlpecGrid {
public:
    GridCellCopy(BandedGrid& grid, int sourceRow, QWidget* editor);
    int focusedRowIndex() const override { return shownRow_; }
    void navigatorPrior() override;
    void navigatorNext() override;
    QString valueText(int column) const override;
    void setEditValue(int column, const QString& text) override;

private:
    BandedGrid& grid_;
    QWidget* editor_;
    int shownRow_ = -1;
};

} // namespace zeq
