// The dataset adapter: a navigator, a grid and a data-bound edit over a real SQLite file.
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/dataset_navigation.h"
#include "tests/support/sqlite_cli.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

// A temporary SQLite file is filled through the command-line tool before the connection opens it.
// The query orders by ID, so recNo matches ID. The update table keyed on ID lets posts reach the
// file.
class DatasetNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("nav.db"));
        sqlite(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY, NAZOV VARCHAR(40));"
                              "INSERT INTO t VALUES (1, 'prvý'), (2, 'druhý'), (3, 'tretí');"));
        connection.setDatabaseName(file);
        dataset.setSql({QStringLiteral("SELECT * FROM t ORDER BY ID")});
        dataset.setUpdateTable(QStringLiteral("t"), {QStringLiteral("ID")});
    }
    QString sqlite(const QString& sql) const { return sqliteCli(file, sql); }

    QTemporaryDir dir;
    QString file;
    // Declared before dataset, which takes its address, so it is constructed first.
    Connection connection{QStringLiteral("nav"), QStringLiteral("QSQLITE")};
    Dataset dataset{QStringLiteral("t"), &connection};
};

// A closed dataset reports Inactive with record 0 of 0. Moving or refreshing it neither fails nor
// opens it.
TEST_F(DatasetNavigationTest, FollowsTheDatasetWhileClosedOpenAndEditing) {
    DatasetNavigation nav(&dataset);
    QSignalSpy changed(&nav, &RecordNavigation::changed);
    EXPECT_EQ(nav.state(), RecordNavigation::State::Inactive);
    EXPECT_EQ(nav.recNo(), 0);
    EXPECT_EQ(nav.recordCount(), 0);
    nav.next();    // a closed dataset does not move, nor fail
    nav.refresh(); // and stays closed
    EXPECT_FALSE(dataset.isOpen());

    dataset.open();
    // Opening the dataset is seen as at least one changed signal.
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(nav.state(), RecordNavigation::State::Browse);
    EXPECT_EQ(nav.recordCount(), 3);
    nav.last();
    EXPECT_EQ(dataset.recNo(), 3);
    nav.prior();
    EXPECT_EQ(nav.recNo(), 2);
    // A bookmark taken on record 2 brings First's move back there, as its NAZOV value shows. The
    // value 5 is refused.
    const QVariant mark = nav.bookmark();
    nav.first();
    EXPECT_EQ(nav.recNo(), 1);
    EXPECT_TRUE(nav.gotoBookmark(mark));
    EXPECT_EQ(dataset.field(QStringLiteral("NAZOV")).asString(), QStringLiteral("druhý"));
    EXPECT_FALSE(nav.gotoBookmark(QVariant(5)));

    nav.edit();
    EXPECT_EQ(nav.state(), RecordNavigation::State::Edit);
    dataset.field(QStringLiteral("NAZOV")).setAsString(QStringLiteral("zmenený"));
    // The post is checked in the file itself through the command-line tool, not through the
    // dataset.
    nav.post();
    EXPECT_EQ(nav.state(), RecordNavigation::State::Browse);
    EXPECT_EQ(sqlite(QStringLiteral("SELECT NAZOV FROM t WHERE ID=2;")), QStringLiteral("zmenený"));

    // Read-only on the dataset shows through the adapter as neither modify nor remove.
    dataset.setReadOnly(true);
    EXPECT_FALSE(nav.canModify());
    EXPECT_FALSE(nav.canRemove());
}

// The navigator, grid and edit share one DatasetNavigation, so a move made by any one shows in the
// others.
TEST_F(DatasetNavigationTest, ANavigatorAGridAndAFieldShowTheCurrentRow) {
    dataset.open();
    DatasetTableModel model(&dataset);
    DatasetNavigation nav(&dataset);
    DataNavigator navigator;
    navigator.setNavigation(&nav);
    navigator.setInfoFormat(QStringLiteral("[RecordIndex] / [RecordCount]"));
    BandedGrid grid;
    grid.setModel(&model);
    grid.setDataNavigation(&nav);
    DataEdit edit;
    // The edit is bound by the column index that the model reports for NAZOV.
    edit.bind(&model, model.columnOf(QStringLiteral("NAZOV")), &nav);

    EXPECT_EQ(navigator.infoText(), QStringLiteral("1 / 3"));
    EXPECT_EQ(edit.text(), QStringLiteral("prvý"));
    EXPECT_FALSE(navigator.isButtonEnabled(DataNavigator::Prior));
    ASSERT_TRUE(navigator.press(DataNavigator::Next));
    EXPECT_EQ(navigator.infoText(), QStringLiteral("2 / 3"));
    EXPECT_EQ(edit.text(), QStringLiteral("druhý"));
    // The grid's focused row is 0-based: record 2 is row 1.
    EXPECT_EQ(grid.focusedRow(), 1);

    // Row 2 is record 3, the last one, so Next goes off.
    grid.setFocusedRow(2); // the grid moves the dataset
    EXPECT_EQ(dataset.recNo(), 3);
    EXPECT_EQ(edit.text(), QStringLiteral("tretí"));
    EXPECT_FALSE(navigator.isButtonEnabled(DataNavigator::Next));

    // A row added behind the program's back shows after refresh, the current row kept.
    sqlite(QStringLiteral("INSERT INTO t VALUES (4, 'štvrtý');"));
    ASSERT_TRUE(navigator.press(DataNavigator::Refresh));
    // The refresh finds the fourth row and keeps record 3 current.
    EXPECT_EQ(navigator.infoText(), QStringLiteral("3 / 4"));
    EXPECT_EQ(grid.shownRowCount(), 4);

    // Closing through the dataset alone empties the info text and disables even Refresh.
    dataset.close();
    EXPECT_EQ(navigator.infoText(), QString());
    EXPECT_FALSE(navigator.isButtonEnabled(DataNavigator::Refresh));
}

} // namespace
