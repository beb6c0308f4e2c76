#include "fake_navigation.h"
#include "platform/core/format_settings.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/widget_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using zeq::BandedGrid;
using zeq::GridHeader;

namespace {
// Columns of the test model.
enum { PORCISLO, OTAZKA, ODPOVEDANE, BODY, ZAKON, POPIS, NCOLS };

struct Row {
    int porcislo;
    const char* otazka;
    int odpovedane;
    int body;
};
const Row kRows[] = {
    {1, "Čo je pozemkové úpravy?", 1, 2},
    {12, "Kto schvaľuje projekt?", 0, 0},
    {120, "Kedy sa zakladá obvod?", 1, 2},
    {7, "Čo obsahuje register?", 1, 0},
};

struct Grid : ::testing::Test {
    QStandardItemModel model{0, NCOLS};
    BandedGrid grid;

    void SetUp() override {
        zeq::formatSettings().decimalSeparator = QLatin1Char(',');
        const char* labels[] = {"PORCISLO", "OTAZKA", "ODPOVEDANE", "BODY", "ZAKON", "POPIS"};
        for (int c = 0; c < NCOLS; ++c)
            model.setHeaderData(c, Qt::Horizontal, labels[c]);
        for (const Row& r : kRows)
            appendRow(r);
        grid.setModel(&model);
        grid.resize(900, 400);
        grid.show();
    }
    void TearDown() override { zeq::formatSettings().decimalSeparator = QLatin1Char('.'); }

    void appendRow(const Row& r) {
        QList<QStandardItem*> items;
        auto number = [](int v) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            return item;
        };
        items << number(r.porcislo) << new QStandardItem(QString::fromUtf8(r.otazka)) << number(r.odpovedane)
              << number(r.body) << new QStandardItem("zákon") << new QStandardItem("popis");
        model.appendRow(items);
    }
    QString headerText(int column) const {
        return grid.viewModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    int visualColumn(int column) const { return grid.view()->horizontalHeader()->visualIndex(column); }
};
} // namespace

TEST_F(Grid, CaptionsBandsAndHiddenColumns) {
    grid.setColumnCaption(POPIS, "popis, text zo zákona, \r\nMN, DMN alebo ML");
    const int otazka = grid.addBand("otázka", {PORCISLO, OTAZKA});
    const int popis = grid.addBand("popis", {ZAKON, POPIS});
    const int ostatne = grid.addBand("ostatné", {BODY, ODPOVEDANE});
    grid.setColumnHidden(ZAKON, true);
    grid.setBandColors(QColor(255, 255, 225), Qt::black);
    QApplication::processEvents();

    EXPECT_EQ(grid.columnCaption(POPIS), "popis, text zo zákona, \nMN, DMN alebo ML");
    EXPECT_EQ(headerText(OTAZKA), "OTAZKA");
    // Columns are laid out band by band.
    EXPECT_LT(visualColumn(OTAZKA), visualColumn(ZAKON));
    EXPECT_LT(visualColumn(POPIS), visualColumn(BODY));
    EXPECT_LT(visualColumn(BODY), visualColumn(ODPOVEDANE));
    EXPECT_TRUE(grid.isColumnHidden(ZAKON));
    EXPECT_EQ(grid.bandVisibleColumns(popis), QList<int>({POPIS}));
    EXPECT_EQ(grid.bandCaption(ostatne), "ostatné");

    // Each band spans exactly its visible columns.
    QHeaderView* h = grid.view()->horizontalHeader();
    const QRect first = grid.bandRect(otazka);
    EXPECT_EQ(first.left(), h->sectionViewportPosition(PORCISLO));
    EXPECT_EQ(first.right() + 1, h->sectionViewportPosition(OTAZKA) + h->sectionSize(OTAZKA));
    const QRect second = grid.bandRect(popis);
    EXPECT_EQ(second.left(), h->sectionViewportPosition(POPIS));
    EXPECT_EQ(second.width(), h->sectionSize(POPIS));
    grid.setColumnHidden(POPIS, true);
    EXPECT_TRUE(grid.bandRect(popis).isEmpty());
    grid.setColumnHidden(POPIS, false);

    // The band strip is painted in the band colour, above the captions.
    const QImage shot = h->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(first.left() + 3, 3), QColor(255, 255, 225));
    // The two-line caption makes the header taller than band strip plus one text line.
    EXPECT_GT(h->height(), grid.header()->bandHeight() + 2 * grid.fontMetrics().height());
}

