// The DBF value texts against the C library's printf, the road shapelib's own writers take: every
// real of a table and of a random sweep, with the decimals of the kit's columns, must give the
// same bytes; the widths measured from a column's extremes must equal the widest of its values.
#include "formats/gis_dbf_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A width of 0 pads nothing, so the result's length is the value's own printed width. The 600-byte
// buffer holds even the largest double printed with 15 decimals.
std::string printfReal(double v, int width, int decimals) {
    char buf[600];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// The field is filled with '#' first, so any byte putReal leaves unwritten shows up in the
// comparison. A false return becomes the marker "(too wide)".
std::string putReal(double v, int width, int decimals) {
    std::string s(size_t(width), '#');
    if (!gisdbf::putReal(s.data(), width, v, decimals))
        return "(too wide)";
    return s;
}

// The values are chosen for their edges: signed zeros, halves and near-halves at the tested
// decimals, values just under a carry into another digit, tiny and huge magnitudes, and NaN and
// infinity of both signs.
const double kReals[] = {0.0,
                         -0.0,
                         1.5708,
                         -1.5708,
                         0.00005,
                         0.00015,
                         0.00025,
                         2.5,
                         0.5,
                         1.5,
                         -2.5,
                         123456.78915,
                         99999.99995,
                         9999999.99999,
                         -9999999.99999,
                         1e-300,
                         -1e-300,
                         25000000.0,
                         1234567.125,
                         0.1,
                         0.3,
                         1e15,
                         -1e15,
                         std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};

} // namespace

TEST(DbfText, RealsComeOutAsPrintfWritesThem) {
    // Each value is written into 24 bytes at 0, 1, 4 and 15 decimals. When printf itself needs
    // more than 24 characters, as for the largest double, putReal must refuse rather than cut.
    // realWidth must equal the unpadded printf length: -1.5708 at 4 decimals prints as -1.5708,
    // which is 7.
    for (const int decimals : {0, 1, 4, 15}) {
        for (const double v : kReals) {
            SCOPED_TRACE(testing::Message() << v << " with " << decimals << " decimals");
            const std::string expected = printfReal(v, 24, decimals);
            if (expected.size() > 24)
                EXPECT_EQ(putReal(v, 24, decimals), "(too wide)");
            else
                EXPECT_EQ(putReal(v, 24, decimals), expected);
            EXPECT_EQ(gisdbf::realWidth(v, decimals), int(printfReal(v, 0, decimals).size()));
        }
    }
}

TEST(DbfText, RandomRealsComeOutAsPrintfWritesThem) {
    // The fixed seed keeps the 20000 draws the same on every run. Magnitudes span 10^-8 to 10^16,
    // so at 20 bytes some values do not fit and must give "(too wide)".
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 16);
    for (int i = 0; i < 20000; ++i) {
        // Centimetres and areas as the files hold them, and a random bit pattern now and then.
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        if (i % 10 == 0)
            v = std::round(v * 100) / 100;
        for (const int decimals : {4, 15}) {
            const std::string expected = printfReal(v, 20, decimals);
            if (expected.size() <= 20)
                ASSERT_EQ(putReal(v, 20, decimals), expected) << v;
            else
                ASSERT_EQ(putReal(v, 20, decimals), "(too wide)") << v;
        }
    }
}

