// The cached extent and area of a shape, and the layer's extent, after editing brackets: a
// bracket that changes nothing keeps them, every geometry change inside one drops them.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_shape.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts a new part and adds the four corners counterclockwise, then the first corner again to
// close the ring; size 10 at the origin gives area 100 and extent 0 to 10.
void square(TGIS_Shape* s, double x, double y, double size) {
    s->AddPart();
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
        s->AddPoint(TGIS_Point{x + dx * size, y + dy * size});
}

// One edit made inside a lock, with the area and the shape extent expected once the shape is
// unlocked.
struct Edit {
    const char* name;
    std::function<void(TGIS_Shape*)> change;
    double area;
    TGIS_Extent extent;
};

TEST(ShapeCache, EditsInsideLockDropTheCachedAreaAndExtents) {
    TGIS_LayerVector donor;
    // Lives in another layer, so copying its 20 by 20 square gives area 400 without touching the
    // tested layer's shapes.
    TGIS_Shape* big = donor.CreateShape(TGIS_ShapeType::Polygon);
    square(big, 0, 0, 20);
    // A hole of 4 by 4 gives 100 - 16 = 84. A 2 by 2 island at x = 30 gives 104 and XMax 32. The
    // point at (10, 5) goes at index 2, between (10, 0) and (10, 10), on the edge, so the area is
    // unchanged. At (20, 5) it adds a triangle of 10 by 10 / 2 = 50, giving 150.
    const Edit edits[] = {
        {"nothing", [](TGIS_Shape*) {}, 100, {0, 0, 10, 10}},
        {"a hole", [](TGIS_Shape* s) { square(s, 2, 2, 4); }, 84, {0, 0, 10, 10}},
        {"an island apart", [](TGIS_Shape* s) { square(s, 30, 0, 2); }, 104, {0, 0, 32, 10}},
        {"a point added",
         [](TGIS_Shape* s) {
             // Appended after the closing point, it makes a spike of no area, so only the extent
             // grows.
             s->AddPoint(TGIS_Point{-10, 0});
         },
         100,
         {-10, 0, 10, 10}},
        {"a point inserted",
         [](TGIS_Shape* s) {
             s->insertPointZEQ(0, 2, TGIS_Point{10, 5});
         },
         100,
         {0, 0, 10, 10}},
        {"a point inserted out",
         [](TGIS_Shape* s) {
             s->insertPointZEQ(0, 2, TGIS_Point{20, 5});
         },
         150,
         {0, 0, 20, 10}},
        {"reset", [](TGIS_Shape* s) { s->Reset(); }, 0, GisNoWorld()},
        {"copied geometry", [big](TGIS_Shape* s) { s->CopyGeometry(*big); }, 400, {0, 0, 20, 20}},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        for (bool nested : {false, true}) {
            SCOPED_TRACE(nested ? "nested" : "single");
            TGIS_LayerVector layer;
            TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Polygon);
            square(s, 0, 0, 10);
            TGIS_Shape* other = layer.CreateShape(TGIS_ShapeType::Polygon);
            square(other, 1, 1, 1);
            // Fill every cache first.
            ASSERT_DOUBLE_EQ(s->Area(), 100);
            ASSERT_EQ(s->Extent().XMax, 10);
            ASSERT_EQ(layer.Extent().XMax, 10);
            // Cleared so that the check below proves the bracket set it. Even the empty edit is
            // expected to mark the layer modified.
            layer.FIsModified = false;
            s->Lock(TGIS_Lock::Projection);
            if (nested)
                s->Lock(TGIS_Lock::Projection);
            e.change(s);
            if (nested)
                s->Unlock();
            s->Unlock();
            EXPECT_TRUE(layer.FIsModified);
            EXPECT_DOUBLE_EQ(s->Area(), e.area);
            const TGIS_Extent x = s->Extent();
            EXPECT_EQ(x.XMin, e.extent.XMin);
            EXPECT_EQ(x.YMin, e.extent.YMin);
            EXPECT_EQ(x.XMax, e.extent.XMax);
            EXPECT_EQ(x.YMax, e.extent.YMax);
            const TGIS_Extent l = layer.Extent();
            // The layer's extent is the edited shape's extent joined with the 1 by 1 square at (1,
            // 1).
            const TGIS_Extent want = GisMaxExtent(e.extent, other->Extent());
            EXPECT_EQ(l.XMin, want.XMin);
            EXPECT_EQ(l.YMin, want.YMin);
            EXPECT_EQ(l.XMax, want.XMax);
            EXPECT_EQ(l.YMax, want.YMax);
        }
    }
}

} // namespace