TEST_F(Grid, CheckBoxColumnShowsChecksOnly) {
    grid.setCheckBoxColumn(ODPOVEDANE);
    const QAbstractItemModel* shown = grid.viewModel();
    EXPECT_EQ(shown->index(0, ODPOVEDANE).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(shown->index(1, ODPOVEDANE).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(shown->index(0, ODPOVEDANE).data(Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(shown->index(0, ODPOVEDANE).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(shown->index(0, BODY).data(Qt::CheckStateRole).isValid());
}

TEST_F(Grid, FooterSummariesFollowTheShownRows) {
    grid.setFooterVisible(true);
    grid.setFooterSummary(OTAZKA, BandedGrid::SummaryKind::Sum, ODPOVEDANE, "##0", "počet odpovedí");
    grid.setFooterSummary(BODY, BandedGrid::SummaryKind::Average, BODY, "###.00", "priemer");
    grid.setFooterSummary(PORCISLO, BandedGrid::SummaryKind::Count, PORCISLO, "0", "");
    EXPECT_EQ(grid.footerText(OTAZKA), "počet odpovedí 3");
    EXPECT_EQ(grid.footerText(BODY), "priemer 1,00");
    EXPECT_EQ(grid.footerText(PORCISLO), "4");

    model.item(1, ODPOVEDANE)->setData(1, Qt::EditRole);
    model.item(1, BODY)->setData(2, Qt::EditRole);
    EXPECT_EQ(grid.footerText(OTAZKA), "počet odpovedí 4");
    EXPECT_EQ(grid.footerText(BODY), "priemer 1,50");

    grid.setFilterText(OTAZKA, "čo");
    EXPECT_EQ(grid.footerText(OTAZKA), "počet odpovedí 2");
    EXPECT_EQ(grid.footerText(BODY), "priemer 1,00");
    grid.setFilterText(OTAZKA, "nič také");
    EXPECT_EQ(grid.footerText(OTAZKA), "počet odpovedí 0");
    EXPECT_EQ(grid.footerText(BODY), "priemer"); // no values, no average
    EXPECT_TRUE(grid.isFooterVisible());
}

TEST_F(Grid, FilterRowFiltersTheShownRows) {
    grid.setFilterRowVisible(true);
    grid.setFilterRowText("filter");
    QLineEdit* editor = grid.header()->filterEditor(OTAZKA);
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->placeholderText(), "filter");

    editor->setFocus();
    editor->setText("ČO ");             // as typed (QTest types ASCII only)
    EXPECT_EQ(grid.shownRowCount(), 2); // ignoring case, trimmed
    EXPECT_EQ(grid.sourceRow(1), 3);
    editor->clear();
    EXPECT_EQ(grid.shownRowCount(), 4);

    struct Case {
        int column;
        const char* text;
        int rows;
    } cases[] = {{PORCISLO, "12", 1},  {PORCISLO, "1", 1},     {PORCISLO, "x", 0},
                 {ODPOVEDANE, "1", 3}, {OTAZKA, "projekt", 1}, {OTAZKA, "", 4},
                 {PORCISLO, " ", 4},   {OTAZKA, "  ", 4}}; // blanks set no condition
    for (const auto& c : cases) {
        grid.clearFilters();
        grid.setFilterText(c.column, c.text);
        EXPECT_EQ(grid.shownRowCount(), c.rows) << c.column << " " << c.text;
    }
    grid.clearFilters();
    grid.setFilterText(PORCISLO, "120");
    grid.setFilterText(OTAZKA, "kedy");
    EXPECT_EQ(grid.shownRowCount(), 1);
    grid.setColumnHidden(OTAZKA, true);
    EXPECT_FALSE(grid.header()->filterEditor(OTAZKA)->isVisible());
}

TEST_F(Grid, EmptyTextShowsWhenNoRowIsShown) {
    QLabel* empty = nullptr;
    for (QLabel* l : grid.view()->viewport()->findChildren<QLabel*>())
        if (l->text() == "žiadne údaje")
            empty = l;
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
    grid.setFilterText(OTAZKA, "nič také");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(grid.isEmptyTextShown());
    grid.clearFilters();
    EXPECT_FALSE(empty->isVisible());
    model.removeRows(0, model.rowCount());
    EXPECT_TRUE(empty->isVisible());
    appendRow(kRows[0]);
    EXPECT_FALSE(grid.isEmptyTextShown());
}

TEST_F(Grid, RowHeightAlternatingRowsAndIndicator) {
    grid.setRowHeight(32);
    EXPECT_EQ(grid.view()->rowHeight(0), 32);
    grid.setRowHeight(144);
    EXPECT_EQ(grid.view()->rowHeight(3), 144);
    grid.setAlternatingRows(true);
    EXPECT_TRUE(grid.view()->alternatingRowColors());

    grid.setRowIndicatorVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(grid.view()->verticalHeader()->isVisible());
    EXPECT_EQ(grid.focusedRow(), 0); // the first row is focused when rows come
    EXPECT_EQ(grid.rowIndicatorText(0), "▶");
    grid.setFocusedRow(2);
    EXPECT_EQ(grid.rowIndicatorText(0), "");
    EXPECT_EQ(grid.rowIndicatorText(2), "▶");
    grid.setFocusedColumn(OTAZKA);
    EXPECT_EQ(grid.focusedColumn(), OTAZKA);
    EXPECT_EQ(grid.focusedText(), "Kedy sa zakladá obvod?");
}

TEST_F(Grid, NavigatorMovesThroughTheShownRows) {
    grid.setNavigatorVisible(true);
    zeq::DataNavigator* nav = grid.navigator();
    EXPECT_EQ(nav->infoText(), "1 / 4");
    grid.setFilterText(OTAZKA, "čo");
    EXPECT_EQ(nav->infoText(), "1 / 2");
    EXPECT_TRUE(nav->press(zeq::DataNavigator::Next));
    EXPECT_EQ(grid.focusedRow(), 3);
    EXPECT_EQ(nav->infoText(), "2 / 2");
    EXPECT_FALSE(nav->press(zeq::DataNavigator::Next));
    // The filter button shows and hides the filter row; hiding it drops the filter.
    nav->setButtons(nav->buttons() | zeq::DataNavigator::Filter);
    EXPECT_FALSE(grid.isFilterRowVisible());
    nav->press(zeq::DataNavigator::Filter);
    EXPECT_TRUE(grid.isFilterRowVisible());
    nav->press(zeq::DataNavigator::Filter);
    EXPECT_FALSE(grid.isFilterRowVisible());
    EXPECT_EQ(grid.shownRowCount(), 4);
}

TEST_F(Grid, FocusAndDataNavigationMoveTogether) {
    FakeNavigation data(&model);
    grid.setDataNavigation(&data);
    data.moveTo(2);
    EXPECT_EQ(grid.focusedRow(), 2);
    grid.setFocusedRow(1);
    EXPECT_EQ(data.recNo(), 2);
    EXPECT_EQ(grid.viewNavigation()->recNo(), 2);

    // A pending edit is posted before the focus moves on.
    data.edit();
    EXPECT_EQ(grid.rowIndicatorText(1), "✎");
    grid.setFocusedRow(3);
    EXPECT_EQ(data.posts, 1);
    EXPECT_EQ(data.recNo(), 4);

    // A failing post keeps the focus on the edited record.
    QStringList errors;
    auto previous = zeq::setWidgetErrorReporter([&](const QString& m) { errors << m; });
    data.edit();
    data.failPost = true;
    grid.setFocusedRow(0);
    EXPECT_EQ(errors, QStringList({"záznam sa nedá uložiť"}));
    EXPECT_EQ(grid.focusedRow(), 3);
    EXPECT_EQ(data.recNo(), 4);
    zeq::setWidgetErrorReporter(previous);
    data.failPost = false;
    data.cancel();

    // The view navigation takes refresh and state from the data.
    grid.navigator()->press(zeq::DataNavigator::Refresh);
    EXPECT_EQ(data.refreshes, 1);
    // The data's record hidden by the filter row: the first shown row becomes current.
    grid.setFilterText(OTAZKA, "kto");
    EXPECT_EQ(grid.focusedRow(), 1);
    EXPECT_EQ(data.recNo(), 2);
}

TEST_F(Grid, ReadOnlyDataOpensNoCellEditor) {
    FakeNavigation data(&model);
    data.readOnly = true;
    grid.setDataNavigation(&data);
    const QModelIndex cell = grid.viewModel()->index(0, OTAZKA);
    grid.view()->edit(cell);
    EXPECT_EQ(grid.view()->indexWidget(cell), nullptr);
    EXPECT_EQ(data.state(), zeq::RecordNavigation::State::Browse);
}

TEST_F(Grid, CellEditorKeysReachTheHandlerFirst) {
    FakeNavigation data(&model);
    grid.setDataNavigation(&data);
    int seenRow = -1;
    int seenColumn = -1;
    grid.setEditKeyHandler([&](int row, int column, QWidget* editor, QKeyEvent* key) {
        if (key->key() == Qt::Key_D && key->modifiers() & Qt::ControlModifier) {
            seenRow = row;
            seenColumn = column;
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setText("z predchádzajúceho riadku");
            return true;
        }
        return false;
    });
    grid.setFocusedRow(1);
    grid.setFocusedColumn(OTAZKA);
    const QModelIndex cell = grid.view()->currentIndex();
    grid.view()->edit(cell);
    EXPECT_EQ(data.state(), zeq::RecordNavigation::State::Edit);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid.view()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(seenRow, 1);
    EXPECT_EQ(seenColumn, OTAZKA);
    EXPECT_EQ(editor->text(), "z predchádzajúceho riadku");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits through a queued call
    EXPECT_EQ(model.item(1, OTAZKA)->text(), "z predchádzajúceho riadku");
}

TEST_F(Grid, ValueListColumnsEditWithADropDown) {
    model.setItem(0, ZAKON, new QStandardItem("B"));
    grid.setColumnValues(ZAKON, {"A", "B", "C", "D"});
    const QModelIndex cell = grid.viewModel()->index(0, ZAKON);
    grid.view()->edit(cell);
    QComboBox* combo = grid.view()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), "B");
}

TEST_F(Grid, ModelClearedToNoColumnsAndRefilledKeepsWorking) {
    grid.setFilterRowVisible(true);
    grid.setFooterVisible(true);
    grid.setFooterSummary(BODY, BandedGrid::SummaryKind::Sum, BODY, "##0", "body");
    grid.setFocusedRow(3);
    grid.setFilterText(OTAZKA, "zzz"); // its editor goes with the columns, and so must it
    model.clear();                     // a reset to no rows and no columns
    EXPECT_EQ(grid.shownRowCount(), 0);
    EXPECT_EQ(grid.focusedRow(), -1);
    EXPECT_TRUE(grid.isEmptyTextShown());
    EXPECT_EQ(grid.header()->filterEditor(OTAZKA), nullptr);

    model.setColumnCount(NCOLS);
    for (const Row& r : kRows)
        appendRow(r);
    EXPECT_EQ(grid.shownRowCount(), 4);
    EXPECT_EQ(grid.filterText(OTAZKA), "");
    EXPECT_EQ(grid.footerText(BODY), "body 4");
    ASSERT_NE(grid.header()->filterEditor(OTAZKA), nullptr);
    grid.setFilterText(OTAZKA, "kedy");
    EXPECT_EQ(grid.shownRowCount(), 1);
}

TEST_F(Grid, NullNumbersMatchNoTypedNumber) {
    // A database NULL in a number column arrives as a typed null value; it is no zero.
    auto* null = new QStandardItem;
    null->setData(QVariant(QMetaType::fromType<int>()), Qt::EditRole);
    model.setItem(1, BODY, null);
    ASSERT_TRUE(model.item(1, BODY)->data(Qt::EditRole).isNull());
    grid.setFilterText(BODY, "0");
    EXPECT_EQ(grid.shownRowCount(), 1);
    EXPECT_EQ(grid.sourceRow(0), 3);
}

TEST_F(Grid, FirstAndNextWithoutAFocusedRowGoToTheFirstRow) {
    zeq::RecordNavigation* rows = grid.viewNavigation();
    for (auto move : {&zeq::RecordNavigation::first, &zeq::RecordNavigation::next}) {
        grid.view()->setCurrentIndex(QModelIndex());
        ASSERT_EQ(rows->recNo(), 0);
        (rows->*move)();
        EXPECT_EQ(grid.focusedRow(), 0);
    }
}

TEST_F(Grid, TheScrollBarMovesTheViewTheWayItIsDragged) {
    grid.addBand("otázka", {PORCISLO, OTAZKA});
    grid.addBand("popis", {ZAKON, POPIS, BODY, ODPOVEDANE});
    grid.setColumnHidden(BODY, true);
    for (int c = 0; c < NCOLS; ++c)
        grid.setColumnWidth(c, 300);
    QApplication::processEvents();
    QHeaderView* h = grid.view()->horizontalHeader();
    QScrollBar* bar = grid.view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 1);
    const auto firstShown = [&] { return h->visualIndexAt(0); };

    // By value: each step shows the next column first, left to right in the bands' order; the
    // last step brings the last column to the right edge.
    int lastOffset = -1;
    for (int v = bar->minimum(); v <= bar->maximum(); ++v) {
        bar->setValue(v);
        QApplication::processEvents();
        SCOPED_TRACE(v);
        EXPECT_GT(h->offset(), lastOffset);
        lastOffset = h->offset();
        if (v < bar->maximum()) {
            EXPECT_EQ(h->offset(), v * 300);
            EXPECT_EQ(firstShown(), v);
        }
    }
    EXPECT_EQ(h->offset() + h->viewport()->width(), h->length());

    // By dragging the handle to the right: the value grows and the view moves on to the right.
    bar->setValue(0);
    QApplication::processEvents();
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    const QPoint grip =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    int lastValue = 0, lastShown = 0;
    for (int dx = 40; dx <= 400; dx += 40) {
        const QPointF at = grip + QPoint(dx, 0);
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &move);
        QApplication::processEvents();
        EXPECT_GE(bar->value(), lastValue) << dx;
        EXPECT_GE(firstShown(), lastShown) << dx;
        lastValue = bar->value();
        lastShown = firstShown();
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(400, 0));
    EXPECT_GT(lastValue, 0);
    EXPECT_GT(lastShown, 0);
}

