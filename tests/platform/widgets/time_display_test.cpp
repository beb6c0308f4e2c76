#include "platform/widgets/time_display.h"

#include <gtest/gtest.h>

TEST(TimeDisplay, ShowsHoursWithoutWrappingAndTheLengthOfNegativeDurations) {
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
    display.setDays(-83.0 / 86400.0); // a stored test length: start minus end
    EXPECT_EQ(display.text(), "0:01:23");
    EXPECT_EQ(display.milliseconds(), -83000);
    display.setDays(1.5);
    EXPECT_EQ(display.text(), "36:00:00");
    display.clear();
    EXPECT_EQ(display.text(), "0:00:00");
}
