// The DXF layer's reader and its import additions: small hand-written drawings for the P_ rules,
// an ezdxf drawing saved as ASCII and binary (both must read alike), GDAL's reading of the ASCII
// twin for the geometry, and broken files that must fail cleanly.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_dxf.h"
#include "giskit/gis_registry.h"
#include "platform/core/code_page.h"
#include "tests/giskit/giskit_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace {

// An ASCII DXF file of the given pairs: "code", "value", ... inside BLOCKS and ENTITIES sections.
QByteArray asciiDxf(const QStringList& entities, const QStringList& blocks = {},
                    const QStringList& tables = {}) {
    // The sections always come out in the order TABLES, BLOCKS, ENTITIES. An empty table or block
    // list leaves its whole section out. The ENTITIES section and the closing EOF pair are written
    // even when the entity list is empty, so every result is a complete drawing. No HEADER is
    // written; tests that need one prepend it to the bytes.
    QStringList all;
    if (!tables.isEmpty())
        all << "0"
            << "SECTION"
            << "2"
            << "TABLES" << tables << "0"
            << "ENDSEC";
    if (!blocks.isEmpty())
        all << "0"
            << "SECTION"
            << "2"
            << "BLOCKS" << blocks << "0"
            << "ENDSEC";
    all << "0"
        << "SECTION"
        << "2"
        << "ENTITIES" << entities << "0"
        << "ENDSEC"
        << "0"
        << "EOF";
    // Each code and value goes on its own line, and one more newline follows EOF so the last value
    // line is terminated too. Non-ASCII text in a QString comes out as UTF-8; tests that need
    // another code page patch the bytes afterwards.
    return all.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// Returns the full path of the file name inside the temporary directory. QFile's WriteOnly mode
// truncates, so tests that reuse one name, such as "bad.dxf" or "cut.dxf", replace the previous
// content each time. The QFile closes when it goes out of scope, so the bytes are on disk before
// the caller opens the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Open throws EGIS_Exception on a malformed file, as the broken-file tests show, and that
// exception passes straight through here. This helper is therefore only used on drawings that must
// read. The caller owns the returned layer.
std::unique_ptr<TGIS_LayerDXF> openDxf(const QString& path) {
    auto l = std::make_unique<TGIS_LayerDXF>();
    l->setPath(path);
    l->Open();
    return l;
}

// A null variant becomes the text "null" so checks can tell a missing value (P_Q) from an empty
// string (P_E).
QString field(const TGIS_Shape* s, const char* name) {
    const TGIS_Variant v = s->GetField(QLatin1String(name));
    return v.isNull() ? QStringLiteral("null") : v.toString();
}

// Every shape of the layer that is not deleted, empty ones included, in uid order.
std::vector<TGIS_Shape*> allShapes(const TGIS_LayerVector& l) {
    // Uids run from 1 through GetLastUid inclusive, and gaps with no shape are skipped. Many
    // checks index the result (all[0], body[1], front) and so depend on this order being the order
    // of reading.
    std::vector<TGIS_Shape*> r;
    for (int32_t uid = 1; uid <= l.GetLastUid(); ++uid)
        if (TGIS_Shape* s = l.GetShape(uid); s && !s->IsDeleted())
            r.push_back(s);
    return r;
}

// The shapes whose field has the value.
std::vector<TGIS_Shape*> where(const TGIS_LayerVector& l, const char* name, const QString& value) {
    // Compares the text form of the field, so numeric fields match on their printed form, e.g.
    // P_ANGLE "30" or P_KU "null".
    std::vector<TGIS_Shape*> r;
    for (TGIS_Shape* s : allShapes(l))
        if (field(s, name) == value)
            r.push_back(s);
    return r;
}

// Everything a shape holds, as one text line.
QString dumpShape(const TGIS_Shape* s) {
    // The line starts with the numeric shape type and a " hidden" mark, then every field in the
    // layer's field order, then each part after " |". Coordinates use 17 significant digits, which
    // is enough to tell any two doubles apart. Two dumps are therefore equal only when every
    // coordinate is bit-for-bit the same.
    QString r =
        QString::number(int(s->ShapeType())) + (s->IsHidden() ? QStringLiteral(" hidden") : QString());
    const TGIS_LayerVector* l = s->Layer();
    for (int i = 0; i < l->Fields(); ++i)
        r += QLatin1Char(' ') + l->FieldInfo(i).Name + QLatin1Char('=') +
             field(s, l->FieldInfo(i).Name.toLatin1());
    for (const auto& part : s->Parts()) {
        r += QStringLiteral(" |");
        for (const TGIS_Point3D& p : part)
            r += QStringLiteral(" %1,%2,%3").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17).arg(p.Z, 0, 'g', 17);
    }
    return r;
}

// One dump line per shape, in uid order; two layers compare equal only with the same shapes in the
// same order.
QStringList dumpLayer(const TGIS_LayerVector& l) {
    QStringList r;
    for (const TGIS_Shape* s : allShapes(l))
        r << dumpShape(s);
    return r;
}

// Distance of p to the segment a-b in the plane.
double segDistance(const TGIS_Point3D& p, const TGIS_Point3D& a, const TGIS_Point3D& b) {
    // Projects p onto the line through a and b and clamps the parameter t to [0, 1] so the nearest
    // point stays on the segment. A zero-length segment gives t = 0, which is the distance to a. Z
    // is ignored. Example: p (1,1), a (0,0), b (2,0) gives len2 4 and t 0.5, so the nearest point
    // is (1,0) and the distance is 1.
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

using Path = std::vector<TGIS_Point3D>;

// The result starts at 1e300, so an empty path list returns that huge value and any check against
// a small tolerance fails. A one-point path has no segment, so it is measured as a point. Longer
// paths take the smallest distance over their segments.
double distanceToPaths(const TGIS_Point3D& p, const std::vector<Path>& paths) {
    double best = 1e300;
    for (const Path& path : paths) {
        if (path.size() == 1)
            best = std::min(best, std::hypot(p.X - path[0].X, p.Y - path[0].Y));
        for (size_t i = 1; i < path.size(); ++i)
            best = std::min(best, segDistance(p, path[i - 1], path[i]));
    }
    return best;
}

// True when python3 can import ezdxf. The tests that need the generated drawings skip themselves
// otherwise.
bool haveEzdxf() {
    return runPython(QStringLiteral("import ezdxf")).exitCode == 0;
}

} // namespace

// ---- the symbol-number map ---------------------------------------------------------------------

