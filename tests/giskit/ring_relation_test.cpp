// The exact ring tests against GEOS: every answer other than Unknown agrees with the overlay of the
// two single-ring polygons (common part the first ring, the second, or none), on a table of plain
// and awkward pairs and on random small rings of a coarse grid (touching, collinear and crossing
// rings are common there).
#include "giskit/gis_topology.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Ring = std::vector<TGIS_Point3D>;

Ring ring(std::initializer_list<std::pair<double, double>> pts, double dx = 0, double dy = 0) {
    Ring r;
    for (const auto& [x, y] : pts)
        r.push_back(TGIS_Point3D{x + dx, y + dy, 0, 0});
    return r;
}

std::unique_ptr<TGIS_Shape> polygon(const Ring& r) {
    auto s = TGIS_Shape::CreateOfType(TGIS_ShapeType::Polygon, TGIS_DimensionType::XY);
    s->AddPart();
    for (const TGIS_Point3D& p : r)
        s->AddPoint(TGIS_Point{p.X, p.Y});
    return s;
}

// The relation GEOS finds: the common part's area equals a's (Inside), b's (Contains) or there is
// none (Disjoint); anything else is Unknown.
TGIS_RingRelation byOverlay(const Ring& a, const Ring& b) {
    const auto sa = polygon(a), sb = polygon(b);
    const auto common = TGIS_Topology::Intersection(*sb, *sa);
    if (!common)
        return TGIS_RingRelation::Disjoint;
    const double area = common->Area2();
    const double tol = 1e-9 * std::max(1.0, area);
    if (std::fabs(area - sa->Area2()) < tol)
        return TGIS_RingRelation::Inside;
    if (std::fabs(area - sb->Area2()) < tol)
        return TGIS_RingRelation::Contains;
    return TGIS_RingRelation::Unknown;
}

struct RingCase {
    const char* name;
    Ring a, b;
    TGIS_RingRelation expected;
};

const double X0 = -400000, Y0 = -1200000; // national-grid size coordinates

const RingCase kCases[] = {
    {"hole_in_parcel", ring({{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}, X0, Y0),
     ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, X0, Y0), TGIS_RingRelation::Inside},
    {"parcel_around_hole", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, X0, Y0),
     ring({{3, 3}, {7, 3}, {7, 7}, {3, 7}}, X0, Y0), TGIS_RingRelation::Contains},
    {"clockwise_hole", ring({{3, 3}, {3, 7}, {7, 7}, {7, 3}}), ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     TGIS_RingRelation::Inside},
    {"side_by_side", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{20, 0}, {30, 0}, {30, 10}, {20, 10}}),
     TGIS_RingRelation::Disjoint},
    {"boxes_overlap_rings_apart", ring({{0, 0}, {10, 0}, {0, 10}}), ring({{10, 10}, {10, 4}, {4, 10}}),
     TGIS_RingRelation::Disjoint},
    {"overlapping", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{5, 5}, {15, 5}, {15, 15}, {5, 15}}),
     TGIS_RingRelation::Unknown},
    {"shared_edge", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{10, 0}, {20, 0}, {20, 10}, {10, 10}}),
     TGIS_RingRelation::Unknown},
    {"hole_touching_boundary", ring({{0, 3}, {7, 3}, {7, 7}, {0, 7}}),
     ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), TGIS_RingRelation::Unknown},
    {"vertex_on_edge", ring({{5, 0}, {8, 4}, {2, 4}}), ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     TGIS_RingRelation::Unknown},
    {"bow_tie", ring({{3, 3}, {7, 7}, {7, 3}, {3, 7}}), ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     TGIS_RingRelation::Unknown},
    {"collinear_vertex", ring({{3, 3}, {5, 3}, {7, 3}, {7, 7}, {3, 7}}),
     ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), TGIS_RingRelation::Unknown},
    {"repeated_vertex", ring({{3, 3}, {7, 3}, {7, 3}, {7, 7}, {3, 7}}),
     ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), TGIS_RingRelation::Unknown},
    {"two_points", ring({{3, 3}, {7, 7}}), ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     TGIS_RingRelation::Unknown},
    {"same_ring", ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     TGIS_RingRelation::Unknown},
    // Apart by a few units in the last place: still plainly apart.
    {"hair_apart", ring({{0, 0}, {10, 0}, {10, 1e-9}}, X0, Y0),
     ring({{0, 2e-9}, {10, 2e-9}, {10, 1}}, X0, Y0), TGIS_RingRelation::Disjoint},
};

