// The parts of a shape in one block: random edits agree with a list of vectors made the same way,
// with and without an arena and with other blocks cut from the arena in between; a block grows in
// place only as the arena's last one, an object's parts added in a row stay in one block, and
// editing a layer's shapes over and over keeps the arena at its size.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_point_arena.h"
#include "giskit/gis_shape_parts.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using Model = std::vector<std::vector<TGIS_Point3D>>;

void expectSame(const TGIS_ShapeParts& parts, const Model& model, int step) {
    ASSERT_EQ(parts.size(), model.size()) << "step " << step;
    size_t points = 0;
    size_t k = 0;
    for (const TGIS_ShapeParts::Part part : parts) {
        ASSERT_EQ(part.size(), model[k].size()) << "step " << step << " part " << k;
        for (size_t i = 0; i < part.size(); ++i) {
            ASSERT_EQ(part[i].X, model[k][i].X) << "step " << step << " part " << k << " point " << i;
            ASSERT_EQ(part[i].Y, model[k][i].Y);
            // Bit for bit: a -0 or NaN height is kept as it came.
            ASSERT_EQ(std::bit_cast<uint64_t>(part[i].Z), std::bit_cast<uint64_t>(model[k][i].Z));
            ASSERT_EQ(std::bit_cast<uint64_t>(part[i].M), std::bit_cast<uint64_t>(model[k][i].M));
        }
        points += part.size();
        ++k;
    }
    EXPECT_EQ(parts.pointCount(), points);
    EXPECT_EQ(parts.toVectors().size(), model.size());
}

// Random edits of one set of parts and of the model, checked after every step; with an arena,
// blocks for other shapes are cut in between so that some growth is in place and some moves to the
// heap. Most points have no height or measure, so blocks begin in X and Y and widen at a random
// step when a point with one comes (a -0 and a NaN count as one).
void editAtRandom(GisPointArena* arena, unsigned seed) {
    std::mt19937 rng(seed);
    auto owned = std::make_unique<TGIS_ShapeParts>();
    Model model;
    double next = 0;
    const auto point = [&] {
        next += 1;
        switch (rng() % 200) {
        case 0:
            return TGIS_Point3D{next, -next, next / 2, next * 3};
        case 1:
            return TGIS_Point3D{next, -next, -0.0, 0};
        case 2:
            return TGIS_Point3D{next, -next, 0, std::numeric_limits<double>::quiet_NaN()};
        default:
            return TGIS_Point3D{next, -next, 0, 0};
        }
    };
    for (int step = 0; step < 3000; ++step) {
        TGIS_ShapeParts& parts = *owned;
        const unsigned op = rng() % 100;
        if (op < 25) {
            std::vector<TGIS_Point3D> pts(rng() % 6);
            for (auto& p : pts)
                p = point();
            parts.addPart(pts.data(), pts.size(), rng() % 3 == 0 ? 8 : pts.size(), arena);
            model.push_back(pts);
        } else if (op < 65) {
            std::vector<TGIS_Point3D> pts(rng() % 4);
            for (auto& p : pts)
                p = point();
            parts.append(pts.data(), pts.size(), 8, arena);
            if (model.empty())
                model.emplace_back();
            model.back().insert(model.back().end(), pts.begin(), pts.end());
        } else if (op < 85 && !model.empty()) {
            const size_t part = rng() % model.size();
            const size_t pos = rng() % (model[part].size() + 1);
            const TGIS_Point3D p = point();
            parts.insert(part, pos, p, arena);
            model[part].insert(model[part].begin() + std::ptrdiff_t(pos), p);
        } else if (op < 88) {
            if (rng() % 2) // no parts, the block kept
                parts.clear();
            else // new parts altogether
                owned = std::make_unique<TGIS_ShapeParts>();
            model.clear();
        } else if (op < 91) {
            TGIS_ShapeParts copy;
            if (rng() % 2) { // into a block of whole points, emptied
                const TGIS_Point3D high{1, 2, 3, 4};
                copy.addPart(&high, 1, 1, arena);
                copy.clear();
            }
            copy.assign(parts, arena);
            parts.clear();
            parts.assign(copy, arena);
            parts.assign(parts, arena); // onto itself: unchanged
        } else if (arena) {
            arena->allocate(48);
        }
        expectSame(*owned, model, step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ShapeParts, RandomEditsAgreeWithVectorsOnTheHeapAndInAnArena) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        editAtRandom(nullptr, seed);
        GisPointArena arena;
        editAtRandom(&arena, seed);
    }
}

