/*
 * Checks the layer registry lookups against tables the fixtures fill: name-to-layer resolution
 * with aliases and with an attribute, the operat code of a layer, row and counter access outside
 * the table, lenient integer parsing, and the special layer list. LayerRegistry fills ten rows
 * before each test, and VgiModelTest clears the registry afterwards, so every case sees only the
 * rows its fixture or body wrote. fillRegistry sets the special layer numbers by matching names,
 * except getLayerOBVODZEQ, which SetUp overwrites after the fill.
 */
#include "registry_fixture.h"
#include "vgi/model/vgi_layers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vgi;

namespace {

// Ten rows. Row 10 repeats row 1's name in lower case with another attribute, so a lookup by name
// alone finds row 1, while a name plus attribute can reach row 10.
class LayerRegistry : public VgiModelTest {
protected:
    void SetUp() override {
        VgiModelTest::SetUp();
        // Row 3 has an empty attribute before its operat code. Rows 4 to 9 give only a name, so
        // their attribute and operat are empty.
        fillRegistry({{1, "KLADPAR", "PARCIS", "KN"},
                      {2, "RUO", "UO", "RU"},
                      {3, "RKN", "", "RK"},
                      {4, "CENOVAMAPA"},
                      {5, "ZNALECKYPOSUDOK"},
                      {6, "TARCHYLINIE", "VB"},
                      {7, "VZFU"},
                      {8, "OBVODZEQ"},
                      {9, "OBVOD"},
                      {10, "kladpar", "CPA", "KC"}});
        // A boundary number unlike its row, to show that the fixed aliases do not read the table.
        gisFileVgiLayers().getLayerOBVODZEQ = 42;
    }
};

// One name-only lookup: the input name, the layer expected back and the value expected in the
// output parameter.
struct NameCase {
    const char* name;
    int32_t layer;
    int32_t parcelValue;
};

// Names match regardless of case. Aliases such as RPS1 to RPS5 and the SZO_ names resolve to the
// layer of their target. The two OBVODZEQ aliases return 42, the number SetUp wrote, not row 8.
// The output parameter is 5, 6 or 2 for the three boundary aliases and 0 everywhere else,
// including unknown and empty names.
TEST_F(LayerRegistry, NameLookupWithAliases) {
    const NameCase cases[] = {
        {"rps3", 2, 0},        {"RPS2", 2, 0},       {"rPs5", 2, 0},
        {"RPS4", 2, 0},        {"RPS1", 3, 0},       {"areal_ceny", 4, 0},
        {"CENOVA_MAPA", 4, 0}, {"ZNALECKYPO", 5, 0}, {"ZnaleckyPosudok", 5, 0},
        {"TARCHY", 6, 0},      {"SZO_KOMU", 7, 0},   {"szo_vodo", 7, 0},
        {"SZO_EKOL", 7, 0},    {"SZO_EROZ", 7, 0},   {"VZO", 7, 0},
        {"projcel", 7, 0},     {"ObvodZeq", 42, 5},  {"ZUOBZEQ", 42, 6},
        {"katuzzeq", 9, 2},    {"KladPar", 1, 0},    {"OBVOD", 9, 0},
        {"NEZNAMA", 0, 0},     {"", 0, 0},           {"RPS6", 0, 0},
    };
    for (const NameCase& c : cases) {
        // -1 is not an expected value in any case, so each check below proves the call wrote the
        // parameter.
        int32_t parcelValue = -1;
        EXPECT_EQ(UrciCisloHladiny(QString::fromUtf8(c.name), parcelValue), c.layer) << c.name;
        EXPECT_EQ(parcelValue, c.parcelValue) << c.name;
    }
}

// One lookup by name and attribute, with the layer expected back.
struct AttributeCase {
    const char* name;
    const char* atribut;
    int32_t layer;
};

// The attribute picks among rows that share a name, regardless of case. KLADPAR with cpa gives row
// 10, kladpar with PARCIS gives row 1, and an empty attribute against rows that all have one gives
// 0. RKN and OBVODZEQ, whose attribute is empty, match only an empty one. Here OBVODZEQ reads row
// 8 rather than 42. ZUOBZEQ gives 42 whatever the attribute, and KATUZZEQ, which the name-only
// lookup sends to 9, gives 0.
TEST_F(LayerRegistry, NameAndAttributeLookup) {
    const AttributeCase cases[] = {
        {"KLADPAR", "cpa", 10}, {"kladpar", "PARCIS", 1},    {"KLADPAR", "", 0},
        {"OBVODZEQ", "", 8},    {"ZUOBZEQ", "whatever", 42}, {"KATUZZEQ", "", 0},
        {"RPS3", "uo", 2},      {"TARCHY", "VB", 6},         {"RKN", "", 3},
        {"RKN", "PARCIS", 0},
    };
    for (const AttributeCase& c : cases)
        EXPECT_EQ(UrciCisloHladiny(QString::fromUtf8(c.name), QString::fromUtf8(c.atribut)), c.layer)
            << c.name << " / " << c.atribut;
}

// Only rows 1 to VKMDataDef_Size are searched. With size 2, RUO in row 3 stays unfound although it
// is stored.
TEST_F(LayerRegistry, LookupConsidersRowsUpToTheSize) {
    fillRegistry({{1, "KLADPAR"}, {2, "BPEJ"}, {3, "RUO"}}, 2);
    int32_t v = 0;
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("BPEJ"), v), 2);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("RUO"), v), 0);
    // A size beyond the table reads no rows that do not exist.
    fillRegistry({{1, "KLADPAR"}}, 500);
    // A size of 500 over a table with entries 0 and 1 still finds row 1, and an unknown name gives
    // 0.
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("KLADPAR"), v), 1);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("NIC"), QString()), 0);
}