TEST_F(Grid, ALongCaptionWrapsInANarrowColumnAndIsShownWhole) {
    grid.addBand("popis", {ZAKON, POPIS});
    grid.setColumnCaption(POPIS, "popis, text zo zákona, \r\nMN, DMN alebo ML");
    grid.setColumnWidth(POPIS, 90);
    QApplication::processEvents();
    GridHeader* h = grid.header();
    EXPECT_TRUE(h->isCaptionFullyShown(POPIS));

    // The caption's ink, read from the rendered header: it keeps inside its section on every side
    // and takes more lines than its one line break gives.
    const QImage shot = h->viewport()->grab().toImage();
    const QRect section(h->sectionViewportPosition(POPIS), h->bandHeight(), h->sectionSize(POPIS),
                        h->viewport()->height() - h->bandHeight() - h->filterRowHeight());
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    QSet<int> inkRows;
    for (int y = section.top() + 1; y < section.bottom(); ++y)
        for (int x = section.left() + 1; x < section.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 110) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
                inkRows.insert(y);
            }
    ASSERT_LE(left, right);
    EXPECT_GT(left, section.left() + 2);
    EXPECT_LT(right, section.right() - 2);
    EXPECT_GT(top, section.top() + 1);
    EXPECT_LT(bottom, section.bottom() - 1);
    // Lines of ink separated by blank rows.
    int lines = 0;
    for (int y = top; y <= bottom; ++y)
        lines += inkRows.contains(y) && !inkRows.contains(y - 1);
    EXPECT_GE(lines, 3);

    // Where even a wrapped caption cannot fit, the full text is the tooltip.
    grid.setColumnWidth(POPIS, 20);
    QApplication::processEvents();
    EXPECT_FALSE(h->isCaptionFullyShown(POPIS));
}