TEST(ShapeParts, ABlockGrowsInPlaceOnlyAsTheArenasLastBlock) {
    GisPointArena arena;
    const TGIS_Point3D p{1, 2, 3, 4};
    TGIS_ShapeParts a;
    a.addPart(&p, 1, 1, &arena);
    const void* first = a[0].address();
    a.append(&p, 1, 1, &arena);
    EXPECT_EQ(a[0].address(), first); // the last block: grown where it is

    arena.allocate(32);
    a.append(&p, 1, 1, &arena);
    a.append(&p, 1, 1, &arena);
    EXPECT_NE(a[0].address(), first); // another block after it: moved to the heap
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size(), 4u);
    EXPECT_EQ(a[0][3].M, 4);
}

TEST(ShapeParts, AnObjectsPartsAddedInARowStayInOneBlock) {
    TGIS_LayerVector layer;
    TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Polygon);
    const TGIS_Point3D outer[] = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}};
    const TGIS_Point3D hole[] = {{3, 3, 0, 0}, {3, 7, 0, 0}, {7, 7, 0, 0}, {7, 3, 0, 0}, {3, 3, 0, 0}};
    s->AddPartPoints3D(outer, 5);
    const void* first = s->Parts()[0].address();
    layer.CreateShape(TGIS_ShapeType::Point); // a shape without points takes no block
    s->AddPartPoints3D(hole, 5);
    EXPECT_EQ(s->Parts()[0].address(), first);
    EXPECT_EQ(s->Parts()[1].address(), static_cast<const GisPointXY*>(first) + 5); // no heights: X, Y
    EXPECT_DOUBLE_EQ(s->Area(), 84);

    // A block after it: the next part moves the shape to the heap, with every point.
    layer.CreateShape(TGIS_ShapeType::Point)->AddPoint(TGIS_Point{1, 1});
    s->AddPartPoints3D(hole, 5);
    EXPECT_NE(s->Parts()[0].address(), first);
    EXPECT_DOUBLE_EQ(s->Parts()[2][4].X, 3);
    EXPECT_DOUBLE_EQ(s->Area(), 100); // the second hole lies on the first: depth 2, added back
}

TEST(ShapeParts, EditingALayersShapesOverAndOverKeepsTheArenaAtItsSize) {
    TGIS_LayerVector layer;
    std::vector<TGIS_Shape*> shapes;
    for (int i = 0; i < 200; ++i) {
        TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Arc);
        s->AddPart();
        s->AddPoint(TGIS_Point{double(i), 0});
        shapes.push_back(s);
    }
    // Each round adds points to every shape; growth out of place takes the heap, so the blocks left
    // behind do not pile up in the arena.
    for (int round = 0; round < 50; ++round)
        for (TGIS_Shape* s : shapes)
            for (int k = 0; k < 20; ++k)
                s->AddPoint(TGIS_Point{double(k), double(round)});
    EXPECT_EQ(layer.pointArenaBytes(), size_t(64) << 10); // the first chunk alone
    for (const TGIS_Shape* s : shapes) {
        ASSERT_EQ(s->GetNumParts(), 1);
        ASSERT_EQ(s->GetPartSize(0), 1001);
        EXPECT_EQ(s->GetPoint(0, 1000).Y, 49);
    }
}

} // namespace
