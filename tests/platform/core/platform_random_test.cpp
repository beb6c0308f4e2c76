/*
 * Pins PlatformRandom's sequence with fixed numbers: a 32-bit linear congruential step with
 * multiplier 134775813 and increment 1, a draw that steps first and then takes the top 32 bits of
 * state times n, and seeding from 64-bit values that xors their two halves.
 */
#include "platform/core/platform_random.h"

#include <gtest/gtest.h>
#include <limits>

using zeq::PlatformRandom;

TEST(PlatformRandom, GoldenValuesFromKnownSeeds) {
    PlatformRandom rng(12345);
    EXPECT_EQ(rng.random(25), 9);
    EXPECT_EQ(rng.state(), 1655067934u);
    // The next two draws are the first pair of the first block's exchange.
    EXPECT_EQ(rng.random(100) + 1, 29);
    EXPECT_EQ(rng.random(100) + 1, 8);

    PlatformRandom zero(0);
    // 0 * 134775813 + 1 gives state 1.
    zero.step();
    EXPECT_EQ(zero.state(), 1u);
    zero.setState(0);
    // The draw steps 0 to 1 before scaling, and (1 * 100) >> 32 is 0.
    EXPECT_EQ(zero.random(100), 0);
    EXPECT_EQ(zero.state(), 1u);
}

TEST(PlatformRandom, StepWrapsModulo2To32) {
    PlatformRandom rng(0xFFFFFFFFu);
    rng.step();
    // (2^32 - 1) * 134775813 + 1 mod 2^32 = -134775813 + 1 mod 2^32.
    EXPECT_EQ(rng.state(), quint32(0u - 134775813u + 1u));
}

TEST(PlatformRandom, RandomStaysInRangeAndUsesTheNewState) {
    PlatformRandom rng(987654321);
    for (int i = 0; i < 10000; ++i) {
        PlatformRandom copy(rng.state());
        copy.step();
        const qint32 n = 1 + i % 1000;
        const qint32 r = rng.random(n);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, n);
        // The draw equals a twin's stepped state times n, shifted right by 32; for n = 1 that is
        // always 0.
        ASSERT_EQ(r, qint32((quint64(copy.state()) * quint64(n)) >> 32));
    }
    // The largest range the test generation draws from.
    PlatformRandom top(0xFFFFFFFEu);
    // Even a state near 2^32 stays below n, since state * n >> 32 is less than n.
    EXPECT_LT(top.random(2147483647), 2147483647);
}

TEST(PlatformRandom, SeedFrom64BitValueXorsItsHalves) {
    struct Case {
        qint64 value;
        quint32 state;
    } cases[] = {
        {0, 0},
        {12345, 12345},
        {-2, 1}, // 0xFFFFFFFE xor 0xFFFFFFFF
        {-1, 0},
        {-12345, 12344},
        {qint64(0x0000000100000000), 1},
        {qint64(0x12345678ABCDEF01), 0x12345678u ^ 0xABCDEF01u},
        {std::numeric_limits<qint64>::min(), 0x80000000u},
        {std::numeric_limits<qint64>::max(), 0x80000000u},
    };
    // For -12345 the low half is 0xFFFFCFC7 and the high half 0xFFFFFFFF, xor 0x3038 = 12344; for
    // the qint64 minimum the halves are 0x80000000 and 0.
    for (const auto& c : cases) {
        PlatformRandom rng(777);
        rng.setSeed64(c.value);
        EXPECT_EQ(rng.state(), c.state) << c.value;
    }
}

TEST(PlatformRandom, RandomizeMixesCounterHalvesAndOneDraw) {
    const qint64 counters[] = {0, 1, 123456789012345LL, -5, std::numeric_limits<qint64>::max()};
    for (qint64 c : counters) {
        PlatformRandom rng(4242);
        PlatformRandom draw(4242);
        // A twin with the same seed shows which draw randomize mixes into the xor of the counter's
        // halves.
        const quint32 r = quint32(draw.random(2147483647));
        rng.randomize(c);
        const quint64 u = quint64(c);
        EXPECT_EQ(rng.state(), quint32(u) ^ quint32(u >> 32) ^ r) << c;
    }
}
