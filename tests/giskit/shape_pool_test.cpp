// The shape pool: blocks of many chunks keep apart, a chunk goes when its last block does, a block
// given back is reused in place, and the pool ends only after its owner and its last block. Under
// AddressSanitizer a given-back block is poisoned and the pool's end is checked for leaks.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_shape_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Block {
    void* p;
    size_t bytes;
    unsigned char pattern = 0;
};

// Fills every block with its own byte pattern and checks them all afterwards.
void fill(std::vector<Block>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].pattern = static_cast<unsigned char>(i % 251);
        std::memset(blocks[i].p, blocks[i].pattern, blocks[i].bytes);
    }
}
void expectIntact(const std::vector<Block>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* b = static_cast<const unsigned char*>(blocks[i].p);
        for (size_t k = 0; k < blocks[i].bytes; ++k)
            ASSERT_EQ(b[k], blocks[i].pattern) << "block " << i << " byte " << k;
    }
}

TEST(ShapePool, BlocksOfManyChunksStayApartAndChunksGoWithTheirLastBlock) {
    GisShapePool* pool = GisShapePool::create();
    std::vector<Block> blocks;
    // Sizes that do not divide a chunk, so that chunks end with unused room.
    for (size_t i = 0; i < 30000; ++i) {
        const size_t bytes = 200 + (i % 7) * 48;
        void* p = pool->allocate(bytes);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        blocks.push_back({p, bytes});
    }
    const size_t chunks = pool->chunks();
    EXPECT_GE(chunks, 4u);
    fill(blocks);
    expectIntact(blocks);

    // Giving back the first half empties the first chunks, which go; the one in use stays.
    const size_t half = blocks.size() / 2;
    for (size_t i = 0; i < half; ++i)
        GisShapePool::release(blocks[i].p, blocks[i].bytes);
    EXPECT_LT(pool->chunks(), chunks);
    EXPECT_GE(pool->chunks(), 1u);
    blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(half));
    expectIntact(blocks);

    // The owner lets go first; the pool ends with the last block (a leak or a use after free
    // otherwise, under the sanitizer).
    GisShapePool::releaseOwner(pool);
    for (const Block& b : blocks)
        GisShapePool::release(b.p, b.bytes);
}

TEST(ShapePool, ABlockMadeAndGivenBackInTurnReusesTheChunk) {
    GisShapePool* pool = GisShapePool::create();
    for (int i = 0; i < 100000; ++i) {
        void* p = pool->allocate(440);
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, 440);
        GisShapePool::release(p, 440);
    }
    EXPECT_EQ(pool->chunks(), 1u);
    GisShapePool::releaseOwner(pool);
}

TEST(ShapePool, BlocksAboveAChunkAreRefused) {
    GisShapePool* pool = GisShapePool::create();
    EXPECT_EQ(pool->allocate(0), nullptr);
    EXPECT_EQ(pool->allocate(GisShapePool::maxBlock() + 1), nullptr);
    void* p = pool->allocate(GisShapePool::maxBlock());
    ASSERT_NE(p, nullptr);
    std::memset(p, 2, GisShapePool::maxBlock());
    // A whole chunk's block: the next block takes a new chunk.
    void* q = pool->allocate(16);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(pool->chunks(), 2u);
    GisShapePool::release(p, GisShapePool::maxBlock());
    EXPECT_EQ(pool->chunks(), 1u);
    GisShapePool::release(q, 16);
    GisShapePool::releaseOwner(pool);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ShapePoolDeathTest, ABlockGivenBackIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GisShapePool* pool = GisShapePool::create();
    auto* p = static_cast<volatile char*>(pool->allocate(64));
    p[63] = 1;
    GisShapePool::release(const_cast<char*>(p), 64);
    EXPECT_DEATH(p[10] = 1, "use-after-poison");
    GisShapePool::releaseOwner(pool);
}
#endif

// A layer's shapes in several chunks keep their geometry, texts, own style parameters and free
// attributes through a clear and a refill, beside copies made on the heap (AddShape) in the same
// layer.
TEST(ShapePool, LayerShapesKeepTheirValuesAcrossChunksAndARefill) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("NAME"), TGIS_FieldType::String, 20, 0);
    layer.AddField(QStringLiteral("N"), TGIS_FieldType::Number, 10, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<TGIS_Shape*> shapes;
        for (int i = 0; i < 12000; ++i) {
            TGIS_Shape* s = layer.CreateShape(i % 2 ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Point);
            s->AddPart();
            s->AddPoint(TGIS_Point{double(i), double(-i)});
            s->SetField(QStringLiteral("NAME"), TGIS_Variant(QStringLiteral("parcel %1").arg(i)));
            s->SetField(QStringLiteral("N"), TGIS_Variant(int64_t(i) * 7));
            if (i % 3 == 0) {
                s->Params().Labels.Field = QStringLiteral("label %1").arg(i);
                s->Params().Labels.Height = i;
            }
            for (int a = 0; a < i % 4; ++a)
                s->AddAtribut(QStringLiteral("A%1").arg(a), QString(), QStringLiteral("v%1").arg(i + a));
            shapes.push_back(s);
            if (i % 1000 == 0)
                shapes.push_back(layer.AddShape(*s, true));
        }
        for (size_t k = 0; k < shapes.size(); ++k) {
            const TGIS_Shape* s = shapes[k];
            const int i = int(s->GetPoint(0, 0).X);
            ASSERT_EQ(s->GetField(QStringLiteral("NAME")).toString(), QStringLiteral("parcel %1").arg(i));
            ASSERT_EQ(s->GetField(QStringLiteral("N")).toInt64(), int64_t(i) * 7);
            ASSERT_EQ(s->HasOwnParams(), i % 3 == 0);
            if (i % 3 == 0) {
                ASSERT_EQ(s->Params().Labels.Field, QStringLiteral("label %1").arg(i));
                ASSERT_EQ(s->Params().Labels.Height, i);
            }
            ASSERT_EQ(s->EntityAtributes.size(), size_t(i % 4));
            for (int a = 0; a < i % 4; ++a)
                ASSERT_EQ(s->GetAtribut(QStringLiteral("A%1").arg(a)), QStringLiteral("v%1").arg(i + a));
        }
        layer.clearShapes();
    }
}

} // namespace