TEST(DxfSymbolMap, EveryListedNumberAndSomeOthers) {
    // Each row is a block number and the symbol number that doNeumap2kokes must return for it.
    // Numbers 0 to 3 expect -1. Several rows, including -7, -1 and 2147483647, expect the input
    // back unchanged.
    struct Case {
        int32_t block, symbol;
    };
    const Case cases[] = {
        {0, -1},
        {1, -1},
        {2, -1},
        {3, -1},
        {4, 4},
        {5, 5},
        {6, 143},
        {7, 7},
        {29, 1},
        {101, 1},
        {209, 1},
        {212, 16},
        {216, 20},
        {218, 23},
        {302, 29},
        {303, 30},
        {304, 31},
        {305, 32},
        {307, 32},
        {1310, 32},
        {306, 34},
        {309, 34},
        {310, 34},
        {308, 37},
        {311, 37},
        {320, 37},
        {312, 39},
        {313, 39},
        {331, 39},
        {332, 39},
        {333, 39},
        {330, 330},
        {334, 334},
        {314, 41},
        {315, 42},
        {317, 44},
        {66502, 44},
        {318, 45},
        {404, 45},
        {321, 421},
        {322, 421},
        {323, 421},
        {324, 324},
        {402, 46},
        {403, 50},
        {408, 51},
        {40901, 51},
        {40902, 51},
        {40903, 40903},
        {409, 52},
        {31801, 52},
        {410, 53},
        {70601, 53},
        {411, 54},
        {412, 54},
        {422, 40},
        {430, 40},
        {524, 97},
        {526, 101},
        {527, 102},
        {530, 109},
        {602, 109},
        {601, 425},
        {604, 201},
        {81702, 201},
        {608, 127},
        {613, 129},
        {614, 130},
        {620, 137},
        {621, 138},
        {630, 154},
        {656, 187},
        {665, 479},
        {666, 202},
        {695, 202},
        {667, 436},
        {691, 108},
        {692, 108},
        {41001, 108},
        {701, 231},
        {81101, 231},
        {702, 226},
        {703, 226},
        {704, 226},
        {705, 705},
        {706, 238},
        {807, 238},
        {708, 233},
        {802, 239},
        {803, 240},
        {805, 240},
        {806, 240},
        {804, 247},
        {811, 247},
        {52001, 247},
        {812, 248},
        {817, 254},
        {81701, 254},
        {829, 833},
        {10501, 5},
        {41101, 3},
        {41201, 55},
        {41202, 253},
        {60101, 111},
        {60401, 111},
        {66501, 260},
        {66503, 66503},
        {105, 105},
        {431, 431},
        {432, 432},
        {433, 433},
        {435, 435},
        {488, 488},
        {489, 489},
        {529, 529},
        {833, 833},
        {-7, -7},
        {-1, -1},
        {2147483647, 2147483647},
    };
    // One unopened layer serves all rows, so the mapping needs no file. SCOPED_TRACE prints the
    // failing block number.
    TGIS_LayerDXF l;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(l.doNeumap2kokes(c.block), c.symbol);
    }
}

// ---- text helpers ------------------------------------------------------------------------------

