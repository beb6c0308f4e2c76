/*
 * Checks the two ways the random start value is stirred: a timer reading is added, or mouse
 * coordinates are added, and the sum is reduced modulo 1073741823 with C++'s signed remainder.
 */
#include "trainer/random_stir.h"

#include <gtest/gtest.h>
#include <limits>

TEST(RandomStir, TimerAddsMillisecondsModulo2To30Minus1) {
    struct Case {
        qint32 start, t, expected;
    } cases[] = {
        {0, 0, 0},       {1073741822, 1, 0}, {1000000000, 86399999, 12658176}, {5, 86399999, 86400004},
        {-100, 30, -70}, // a negative value left by the mouse keeps its sign
    };
    // For example, 1000000000 + 86399999 = 1086399999, and less 1073741823 that gives 12658176;
    // 1073741822 + 1 reaches the modulus and gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(zeq::stirRandomStartByTimer(c.start, c.t), c.expected) << c.start << " + " << c.t;
}

TEST(RandomStir, MouseAddsCoordinatesAndKeepsTheSignOfTheSum) {
    struct Case {
        qint32 start, x, y, expected;
    } cases[] = {
        {0, 10, 20, 30},
        {1073741820, 2, 1, 0},
        {1073741820, 5, 5, 7},
        {5, -20, -3, -18},
        {-1073741822, -1, 0, 0},
        // 32-bit wrap-around before the remainder, as the platform's integers do.
        {std::numeric_limits<qint32>::max(), 1, 0, std::numeric_limits<qint32>::min() % 1073741823},
    };
    // 5 − 20 − 3 = −18 stays negative, and 1073741820 + 5 + 5 = 1073741830 leaves 7.
    for (const auto& c : cases)
        EXPECT_EQ(zeq::stirRandomStartByMouse(c.start, c.x, c.y), c.expected)
            << c.start << " " << c.x << " " << c.y;
}
