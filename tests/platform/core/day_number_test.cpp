/*
 * Pins how a day number (days from 1899-12-30, with the fraction as time of day) turns into ISO
 * text and back, including negative values, the date range limits and values as a database driver
 * hands them over.
 */
#include "platform/core/day_number.h"

#include <gtest/gtest.h>

using namespace zeq;

TEST(DayNumber, TextFollowsTheIntegralPartAndTheAbsoluteFraction) {
    struct Case {
        double value;
        const char* text;
    };
    // For -1.25 the integral part -1 gives 1899-12-29 and the absolute fraction 0.25 gives 06:00,
    // not 18:00 of the day before; a quarter of a millisecond short of 2.0 rounds up to
    // 1900-01-01.
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00.000"},       {1.5, "1899-12-31 12:00:00.000"},
        {45000.75, "2023-03-15 18:00:00.000"},  {-0.5, "1899-12-30 12:00:00.000"},
        {-1.25, "1899-12-29 06:00:00.000"},     {2.0 - 1.0 / 86400000.0 / 4, "1900-01-01 00:00:00.000"},
        {-693593.0, "0001-01-01 00:00:00.000"}, {2958465.5, "9999-12-31 12:00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayNumberToIsoText(c.value), QLatin1String(c.text)) << c.value;
    // 3000000 lies past 2958465, which is 9999-12-31, so it is refused like NaN.
    EXPECT_THROW(dayNumberToIsoText(3000000.0), std::invalid_argument);
    EXPECT_THROW(dayNumberToIsoText(std::nan("")), std::invalid_argument);
}

TEST(DayNumber, ReadingAcceptsIsoTextRealDayNumbersAndDriverValues) {
    struct Case {
        QVariant stored;
        std::optional<double> value;
    };
    // A time alone counts from day zero, so 18:00 reads as 0.75; ".5" after the seconds reads as
    // 500 ms; impossible dates, hours past 23, words and empty input give no value.
    const Case cases[] = {
        {QStringLiteral("1899-12-30 00:00:00.000"), 0.0},
        {QStringLiteral("2023-03-15 18:00:00.000"), 45000.75},
        {QStringLiteral("2023-03-15T18:00"), 45000.75},
        {QStringLiteral("2023-03-15"), 45000.0},
        {QStringLiteral("1899-12-29 06:00:00.000"), -1.25},
        {QStringLiteral("2023-03-15 18:00:00.5"), 45000.75 + 500.0 / 86400000.0},
        {QVariant(45000.75), 45000.75},
        {QVariant(-0.5), -0.5},
        {QStringLiteral("45000.25"), 45000.25},
        {QVariant(QDate(2023, 3, 15)), 45000.0},
        {QVariant(QDateTime(QDate(2023, 3, 15), QTime(18, 0))), 45000.75},
        {QStringLiteral("18:00:00"), 0.75}, // a time of day alone, as a TIME column holds it
        {QStringLiteral("6:00"), 0.25},
        {QVariant(QTime(18, 0)), 0.75},
        {QStringLiteral("25:00:00"), std::nullopt},
        {QStringLiteral("2023-02-30"), std::nullopt},
        {QStringLiteral("včera"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = parseDayNumber(c.stored);
        // Presence is asserted first so the comparison never dereferences an empty optional.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.stored.toString().toStdString();
        if (v) {
            // A tolerance of 1e-9 days is under a tenth of a millisecond, tight enough to catch a
            // lost millisecond.
            EXPECT_NEAR(*v, *c.value, 1e-9) << c.stored.toString().toStdString();
        }
    }
}
