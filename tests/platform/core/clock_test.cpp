/*
 * Checks that the system clock's counter never decreases over a thousand reads and that its time
 * of day stays within one day, and that a fake clock changes only when advanced.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemCounterNeverGoesBack) {
    zeq::Clock& clock = zeq::systemClock();
    qint64 previous = clock.counter();
    for (int i = 0; i < 1000; ++i) {
        const qint64 c = clock.counter();
        ASSERT_GE(c, previous);
        previous = c;
    }
    const qint32 ms = clock.msecsSinceMidnight();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 86400000);
}

TEST(Clock, FakeClockMovesOnlyWhenTold) {
    // The fake starts half a second before midnight with its counter at 1000; 23:59:59.500 is
    // 86399500 ms after midnight.
    zeq::FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 500)), 1000);
    EXPECT_EQ(clock.msecsSinceMidnight(), 86399500);
    EXPECT_EQ(clock.counter(), 1000);
    // 86399500 + 700 = 86400200 ms runs into the next day as 00:00:00.200.
    clock.advance(700); // past midnight
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 200)));
    EXPECT_EQ(clock.msecsSinceMidnight(), 200);
    // The counter is expected to move by a million per millisecond, so 700 ms adds 700000000.
    EXPECT_EQ(clock.counter(), 1000 + 700 * 1000000LL);
}
