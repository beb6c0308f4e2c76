// The question window over the demo bank on the private MariaDB server, docked into plain hosts.
#include "bank_fixture.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/page_control.h"
#include "trainer/vastor_otazky_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>

using namespace zeq;

namespace {

// Fixture for the docked question window; hosts are created as children of owner, and the tests
// reach the global FormVastorOtazky, the dataset dm, the server bank and the dialogs recorder
// through BankFixture.
class OtazkyForm : public BankFixture {
protected:
    // Deleting a null global does nothing, which covers the test that has already destroyed the
    // window together with its host.
    void TearDown() override {
        delete FormVastorOtazky;
        BankFixture::TearDown();
    }
    // Maps a bank field name to its column in the form's bankModel, so the tests name fields
    // rather than hard-coding column positions.
    int column(const char* field) const {
        return FormVastorOtazky->bankModel->columnOf(QLatin1String(field));
    }

    // Opens the cell editor of a row's column and returns it.
    QLineEdit* openEditor(int row, int col) {
        // The row and column are in the view's model coordinates, which can differ from dataset
        // rows once filtering applies, hence the separate sourceRow mapping in the copy test.
        QTableView* view = FormVastorOtazky->cxgrdOtazky->view();
        const QModelIndex index = view->model()->index(row, col);
        view->setCurrentIndex(index);
        view->edit(index);
        // Finds the editor by its zeqGridCell property, a persistent index of the cell it edits;
        // if the view opened no editor, nothing matches and nullptr comes back, which the
        // read-only test relies on.
        for (QLineEdit* e : view->findChildren<QLineEdit*>()) {
            const auto cell = e->property("zeqGridCell").value<QPersistentModelIndex>();
            if (cell.isValid() && cell.row() == row && cell.column() == col)
                return e;
        }
        return nullptr;
    }
    // Sends a Ctrl-modified key whose text is the control character that Ctrl plus the letter
    // produces (4 for D, 5 for E), as a keyboard would.
    static void press(QWidget* editor, Qt::Key key, char code) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(code)));
        QApplication::sendEvent(editor, &event);
    }
    // Reads the value straight from the table with an admin query, so the expected text never
    // comes from the widgets under test.
    QString bankValue(int porcislo, const char* field) const {
        return bank.adminQuery(QStringLiteral("SELECT %1 FROM zeqotazky2022 WHERE PORCISLO=%2")
                                   .arg(QLatin1String(field))
                                   .arg(porcislo));
    }

    // Declared last, so it is destroyed before the fixture's other members, taking every host
    // sheet with it.
    QWidget owner;
};

// Docking again must reuse the one global window and keep state set on it, and docking elsewhere
// must move it rather than copy it.
TEST_F(OtazkyForm, DockingTwiceKeepsOneWindowWithItsFilterAndRowHeight) {
    QWidget* sheet = new QWidget(&owner);
    ASSERT_EQ(FormVastorOtazky, nullptr);
    TFormVastorOtazky* first = dockFormVastorOtazky(&owner, sheet);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, FormVastorOtazky);
    EXPECT_EQ(first->parentWidget(), sheet);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("otázky pre dorvinka"));
    EXPECT_EQ(first->owner(), &owner);
    EXPECT_TRUE(first->cxgrdOtazky->isEmptyTextShown()); // the bank is not open yet

    dm->fdpqryzeqotazky.open();
    // A row height and a filter on PORCISLO 17, which leaves one row, give re-docking state it
    // must preserve.
    first->cxgrdOtazky->setRowHeight(144);
    first->cxgrdOtazky->setFilterText(column("PORCISLO"), QStringLiteral("17"));
    EXPECT_EQ(first->cxgrdOtazky->shownRowCount(), 1);

    // Same host: the same instance comes back and the host's layout still holds exactly one item.
    EXPECT_EQ(dockFormVastorOtazky(&owner, sheet), first);
    EXPECT_EQ(sheet->layout()->count(), 1);
    EXPECT_EQ(sheet->findChildren<TFormVastorOtazky*>().size(), 1);
    EXPECT_EQ(first->cxgrdOtazky->rowHeight(), 144);
    EXPECT_EQ(first->cxgrdOtazky->shownRowCount(), 1);

    // Docked into another sheet, it leaves the first one.
    QWidget* other = new QWidget(&owner);
    EXPECT_EQ(dockFormVastorOtazky(&owner, other), first);
    EXPECT_EQ(first->parentWidget(), other);
    // The first host's layout is emptied when the window moves to the other one.
    EXPECT_EQ(sheet->layout()->count(), 0);
    EXPECT_EQ(other->layout()->count(), 1);

    delete other; // the window goes with its host, and so does the global
    EXPECT_EQ(FormVastorOtazky, nullptr);
}

