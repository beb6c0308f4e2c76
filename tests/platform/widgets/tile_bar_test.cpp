/*
 * Tests a tile bar of named, clickable tiles in groups with optional caption headers. The first
 * test checks a tile's shown text against its stored caption, its height, which headers are
 * visible, the painted face colours and the vertical order of groups. The second test checks that
 * disabled or hidden tiles refuse clickTile and emit no tileClicked. It also checks that flags set
 * while the bar is hidden still hold once it is shown again, and that an unknown name throws.
 */
#include "platform/widgets/tile_bar.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

using zeq::TileBar;

namespace {
// grab renders the widget off screen, so the pixel read is what the tile painted, whatever the
// platform shows.
QColor colorAt(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}
} // namespace

TEST(TileBar, TilesShowCaptionsColoursAndGroups) {
    TileBar bar;
    // addGroup returns the index that addTile takes as its group; group 0 is the first group,
    // which shows no header.
    const int test = bar.addGroup("test");
    bar.addTile("dxgrpTlac", "zoznam\r\notázok", 0, QColor(128, 128, 192));
    bar.addTile("dxgrpNovyTest", "nový\r\ntest", test, QColor(210, 127, 31));
    bar.addTile("dxgrpSpusti", "spusti\r\ntest", test);
    bar.resize(160, 400);
    bar.show();

    EXPECT_EQ(bar.tileNames(), QStringList({"dxgrpTlac", "dxgrpNovyTest", "dxgrpSpusti"}));
    EXPECT_EQ(bar.tile("dxgrpNovyTest")->text(), "nový\ntest");
    EXPECT_EQ(bar.tile("dxgrpNovyTest")->caption(), "nový\r\ntest");
    // A two-line caption needs at least two font lines of height.
    EXPECT_GE(bar.tile("dxgrpNovyTest")->height(), 2 * bar.fontMetrics().height());
    EXPECT_EQ(bar.groupCaption(test), "test");
    // Only one QLabel should be visible: the header of "test", since group 0 has none.
    const auto headers = bar.findChildren<QLabel*>();
    int shownHeaders = 0;
    for (QLabel* l : headers)
        shownHeaders += l->isVisible();
    EXPECT_EQ(shownHeaders, 1); // the first group has no caption

    // The tile face is painted in its colour; a tile without one in the palette's button colour.
    EXPECT_EQ(colorAt(bar.tile("dxgrpTlac"), {3, 3}), QColor(128, 128, 192));
    EXPECT_EQ(colorAt(bar.tile("dxgrpNovyTest"), {3, 3}), QColor(210, 127, 31));
    EXPECT_EQ(colorAt(bar.tile("dxgrpSpusti"), {3, 3}), bar.palette().color(QPalette::Button));
    // Tiles of the group "test" lie below its caption, below the first group.
    EXPECT_GT(bar.tile("dxgrpNovyTest")->mapTo(&bar, QPoint()).y(),
              bar.tile("dxgrpTlac")->mapTo(&bar, QPoint()).y());
}

TEST(TileBar, HiddenAndDisabledTilesCannotBeClicked) {
    TileBar bar;
    bar.addTile("dxgrpSpusti", "spusti\r\ntest");
    bar.addTile("dxgrpUkonci", "ukonči\r\ntest");
    bar.show();
    QSignalSpy clicked(&bar, &TileBar::tileClicked);

    bar.setTileEnabled("dxgrpUkonci", false);
    EXPECT_FALSE(bar.isTileEnabled("dxgrpUkonci"));
    // A disabled tile's click returns false and emits nothing.
    EXPECT_FALSE(bar.clickTile("dxgrpUkonci"));
    EXPECT_EQ(clicked.count(), 0);

    EXPECT_TRUE(bar.clickTile("dxgrpSpusti"));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "dxgrpSpusti");

    bar.setTileVisible("dxgrpSpusti", false);
    EXPECT_FALSE(bar.isTileVisible("dxgrpSpusti"));
    EXPECT_FALSE(bar.tile("dxgrpSpusti")->isVisible());
    EXPECT_FALSE(bar.clickTile("dxgrpSpusti"));
    EXPECT_EQ(clicked.count(), 1);

    // The flags hold while the bar itself is hidden.
    bar.hide();
    bar.setTileVisible("dxgrpSpusti", true);
    bar.setTileEnabled("dxgrpUkonci", true);
    EXPECT_TRUE(bar.isTileVisible("dxgrpSpusti"));
    EXPECT_TRUE(bar.isTileEnabled("dxgrpUkonci"));
    bar.show();
    EXPECT_TRUE(bar.tile("dxgrpSpusti")->isVisible());
    // An unknown tile name throws std::out_of_range.
    EXPECT_THROW(bar.setTileVisible("missing", true), std::out_of_range);
}