TEST_F(Grid, TheFooterStripShowsACellUnderEveryVisibleColumnAlsoWithoutSummaries) {
    grid.setColumnHidden(ZAKON, true);
    grid.setFooterVisible(true);
    QApplication::processEvents();
    QWidget* footer = grid.layout()->itemAt(1)->widget();
    ASSERT_TRUE(footer && footer->isVisible() && footer->height() > 0);
    const QImage shot = footer->grab().toImage();
    QHeaderView* h = grid.view()->horizontalHeader();
    const int left =
        grid.view()->viewport()->mapTo(&grid, QPoint(0, 0)).x() - footer->mapTo(&grid, QPoint(0, 0)).x();
    const QColor mid = footer->palette().color(QPalette::Mid);
    int cells = 0;
    for (int c = 0; c < NCOLS; ++c) {
        const int x = left + h->sectionViewportPosition(c);
        if (h->isSectionHidden(c) || x >= shot.width())
            continue;
        SCOPED_TRACE(c);
        EXPECT_EQ(shot.pixelColor(x, shot.height() / 2).rgb(), mid.rgb()); // the left edge of the cell
        EXPECT_NE(shot.pixelColor(x + 10, shot.height() / 2).rgb(), mid.rgb());
        ++cells;
    }
    EXPECT_GE(cells, 3);
}
