// Number texts, file names, value conversions and the tokenizer.
#include "giskit/gis_kit.h"
#include "giskit/gis_registry.h"
#include "giskit/gis_tokenizer.h"
#include "giskit/gis_utils.h"
#include "giskit/gis_variant.h"

#include "giskit_test_util.h"

#include <gtest/gtest.h>

// Fifteen significant digits hide the sum's rounding. 123456789012345 has fifteen digits and stays
// plain, while 1e15 has sixteen and takes an exponent. 0.0001 stays plain while 0.00001 does not.
TEST(DotFloat, ShortestFormWithFifteenDigits) {
    const std::pair<double, const char*> cases[] = {
        {0.1 + 0.2, "0.3"},   {-0.0, "0"},
        {1e20, "1E20"},       {1e-7, "1E-7"},
        {0.0001, "0.0001"},   {0.00001, "1E-5"},
        {123.456, "123.456"}, {-1200000.25, "-1200000.25"},
        {1e15, "1E15"},       {123456789012345.0, "123456789012345"},
        {2.5, "2.5"},         {100, "100"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(DotFloatToStr(v), QLatin1String(text)) << text;
    // A comma is read as the decimal separator.
    EXPECT_DOUBLE_EQ(DotStrToFloat(QStringLiteral("12,5")), 12.5);
    // Spaces around the number are dropped.
    EXPECT_DOUBLE_EQ(DotStrToFloat(QStringLiteral(" -1.5e3 ")), -1500.0);
    EXPECT_DOUBLE_EQ(DotStrToFloat(QStringLiteral("+7")), 7.0);
    // Empty text, trailing letters, a second dot, "inf" and hex all throw instead of reading part
    // of the text.
    for (const char* bad : {"", "abc", "1.2.3", "12a", "inf", "0x10"})
        EXPECT_THROW(DotStrToFloat(QString::fromLatin1(bad)), EGIS_Exception) << bad;
}

TEST(FileNames, TemporaryAndBackupNames) {
    // The temporary name appends "~tmp" to the whole name. The backup name puts "~" at the front
    // of the extension.
    EXPECT_EQ(GetTemporaryName(QStringLiteral("a.vgi")), QStringLiteral("a.vgi~tmp"));
    EXPECT_EQ(GetBackupName(QStringLiteral("d/a.vgi")), QStringLiteral("d/a.~vgi"));
    // A dot in the directory is not an extension, so "~" follows a new dot after the file name.
    EXPECT_EQ(GetBackupName(QStringLiteral("d.x/a")), QStringLiteral("d.x/a.~"));
}

TEST(Variant, ConversionRules) {
    EXPECT_EQ(TGIS_Variant::Null().toInt32(), 0);
    EXPECT_EQ(TGIS_Variant::Null().toFloat(), 0.0);
    EXPECT_EQ(TGIS_Variant::Null().toString(), QString());
    EXPECT_FALSE(TGIS_Variant::Null().toBool());
    // Halves round to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and -2.5 becomes -2.
    EXPECT_EQ(TGIS_Variant(2.5).toInt32(), 2);
    EXPECT_EQ(TGIS_Variant(3.5).toInt32(), 4);
    EXPECT_EQ(TGIS_Variant(-1.5708).toInt32(), -2);
    EXPECT_EQ(TGIS_Variant(-2.5).toInt32(), -2);
    EXPECT_EQ(TGIS_Variant(true).toString(), QStringLiteral("1"));
    EXPECT_EQ(TGIS_Variant(false).toString(), QStringLiteral("0"));
    EXPECT_EQ(TGIS_Variant(QStringLiteral(" 12 ")).toInt32(), 12);
    // A default variant is not null: converting it throws, while null converts to 0.
    EXPECT_THROW(TGIS_Variant().toInt32(), EGIS_Exception);
    EXPECT_THROW(TGIS_Variant(QStringLiteral("x")).toFloat(), EGIS_Exception);
    // 3000000000 exceeds the int32 range, so the conversion throws instead of wrapping.
    EXPECT_THROW(TGIS_Variant(int64_t(3000000000LL)).toInt32(), EGIS_Exception);
}

// Placeholders inside the path are not expanded again. A template without placeholders gets the
// path after a space, and an empty path adds nothing.
TEST(GisException, PathAndLineFillTheTemplateOnce) {
    struct Case {
        const char* tmpl;
        const char* path;
        int line;
        const char* expected;
    };
    const Case cases[] = {
        {"súbor %s, riadok %d", "/a/%d/%s.vgi", 5, "súbor /a/%d/%s.vgi, riadok 5"},
        {"riadok %d, súbor %s", "/a/%s%d.vgi", 7, "riadok 7, súbor /a/%s%d.vgi"},
        {"chyba %d", "", 3, "chyba 3"},
        {"chyba", "/a/%d", 3, "chyba /a/%d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        const EGIS_Exception e(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.path), c.line);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.expected));
    }
}

// Runs of separators collapse, and no empty token is kept at the ends. Double quotes keep a
// separator inside a token, and a doubled quote inside them yields one quote mark. Single quotes
// around a whole token are removed but do not protect a space. An empty pair of quotes gives an
// empty token.
TEST(Tokenizer, SplitsAsTheVgiReaderExpects) {
    struct Case {
        const char* text;
        const char* separators;
        QStringList result;
    };
    const Case cases[] = {
        {"  &L P  1.0\t2.0  ", " \t", {"&L", "P", "1.0", "2.0"}},
        {"TEXT='Nová ulica'", "=", {"TEXT", "Nová ulica"}},
        {"A = B", "=", {"A", "B"}},
        {"A==B", "=", {"A", "B"}},
        {"\"a b\" c", " ", {"a b", "c"}},
        {"'a b' c", " ", {"'a", "b'", "c"}},
        {"X=\"say \"\"hi\"\"\"", "=", {"X", "say \"hi\""}},
        {"X=''", "=", {"X", ""}},
        {"", " ", {}},
        {"a=", "=", {"a"}},
    };
    // One tokenizer serves every case; each Execute must replace Result entirely for the exact
    // comparisons to hold.
    TGIS_Tokenizer t;
    for (const Case& c : cases) {
        t.Execute(QString::fromUtf8(c.text), QString::fromLatin1(c.separators));
        EXPECT_EQ(t.Result, c.result) << c.text;
    }
}