class RingRelationTable : public testing::TestWithParam<RingCase> {};

TEST_P(RingRelationTable, AgreesWithTheOverlay) {
    const RingCase& c = GetParam();
    const TGIS_RingRelation got = TGIS_Topology::RingRelation(c.a, c.b);
    EXPECT_EQ(int(got), int(c.expected));
    if (got != TGIS_RingRelation::Unknown) {
        EXPECT_EQ(int(got), int(byOverlay(c.a, c.b)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RingRelationTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A random ring of a coarse grid: a rectangle (simple, often nested in or touching another), or
// any 3 to 6 vertices.
Ring randomRing(std::mt19937& rng, bool rectangle) {
    std::uniform_int_distribution<int> coord(0, 8), size(3, 6);
    if (rectangle) {
        const double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        return ring({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, X0, Y0);
    }
    Ring r;
    const int n = size(rng);
    for (int k = 0; k < n; ++k)
        r.push_back(TGIS_Point3D{X0 + coord(rng), Y0 + coord(rng), 0, 0});
    return r;
}

TEST(RingRelation, RandomRingsOfACoarseGridAgreeWithTheOverlay) {
    std::mt19937 rng(7);
    int known = 0;
    for (int i = 0; i < 3000; ++i) {
        // Every other pair: two rectangles; else any rings.
        const Ring a = randomRing(rng, i % 2 == 0);
        const Ring b = randomRing(rng, i % 2 == 0);
        const TGIS_RingRelation got = TGIS_Topology::RingRelation(a, b);
        if (got == TGIS_RingRelation::Unknown)
            continue;
        ++known;
        SCOPED_TRACE(i);
        ASSERT_EQ(int(got), int(byOverlay(a, b)));
    }
    EXPECT_GT(known, 300); // the exact tests do answer a good share
}

// The simplicity kept between calls: every pair of a set of random rings, in both orders, gives
// what the plain call gives.
TEST(RingRelation, KeptSimplicityGivesThePlainAnswer) {
    std::mt19937 rng(11);
    for (int set = 0; set < 200; ++set) {
        std::vector<Ring> rings;
        for (int r = 0; r < 4; ++r)
            rings.push_back(randomRing(rng, r % 2 == 0));
        std::vector<int8_t> simple(rings.size(), -1);
        for (size_t p = 0; p < rings.size(); ++p)
            for (size_t q = 0; q < rings.size(); ++q) {
                if (p == q)
                    continue;
                SCOPED_TRACE(testing::Message() << set << ": " << p << " in " << q);
                ASSERT_EQ(int(TGIS_Topology::RingRelation(rings[p], rings[q], simple[p], simple[q])),
                          int(TGIS_Topology::RingRelation(rings[p], rings[q])));
            }
    }
}

// A hole with a vertex a rounding away from the parcel's edge: the exact tests must leave it to GEOS
// or agree with it, whatever side the rounding put the vertex on.
TEST(RingRelation, AVertexNearAnEdgeAgreesWithTheOverlay) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> cm(0, 100000), t(1, 9);
    for (int i = 0; i < 3000; ++i) {
        const double ax = X0 + cm(rng) * 0.01, ay = Y0 + cm(rng) * 0.01;
        const double bx = ax + 10 + cm(rng) * 0.0001, by = ay + cm(rng) * 0.0001;
        const double cx = ax + cm(rng) * 0.0001, cy = ay + 10 + cm(rng) * 0.0001;
        const Ring outer{{ax, ay, 0, 0}, {bx, by, 0, 0}, {cx, cy, 0, 0}};
        const double s = t(rng) / 10.0;
        const TGIS_Point3D onEdge{bx + (cx - bx) * s, by + (cy - by) * s, 0, 0};
        const Ring hole{{ax + 1, ay + 1, 0, 0}, {ax + 1.5, ay + 1, 0, 0}, onEdge};
        SCOPED_TRACE(i);
        for (const auto& [a, b] : {std::pair{hole, outer}, std::pair{outer, hole}}) {
            const TGIS_RingRelation got = TGIS_Topology::RingRelation(a, b);
            if (got != TGIS_RingRelation::Unknown) {
                ASSERT_EQ(int(got), int(byOverlay(a, b)));
            }
        }
    }
}

} // namespace
