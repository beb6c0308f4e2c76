// The vector import filter, scopes, copying and the topology operations.
#include "giskit/gis_scope.h"
#include "giskit/gis_topology.h"
#include "giskit_test_util.h"

#include <gtest/gtest.h>

namespace {

// A rectangle of width w and height 1 at x.
TGIS_Shape* rect(TGIS_LayerVector& l, double x, double w) {
    // The ring is closed by repeating its first point; the area is w, since the height is 1, so
    // rect(l, 10, 0.51) has area 0.51.
    return addShape(l, TGIS_ShapeType::Polygon, {{{x, 0}, {x + w, 0}, {x + w, 1}, {x, 1}, {x, 0}}});
}

// A two-point arc at y = 5 whose length is len.
TGIS_Shape* line(TGIS_LayerVector& l, double x, double len) {
    return addShape(l, TGIS_ShapeType::Arc, {{{x, 5}, {x + len, 5}}});
}

// Gives area for polygons, length for arcs and -1 for any other type, in the order Loop yields the
// shapes.
QList<double> measures(const TGIS_LayerVector& l) {
    QList<double> m;
    for (TGIS_Shape* s : l.Loop())
        m << (s->ShapeType() == TGIS_ShapeType::Polygon ? s->Area()
              : s->ShapeType() == TGIS_ShapeType::Arc   ? s->Length()
                                                        : -1);
    return m;
}

} // namespace

TEST(ImportFilter, KeepsAndDropsAtTheStrictLimits) {
    TGIS_LayerVector src;
    rect(src, 0, 0.5);
    rect(src, 10, 0.51);
    line(src, 0, 0.01);
    line(src, 10, 0.02);
    addShape(src, TGIS_ShapeType::Point, {{{3, 3}}});
    rect(src, 20, 0.0); // degenerate
    TGIS_LayerVector dst;
    // With the default of 0.5, the rectangle of area exactly 0.5 is expected to be dropped, so the
    // area limit is strict; the 0.01 line is dropped and the 0.02 line kept.
    ASSERT_DOUBLE_EQ(dst.MinimalnaVymera(), 0.5);
    dst.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    const QList<double> m = measures(dst);
    // The three kept are the 0.51 rectangle, the 0.02 line and the point; the 0.5 and 0 rectangles
    // and the 0.01 line are gone.
    ASSERT_EQ(m.size(), 3);
    EXPECT_NEAR(m[0], 0.51, 1e-12);
    EXPECT_NEAR(m[1], 0.02, 1e-12);
    EXPECT_EQ(m[2], -1);

    dst.setMinimalnaVymera(0);
    // A count of 4 rather than 3 + 4 shows that this import replaces what the first one put in
    // dst; the 0.01 line stays out, so the length limit does not follow MinimalnaVymera.
    dst.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(dst.Items(), 4); // both rectangles of positive area, one line, the point
}

TEST(ImportFilter, CopiesAttributesTypesAndCutsToTheExtent) {
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* big = rect(src, 0, 10);
    big->SetField(QStringLiteral("POPIS"), TGIS_Variant(QStringLiteral("orná pôda")));
    big->SetField(QStringLiteral("P_KU"), TGIS_Variant(803));
    addShape(src, TGIS_ShapeType::Point, {{{1, 0.5}}});
    TGIS_LayerVector dst;
    // The extent cuts the 10 by 1 rectangle to 4 by 1, so its area is 4; the Polygon type drops
    // the point; true copies the attributes, including the P_KU value.
    dst.ImportLayer(&src, TGIS_Extent{0, 0, 4, 1}, TGIS_ShapeType::Polygon, QString(), true);
    ASSERT_EQ(dst.Items(), 1);
    TGIS_Shape* s = dst.GetShape(dst.GetLastUid());
    EXPECT_NEAR(s->Area(), 4.0, 1e-9);
    EXPECT_EQ(s->GetField(QStringLiteral("POPIS")).toString(), QStringLiteral("orná pôda"));
    EXPECT_EQ(s->GetField(QStringLiteral("P_KU")).toInt32(), 803);
    // The source keeps its shape whole.
    EXPECT_DOUBLE_EQ(big->Area(), 10.0);
}

TEST(ImportFilter, BusyEventStopsTheImport) {
    TGIS_LayerVector src;
    for (int i = 0; i < 250; ++i)
        addShape(src, TGIS_ShapeType::Point, {{{double(i), 0}}});
    TGIS_LayerVector dst;
    std::vector<std::pair<int64_t, int64_t>> calls;
    // The test expects a (-1, -1) call before and after the run, with positions from 2 against an
    // end of 250 between them; raising abort at position 102 leaves 102 shapes.
    dst.BusyEvent = [&](TGIS_Layer*, int64_t pos, int64_t end, bool& abort) {
        calls.emplace_back(pos, end);
        abort = pos == 102; // the shape with running number 101
    };
    dst.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(dst.Items(), 102);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(int64_t(-1), int64_t(-1)));
    EXPECT_EQ(calls[1], std::make_pair(int64_t(2), int64_t(250)));
    EXPECT_EQ(calls.back(), std::make_pair(int64_t(-1), int64_t(-1)));
}

