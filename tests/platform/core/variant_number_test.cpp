/*
 * Checks isNumberVariant on a table of QVariants, once with BoolIsNumber::No and once with
 * BoolIsNumber::Yes. Integer and floating kinds count as numbers in both modes. Booleans count
 * only when asked to, and text, bytes, the char types, dates, times and an invalid variant count
 * in neither. Each case carries both expected answers, so one loop checks every value in both
 * modes.
 */
#include "platform/core/variant_number.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <gtest/gtest.h>

using namespace zeq;

TEST(VariantNumber, NumberKindsAlwaysBooleansOnlyWhenCountedTextAndDatesNever) {
    struct Case {
        const char* what;
        QVariant value;
        bool withoutBools; // the grid's filter and the sheet's cell kind
        bool withBools;    // the dataset's comparisons and conversions
    };
    // A null variant of a numeric type still counts by its type, not its content: the null long
    // long and null double cases expect true in both modes, and a null bool behaves like true and
    // false.
    const Case cases[] = {
        {"int", QVariant(int(-7)), true, true},
        {"uint", QVariant(uint(7)), true, true},
        {"long long", QVariant(qlonglong(1) << 40), true, true},
        {"unsigned long long", QVariant(qulonglong(1) << 63), true, true},
        {"short", QVariant::fromValue(short(-3)), true, true},
        {"unsigned short", QVariant::fromValue(ushort(3)), true, true},
        {"double", QVariant(2.5), true, true},
        {"float", QVariant(2.5f), true, true},
        {"null long long", QVariant(QMetaType::fromType<qlonglong>()), true, true},
        {"null double", QVariant(QMetaType::fromType<double>()), true, true},
        {"true", QVariant(true), false, true},
        {"false", QVariant(false), false, true},
        {"null bool", QVariant(QMetaType::fromType<bool>()), false, true},
        {"digits as text", QVariant(QStringLiteral("12")), false, false},
        {"null text", QVariant(QMetaType::fromType<QString>()), false, false},
        {"bytes", QVariant(QByteArray("12")), false, false},
        {"char", QVariant::fromValue(char(1)), false, false},
        {"unsigned char", QVariant::fromValue(uchar(1)), false, false},
        {"date", QVariant(QDate(2024, 5, 1)), false, false},
        {"date-time", QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 0))), false, false},
        {"time", QVariant(QTime(8, 0)), false, false},
        {"invalid", QVariant(), false, false},
    };
    for (const Case& c : cases) {
        // Labels both expectations with the case name, so a failure shows which value broke.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isNumberVariant(c.value, BoolIsNumber::No), c.withoutBools);
        EXPECT_EQ(isNumberVariant(c.value, BoolIsNumber::Yes), c.withBools);
    }
}