TEST(DxfTextRules, CleanUpPositionAndShapeNumber) {
    // Expected clean-ups by parse_text. \P turns into <BR> and \L…\l into <U>…</U>. The {\f…;}
    // font group vanishes. A brace group with no semicolon loses only its closing brace, and
    // "x\P;y" keeps only "y".
    struct TextCase {
        const char* in;
        const char* out;
    };
    const TextCase texts[] = {
        {"plain; text", "plain; text"},
        {"{\\fArial|b0;first\\Psecond}", "first<BR>second"},
        {"a\\Lb\\lc", "a<U>b</U>c"},
        {"{no semicolon}", "{no semicolon"},
        {"x\\P;y", "y"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TGIS_LayerDXF::parse_text(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    // h is the horizontal justification (group 72 in text()) and v the vertical one (group 73).
    // The out-of-range pairs (7/0, 0/4) and the negative ones all expect 0. The same codes come
    // back as P_P5 in the import test, e.g. 2/1 gives 1 and 0/3 gives 9.
    struct PosCase {
        int h, v, code;
    };
    const PosCase positions[] = {{0, 0, 6}, {3, 2, 6}, {5, 1, 3},  {0, 3, 9}, {1, 0, 5}, {4, 0, 5},
                                 {4, 1, 2}, {1, 3, 8}, {2, 0, 4},  {2, 2, 4}, {2, 1, 1}, {2, 3, 7},
                                 {7, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {2, -1, 0}};
    for (const PosCase& c : positions) {
        SCOPED_TRACE(testing::Message() << c.h << "/" << c.v);
        EXPECT_EQ(TGIS_LayerDXF::get_zeq_position(c.h, c.v), c.code);
    }
    // The expected numbers: 105 from "Z105A", 12 from "12-3", 1 from "1 BOD", and 0 for "ABC", the
    // empty name and "-5".
    struct NameCase {
        const char* name;
        int32_t number;
    };
    const NameCase names[] = {{"Z105A", 105}, {"12-3", 12}, {"1 BOD", 1}, {"ABC", 0}, {"", 0}, {"-5", 0}};
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TGIS_LayerDXF::shapeSymbolNumber(QString::fromUtf8(c.name)), c.number);
    }
}

TEST(DxfLayer, OptionDefaultsAndRegistration) {
    // A fresh layer's option values, checked before any file is set.
    TGIS_LayerDXF l;
    EXPECT_EQ(l.Presnost(), 2);
    EXPECT_EQ(l.MinimalnaVymera(), 0.5);
    EXPECT_TRUE(l.ForceExportAde());
    EXPECT_FALSE(l.ForceExportTextLayer());
    EXPECT_EQ(l.ForceExportLayer(), 0);
    EXPECT_EQ(l.ForceExportVyber(), 0);
    EXPECT_EQ(l.WGSkonverzia(), 0);
    EXPECT_FALSE(l.ForceParcis());
    EXPECT_FALSE(l.ForceSPM());
    EXPECT_FALSE(l.ForceVytycenie());
    EXPECT_FALSE(l.shpInsertMode);
    // The format module is started only around this check. A path with a .dxf extension must then
    // make GisCreateLayer return a TGIS_LayerDXF.
    giskit::formats::moduleStart();
    std::unique_ptr<TGIS_Layer> made = GisCreateLayer(QStringLiteral("x/plan.dxf"));
    EXPECT_NE(dynamic_cast<TGIS_LayerDXF*>(made.get()), nullptr);
    giskit::formats::moduleEnd();
}

// ---- the import additions on a hand-written drawing -------------------------------------------

namespace {

// Builds an LWPOLYLINE on the layer. Group 90 holds the vertex count and group 70 the flags, where
// bit 1 marks it closed in the DXF standard. Coordinates are written with 17 significant digits so
// that a value like 1e-13 survives the text round trip.
QStringList lw(const char* layer, std::initializer_list<std::pair<double, double>> pts, int flags) {
    QStringList r{"0",  "LWPOLYLINE",          "8", layer, "90", QString::number(pts.size()),
                  "70", QString::number(flags)};
    for (const auto& p : pts)
        r << "10" << QString::number(p.first, 'g', 17) << "20" << QString::number(p.second, 'g', 17);
    return r;
}

// The base point is at the origin, so block coordinates are offsets from the insertion point. The
// ENDBLK pair closes the definition.
QStringList block(const char* name, const QStringList& entities) {
    return QStringList{"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", "0", "20", "0", "30", "0"} +
           entities + QStringList{"0", "ENDBLK", "8", "0"};
}

// An INSERT at (x, y, 0) with rotation in degrees in group 50. No scale groups are written;
// callers append 41/42 when they need them.
QStringList insert(const char* name, const char* layer, double x, double y, double rotation = 0) {
    return {"0",  "INSERT",
            "8",  layer,
            "2",  name,
            "10", QString::number(x),
            "20", QString::number(y),
            "30", "0",
            "50", QString::number(rotation)};
}

// The text sits on layer "T". Its first point is (1,2), its alignment point (3,4) in groups 11/21,
// its height 2.5 and its rotation 30. h and v go to groups 72 and 73, and type lets the same pairs
// be written as another entity kind.
QStringList text(const char* value, int h, int v, const char* type = "TEXT") {
    return {"0",  type,
            "8",  "T",
            "10", "1",
            "20", "2",
            "30", "0",
            "40", "2.5",
            "50", "30",
            "1",  value,
            "72", QString::number(h),
            "73", QString::number(v),
            "11", "3",
            "21", "4",
            "31", "0"};
}

// One drawing for the import checks. It holds a symbol block with a line and a point, single-point
// blocks whose names do or do not start with digits, and an empty block. It also holds two blocks
// that insert each other, texts with each justification, an ATTRIB and closed polylines for the
// closing and cut-out rules. A circle and a SHAPE entity complete it.
QByteArray additionsDrawing() {
    QStringList blocks;
    blocks << block("105", {"0", "LINE", "8", "0", "10",    "0", "20", "0",  "30",  "0",  "11",  "1",  "21",
                            "1", "31",   "0", "0", "POINT", "8", "0",  "10", "0.5", "20", "0.5", "30", "0"});
    blocks << block("0012", {"0", "POINT", "8", "0", "10", "0", "20", "0", "30", "0"});
    blocks << block("3", {"0", "POINT", "8", "0", "10", "0", "20", "0", "30", "0"});
    blocks << block("ABC", {"0", "POINT", "8", "0", "10", "0", "20", "0", "30", "0"});
    blocks << block("EMPTY7", {});
    // A cycle of two blocks through a chain.
    blocks << block("CYA", QStringList{"0", "POINT", "8", "CYC", "10", "1", "20", "1", "30", "0"} +
                               insert("CYB", "0", 10, 0));
    blocks << block("CYB", QStringList{"0", "POINT", "8", "CYC", "10", "2", "20", "2", "30", "0"} +
                               insert("CYA", "0", 10, 0));
    QStringList e;
    // The first entity is a plain LINE on layer 0. PValuesByEntityKind reads its default P_ values
    // through the first shape whose DXF_LAYER is "0".
    e += QStringList{"0", "LINE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "5", "21", "5", "31", "0"};
    e << insert("105", "BODY", 100, 200, 30);
    e << insert("0012", "0", 10, 20);
    e << insert("3", "BODY", 30, 40);
    e << insert("ABC", "BODY", 50, 60);
    e << insert("7EMPTY", "BODY", 5, 6);
    e << text("a", 2, 1) << text("b", 4, 0) << text("c", 7, 0) << text("{\\fArial;x\\Py}", 0, 3);
    e += QStringList{"0", "ATTRIB", "8", "T", "10",  "7", "20",  "8",  "30",
                     "0", "40",     "1", "1", "atr", "2", "TAG", "70", "0"};
    e += QStringList{"0",  "LINE", "8",  "AFTER", "10", "0", "20", "0",
                     "30", "0",    "11", "1",     "21", "0", "31", "0"};
    // P05's last vertex is 0.5 from its first and P13's only 1e-13. The import test expects 5 and
    // 4 points respectively, so only the near-equal end counts as already closed.
    e << lw("P05", {{0, 0}, {10, 0}, {10, 10}, {0, 0.5}}, 1);
    e << lw("P13", {{0, 0}, {10, 0}, {10, 10}, {0, 1e-13}}, 1);
    e << lw("PEMPTY", {}, 1);
    e << lw("P128", {{0, 0}, {10, 0}, {10, 10}}, 128);
    // The areas expected later: KN is 100×100 = 10000 minus the 10×10 KNV inside it, giving 9900.
    // The KNV triangle at 500 is 10·10/2 = 50. KNV5 (100) sits inside KN5 (400) but cuts nothing.
    // knv-1 cuts KN-1 to 9900 and disappears itself.
    e << lw("KN", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
    e << lw("KNV", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 1);
    e << lw("KNV", {{500, 500}, {510, 500}, {510, 510}}, 1);
    e << lw("KNX", {{30, 30}, {40, 30}, {40, 40}, {30, 40}}, 1);
    e << lw("KNV5", {{50, 50}, {60, 50}, {60, 60}, {50, 60}}, 1);
    e << lw("KN5", {{45, 45}, {65, 45}, {65, 65}, {45, 65}}, 1);
    e << lw("KN-1", {{200, 0}, {300, 0}, {300, 100}, {200, 100}}, 1);
    e << lw("knv-1", {{210, 10}, {220, 10}, {220, 20}, {210, 20}}, 1);
    // A circle of radius 1 at the origin; the test expects 90 vertices starting and ending at (1,
    // 0).
    e += QStringList{"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "1"};
    // Inserting CYA starts the two-block cycle; each block must be expanded once on the chain.
    e << insert("CYA", "0", 0, 0);
    // A SHAPE named "12-3" at (1,2,3) with size 4 in group 40 and rotation 5 in group 50. The test
    // expects symbol 12, height 4, elevation 3 and angle 5.
    e += QStringList{"0",  "SHAPE", "8",  "S", "2",  "12-3", "10", "1",
                     "20", "2",     "30", "3", "40", "4",    "50", "5"};
    return asciiDxf(e, blocks);
}

} // namespace

TEST(DxfImport, PValuesByEntityKind) {
    QTemporaryDir dir;
    // The whole drawing is read once here, and every check below looks shapes up by field value.
    auto l = openDxf(writeFile(dir, "a.dxf", additionsDrawing()));

    // A LINE on layer 0 outside any block: the defaults.
    const auto lines = where(*l, "DXF_LAYER", "0");
    ASSERT_FALSE(lines.empty());
    const TGIS_Shape* line = lines.front();
    struct Expect {
        const char* field;
        const char* value;
    };
    const Expect defaults[] = {{"P_KU", "1"},    {"P_HLADINA", "0"}, {"P_KOD", "0"},      {"P_CISLO", "0"},
                               {"P_TEXT", ""},   {"P_TEMP", "0"},    {"P_SYMBOL", "0"},   {"P_TYPE", "0"},
                               {"P_ANGLE", "0"}, {"P_AREA", "0"},    {"P_P1", "0"},       {"P_P5", "0"},
                               {"P_E", ""},      {"P_Q", "null"},    {"DXF_TYPE", "LINE"}};
    for (const Expect& x : defaults) {
        SCOPED_TRACE(x.field);
        EXPECT_EQ(field(line, x.field), QString::fromUtf8(x.value));
    }

    // Symbol points: block 105 on BODY, block 0012 on layer 0 (ZI-0); none for 3, ABC and a
    // name without leading digits.
    const auto symbols = where(*l, "P_TYPE", "3");
    // Three symbol points are expected, in reading order. The first is block 105 on BODY, rotated
    // 30. The second is block 0012 on layer 0, reported as ZI-0 with its leading zeros dropped
    // from the symbol. The third is the SHAPE entity. Blocks "3" and "ABC" get no symbol point.
    QStringList got;
    for (const TGIS_Shape* s : symbols)
        got << field(s, "P_TEXT") + "/" + field(s, "P_SYMBOL") + "/" + field(s, "DXF_LAYER") + "/" +
                   field(s, "P_ANGLE") + "/" + field(s, "DXF_TYPE");
    EXPECT_EQ(got, (QStringList{"105/105/BODY/30/SHAPE", "0012/12/ZI-0/0/SHAPE", "12-3/12/S/5/SHAPE"}));
    // The symbol point stands at the insertion point (100, 200), not at the block's base point.
    EXPECT_EQ(symbols[0]->GetPoint3D(0, 0).X, 100);
    EXPECT_EQ(symbols[0]->GetPoint3D(0, 0).Y, 200);
    // Block 105: its entities are in insert mode and on the insert's layer; the last one is the
    // reference.
    const auto body = where(*l, "DXF_LAYER", "BODY");
    // Six shapes are expected on BODY: the symbol of 105, then its LINE and its closing POINT,
    // which is marked as the reference with P_TYPE 7. After them come the single POINTs of blocks
    // 3 and ABC, and last the symbol point of the insert of "7EMPTY" with P_TYPE 7.
    QStringList bodyKinds;
    for (const TGIS_Shape* s : body)
        bodyKinds << field(s, "DXF_TYPE") + ":" + field(s, "P_TYPE") + ":" + field(s, "P_P1");
    EXPECT_EQ(bodyKinds,
              (QStringList{"SHAPE:3:0", "LINE:0:1", "POINT:7:1", "POINT:7:1", "POINT:7:1", "SHAPE:7:0"}));
    // The block's line is rotated by 30 degrees about the insertion point.
    EXPECT_NEAR(body[1]->GetPoint3D(0, 1).X, 100 + std::cos(75 * M_PI / 180) * std::sqrt(2.0), 1e-9);
    // The empty block "7EMPTY" leaves its symbol point as the reference.
    const auto empty = where(*l, "P_TEXT", "7EMPTY");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(field(empty[0], "P_TYPE"), "7");

    // Texts: position codes, clean-up, angle and height as read.
    struct TextExpect {
        const char* text;
        const char* p5;
    };
    // The expected P_P5 values match get_zeq_position for the same 72/73 pairs: 2/1 gives 1, 4/0
    // gives 5, 7/0 gives 0 and 0/3 gives 9. The last text is found by its cleaned form.
    const TextExpect texts[] = {{"a", "1"}, {"b", "5"}, {"c", "0"}, {"x<BR>y", "9"}};
    for (const TextExpect& x : texts) {
        SCOPED_TRACE(x.text);
        const auto t = where(*l, "P_TEXT", QString::fromUtf8(x.text));
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(field(t[0], "P_P5"), x.p5);
        EXPECT_EQ(field(t[0], "P_TYPE"), "2");
        EXPECT_EQ(field(t[0], "P_ANGLE"), "30");
        EXPECT_EQ(field(t[0], "P_HEIGHT"), "2.5");
        EXPECT_EQ(field(t[0], "P_P1"), "0");
    }
    // Justified texts stand at their alignment point; "c" (h 7) is not justified by the table but
    // its groups are not 0, so the alignment point holds too.
    EXPECT_EQ(where(*l, "P_TEXT", "a")[0]->GetPoint3D(0, 0).X, 3);
    // An ATTRIB is in insert mode; the LINE after it is not.
    EXPECT_EQ(field(where(*l, "P_TEXT", "atr")[0], "P_P1"), "1");
    EXPECT_EQ(field(where(*l, "DXF_LAYER", "AFTER")[0], "P_P1"), "0");

    // Closed lightweight polylines.
    struct LwExpect {
        const char* layer;
        int points;
        TGIS_ShapeType type;
    };
    // Closed LWPOLYLINEs must come out as polygons, P05 with an added closing vertex and PEMPTY
    // with no points. P128 lacks flag bit 1 and stays an open arc.
    const LwExpect polys[] = {{"P05", 5, TGIS_ShapeType::Polygon},
                              {"P13", 4, TGIS_ShapeType::Polygon},
                              {"PEMPTY", 0, TGIS_ShapeType::Polygon},
                              {"P128", 3, TGIS_ShapeType::Arc}};
    for (const LwExpect& x : polys) {
        SCOPED_TRACE(x.layer);
        const auto p = where(*l, "DXF_LAYER", QString::fromUtf8(x.layer));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]->ShapeType(), x.type);
        EXPECT_EQ(p[0]->GetNumPoints(), x.points);
        EXPECT_EQ(field(p[0], "P_KU"), "1");
    }

    // Cut-outs: KN gets a hole, the KNV inside it is gone, the lone KNV stays; KNX and KNV5 are
    // no cut-out layers; knv-1 cuts KN-1.
    struct AreaExpect {
        const char* layer;
        int count;
        double area;
    };
    // The count is the number of shapes left on the layer; knv-1 expects none because its polygon
    // only cuts KN-1. The areas are the worked values from the drawing.
    const AreaExpect areas[] = {{"KN", 1, 9900}, {"KNV", 1, 50},    {"KNX", 1, 100}, {"KNV5", 1, 100},
                                {"KN5", 1, 400}, {"KN-1", 1, 9900}, {"knv-1", 0, 0}};
    for (const AreaExpect& x : areas) {
        SCOPED_TRACE(x.layer);
        const auto p = where(*l, "DXF_LAYER", QString::fromUtf8(x.layer));
        ASSERT_EQ(int(p.size()), x.count);
        if (x.count) {
            EXPECT_NEAR(p[0]->Area(), x.area, 1e-9);
        }
    }

    // A circle of radius 1 at the origin: 90 vertices, first and last at (1, 0).
    const auto circles = where(*l, "DXF_TYPE", "CIRCLE");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0]->GetNumPoints(), 90);
    EXPECT_NEAR(circles[0]->GetPoint3D(0, 0).X, 1, 1e-12);
    EXPECT_NEAR(circles[0]->GetPoint3D(0, 0).Y, 0, 1e-12);
    EXPECT_NEAR(circles[0]->GetPoint3D(0, 89).X, 1, 1e-12);
    EXPECT_NEAR(circles[0]->GetPoint3D(0, 89).Y, 0, 1e-12);
    EXPECT_NEAR(circles[0]->GetPoint3D(0, 22).Y, std::sin(22 * 2 * M_PI / 89), 1e-12);

    // The block cycle CYA -> CYB -> CYA: each block is expanded once on the chain.
    EXPECT_EQ(where(*l, "DXF_LAYER", "CYC").size(), 2u);

    // SHAPE: height, angle and elevation as read.
    const auto shape = where(*l, "DXF_LAYER", "S");
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_EQ(field(shape[0], "P_HEIGHT"), "4");
    EXPECT_EQ(field(shape[0], "DXF_ELEVATION"), "3");
    // The count covers all twelve LWPOLYLINEs read, including the empty one and the cut-out
    // polygons that no longer exist as shapes.
    EXPECT_EQ(l->EntityCounts().at("LWPOLYLINE"), 12);
}

TEST(DxfImport, RotatedAndMirroredCircleKeepsItsRadius) {
    // rotation is in degrees; xscale and yscale go to groups 41 and 42.
    struct Case {
        double rotation, xscale, yscale;
    };
    // The yscale in each case equals xscale in magnitude, which is why the expected radius and
    // centre below use xscale alone.
    const Case cases[] = {{0, 1, 1}, {45, 1, 1}, {30, 1, 1}, {0, -1, 1}, {120, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        QTemporaryDir dir;
        // The scale groups follow the rotation group in the same INSERT.
        QStringList ins = insert("RING", "0", 10, 20, c.rotation);
        ins << "41" << QString::number(c.xscale) << "42" << QString::number(c.yscale);
        auto l = openDxf(writeFile(dir, "c.dxf",
                                   asciiDxf(ins, block("RING", {"0", "CIRCLE", "8", "0", "10", "3", "20", "0",
                                                                "30", "0", "40", "1"}))));
        const auto circles = where(*l, "DXF_TYPE", "CIRCLE");
        ASSERT_EQ(circles.size(), 1u);
        // The block circle's centre (3,0) is scaled and rotated about the insertion point (10,20).
        // For 120° at scale 2 the centre is (10 + 6·cos 120°, 20 + 6·sin 120°) = (7, 25.196) and
        // the radius is 2. For xscale −1 the centre is (7, 20) and the radius 1.
        const double a = c.rotation * M_PI / 180;
        const double cx = 10 + 3 * c.xscale * std::cos(a), cy = 20 + 3 * c.xscale * std::sin(a);
        const double r = std::fabs(c.xscale);
        // Checks every 11th vertex, that is 0, 11, …, 88, or nine points around the ring.
        for (int i = 0; i < 90; i += 11) {
            const TGIS_Point3D p = circles[0]->GetPoint3D(0, i);
            EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), r, 1e-9) << i;
        }
    }
}