// Row 0 exists after the fill and reads as an empty code. Row 10 gives the default XX even though
// its operat is KC, as do numbers below 0 and above 10.
TEST_F(LayerRegistry, OperatCodeStopsBeforeTheLastRow) {
    EXPECT_EQ(getLayerDataOperat(1), QStringLiteral("KN"));
    EXPECT_EQ(getLayerDataOperat(3), QStringLiteral("RK"));
    EXPECT_EQ(getLayerDataOperat(0), QString());
    // The last row can be found by name but has no operat code here.
    int32_t v = 0;
    // Shows that row 10 is reachable before its operat code is checked.
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("kladpar"), QStringLiteral("cpa")), 10);
    EXPECT_EQ(getLayerDataOperat(10), QStringLiteral("XX"));
    EXPECT_EQ(getLayerDataOperat(-1), QStringLiteral("XX"));
    EXPECT_EQ(getLayerDataOperat(11), QStringLiteral("XX"));
    (void)v;
}

// With no rows, every name lookup gives 0, aliases included, in both overloads. The operat default
// is XX, and clear() leaves every special layer number at 0.
TEST_F(VgiModelTest, EmptyRegistryGivesZerosAndDefaults) {
    int32_t v = -1;
    for (const char* name : {"KLADPAR", "RPS3", "AREAL_CENY", "", "OBVODZEQ"}) {
        EXPECT_EQ(UrciCisloHladiny(QString::fromUtf8(name), v), 0) << name;
        EXPECT_EQ(UrciCisloHladiny(QString::fromUtf8(name), QString()), 0) << name;
    }
    EXPECT_EQ(getLayerDataOperat(0), QStringLiteral("XX"));
    // Reads each special number through its member pointer into the layers state.
    for (const SpecialLayer& s : specialLayers())
        EXPECT_EQ(gisFileVgiLayers().*(s.global), 0) << s.name;
}

