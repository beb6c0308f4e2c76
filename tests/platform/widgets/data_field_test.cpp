/*
 * Tests that data-bound memo and edit widgets show their model column at the navigation's current
 * row. They check that the widgets follow moves, model edits and closing, that typed text is
 * written back only where both widget and source allow it, and that a navigator button press takes
 * text still being typed. Each test uses the fixture's three-row model through a FakeNavigation,
 * which the widgets read for position and state.
 */
#include "fake_navigation.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"

#include <QVBoxLayout>

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Three rows: column 0 holds "1".."3" and column 1 a text per row. The navigation is created in
// SetUp over the filled model, so it starts on row 0, and it is deleted in TearDown.
struct Fields : ::testing::Test {
    QStandardItemModel model{3, 2};
    FakeNavigation* nav = nullptr;
    void SetUp() override {
        const char* answers[] = {"prvá odpoveď", "druhá odpoveď", "tretia odpoveď"};
        for (int r = 0; r < 3; ++r) {
            model.setItem(r, 0, new QStandardItem(QString::number(r + 1)));
            model.setItem(r, 1, new QStandardItem(QString::fromUtf8(answers[r])));
        }
        nav = new FakeNavigation(&model);
    }
    void TearDown() override { delete nav; }
};
} // namespace

// The memo shows column 1 and the edit column 0 of the same current row. Changing the model item
// updates the memo without any move. After close() the source is Inactive and both widgets go
// empty.
TEST_F(Fields, MemoAndEditShowTheCurrentRecordAndFollowIt) {
    zeq::DataMemo memo;
    zeq::DataEdit number;
    memo.bind(&model, 1, nav);
    number.bind(&model, 0, nav);
    EXPECT_EQ(memo.toPlainText(), "prvá odpoveď");
    EXPECT_EQ(number.text(), "1");
    nav->moveTo(2);
    EXPECT_EQ(memo.toPlainText(), "tretia odpoveď");
    EXPECT_EQ(number.text(), "3");
    model.item(2, 1)->setText("zmenená");
    EXPECT_EQ(memo.toPlainText(), "zmenená");
    nav->close();
    EXPECT_EQ(memo.toPlainText(), "");
    EXPECT_EQ(number.text(), "");
}

// selectAll makes the typed text replace the old value. Return ends editing and writes to row 0,
// column 1. The write puts the source into Edit, and the field leaves it there.
TEST_F(Fields, EditedTextIsWrittenBackInEditState) {
    zeq::DataEdit edit;
    edit.bind(&model, 1, nav);
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "nova");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(model.item(0, 1)->text(), "nova");
    EXPECT_EQ(nav->state(), zeq::RecordNavigation::State::Edit); // posting is left to the source
}

// A read-only widget ignores even a direct editingFinished. The link's write() then fails twice:
// once when the source forbids changes, and once when the source allows them but the model item is
// not editable. Because both writes fail, the source never leaves Browse.
TEST_F(Fields, ReadOnlyFieldsAndSourcesWriteNothing) {
    zeq::DataEdit edit;
    edit.bind(&model, 1, nav);
    edit.setReadOnly(true);
    edit.setText("x");
    emit edit.editingFinished();
    EXPECT_EQ(model.item(0, 1)->text(), "prvá odpoveď");

    nav->readOnly = true;
    EXPECT_FALSE(edit.link()->write("y"));
    model.item(0, 1)->setEditable(false);
    nav->readOnly = false;
    EXPECT_FALSE(edit.link()->write("y"));
    EXPECT_EQ(model.item(0, 1)->text(), "prvá odpoveď");
    EXPECT_EQ(nav->state(), zeq::RecordNavigation::State::Browse);
}

// The double-click signal still fires when the memo is read-only. The background is checked on a
// viewport pixel three in from the bottom-right corner, away from the one-line text at the top.
TEST_F(Fields, MemoSignalsDoubleClicksAndTakesABackground) {
    zeq::DataMemo memo;
    memo.bind(&model, 1, nav);
    memo.setReadOnly(true);
    memo.resize(200, 80);
    memo.show();
    QSignalSpy spy(&memo, &zeq::DataMemo::doubleClicked);
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
    memo.setBackgroundColor(QColor(255, 255, 224));
    EXPECT_EQ(memo.backgroundColor(), QColor(255, 255, 224));
    EXPECT_EQ(memo.viewport()->grab().toImage().pixelColor(memo.viewport()->width() - 3,
                                                           memo.viewport()->height() - 3),
              QColor(255, 255, 224));
}

// Navigator buttons take no focus, so a field being typed into has not been left when one is
// pressed: the typed text must still reach the record before the button acts.
TEST_F(Fields, NavigatorButtonsTakeTheTextTypedIntoTheFocusedField) {
    struct Case {
        zeq::DataNavigator::Button button;
        int textRow; // the row that must hold the typed text
        int recNo;   // the record current afterwards
        bool posted; // whether the source posted
    } cases[] = {{zeq::DataNavigator::Next, 0, 2, true}, {zeq::DataNavigator::Refresh, 0, 1, false}};
    for (const Case& c : cases) {
        // Each case resets row 0's text, the position, the state and the post count, so the
        // previous case leaves nothing behind.
        model.item(0, 1)->setText("prvá odpoveď");
        nav->moveTo(0);
        nav->cancel();
        nav->posts = 0;
        // A new window for each case. The memo and navigator are its children and go away with it
        // at the end of the iteration.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* memo = new zeq::DataMemo(&window);
        auto* navigator = new zeq::DataNavigator(&window);
        layout->addWidget(memo);
        layout->addWidget(navigator);
        memo->bind(&model, 1, nav);
        navigator->setNavigation(nav);
        window.show();
        window.activateWindow();
        // Only an active window gives the memo real keyboard focus, so that keyClicks reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        memo->setFocus();
        memo->selectAll();
        QTest::keyClicks(memo, "nova");
        ASSERT_TRUE(navigator->press(c.button));
        // Streaming the button labels which case failed.
        EXPECT_EQ(model.item(c.textRow, 1)->text(), "nova") << c.button;
        EXPECT_EQ(nav->recNo(), c.recNo) << c.button;
        EXPECT_EQ(nav->posts > 0, c.posted) << c.button;
    }
}