TEST(DxfImport, HiddenLayersAndCodePage) {
    QTemporaryDir dir;
    // Three LAYER records. OFF has a negative colour, which marks a layer as off in the DXF
    // standard. FROZEN has bit 1 of group 70 set, the frozen flag. ON is an ordinary layer with
    // colour 5.
    const QStringList tables = {"0",  "TABLE", "2", "LAYER", "0",  "LAYER",  "2",  "OFF", "62", "-3",
                                "70", "0",     "0", "LAYER", "2",  "FROZEN", "62", "4",   "70", "1",
                                "0",  "LAYER", "2", "ON",    "62", "5",      "70", "0",   "0",  "ENDTAB"};
    QStringList e;
    e += QStringList{"0", "LINE", "8", "OFF", "10", "0", "20", "0", "11", "1", "21", "1"};
    e += QStringList{"0", "LINE", "8", "ON", "10", "0", "20", "0", "11", "1", "21", "1"};
    // An ATTRIB on the frozen layer, which must not become a shape.
    e += QStringList{"0", "ATTRIB", "8", "FROZEN", "10", "0", "20", "0", "1", "skryty"};
    e += QStringList{"0", "LINE", "8", "ON", "62", "1", "10", "0", "20", "0", "11", "1", "21", "1"};
    QByteArray bytes = asciiDxf(e, {}, tables);
    // A header in code page 1250 with a Slovak layer name.
    bytes = "0\nSECTION\n2\nHEADER\n9\n$DWGCODEPAGE\n3\nANSI_1250\n0\nENDSEC\n" + bytes;
    // Inserts extended data right after the last LINE's colour group. The data is an application
    // name in group 1001 and three strings in group 1000. The literal is split after \x9a because
    // a hex escape would otherwise also swallow the following 'a', which is a hex digit. The POPIS
    // bytes are in code page 1250 and must decode to the text checked below.
    bytes.replace("8\nON\n62\n1", "8\nON\n62\n1\n1001\nADE\n1000\nPOPIS=\xe8\x9a"
                                  "a\n1000\nP_KU=803\n1000\nP_Z=x");
    auto l = openDxf(writeFile(dir, "h.dxf", bytes));
    // The code page is taken from $DWGCODEPAGE.
    EXPECT_EQ(l->FileCodePage(), 1250);
    const auto all = allShapes(*l);
    // The shapes left are the OFF line, the first ON line and the coloured ON line.
    ASSERT_EQ(all.size(), 3u); // the ATTRIB on the frozen layer is skipped
    EXPECT_TRUE(all[0]->IsHidden());
    EXPECT_FALSE(all[1]->IsHidden());
    // The first ON line has no group 62 and takes colour 5 from its layer record; the last line's
    // own colour 1 wins over the layer.
    EXPECT_EQ(field(all[1], "DXF_COLOR"), "5");
    EXPECT_FALSE(l->shpInsertMode);
    EXPECT_EQ(field(all[2], "DXF_COLOR"), "1");
    EXPECT_EQ(all[2]->Params().Line.Color, GIS_DXF_COLOR[1]);
    // Extended data: a new text field, a P_ value, and a value the field cannot hold left alone.
    EXPECT_EQ(field(all[2], "POPIS"), QString::fromUtf8("čša"));
    EXPECT_EQ(field(all[2], "P_KU"), "803");
    EXPECT_EQ(field(all[2], "P_Z"), "0");
    // Queried in lower case, although the table names the layers in upper case.
    EXPECT_TRUE(l->isHiddenShape(QStringLiteral("frozen")));
    EXPECT_FALSE(l->isHiddenShape(QStringLiteral("on")));
}

