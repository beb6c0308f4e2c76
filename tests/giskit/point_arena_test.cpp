// Under AddressSanitizer the arena's memory that is not handed out reads as out of bounds: the room
// of a chunk past the block cut last, and a block its shape gave up. A read of either ends the
// process with the sanitizer's report; the blocks handed out read and write freely.
#include "giskit/gis_point_arena.h"

#include <gtest/gtest.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZEQ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_TEST_ASAN 1
#endif
#endif

namespace {

// A volatile read, which the compiler keeps.
[[maybe_unused]] unsigned char readByte(const void* p) {
    return *static_cast<const volatile unsigned char*>(p);
}

} // namespace

TEST(PointArenaDeathTest, MemoryNotHandedOutIsPoisoned) {
#ifndef ZEQ_TEST_ASAN
    GTEST_SKIP() << "the poisoning needs AddressSanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        size_t offset; // from the start of the block, past its 40 bytes
        bool abandon;
    };
    const Case cases[] = {
        {"the byte after the block", 40, false},
        {"the room further on", 4096, false},
        {"a block given up", 0, true},
        {"a block given up, its last byte", 39, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GisPointArena arena;
        auto* block = static_cast<unsigned char*>(arena.allocate(40));
        ASSERT_NE(block, nullptr);
        std::memset(block, 7, 40); // its own bytes are the block's to use
        EXPECT_EQ(readByte(block + 39), 7);
        if (c.abandon)
            GisPointArena::abandon(block, 40);
        EXPECT_DEATH(readByte(block + c.offset), "use-after-poison");
    }
    // A block that grows in place is the block's to use up to its new end.
    GisPointArena arena;
    auto* block = static_cast<unsigned char*>(arena.allocate(16));
    ASSERT_TRUE(arena.grow(block, 16, 48));
    std::memset(block, 1, 48);
    EXPECT_EQ(readByte(block + 47), 1);
    EXPECT_DEATH(readByte(block + 48), "use-after-poison");
#endif
}
