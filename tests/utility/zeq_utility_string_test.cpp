/*
 * Tests txtVyberCast, which copies printable characters from a one-based start until a count is
 * reached, and the start and end values of the string module's shared state.
 */
#include "utility/zeq_utility_string.h"

#include <gtest/gtest.h>

using namespace zeq;

TEST(TxtVyberCast, CopiesPrintableCharactersFromAOneBasedStart) {
    struct Case {
        QString data;
        int zac, poc;
        QString expected;
    };
    // For example, "ab\tcd" from 1 with a count of 3 copies a and b, skips the tab, copies c, and
    // stops once three characters are copied.
    const Case cases[] = {
        {QStringLiteral("ab\tcd"), 1, 3, QStringLiteral("abc")}, // the tab is skipped, not counted
        {QStringLiteral("abcdef"), 2, 3, QStringLiteral("bcd")},
        {QStringLiteral("abcdef"), 1, 0, QStringLiteral("a")}, // the count is tested after a copy
        {QStringLiteral("abcdef"), 3, -5, QStringLiteral("c")},
        {QStringLiteral("\t\tx"), 1, 0, QStringLiteral("x")},
        {QStringLiteral("abc"), 0, 2, QStringLiteral("ab")}, // a start of 0 or less counts as 1
        {QStringLiteral("abc"), -4, 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 4, 2, QString()}, // beyond the end
        {QStringLiteral("abc"), 2, 10, QStringLiteral("bc")},
        {QStringLiteral("\r\n\t"), 1, 5, QString()},
        {QStringLiteral("čšžý"), 2, 2, QStringLiteral("šž")}, // characters, not bytes
        {QString(), 1, 1, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(txtVyberCast(c.data, c.zac, c.poc), c.expected)
            << c.data.toStdString() << " " << c.zac << " " << c.poc;
}

TEST(TxtVyberCast, ModuleVariablesGetTheirStartValuesAndAreCleared) {
    zeq_utility_string::moduleStart();
    // The reference is kept across moduleEnd, so the later checks read the same object after it
    // has been cleared.
    const auto& s = zeq_utility_string::state();
    EXPECT_EQ(s.StrankaIndex, 1);
    EXPECT_EQ(s.StrankaVstupnyText, 1);
    EXPECT_EQ(s.StrankaNazov, QString());
    EXPECT_EQ(s.CommonOddelovac, QStringLiteral(";"));
    EXPECT_EQ(s.CommonChybaString, 0);
    EXPECT_EQ(s.CommonFloat, QStringLiteral("."));
    zeq_utility_string::moduleEnd();
    EXPECT_EQ(s.CommonOddelovac, QString());
    EXPECT_EQ(s.StrankaIndex, 0);
}