TEST(DxfImport, EscapedCharactersAndAlternatingLayers) {
    struct Case {
        const char* layer;
        const char* want; // DXF_LAYER as read
    };
    // Well-formed \U+ sequences with four hex digits are decoded. A short one (\U+01) and one with
    // non-hex digits stay as written. The spelling each line's layer was written with is kept,
    // including "a".
    const Case cases[] = {
        {"ZI-\\U+010C", "ZI-\u010C"}, {"A", "A"}, {"A\\U+01", "A\\U+01"},
        {"B\\U+XYZW", "B\\U+XYZW"},   {"A", "A"}, {"a", "a"},
        {"ZI-\\U+010C", "ZI-\u010C"}, {"0", "0"},
    };
    QStringList e;
    for (const Case& c : cases)
        e += QStringList{"0", "LINE", "8", c.layer, "10", "0", "20", "0", "11", "1", "21", "1"};
    QTemporaryDir dir;
    auto l = openDxf(writeFile(dir, "u.dxf", asciiDxf(e)));
    const auto all = allShapes(*l);
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].layer);
        EXPECT_EQ(field(all[i], "DXF_LAYER"), QString::fromUtf8(cases[i].want));
    }
    // "A" and "a" are one DXF layer.
    QStringList names;
    // Each DXF layer record, written as key=Name. "a" has no record of its own, and the expected
    // list names the five records in this order.
    for (const auto& [key, rec] : l->DxfLayers())
        names << key + QLatin1Char('=') + rec.Name;
    EXPECT_EQ(names.join(QLatin1Char(' ')),
              QString::fromUtf8("0=0 A=A A\\U+01=A\\U+01 B\\U+XYZW=B\\U+XYZW ZI-\u010C=ZI-\u010C"));
}

// ---- broken files ------------------------------------------------------------------------------