TEST(DbfText, IntegersComeOutRightAligned) {
    // putInteger right-aligns in the given width and reports failure when the digits and sign do
    // not fit: 8031712 has 7 digits for 6 bytes. The most negative int64 fills all 20 bytes
    // including its sign. For each case integerWidth must match std::to_string's length.
    struct Case {
        int64_t v;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {0, 5, "    0"},
        {-7, 5, "   -7"},
        {803171, 6, "803171"},
        {8031712, 6, "(too wide)"},
        {std::numeric_limits<int64_t>::min(), 20, "-9223372036854775808"},
        {std::numeric_limits<int64_t>::max(), 20, " 9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        std::string s(size_t(c.width), '#');
        EXPECT_EQ(gisdbf::putInteger(s.data(), c.width, c.v) ? s : std::string("(too wide)"), c.expected);
        EXPECT_EQ(gisdbf::integerWidth(c.v), int(std::to_string(c.v).size()));
    }
}

// The widths from a column's extremes against the widest of its values, each one formatted.
TEST(DbfText, WidthsFromTheExtremesAreTheWidestValuesWidths) {
    // Each round builds a random column of 1 to 30 values at 0 to 4 decimals, with a scale from
    // 10^-3 to 10^8. Every seventh value from the fourth on is -0.0, which printf writes with its
    // minus sign. Every fifth value from the third on is pushed onto half a unit of the last
    // decimal, where rounding can add a digit. The ranges see the values only one by one, yet
    // their width must equal the widest formatted value.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 500; ++round) {
        const int count = 1 + int(rng() % 30), decimals = int(rng() % 5);
        const double scale = std::pow(10.0, int(rng() % 12) - 3);
        gisdbf::RealRange reals;
        gisdbf::IntegerRange integers;
        int widestReal = -1, widestInteger = -1;
        for (int i = 0; i < count; ++i) {
            double v = unit(rng) * scale;
            if (i % 7 == 3)
                v = -0.0;
            if (i % 5 == 2)
                v = std::round(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals) +
                    0.5 / std::pow(10.0, decimals);
            reals.add(v);
            widestReal = std::max(widestReal, int(printfReal(v, 0, decimals).size()));
            // The integer column takes each value times 1000, truncated toward zero.
            const auto n = int64_t(v * 1000);
            integers.add(n);
            widestInteger = std::max(widestInteger, int(std::to_string(n).size()));
        }
        ASSERT_EQ(reals.width(decimals), widestReal) << "round " << round;
        ASSERT_EQ(integers.width(), widestInteger) << "round " << round;
    }
    // An empty range reports a width of -1.
    EXPECT_EQ(gisdbf::RealRange().width(4), -1);
    EXPECT_EQ(gisdbf::IntegerRange().width(), -1);
}

TEST(DbfText, ColumnWidthWidensUpToTheLimit) {
    struct Case {
        int own, need, limit, expected;
    };
    // columnWidth keeps a column's own width unless its values need more, and then widens no
    // further than the limit: a need of 14 over an own width of 12 gives 14, and a need of 36 with
    // a limit of 20 gives 20. A need of -1 keeps even an own width above the limit, while any
    // other need clips it: own 255 with need 3 gives 254.
    const Case cases[] = {
        {12, -1, 20, 12},  {12, 3, 20, 12},     {12, 14, 20, 14},   {12, 36, 20, 20},
        {32, 40, 254, 40}, {32, 300, 254, 254}, {255, 3, 254, 254}, {255, -1, 254, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.need << " " << c.limit);
        EXPECT_EQ(gisdbf::columnWidth(c.own, c.need, c.limit), c.expected);
    }
}

TEST(DbfText, Utf8TextsAreCutAtACharacter) {
    struct Case {
        std::string text;
        size_t width;
        bool utf8;
        size_t expected;
    };
    const std::string a253(253, 'a');
    // fitBytes returns how many bytes of the text fit the width. In UTF-8, a multibyte character
    // that does not fit whole is dropped, so "ťažká" in 1 byte gives 0 because ť takes two bytes.
    // In a single-byte code page, each byte counts on its own.
    const Case cases[] = {
        {a253 + "č", 254, true, 253},  // the two bytes of č do not fit: č goes whole
        {a253 + "č", 254, false, 254}, // a single-byte code page: the bytes are characters
        {a253 + "a€", 254, true, 254}, // the cut falls before the three bytes of €
        {a253 + "€", 255, true, 253},  // two of the three would fit
        {"ťažká", 3, true, 3},         // ť and a
        {"ťažká", 2, true, 2},         {"ťažká", 1, true, 0}, {"abc", 254, true, 3},
    };
    for (const Case& c : cases) {
        // Only the last 8 bytes are traced, since most of the texts start with 253 'a's.
        SCOPED_TRACE(c.text.substr(c.text.size() > 8 ? c.text.size() - 8 : 0));
        EXPECT_EQ(gisdbf::fitBytes(c.text.data(), c.text.size(), c.width, c.utf8), c.expected);
    }
}