TEST(ImportFilter, ScopeSelectsByAttributes) {
    TGIS_LayerVector src;
    for (int i = 1; i <= 5; ++i) {
        TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{double(i), 0}}});
        s->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(i * 10));
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("parcela %1").arg(i)));
    }
    struct Case {
        const char* scope;
        int count;
    };
    const Case cases[] = {
        {"P_HLADINA = 20", 1},
        {"p_hladina >= 20 AND P_HLADINA < 50", 3},
        {"NOT (P_HLADINA = 10 OR P_HLADINA = 50)", 3},
        {"P_TEXT LIKE 'PARCELA%'", 5},
        {"P_TEXT = 'parcela 3'", 1},
        {"P_HLADINA IN (10, 30, 99)", 2},
        {"P_E IS NULL", 5},
        {"", 5},
    };
    // Field names are matched without regard to case, and LIKE also matches 'PARCELA%' against
    // "parcela". An unknown field IS NULL holds for every shape, and an empty scope selects all.
    for (const Case& c : cases)
        EXPECT_EQ(int(src.Loop(GisWholeWorld(), QString::fromLatin1(c.scope)).size()), c.count) << c.scope;
    EXPECT_THROW(src.Loop(GisWholeWorld(), QStringLiteral("P_HLADINA ==")), EGIS_Exception);
    src.Scope = QStringLiteral("P_HLADINA > 30");
    TGIS_LayerVector dst;
    // Only the scope argument counts: "> 10" keeps 20 to 50, which is 4 shapes. The source's ">
    // 30" would have kept 2, and it is left as it was.
    dst.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QStringLiteral("P_HLADINA > 10"), false);
    EXPECT_EQ(dst.Items(), 4); // the source's own scope does not apply during the import
    EXPECT_EQ(src.Scope, QStringLiteral("P_HLADINA > 30"));
}

TEST(CopyLayer, CopiesWithoutFiltersAndByType) {
    TGIS_LayerVector src;
    rect(src, 0, 0.1);
    line(src, 0, 0.001);
    addShape(src, TGIS_ShapeType::Point, {{{1, 1}}});
    TGIS_LayerVector dst;
    // The 0.1 rectangle and the 0.001 line are both kept, so CopyLayer applies no minimal measure,
    // unlike ImportLayer.
    dst.CopyLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(dst.Items(), 3);
    TGIS_LayerVector points;
    points.CopyLayer(&src, GisWholeWorld(), TGIS_ShapeType::Point, QString(), false);
    EXPECT_EQ(points.Items(), 1);
    // A null source leaves the layer as it was.
    points.CopyLayer(nullptr, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(points.Items(), 1);
}

TEST(Topology, IntersectionDifferenceAndRepairOfABowTie) {
    TGIS_LayerVector l;
    TGIS_Shape* a = rect(l, 0, 4);
    TGIS_Shape* b = rect(l, 2, 4);
    // Rectangles spanning 0..4 and 2..6 overlap in 2..4, giving an area of 2; the difference spans
    // 0..2, also 2.
    auto i = TGIS_Topology::Intersection(*a, *b);
    ASSERT_NE(i, nullptr);
    EXPECT_NEAR(i->Area2(), 2.0, 1e-9);
    auto d = a->Difference(*b);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->Area(), 2.0, 1e-9);
    EXPECT_TRUE(a->Intersect(*b));
    EXPECT_EQ(TGIS_Topology::Intersection(*a, *rect(l, 100, 1)), nullptr);
    // A self-intersecting ring is repaired, not fatal.
    TGIS_Shape* bow = addShape(l, TGIS_ShapeType::Polygon, {{{0, 0}, {2, 1}, {2, 0}, {0, 1}}});
    // The bow tie crosses itself at (1, 0.5), making two triangles of 0.5 each; both lie inside a,
    // so the intersection has area 1.
    auto j = TGIS_Topology::Intersection(*bow, *a);
    ASSERT_NE(j, nullptr);
    EXPECT_NEAR(j->Area(), 1.0, 1e-9);
    // Holes by containment: the hole's area is not part of the intersection.
    TGIS_Shape* holed = addShape(l, TGIS_ShapeType::Polygon,
                                 {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}});
    TGIS_Shape* inner = addShape(l, TGIS_ShapeType::Polygon, {{{3, 3}, {4, 3}, {4, 4}, {3, 4}}});
    // The inner square 3..4 lies wholly in the hole 2..8, so it touches no part of the polygon.
    EXPECT_EQ(TGIS_Topology::Intersection(*holed, *inner), nullptr);
    // The outer square and its hole are both centred on (5, 5), so the centroid stays there.
    const TGIS_Point c = holed->Centroid();
    EXPECT_NEAR(c.X, 5.0, 1e-9);
    EXPECT_NEAR(c.Y, 5.0, 1e-9);
}