TEST(DxfImport, MalformedFilesFailWithThePlace) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int where; // line (ASCII) or byte offset (binary); 0: only that it fails
    };
    // The 22-byte sentinel that opens a binary DXF file.
    const QByteArray bin = QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22);
    // Group codes in binary files are two bytes, low byte first; 310 becomes 0x36, 0x01.
    auto code = [](int c) { return QByteArray(1, char(c & 0xFF)) + QByteArray(1, char(c >> 8)); };
    const Case cases[] = {
        {"code not a number", "0\nSECTION\n2\nENTITIES\nX\nLINE\n", 5},
        {"value not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1.5.3\n", 8},
        {"value not a number in a later entity",
         "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n0\nPOINT\n10\n2\n0\nLINE\n10\n1.5.3\n", 16},
        {"code without value", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10", 7},
        {"section never ends", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n", 0},
        {"block never ends", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n", 0},
        {"nameless section before a section", "0\nSECTION\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 3},
        {"nameless section at the end of the data", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nSECTION\n", 0},
        {"nameless empty section before a section",
         "0\nSECTION\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 3},
        {"nameless section before an entity",
         "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nSECTION\n0\nLINE\n0\nEOF\n", 9},
        {"binary string without end", bin + code(0) + "SECTION", 24},
        {"binary double cut",
         bin + code(0) + QByteArray("SECTION\0", 8) + code(2) + QByteArray("ENTITIES\0", 9) + code(0) +
             QByteArray("LINE\0", 5) + code(10) + QByteArray("\0\0\0", 3),
         22 + 10 + 11 + 7 + 2},
        {"binary chunk past the end",
         bin + code(0) + QByteArray("SECTION\0", 8) + code(2) + QByteArray("ENTITIES\0", 9) + code(0) +
             QByteArray("LINE\0", 5) + code(310) +
             QByteArray("\x40"
                        "abc",
                        4),
         22 + 10 + 11 + 7 + 3},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, "bad.dxf", c.bytes);
        TGIS_LayerDXF l;
        l.setPath(path);
        // Reaching the next line means Open returned without throwing.
        try {
            l.Open();
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            if (c.where) {
                EXPECT_EQ(e.line(), c.where);
            }
            // The message must name the file, and Items must be 0 afterwards, so a failed read
            // leaves no shapes behind.
            EXPECT_TRUE(e.text().contains(path));
        }
        EXPECT_EQ(l.Items(), 0);
    }
}

namespace {

// What a number text of an ASCII file reads as: blanks around it and one "+" dropped, then the whole
// rest as std::from_chars reads it, finite; nullopt for a text that must fail.
std::optional<double> referenceNumber(std::string t) {
    // Blanks, tabs and CR are stripped at both ends, as in "\t42\r".
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r'))
        t.erase(0, 1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.pop_back();
    // Only one '+' is dropped, and from_chars itself accepts a leading '-'. "+-5" therefore reads
    // as −5, while "++5" and "+" fail.
    if (!t.empty() && t.front() == '+')
        t.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole remaining text must be consumed, and the value must parse and be finite. That
    // rejects "0x10" (stops after 0), "1 2", "inf", "nan", and "1e400", which from_chars reports
    // as out of range.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The value of group 10 as the reader reads it; nullopt when it fails (at the value's line).
std::optional<double> readNumber(const std::string& text) {
    const QByteArray bytes = QByteArray("10\n") + QByteArray::fromStdString(text) + '\n';
    TGIS_DxfReader r(bytes, QStringLiteral("n.dxf"));
    TGIS_DxfPair p;
    try {
        EXPECT_TRUE(r.next(p));
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.line(), 2);
        return std::nullopt;
    }
    EXPECT_EQ(p.code, 10);
    return p.number;
}

// The reader and the from_chars reference must agree on whether the text parses, and when it does,
// on the exact double.
void expectSameNumber(const std::string& text) {
    SCOPED_TRACE("value \"" + text + "\"");
    const std::optional<double> want = referenceNumber(text);
    const std::optional<double> got = readNumber(text);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) { // bit for bit: -0 and 0 differ
        EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*want)) << *got << " " << *want;
    }
}

} // namespace

TEST(DxfReader, NumbersReadAsFromCharsReadsThem) {
    // The list includes 9007199254740993, which is 2^53 + 1. It is not representable as a double
    // and must round the same way as from_chars.
    const char* const texts[] = {
        "0",
        "-0",
        "-0.0",
        "10",
        "  -600000.0",
        "-1200000.0 ",
        "\t42\r",
        "+5",
        "+-5",
        "--5",
        "-",
        "+",
        "",
        " ",
        "0.1",
        "0.3",
        "-0.30000000000000004",
        "1.",
        ".5",
        "-.5",
        "5.5.5",
        "1e5",
        "1E-3",
        "1.5e+300",
        "1e400",
        "-1e400",
        "1e-400",
        "inf",
        "nan",
        "0x10",
        "12a",
        "1 2",
        "9007199254740992",
        "9007199254740993",
        "9007199254740993.0",
        "900719925474099.3",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "1.0000000000000000000000001",
        "000000000000000000000012.5",
        "99999999999999999999.5",
        "4.35",
        "2.675",
        "1.0000000000000002",
        "0.1234567890123456",
        "123456.789012345678",
        // The characters just above "9" (and "/" below "0") inside runs of digits.
        "12:4",
        "123;",
        "1<34.5",
        "1.23=",
        "12>4",
        "0.12?4",
        "1234567:9",
        "12/4",
        "1234/",
        "5678.12/4",
    };
    for (const char* t : texts)
        expectSameNumber(t);
    // Coordinates as drawings hold them: up to 17 significant digits, fixed and shortest forms.
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> coord(-2e6, 2e6);
    std::uniform_int_distribution<int> decimals(0, 16);
    for (int i = 0; i < 20000; ++i) {
        // Two independent draws of decimals are taken, one for the scale and one for the printed
        // digits. Dividing by 10^(0..7) yields values from ±2e6 down to about 0.2. An example:
        // −1234567.891 printed with 3 decimals is "-1234567.891".
        const double v = coord(rng) / std::pow(10.0, decimals(rng) % 8);
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals(rng), v);
        expectSameNumber(std::string(buf, size_t(n)));
        // to_chars without a format gives the shortest text that round-trips, which can use an
        // exponent such as "1e-05".
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        expectSameNumber(std::string(buf, r.ptr));
    }
}

TEST(DxfReader, GroupCodesOfEveryForm) {
    struct Case {
        const char* code;
        int32_t want; // INT32_MIN: the file is malformed at line 1
    };
    const Case cases[] = {
        {"1", 1},
        {"  1", 1},
        {"1 ", 1},
        {"001", 1},
        {"+1", 1},
        {"1.0", 1},
        {"1e0", 1},
        {"-0", 0},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", INT32_MIN},
        {"-32769", INT32_MIN},
        {"1.5", INT32_MIN},
        {"x", INT32_MIN},
        {"", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The value line is plain text, so only the code line decides the result.
        const QByteArray bytes = QByteArray(c.code) + "\nVALUE\n";
        TGIS_DxfReader r(bytes, QStringLiteral("c.dxf"));
        TGIS_DxfPair p;
        try {
            // If next succeeds on a case that must fail, the comparison with INT32_MIN fails the
            // test; if it throws, the catch checks that a failure was expected.
            ASSERT_TRUE(r.next(p));
            EXPECT_EQ(p.code, c.want);
        } catch (const EGIS_Exception& e) {
            EXPECT_EQ(c.want, INT32_MIN);
            EXPECT_EQ(e.line(), 1);
        }
    }
}

// ---- an ezdxf drawing, ASCII and binary, against GDAL ------------------------------------------

namespace {

// Uses OGR to print one line per feature: handle|layer|geometry name|parts. Collections are
// flattened recursively into their leaf geometries. Each leaf's points are written as x,y,z with
// 12 decimals, joined by ';', and parts are joined by '/'.
const char* const kGdalDump = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
def pts(g, out):
    if g.GetGeometryCount() > 0:
        for i in range(g.GetGeometryCount()):
            pts(g.GetGeometryRef(i), out)
        return
    out.append(";".join("%.12f,%.12f,%.12f" % g.GetPoint(i) for i in range(g.GetPointCount())))
for f in lyr:
    g = f.GetGeometryRef()
    out = []
    pts(g, out)
    print("%s|%s|%s|%s" % (f.GetField("EntityHandle"), f.GetField("Layer"), g.GetGeometryName(), "/".join(out)))
)PY";

// Prints each modelspace SHAPE as name|layer|x|y|size|rotation with 12 significant digits, the
// same form the test builds from our shapes.
const char* const kShapeDump = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query("SHAPE"):
    print("%s|%s|%.12g|%.12g|%.12g|%.12g" % (e.dxf.name, e.dxf.layer, e.dxf.insert.x, e.dxf.insert.y, e.dxf.size, e.dxf.rotation))
)PY";

// dir is declared first and so is destroyed last; both layers go before their files' directory is
// removed.
struct Twin {
    QTemporaryDir dir;
    std::unique_ptr<TGIS_LayerDXF> ascii, binary;
};

// Runs the fixture script with the temporary directory. The two files it writes are then opened:
// drawing.dxf as ASCII and drawing_bin.dxf as binary. A failing script is recorded with its stderr
// and returns nullptr, which the callers assert against.
std::unique_ptr<Twin> makeTwin() {
    auto t = std::make_unique<Twin>();
    const ProcessResult r = runProcess(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(ZEQ_FIXTURES "/dxf/make_drawing.py"), t->dir.path()});
    if (r.exitCode != 0) {
        ADD_FAILURE() << r.err.toStdString();
        return nullptr;
    }
    t->ascii = openDxf(t->dir.filePath("drawing.dxf"));
    t->binary = openDxf(t->dir.filePath("drawing_bin.dxf"));
    return t;
}

} // namespace

