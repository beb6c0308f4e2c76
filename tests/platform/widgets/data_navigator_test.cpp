/*
 * Tests that DataNavigator enables, hides and presses its buttons according to a FakeNavigation's
 * position, state and read-only flag. They also cover the record info text, failed posts, delete
 * confirmation and bookmarks. The fixture routes widget errors into a list through
 * setWidgetErrorReporter and restores the previous reporter in TearDown, so other tests keep
 * theirs.
 */
#include "fake_navigation.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/widget_guard.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <gtest/gtest.h>

using zeq::DataNavigator;
using B = DataNavigator::Button;

namespace {
// Members are built in declaration order, so the model exists before nav takes its address. The
// navigator is destroyed before the nav it points to.
struct Navigator : ::testing::Test {
    QStandardItemModel model{5, 1};
    FakeNavigation nav{&model};
    DataNavigator navigator;
    QStringList errors;
    zeq::WidgetErrorReporter previous;

    // With a page size of 2, NextPage from record 1 lands on record 3. Confirmation answers yes
    // unless a test replaces it.
    void SetUp() override {
        previous = zeq::setWidgetErrorReporter([this](const QString& m) { errors << m; });
        navigator.setButtons(DataNavigator::kMoveButtons | B::Delete | B::Edit | B::Post | B::Cancel |
                             B::Refresh | B::SaveBookmark | B::GotoBookmark | B::Filter);
        navigator.setNavigation(&nav);
        navigator.setPageSize(2);
        navigator.setDeleteConfirmation([] { return true; });
        navigator.show();
    }
    void TearDown() override { zeq::setWidgetErrorReporter(previous); }

    // Gives one '1' or '0' per button in the fixed order below. Bookmark and filter buttons are
    // not included.
    QString enabledSet() {
        QString s;
        for (B b : {B::First, B::PriorPage, B::Prior, B::Next, B::NextPage, B::Last, B::Delete, B::Edit,
                    B::Post, B::Cancel, B::Refresh})
            s += navigator.isButtonEnabled(b) ? '1' : '0';
        return s;
    }
};
} // namespace

// On record 1 of 5 in Browse, only the backward moves, Post and Cancel are off. On the last record
// the forward moves go off. In Edit, Delete, Edit and Refresh are off and Post and Cancel on. With
// readOnly set, Delete and Edit are off. The flag emits no signal, so updateState() is called by
// hand.
TEST_F(Navigator, ButtonsFollowPositionAndState) {
    // Order: first, prior page, prior, next, next page, last, delete, edit, post, cancel, refresh.
    EXPECT_EQ(enabledSet(), "00011111001");
    EXPECT_EQ(navigator.infoText(), "1 / 5");
    nav.moveTo(2);
    EXPECT_EQ(enabledSet(), "11111111001");
    // The info label child shows the same text as infoText().
    EXPECT_EQ(navigator.findChild<QLabel*>()->text(), "3 / 5");
    nav.moveTo(4);
    EXPECT_EQ(enabledSet(), "11100011001");
    nav.edit();
    EXPECT_EQ(enabledSet(), "11100000110");
    nav.cancel();
    nav.readOnly = true;
    navigator.updateState();
    EXPECT_EQ(enabledSet(), "11100000001");
    nav.close();
    EXPECT_EQ(enabledSet(), "00000000000");
    EXPECT_EQ(navigator.infoText(), "");
}

// From record 1: NextPage gives 3, Last gives 5, and Next then returns false. Prior gives 4 and
// First gives 1. Edit and Post count one post, Refresh counts one refresh, and nothing is
// reported.
TEST_F(Navigator, PressingButtonsMovesAndEdits) {
    EXPECT_TRUE(navigator.press(B::NextPage));
    EXPECT_EQ(nav.recNo(), 3);
    EXPECT_TRUE(navigator.press(B::Last));
    EXPECT_EQ(nav.recNo(), 5);
    EXPECT_FALSE(navigator.press(B::Next)); // disabled on the last record
    EXPECT_TRUE(navigator.press(B::Prior));
    EXPECT_TRUE(navigator.press(B::First));
    EXPECT_EQ(nav.recNo(), 1);
    EXPECT_TRUE(navigator.press(B::Edit));
    EXPECT_EQ(nav.state(), zeq::RecordNavigation::State::Edit);
    EXPECT_TRUE(navigator.press(B::Post));
    EXPECT_EQ(nav.posts, 1);
    EXPECT_TRUE(navigator.press(B::Refresh));
    EXPECT_EQ(nav.refreshes, 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Navigator, HiddenButtonsCannotBePressedAndTheFormatIsFilledIn) {
    navigator.setButtons(B::Next | B::Refresh);
    EXPECT_FALSE(navigator.button(B::First)->isVisible());
    // Last would be enabled at record 1, but hidden buttons refuse presses.
    EXPECT_FALSE(navigator.press(B::Last));
    EXPECT_TRUE(navigator.press(B::Next));
    navigator.setInfoFormat("otázka č.[RecordIndex] / [RecordCount]");
    // Each bracketed placeholder is replaced: record 2 of 5 after Next.
    EXPECT_EQ(navigator.infoText(), "otázka č.2 / 5");
    // Pressing works while the navigator itself is not shown (a hidden grid's refresh).
    navigator.hide();
    EXPECT_TRUE(navigator.press(B::Refresh));
}

// The thrown message goes to the reporter exactly once. press() still returns true, and the source
// stays in Edit with Cancel available to back out.
TEST_F(Navigator, FailuresAreReportedAndTheSourceStaysInEdit) {
    navigator.press(B::Edit);
    nav.failPost = true;
    EXPECT_TRUE(navigator.press(B::Post));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "záznam sa nedá uložiť");
    EXPECT_EQ(nav.state(), zeq::RecordNavigation::State::Edit);
    EXPECT_TRUE(navigator.isButtonEnabled(B::Cancel));
}

// A refusing confirmation removes nothing. An accepting one removes row 0, and the current index
// stays 0, giving "1 / 4". GotoBookmark is off until a bookmark is saved. Record 3 is saved, First
// moves away, and GotoBookmark returns to record 3.
TEST_F(Navigator, DeleteAsksAndBookmarksReturn) {
    navigator.setDeleteConfirmation([] { return false; });
    navigator.press(B::Delete);
    EXPECT_EQ(model.rowCount(), 5);
    navigator.setDeleteConfirmation([] { return true; });
    navigator.press(B::Delete);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(navigator.infoText(), "1 / 4");

    EXPECT_FALSE(navigator.isButtonEnabled(B::GotoBookmark));
    nav.moveTo(2);
    navigator.press(B::SaveBookmark);
    navigator.press(B::First);
    EXPECT_TRUE(navigator.press(B::GotoBookmark));
    EXPECT_EQ(nav.recNo(), 3);
}
