/*
 * Tests a page control with four named pages whose captions contain CR-LF line breaks. The fixture
 * adds the pages and shows the control. Each test then checks which page is active and visible,
 * which tab button is checked or shown, and how often pageChanged fires. Hidden tabs, a hidden tab
 * strip and out-of-range indices are run through setActivePageIndex and clickTab.
 */
#include "platform/widgets/page_control.h"

#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using zeq::PageControl;

namespace {
struct Pages : ::testing::Test {
    PageControl pc;
    void SetUp() override {
        // Captions are stored with \r\n: tabCaption returns them unchanged, while tabText shows
        // only \n, so "prezeranie\r\na testovanie" reads "prezeranie\na testovanie".
        pc.addPage("cxtbshtVysledky", "zoznam\r\ntestov");
        pc.addPage("cxtbshtVysledkyDetail", "prezeranie\r\na testovanie");
        pc.addPage("cxtbshtVysledkyOtazka", "úprava\r\nodpovedí");
        pc.addPage("cxtbshtNovyTest", "nový\r\ntest");
        // Showing the control matters because isVisible on a page or button is true only when its
        // window is shown too.
        pc.resize(500, 400);
        pc.show();
    }
};
} // namespace

TEST_F(Pages, TabsShowMultiLineCaptions) {
    EXPECT_EQ(pc.count(), 4);
    EXPECT_EQ(pc.activePageIndex(), 0);
    EXPECT_EQ(pc.tabText(1), "prezeranie\na testovanie");
    EXPECT_EQ(pc.tabCaption(3), "nový\r\ntest");
    EXPECT_EQ(pc.indexOf("cxtbshtNovyTest"), 3);
    EXPECT_TRUE(pc.tabButton(0)->isChecked());
    EXPECT_TRUE(pc.page(0)->isVisible());
    EXPECT_FALSE(pc.page(3)->isVisible());
}

TEST_F(Pages, HiddenTabsPagesStaySelectableAndSignalOnlyRealChanges) {
    // The spy records every pageChanged emission with its arguments, so counts prove that repeats
    // emit nothing.
    QSignalSpy changed(&pc, &PageControl::pageChanged);
    for (int i = 0; i < 3; ++i)
        pc.setTabVisible(i, false);
    EXPECT_FALSE(pc.isTabVisible(0));
    EXPECT_FALSE(pc.tabButton(0)->isVisible());
    EXPECT_TRUE(pc.isTabVisible(3));
    // The active page 0 lost its tab: it stays active and shown, nothing is signalled.
    EXPECT_EQ(pc.activePageIndex(), 0);
    EXPECT_TRUE(pc.page(0)->isVisible());
    EXPECT_EQ(changed.count(), 0);

    pc.setActivePageIndex(3);
    // Selecting the already active page again must not emit a second time; the count stays at 1.
    pc.setActivePageIndex(3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(pc.page(3)->isVisible());
    EXPECT_TRUE(pc.tabButton(3)->isChecked());

    pc.setActivePageIndex(1); // a page whose tab is hidden
    EXPECT_EQ(pc.activePageIndex(), 1);
    EXPECT_TRUE(pc.page(1)->isVisible());
    EXPECT_FALSE(pc.tabButton(3)->isChecked());
    EXPECT_EQ(changed.count(), 2);

    // Indices outside 0..3 are ignored: page 1 stays active and no signal is added.
    pc.setActivePageIndex(7);
    pc.setActivePageIndex(-1);
    EXPECT_EQ(pc.activePageIndex(), 1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Pages, ClickingATabChangesThePage) {
    QSignalSpy changed(&pc, &PageControl::pageChanged);
    EXPECT_TRUE(pc.clickTab(2));
    EXPECT_EQ(pc.activePageIndex(), 2);
    EXPECT_TRUE(pc.clickTab(2)); // same tab again: no change, still checked
    EXPECT_TRUE(pc.tabButton(2)->isChecked());
    EXPECT_EQ(changed.count(), 1);

    pc.setTabVisible(0, false);
    // A click on a hidden tab is refused and reported as false.
    EXPECT_FALSE(pc.clickTab(0));
    // With the whole strip hidden, every button is hidden and clicks are refused, but
    // setActivePageIndex still switches pages.
    pc.setTabsVisible(false);
    EXPECT_FALSE(pc.tabsVisible());
    EXPECT_FALSE(pc.tabButton(1)->isVisible());
    EXPECT_FALSE(pc.clickTab(1));
    EXPECT_EQ(pc.activePageIndex(), 2);
    pc.setActivePageIndex(0); // commands still work
    EXPECT_TRUE(pc.page(0)->isVisible());
}