TEST(DxfEzdxf, AsciiAndBinaryReadAlike) {
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    auto t = makeTwin();
    ASSERT_TRUE(t);
    // More than 15 shapes guards against both forms being equally empty.
    EXPECT_GT(t->ascii->Items(), 15);
    // Equal dumps mean the same shapes, flags, field values and bit-identical coordinates in the
    // same order.
    EXPECT_EQ(dumpLayer(*t->ascii), dumpLayer(*t->binary));
    EXPECT_EQ(t->ascii->EntityCounts(), t->binary->EntityCounts());

    // P_ values per kind of entity of the drawing.
    struct Expect {
        const char* key;    // field that finds the shape
        const char* value;  // its value
        const char* checks; // field=value pairs
    };
    // checks are space-separated field=value pairs split on ' ' and '=', so no checked value may
    // contain either character.
    const Expect table[] = {
        {"P_TEXT", "vlavo",
         "P_TYPE=2 P_P5=6 P_ANGLE=30 P_HEIGHT=2 P_P1=0 DXF_LAYER=TEXTY DXF_LABEL=vlavo DXF_LABEL_HEIGHT=2 "
         "DXF_LABEL_ANGLE=30"},
        {"P_TEXT", "stred", "P_TYPE=2 P_P5=5 P_HEIGHT=1.5"},
        {"P_TEXT", "hore vpravo", "P_TYPE=2 P_P5=7"},
        {"P_TEXT", "12/3", "P_TYPE=2 P_P1=1 DXF_TYPE=ATTRIB"},
        {"P_TEXT", "105", "P_TYPE=3 P_SYMBOL=105 P_ANGLE=15 DXF_LAYER=BODY DXF_TYPE=SHAPE"},
        {"P_TEXT", "Z105A", "P_TYPE=3 P_SYMBOL=105 P_ANGLE=10 P_HEIGHT=2 DXF_LAYER=BODY"},
        {"DXF_TYPE", "HATCH", "P_TYPE=6 P_KU=null"},
        {"DXF_LAYER", "KN", "P_TYPE=0 P_KU=1 P_P1=0 P_AREA=0"},
    };
    for (const Expect& x : table) {
        SCOPED_TRACE(x.value);
        const auto found = where(*t->ascii, x.key, QString::fromUtf8(x.value));
        ASSERT_FALSE(found.empty());
        for (const QString& check : QString::fromUtf8(x.checks).split(' ')) {
            const QStringList kv = check.split('=');
            EXPECT_EQ(field(found[0], kv[0].toLatin1()), kv[1]) << kv[0].toStdString();
        }
    }
    // Block 105: line and circle in insert mode, the circle (the last shape) the reference; the
    // nested block's line in insert mode, the outer block's line after the nested insert not.
    QStringList inBlocks;
    // Gathers every shape in insert mode or marked as a block's reference (P_TYPE 7), in reading
    // order.
    for (const TGIS_Shape* s : t->ascii->Loop())
        if (field(s, "P_P1") == "1" || field(s, "P_TYPE") == "7")
            inBlocks << field(s, "DXF_TYPE") + ":" + field(s, "P_TYPE") + ":" + field(s, "P_P1") + ":" +
                            field(s, "DXF_LAYER");
    EXPECT_EQ(inBlocks, (QStringList{"LINE:0:1:BODY", "CIRCLE:7:1:BODY", "ATTRIB:2:1:0", "LINE:7:1:0",
                                     "LINE:7:0:0", "CIRCLE:7:1:LINES"}));
    // The parcel with its hole; the KNV polygon inside it is gone, the lone one stays.
    const auto kn = where(*t->ascii, "DXF_LAYER", "KN");
    ASSERT_EQ(kn.size(), 1u);
    EXPECT_EQ(kn[0]->GetNumParts(), 2);
    EXPECT_NEAR(kn[0]->Area(), 1500, 1e-9);
    EXPECT_EQ(where(*t->ascii, "DXF_LAYER", "KNV").size(), 1u);
    // The text on the layer that is off is not read.
    EXPECT_TRUE(where(*t->ascii, "P_TEXT", "skryty").empty());
}