// Checks the static layout of the grid and the detail page against a bank opened with no filter.
TEST_F(OtazkyForm, GridBandsCaptionsAndTheDetailPageFollowTheBank) {
    TFormVastorOtazky* form = dockFormVastorOtazky(&owner, new QWidget(&owner));
    dm->fdpqryzeqotazky.open();
    BandedGrid* g = form->cxgrdOtazky;
    EXPECT_EQ(form->pgcMain->count(), 2);
    // Tab captions carry a CR LF line break, while column captions use a lone LF.
    EXPECT_EQ(form->pgcMain->tabCaption(0), QStringLiteral("zoznam\r\notázok"));
    EXPECT_EQ(form->pgcMain->tabCaption(1), QStringLiteral("detaily\r\notázky"));
    ASSERT_EQ(g->bandCount(), 4);
    const QStringList bands = {QStringLiteral("otázka"), QStringLiteral("odpovede"), QStringLiteral("popis"),
                               QStringLiteral("ostatné")};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(g->bandCaption(b), bands[b]);
    EXPECT_EQ(g->bandVisibleColumns(0),
              (QList<int>{column("PORCISLO"), column("SKUPINA"), column("OTAZKA")}));
    EXPECT_EQ(g->bandVisibleColumns(2),
              (QList<int>{column("POPIS"), column("POZNAMKA"), column("SPRACOVAL")}));
    EXPECT_TRUE(g->isColumnHidden(column("ZAKON")));
    EXPECT_EQ(g->columnCaption(column("POPIS")), QStringLiteral("popis, text zo zákona, \nMN, DMN alebo ML"));
    EXPECT_EQ(g->columnCaption(column("SPRACOVAL")), QStringLiteral("autor/autori\nodpovede"));
    EXPECT_EQ(g->columnCaption(column("PORCISLO")), QStringLiteral("por.číslo\notázky"));
    EXPECT_EQ(g->columnValues(column("SKUPINA")), (QStringList{"A", "B", "C", "D"}));
    EXPECT_TRUE(g->isFilterRowVisible());
    EXPECT_TRUE(g->isFooterVisible());
    EXPECT_TRUE(g->alternatingRows());
    EXPECT_TRUE(g->isRowIndicatorVisible());
    EXPECT_EQ(g->rowHeight(), 54);
    EXPECT_FALSE(g->isEmptyTextShown());
    // With no filter, every row of the table is shown, so the count matches COUNT(*) on the
    // server.
    EXPECT_EQ(QString::number(g->shownRowCount()),
              bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022")));
    EXPECT_FALSE(g->navigator()->isButtonVisible(DataNavigator::Delete));
    EXPECT_TRUE(g->navigator()->isButtonVisible(DataNavigator::GotoBookmark));

    // Moving the dataset cursor to question 600 must repopulate the detail editors, which follow
    // the current record.
    ASSERT_TRUE(dm->fdpqryzeqotazky.locate(QStringLiteral("PORCISLO"), 600));
    EXPECT_EQ(form->cxdbtxtdtOTAZKA->toPlainText(), bankValue(600, "OTAZKA"));
    EXPECT_EQ(form->cxdbtxtdtODPOVED1SPRAVNA->toPlainText(), bankValue(600, "ODPOVED1SPRAVNA"));
    EXPECT_EQ(form->cxdbspndtPORCISLO->text(), QStringLiteral("600"));
    // The navigator shows a one-based position over the shown rows: focused row 4 of 10 reads "5 /
    // 10".
    EXPECT_EQ(form->cxnvgtr11->infoText(),
              QStringLiteral("%1 / %2").arg(g->focusedRow() + 1).arg(g->shownRowCount()));
}

// Ctrl+D fills the open editor with the previous row's value and Ctrl+E with the next row's; at
// the first or last row the missing neighbour leaves the text unchanged.
TEST_F(OtazkyForm, CopyKeysTakeTheNeighbouringRowsValueAndChangeNothingAtTheEdges) {
    TFormVastorOtazky* form = dockFormVastorOtazky(&owner, new QWidget(&owner));
    form->resize(1200, 800);
    form->show();
    dm->fdpqryzeqotazky.open();
    BandedGrid* g = form->cxgrdOtazky;
    const int col = column("ODPOVED2");
    const int last = g->shownRowCount() - 1;
    const auto value = [&](int row) { return g->viewModel()->index(row, col).data().toString(); };

    // For example, {0, Key_E, 5, 1} opens row 0, presses Ctrl+E and expects row 1's value in the
    // editor.
    struct Case {
        int row;
        Qt::Key key;
        char code;
        int expectedFrom; // the row whose value the editor then holds
    } cases[] = {
        {0, Qt::Key_D, 4, 0},           // first row, previous: unchanged
        {0, Qt::Key_E, 5, 1},           // first row, next
        {last, Qt::Key_E, 5, last},     // last row, next: unchanged
        {last, Qt::Key_D, 4, last - 1}, // last row, previous
        {5, Qt::Key_D, 4, 4},
    };
    for (const Case& c : cases) {
        QLineEdit* editor = openEditor(c.row, col);
        ASSERT_NE(editor, nullptr) << c.row;
        ASSERT_EQ(editor->text(), value(c.row));
        press(editor, c.key, c.code);
        EXPECT_EQ(editor->text(), value(c.expectedFrom)) << "row " << c.row << " key " << int(c.code);
        // focusedRow is in dataset rows, so the view row is mapped through sourceRow; copying must
        // not move the cursor.
        EXPECT_EQ(g->focusedRow(), g->sourceRow(c.row)); // the grid did not move
        // Escape closes the editor, and flushing deferred deletes removes it from the view's
        // children, so the next openEditor cannot find a stale editor tagged with the same cell.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cancelling drops any pending edit so each case starts from a browsing dataset.
        dm->fdpqryzeqotazky.cancel();
    }
    // No case may raise a message dialog, the edge cases included.
    EXPECT_TRUE(dialogs.calls.empty());
}

// A read-only dataset must refuse the cell editor and stay in Browse rather than entering an edit
// state.
TEST_F(OtazkyForm, TheReadOnlyBankViewOpensNoCellEditor) {
    TFormVastorOtazky* form = dockFormVastorOtazky(&owner, new QWidget(&owner));
    form->show();
    dm->fdpqryzeqotazky.setReadOnly(true);
    dm->fdpqryzeqotazky.open();
    EXPECT_EQ(openEditor(0, column("ODPOVED2")), nullptr);
    EXPECT_EQ(dm->fdpqryzeqotazky.state(), DatasetState::Browse);
}

} // namespace