// layerRow returns one empty row for every number that does not index a stored entry. Here the
// stored indexes are 0 to 3, so -1, 4 and the int32 and int64 extremes all land on the empty row.
TEST_F(VgiModelTest, EveryTableReadOutsideTheRowsGivesTheEmptyRow) {
    fillRegistry({{1, "KLADPAR"}, {3, "BPEJ"}});
    // Marks row 3 so that a read which wrongly landed on it would show uzavretost true.
    gisFileVgiLayers().VKMDataDef[3].uzavretost = true;
    for (int64_t n : {int64_t(-1), int64_t(4), int64_t(1000), int64_t(std::numeric_limits<int32_t>::min()),
                      int64_t(std::numeric_limits<int64_t>::max())}) {
        const TVKMpopis& row = layerRow(n);
        EXPECT_TRUE(row.Nazov.isEmpty()) << n;
        EXPECT_FALSE(row.uzavretost) << n;
        EXPECT_TRUE(row.polygonFarba.isNone() && row.liniaFarba.isNone() && row.znackaFarba.isNone() &&
                    row.textFarba.isNone())
            << n;
        EXPECT_EQ(row.vgiK, 0) << n;
        EXPECT_EQ(row.vgiH, 0.0) << n;
    }
    // layerRowOf reduces the number to its remainder by 1000 before reading. 1003 % 1000 = 3
    // reaches the marked row, while -997 % 1000 stays -997 and gives the empty row.
    EXPECT_TRUE(layerRowOf(3).uzavretost);
    EXPECT_TRUE(layerRowOf(1003).uzavretost);  // the layer of the remainder
    EXPECT_FALSE(layerRowOf(-997).uzavretost); // negative numbers keep their sign
    EXPECT_EQ(layerRow(2).Nazov, QString());   // a gap in the numbering
}

// Each counter array has 1000 entries, indexed by the remainder by 1000. 5 and 1005 both add to
// entry 5, so layerCount(2005) reads 2. Negative numbers neither add nor read.
TEST_F(VgiModelTest, CountersHaveAThousandEntriesAndIgnoreOthers) {
    // Works before any table is loaded.
    addLayerCount(5);
    addLayerCount(1005);
    addLayerCheck(999);
    addLayerCount(-5);
    addLayerCheck(-1);
    EXPECT_EQ(layerCount(5), 2);
    EXPECT_EQ(layerCount(2005), 2);
    EXPECT_EQ(layerCheck(999), 1);
    EXPECT_EQ(layerCount(-5), 0);
    EXPECT_EQ(layerCheck(-1), 0);
    EXPECT_EQ(gisFileVgiLayers().VKMDataCount.size(), 1000u);
    gisFileVgiLayers().VKMDataCount[7] = std::numeric_limits<int32_t>::max();
    addLayerCount(7); // no wrap into negative numbers
    EXPECT_EQ(layerCount(7), std::numeric_limits<int32_t>::max());
}

// Only the ASCII digits at the very start are read. A leading blank or sign gives 0, trailing text
// is dropped, and a value beyond int32 max gives 0 instead of a truncated number.
TEST(LenientIntegers, Int32LeadingDigitsOnly) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12a3", 12},
        {" 7", 0},
        {"-7", 0},
        {"+7", 0},
        {"", 0},
        {"abc", 0},
        {"00012", 12},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"99999999999", 0},
        {"99999999999999999999999999", 0},
        {"0", 0},
        {"42 ", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeqStrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    // Digits of other scripts are no ASCII digits.
    EXPECT_EQ(zeqStrToInt(QStringLiteral("\u0663\u0664")), 0);
}

// The given default comes back when there are no leading digits, when there is a sign, or when the
// value passes int64 max. A parsed 0 is returned as 0, not as the default.
TEST(LenientIntegers, Int64WithDefault) {
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"", 7},
        {"99999999999x", 99999999999LL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", 7},
        {"184467440737095516160", 7},
        {"x1", 7},
        {"0", 0},
        {"-5", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeqStrToInt64(QString::fromUtf8(c.text), 7), c.value) << c.text;
    // Without a default argument the fallback is 0.
    EXPECT_EQ(zeqStrToInt64(QStringLiteral("x")), 0);
}

// Each of the 92 entries pairs a name with a member pointer into GisFileVgiLayersState.
// fillRegistry and the empty-registry test walk this list to set and read the special numbers.
TEST(SpecialLayers, NinetyTwoNamesInDeclarationOrder) {
    const auto& s = specialLayers();
    ASSERT_EQ(s.size(), 92u);
    EXPECT_STREQ(s.front().name, "KLADPAR");
    EXPECT_STREQ(s[1].name, "HRPAR");
    EXPECT_STREQ(s[74].name, "3D");
    EXPECT_STREQ(s.back().name, "SUVYPO");
    EXPECT_EQ(s.front().global, &GisFileVgiLayersState::getLayerKLADPAR);
    EXPECT_EQ(s[18].global, &GisFileVgiLayersState::getLayerBPEJhlbka);
}

} // namespace