TEST(DxfEzdxf, ShapeEntitiesAgainstTheDocument) {
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    auto t = makeTwin();
    ASSERT_TRUE(t);
    for (const char* file : {"drawing.dxf", "drawing_bin.dxf"}) {
        SCOPED_TRACE(file);
        // Both files are compared against the same shapes read from the ASCII file, so the binary
        // file must carry the same SHAPE entities as ezdxf sees them. Symbol points named "105"
        // come from a block insert and are excluded.
        const ProcessResult r = runPython(QString::fromLatin1(kShapeDump), {t->dir.filePath(file)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList ours;
        for (const TGIS_Shape* s : t->ascii->Loop())
            if (field(s, "DXF_TYPE") == "SHAPE" && field(s, "P_TEXT") != "105")
                ours << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(field(s, "P_TEXT"), field(s, "DXF_LAYER"))
                            .arg(s->GetPoint3D(0, 0).X, 0, 'g', 12)
                            .arg(s->GetPoint3D(0, 0).Y, 0, 'g', 12)
                            .arg(field(s, "P_HEIGHT"), field(s, "P_ANGLE"));
        EXPECT_EQ(ours, r.out.split('\n', Qt::SkipEmptyParts));
    }
}

TEST(DxfEzdxf, GeometryAgainstGdal) {
    if (!haveEzdxf() || runPython(QStringLiteral("from osgeo import ogr")).exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    auto t = makeTwin();
    ASSERT_TRUE(t);
    const ProcessResult r = runPython(QString::fromLatin1(kGdalDump), {t->dir.filePath("drawing.dxf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Our geometry and GDAL's, as paths.
    std::vector<Path> ours, theirs;
    std::map<QString, std::vector<Path>> theirsByHandle;
    // Each OGR line must split into exactly the four fields printed by the script.
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('|');
        ASSERT_EQ(f.size(), 4);
        if (f[1] == "SKRYTA")
            continue; // we do not read texts of layers that are off
        for (const QString& part : f[3].split('/')) {
            Path p;
            for (const QString& xyz : part.split(';')) {
                const QStringList c = xyz.split(',');
                p.push_back(TGIS_Point3D{c[0].toDouble(), c[1].toDouble(), c[2].toDouble(), 0});
            }
            theirs.push_back(p);
            // Every part is kept in both the full list, used for the distance checks, and the
            // per-handle map, used for the vertex-by-vertex comparison.
            theirsByHandle[f[0]].push_back(p);
        }
    }
    std::map<QString, std::vector<Path>> oursByHandle;
    for (const TGIS_Shape* s : t->ascii->Loop()) {
        if (field(s, "DXF_TYPE") == "SHAPE")
            continue; // GDAL skips SHAPE entities and makes no symbol points
        // Kinds without arcs, which GDAL and we draw alike vertex by vertex.
        static const QStringList straight = {"LINE",  "POINT",  "TEXT",      "ATTRIB",
                                             "SOLID", "3DFACE", "LWPOLYLINE"};
        // Shapes on layer LINES-BULGED are left out of the per-handle map. They still take part in
        // the distance checks.
        const bool exact = straight.contains(field(s, "DXF_TYPE")) && field(s, "DXF_LAYER") != "LINES-BULGED";
        for (const auto& part : s->Parts()) {
            ours.emplace_back(part.begin(), part.end());
            if (exact)
                oursByHandle[field(s, "DXF_HANDLE")].emplace_back(part.begin(), part.end());
        }
    }
    // Every vertex of one lies on the other's drawing, within the sag of a 4 degree arc step.
    for (const Path& p : ours)
        for (const TGIS_Point3D& v : p)
            EXPECT_LT(distanceToPaths(v, theirs), 2e-3) << v.X << " " << v.Y;
    for (const Path& p : theirs)
        for (const TGIS_Point3D& v : p)
            EXPECT_LT(distanceToPaths(v, ours), 2e-3) << v.X << " " << v.Y;
    // Straight entities and points of entities outside blocks agree vertex by vertex, Z included.
    int compared = 0;
    // Only handles present on both sides with the same part count and the same first-part length
    // are compared, and only their first part. The count must reach 8 so that enough entities are
    // actually checked.
    for (const auto& [handle, paths] : oursByHandle) {
        const auto it = theirsByHandle.find(handle);
        if (it == theirsByHandle.end() || it->second.size() != paths.size())
            continue;
        const Path& a = paths.front();
        const Path& b = it->second.front();
        if (a.size() != b.size())
            continue; // arcs are drawn with other steps
        ++compared;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].X, b[i].X, 1e-9) << handle.toStdString();
            EXPECT_NEAR(a[i].Y, b[i].Y, 1e-9) << handle.toStdString();
            EXPECT_NEAR(a[i].Z, b[i].Z, 1e-9) << handle.toStdString();
        }
    }
    EXPECT_GE(compared, 8);
}

TEST(DxfEzdxf, TruncatedCopiesOpenOrFailCleanly) {
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    auto t = makeTwin();
    ASSERT_TRUE(t);
    for (const char* file : {"drawing.dxf", "drawing_bin.dxf"}) {
        QFile f(t->dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // Cuts at 1/24 … 23/24 of the file; a 24000-byte file is cut at 1000, 2000, …, 23000
        // bytes. Each cut overwrites the same cut.dxf.
        for (int k = 1; k < 24; ++k) {
            const qsizetype cut = all.size() * k / 24;
            SCOPED_TRACE(testing::Message() << file << " cut at " << cut);
            const QString path = writeFile(t->dir, "cut.dxf", all.left(cut));
            TGIS_LayerDXF l;
            l.setPath(path);
            try {
                l.Open();
                ADD_FAILURE() << "a cut file opened";
            } catch (const EGIS_Exception& e) {
                // The reported place must fall within the cut. A line number cannot exceed the
                // byte count, and a binary offset must not point past the data.
                EXPECT_GT(e.line(), 0);
                EXPECT_LE(e.line(), cut);
            }
        }
    }
}

TEST(DxfEzdxf, R12DrawingWithABlockCycleReadsAlikeInBothForms) {
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // R12 binary files have one-byte group codes; blocks A and B insert each other.
    const char* const make = R"PY(
import sys, ezdxf
d = ezdxf.new("R12")
m = d.modelspace()
a = d.blocks.new("A"); a.add_blockref("B", (1, 1)); a.add_circle((0, 0), 1)
b = d.blocks.new("B"); b.add_blockref("A", (1, 1)); b.add_line((0, 0), (1, 0))
m.add_blockref("A", (10, 10))
m.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True)
m.add_polyline3d([(0, 0, 1), (1, 0, 2), (1, 1, 3)])
d.saveas(sys.argv[1] + "/r12.dxf")
d.saveas(sys.argv[1] + "/r12_bin.dxf", fmt="bin")
)PY";
    QTemporaryDir dir;
    // The script writes r12.dxf and r12_bin.dxf into the directory it is given.
    ASSERT_EQ(runPython(QString::fromLatin1(make), {dir.path()}).exitCode, 0);
    auto ascii = openDxf(dir.filePath("r12.dxf"));
    auto binary = openDxf(dir.filePath("r12_bin.dxf"));
    EXPECT_EQ(dumpLayer(*ascii), dumpLayer(*binary));
    // A's circle, B's line (inside A), the closed and the 3D polyline; A is not expanded again in B.
    QStringList kinds;
    for (const TGIS_Shape* s : allShapes(*ascii))
        kinds << field(s, "DXF_TYPE") + ":" + QString::number(s->GetNumPoints());
    // B's line is read before A's circle because B's insert comes first in A. The closed 2D
    // polyline has its three vertices plus a closing one, and the 3D polyline keeps its three.
    EXPECT_EQ(kinds, (QStringList{"LINE:2", "CIRCLE:90", "POLYLINE:4", "POLYLINE:3"}));
    const TGIS_Shape* line = allShapes(*ascii).front();
    EXPECT_EQ(line->GetPoint3D(0, 0).X, 11); // (0, 0) of B at (1, 1) of A at (10, 10)
    EXPECT_EQ(line->GetPoint3D(0, 1).Z, 0);
    // The 3D polyline's third vertex keeps Z 3.
    EXPECT_EQ(allShapes(*ascii).back()->GetPoint3D(0, 2).Z, 3);
}

TEST(DxfImport, ShapeLayerNamesGoToTheOutputCodePage) {
    struct Case {
        int out;
        QString expected;
    };
    // The file holds this name in code page 1250. With output code page 852, the expected text is
    // those same bytes decoded as 852.
    const QString name = QString::fromUtf8("Kč");
    const Case cases[] = {{1250, name}, {852, zeq::CodePage::decode(zeq::CodePage::encode(name, 1250), 852)}};
    QTemporaryDir dir;
    QByteArray bytes = "0\nSECTION\n2\nHEADER\n9\n$DWGCODEPAGE\n3\nANSI_1250\n0\nENDSEC\n" +
                       asciiDxf({"0", "SHAPE", "8", "LAYER", "2", "7", "10", "1", "20", "2"});
    // Every occurrence of "LAYER" is replaced, and the only one in these bytes is the SHAPE's
    // layer name.
    bytes.replace("LAYER", zeq::CodePage::encode(name, 1250));
    const QString path = writeFile(dir, "s.dxf", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        TGIS_LayerDXF l;
        // Each case reads the same file with input code page 1250 and only the output code page
        // changed.
        l.setCodePage(1250);
        l.setOutCodePage(c.out);
        l.setPath(path);
        l.Open();
        ASSERT_EQ(l.Items(), 1);
        EXPECT_EQ(field(allShapes(l).front(), "DXF_LAYER"), c.expected);
        // P_SYMBOL is read from the SHAPE name "7".
        EXPECT_EQ(field(allShapes(l).front(), "P_SYMBOL"), "7");
    }
    // The two expectations must differ, otherwise the 852 case could not tell the code pages
    // apart.
    EXPECT_NE(cases[1].expected, name);
}
