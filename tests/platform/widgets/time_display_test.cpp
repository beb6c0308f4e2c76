/*
 * Tests a read-only duration display. It shows milliseconds as H:MM:SS, with hours running past 24
 * and negative values shown by their magnitude. It also rounds fractional days to the millisecond
 * and clamps huge stored values without overflow.
 */
#include "platform/widgets/time_display.h"

#include <gtest/gtest.h>
#include <limits>

TEST(TimeDisplay, ShowsHoursWithoutWrappingAndTheLengthOfNegativeDurations) {
    // Seconds are truncated: 999 ms shows 0:00:00, and -3723999 ms shows 1:02:03 (3723 s).
    struct Case {
        qint64 ms;
        const char* text;
    } cases[] = {{0, "0:00:00"},         {999, "0:00:00"},       {61000, "0:01:01"},  {3723000, "1:02:03"},
                 {86399999, "23:59:59"}, {90000000, "25:00:00"}, {-83000, "0:01:23"}, {-3723999, "1:02:03"}};
    zeq::TimeDisplay display;
    for (const auto& c : cases) {
        display.setMilliseconds(c.ms);
        EXPECT_EQ(display.text(), c.text) << c.ms;
    }
    EXPECT_TRUE(display.isReadOnly());
}

TEST(TimeDisplay, DayFractionsAreRoundedToTheMillisecond) {
    zeq::TimeDisplay display;
    // -83/86400 days times 86400000 is not exact in floating point; rounding to the millisecond
    // yields -83000.
    display.setDays(-83.0 / 86400.0); // a stored test length: start minus end
    EXPECT_EQ(display.text(), "0:01:23");
    EXPECT_EQ(display.milliseconds(), -83000);
    display.setDays(1.5);
    EXPECT_EQ(display.text(), "36:00:00");
    display.clear();
    EXPECT_EQ(display.text(), "0:00:00");
}

TEST(TimeDisplay, OutOfRangeStoredDurationsShowWithoutOverflow) {
    // A results file may hold any REAL in its duration column; no value may overflow the conversion.
    const double huge[] = {1e300, -1e300, 1e15, -1e15};
    for (double days : huge) {
        // 1e300 days lies far outside qint64, yet the converted value must keep the sign of the
        // input.
        const qint64 ms = zeq::TimeDisplay::daysToMilliseconds(days);
        EXPECT_EQ(ms < 0, days < 0) << days;
        EXPECT_FALSE(zeq::TimeDisplay::formatDuration(ms).startsWith(QLatin1Char('-'))) << days;
    }
    // qint64 min has no positive counterpart, so its magnitude is expected to show the same text
    // as max.
    EXPECT_EQ(zeq::TimeDisplay::formatDuration(std::numeric_limits<qint64>::min()),
              zeq::TimeDisplay::formatDuration(std::numeric_limits<qint64>::max()));
}
