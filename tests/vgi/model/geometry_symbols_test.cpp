/*
 * Tests the planar geometry helpers and the symbol table lookup by calling each free function with
 * fixed inputs and checking both its return value and the out-parameters it fills. The midpoint,
 * drawing-key and symbol-table functions report through reference arguments, so each case seeds
 * those arguments with values no result can have, which shows what gets written and what is left
 * alone. ZnackaExistuje appends attribute ids to a caller-owned list, so the later checks also
 * cover repeated calls on the same list.
 */
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace vgi;

namespace {

// Z plays no part in dist2D: the points below differ by 200 in Z, but their 3-4 offset in X and Y
// still gives 5. angle2D is in radians, counted from +X towards +Y.
TEST(Geometry, DistanceAngleSign) {
    EXPECT_DOUBLE_EQ(dist2D(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(dist2D(TGIS_Point3D{1, 1, 100, 0}, TGIS_Point3D{4, 5, -100, 0}), 5.0);
    EXPECT_DOUBLE_EQ(angle2D(TGIS_Point3D{0, 0}, TGIS_Point3D{0, 1}), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(angle2D(TGIS_Point3D{0, 0}, TGIS_Point3D{-1, 0}), std::numbers::pi);
    EXPECT_EQ(Sign(2.5), 1.0);
    EXPECT_EQ(Sign(-0.1), -1.0);
    EXPECT_EQ(Sign(0.0), 0.0);
    // NaN gives 0, like zero itself, not ±1.
    EXPECT_EQ(Sign(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Each row holds two endpoints, the whole-degree rotation expected and the midpoint; for example
// (0,0) to (-1,1) gives midpoint (-0.5, 0.5) and 135 degrees.
TEST(Geometry, MidpointAndRotation) {
    const struct {
        TGIS_Point3D a, b;
        int32_t degrees;
        double x, y;
    } cases[] = {
        {{0, 0}, {-1, 1}, 135, -0.5, 0.5},
        {{0, 0}, {0, -1}, -90, 0, -0.5},
        {{2, 2, 7}, {4, 2, 9}, 0, 3, 2},
        {{0, 0}, {-1, -0.0001}, -180, -0.5, -0.00005},
        {{0, 0}, {1, std::tan(44.9 * std::numbers::pi / 180)}, 45, 0.5, 0.0}, // rounded, not cut
    };
    for (const auto& c : cases) {
        // The seed values show that X and Y are overwritten, Z is reset to 0 and M (42) survives.
        TGIS_Point3D s{9, 9, 9, 42};
        int32_t otoc = 0;
        UrciStredAUhol(c.a, c.b, s, otoc);
        EXPECT_EQ(otoc, c.degrees);
        EXPECT_DOUBLE_EQ(s.X, c.x);
        // Only the tan(44.9°) row has y 0.0; its midpoint Y is about 0.499, so 0.0 only marks it
        // as unchecked. Its 45 degrees shows that 44.9 is rounded.
        if (c.y != 0.0) {
            EXPECT_DOUBLE_EQ(s.Y, c.y);
        }
        EXPECT_EQ(s.Z, 0.0);
        EXPECT_EQ(s.M, 42.0);
    }
}

// Keys 60-62 select symbol 23, and 460-462 and 467 select 434. Every other key, the gaps between
// them included, yields no symbol.
TEST(Geometry, DrawingKeySymbols) {
    const struct {
        int32_t key;
        int32_t symbol; // -1: none
    } cases[] = {{60, 23},   {61, 23}, {62, 23}, {460, 434}, {461, 434}, {462, 434},
                 {467, 434}, {59, -1}, {63, -1}, {463, -1},  {0, -1},    {-60, -1}};
    for (const auto& c : cases) {
        // create starts true and znak starts at 5, so a rejected key must actively clear create
        // and set znak to -1.
        bool create = true;
        int32_t znak = 5, otocenie = 99;
        TGIS_Point3D stred{7, 7, 7, 7};
        // The vertical segment (0,0)-(0,2) has midpoint (0,1) and a 90-degree rotation. These are
        // what an accepted key must write back.
        urciKresliaciKluc(TGIS_Point3D{0, 0}, TGIS_Point3D{0, 2}, create, znak, c.key, 3, stred, otocenie);
        EXPECT_EQ(znak, c.symbol) << c.key;
        EXPECT_EQ(create, c.symbol >= 0) << c.key;
        if (c.symbol >= 0) {
            EXPECT_EQ(otocenie, 90);
            EXPECT_EQ(stred.X, 0.0);
            EXPECT_EQ(stred.Y, 1.0);
        } else {
            EXPECT_EQ(otocenie, 99); // untouched
            EXPECT_EQ(stred.X, 7.0);
        }
    }
}

// Codes 1-9 run through left, centre and right, and within each through up, down and middle. 0 and
// any code outside 1-9 give Undefined.
TEST(Geometry, TextReferencePoints) {
    using P = TGIS_LabelPosition;
    const P expected[] = {P::Undefined,  P::UpLeft,       P::DownLeft, P::MiddleLeft, P::UpCenter,
                          P::DownCenter, P::MiddleCenter, P::UpRight,  P::DownRight,  P::MiddleRight};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(UrciVztaznyBodVGI(i), expected[i]) << i;
    EXPECT_EQ(UrciVztaznyBodVGI(10), P::Undefined);
    EXPECT_EQ(UrciVztaznyBodVGI(-1), P::Undefined);
}

// Each result is a set with exactly one position. vpos 1, 3 and 0 or 2 select up, down and middle.
// hpos 1 and 4 give centre, 2 gives left, and 0, 3 and 5 give right. vpos 4 or hpos 6 gives UpLeft
// for the whole row or column.
TEST(Geometry, DxfAlignmentPositions) {
    using P = TGIS_LabelPosition;
    // Rows hpos 0-5 and one outside; columns vpos 0, 1, 2, 3 and one outside.
    const P table[7][5] = {
        {P::MiddleRight, P::UpRight, P::MiddleRight, P::DownRight, P::UpLeft},
        {P::MiddleCenter, P::UpCenter, P::MiddleCenter, P::DownCenter, P::UpLeft},
        {P::MiddleLeft, P::UpLeft, P::MiddleLeft, P::DownLeft, P::UpLeft},
        {P::MiddleRight, P::UpRight, P::MiddleRight, P::DownRight, P::UpLeft},
        {P::MiddleCenter, P::UpCenter, P::MiddleCenter, P::DownCenter, P::UpLeft},
        {P::MiddleRight, P::UpRight, P::MiddleRight, P::DownRight, P::UpLeft},
        {P::UpLeft, P::UpLeft, P::UpLeft, P::UpLeft, P::UpLeft},
    };
    const int hpos[7] = {0, 1, 2, 3, 4, 5, 6};
    const int vpos[5] = {0, 1, 2, 3, 4};
    for (int h = 0; h < 7; ++h) {
        for (int v = 0; v < 5; ++v) {
            const TLabelPositionSet set = _get_positions(hpos[h], vpos[v]);
            EXPECT_EQ(set.count(), 1u);
            EXPECT_TRUE(set.test(size_t(table[h][v]))) << h << "," << v;
        }
    }
    // Negative inputs fall back to UpLeft like other out-of-range values.
    EXPECT_TRUE(_get_positions(-1, -1).test(size_t(P::UpLeft)));
}

// Each row gives the drp value, the description, the shape name and the attribute ids expected. 21
// and 113 share the shape name of 1, and -1 shares the row of 0.
TEST(SymbolTable, RowsAndShapeNames) {
    EXPECT_EQ(symbolTableSize(), 257);
    const struct {
        int32_t symbol;
        int32_t drp;
        const char16_t* popis;
        const char* shape;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, 0, u"bod THM", "0-BODTHM", {}},
        {-1, 0, u"bod THM", "0-BODTHM", {}},
        {1, 0, u"bod trig. siete", "1-BODTRIGSIETE", {}},
        {21, 0, u"ohradzujuci mur, spoluvlastnictvo", "1-BODTRIGSIETE", {}},
        {113, 0, u"bod trig. siete", "1-BODTRIGSIETE", {}},
        {23, 0, u"slučka", "23-SLUCKA", {}},
        {28, 3, u"chmelnica", "28-CHMELNICA", {5103}},
        {34, 10, u"les bez rozlíšenia", "34-LES", {5110}},
        {39, 0, u"jednotlivý strom", "39-STROM", {7100, 7180}},
        {313, 0, u"jednotlivý strom", "313-STROM", {7100, 7180}},
        {41, 14, u"cintorín", "41-CINTORIN", {5113, 8020}},
        {45, 13, u"budova murovaná, betónová..", "45-BUDOVA MUROVANA", {5113}},
        {434, 0, u"slučka zmešená o 1/3", "434-SLUCKA ZMENSENA", {}},
        {479, 2, u"orná pôda", "479-ORNA PODA", {5102}},
        {66001, 0, u"silnoprúd VO", "66001-BODTRIGSIETE", {}},
    };
    for (const auto& c : cases) {
        // The seeds differ from every expected value, so each field the lookup fills shows that it
        // was written.
        int32_t drp = -5;
        QString popis = QStringLiteral("old"), shape = QStringLiteral("old");
        TVastorObjektAtributyUMdata ids;
        EXPECT_TRUE(ZnackaExistuje(c.symbol, drp, popis, shape, ids)) << c.symbol;
        EXPECT_EQ(drp, c.drp) << c.symbol;
        EXPECT_EQ(popis, QString::fromUtf16(c.popis)) << c.symbol;
        EXPECT_EQ(shape, QString::fromLatin1(c.shape)) << c.symbol;
        EXPECT_EQ(ids, c.ids) << c.symbol;
    }
}

// An unknown symbol returns false, writes "Error" and "<number>-Error", and leaves drp at 12. It
// appends 8000 to the ids once, keeps the 5113 already there, and does not add 8000 again on a
// second call.
TEST(SymbolTable, UnknownSymbolsAndRepeatedIds) {
    for (int32_t symbol : {7, 2000, -2, 999999}) {
        int32_t drp = 12;
        QString popis = QStringLiteral("old"), shape;
        TVastorObjektAtributyUMdata ids{5113};
        EXPECT_FALSE(ZnackaExistuje(symbol, drp, popis, shape, ids));
        EXPECT_EQ(popis, QStringLiteral("Error"));
        EXPECT_EQ(shape, QString::number(symbol) + QStringLiteral("-Error"));
        EXPECT_EQ(drp, 12);
        EXPECT_EQ(ids, (TVastorObjektAtributyUMdata{5113, 8000}));
        ZnackaExistuje(symbol, drp, popis, shape, ids);
        EXPECT_EQ(ids, (TVastorObjektAtributyUMdata{5113, 8000}));
    }
    int32_t drp = 0;
    QString popis, shape;
    TVastorObjektAtributyUMdata ids;
    // Looking up 41 twice leaves its two ids once each. 45 adds nothing, because its only id,
    // 5113, is already in the list.
    ZnackaExistuje(41, drp, popis, shape, ids);
    ZnackaExistuje(41, drp, popis, shape, ids);
    EXPECT_EQ(ids, (TVastorObjektAtributyUMdata{5113, 8020}));
    ZnackaExistuje(45, drp, popis, shape, ids);
    EXPECT_EQ(ids, (TVastorObjektAtributyUMdata{5113, 8020}));
    // The overload without an id list still reports existence and fills the shape name.
    EXPECT_TRUE(ZnackaExistuje(45, drp, popis, shape));
    EXPECT_FALSE(ZnackaExistuje(7, drp, popis, shape));
    EXPECT_EQ(shape, QStringLiteral("7-Error"));
}

// Every shape name is the symbol number (1 for 21 and 113, 0 for -1) followed by its suffix.
TEST(SymbolTable, ShapeNamesStartWithTheirNumber) {
    // The count of symbols recognised in this range must match symbolTableSize.
    int found = 0;
    for (int32_t symbol = -1; symbol <= 70000; ++symbol) {
        int32_t drp = 0;
        QString popis, shape;
        if (!ZnackaExistuje(symbol, drp, popis, shape))
            continue;
        ++found;
        // The number each shape name is expected to begin with, following the rule in the comment
        // above.
        const int32_t shown = symbol == 21 || symbol == 113 ? 1 : (symbol == -1 ? 0 : symbol);
        EXPECT_TRUE(shape.startsWith(QString::number(shown) + QLatin1Char('-'))) << symbol;
        EXPECT_FALSE(popis.isEmpty()) << symbol;
    }
    EXPECT_EQ(found, 257);
}

} // namespace
