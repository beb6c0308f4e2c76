/*
 * Checks that displayText turns CRLF and lone CR into LF, and that formatFloat fills '#', '0' and
 * '.' placeholders with the shared decimal separator. The separator is saved first and restored at
 * the end.
 */
#include "platform/core/format_settings.h"
#include "platform/widgets/display_text.h"

#include <gtest/gtest.h>

TEST(DisplayText, LineBreaksBecomeNewlines) {
    EXPECT_EQ(zeq::displayText("nový\r\ntest"), "nový\ntest");
    EXPECT_EQ(zeq::displayText("a\rb\nc"), "a\nb\nc");
    EXPECT_EQ(zeq::displayText(""), "");
}

TEST(DisplayText, FormatFloatPlaceholders) {
    zeq::FormatSettings& fs = zeq::formatSettings();
    // formatSettings() is shared by all tests, so the separator is put back afterwards.
    const QChar saved = fs.decimalSeparator;
    fs.decimalSeparator = QLatin1Char(',');
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"##0", 0, "0"},
        {"##0", 12, "12"},
        {"##0", 12.6, "13"},
        {"##0", 1234, "1234"},
        {"##0", -3, "-3"},
        {"###.00", 0, ",00"},
        {"###.00", 0.5, ",50"},
        {"###.00", 47.333333, "47,33"},
        {"###.00", 60, "60,00"},
        {"0.0#", 3.14159, "3,14"},
        {"0.0#", 3, "3,0"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"body: ##0 b.", 8, "body: 8 b."},
        {"##0", -0.2, "0"},
    };
    // '#' drops zero digits, so "###.00" of 0 gives ",00". Values round: 12.6 gives 13, and -0.2
    // gives "0" with no sign. Text around the placeholders is kept.
    for (const auto& c : cases)
        EXPECT_EQ(zeq::formatFloat(c.format, c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
    // The same format with '.' as separator gives "1.25".
    fs.decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(zeq::formatFloat("###.00", 1.25), "1.25");
    fs.decimalSeparator = saved;
}
