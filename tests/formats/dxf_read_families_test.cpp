// The DXF reader's larger entity families against ezdxf's and GDAL's reading of drawings ezdxf
// writes here: HATCH boundaries with circular and elliptic arc edges of either direction, polyface
// meshes and spline-fit POLYLINEs; and the reader's errors and counts where a drawing overflows or
// its blocks pass the limits.
#include "formats/gis_layer_dxf.h"
#include "tests/giskit/giskit_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

bool haveOracles() {
    return runPython(QStringLiteral("import ezdxf\nfrom osgeo import ogr")).exitCode == 0;
}

QString fieldText(const TGIS_Shape* s, const char* name) {
    return s->GetField(QLatin1String(name)).toString();
}

// The shape's rings as WKT, for GDAL's validity test.
QString wkt(const TGIS_Shape* s) {
    QStringList rings;
    for (const auto& part : s->Parts()) {
        QStringList pts;
        for (const TGIS_Point3D& p : part)
            pts << QStringLiteral("%1 %2").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17);
        rings << QLatin1Char('(') + pts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("POLYGON (") + rings.join(QLatin1String(", ")) + QLatin1Char(')');
}

// A drawing that an ezdxf script writes (its first argument the path), read by the layer, and what
// an oracle script prints about it.
struct Drawing {
    QTemporaryDir dir;
    QString path;
    TGIS_LayerDXF layer;

    // False, with the script's error added as a failure, when the drawing is not made.
    bool make(const char* script, const char* name) {
        path = dir.filePath(QLatin1String(name));
        const ProcessResult made = runPython(QString::fromLatin1(script), {path});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        if (made.exitCode != 0)
            return false;
        layer.setPath(path);
        layer.Open();
        return true;
    }
    // The lines the oracle prints (none, with a failure, when it fails).
    QStringList oracle(const char* script) const {
        const ProcessResult r = runPython(QString::fromLatin1(script), {path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.exitCode == 0 ? r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }
};

QString writeText(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Squares of 10 m with one side an arc edge that bulges out, boundaries written in both turning
// senses with arcs of both directions (two of them arcs whose direction runs against their
// boundary's, which both readers join by their ends), and elliptic segments whose start and end angles
// are not the ellipse's parameters. Each hatch on a layer of its name.
const char* const kHatches = R"PY(
import sys, math, ezdxf
d = ezdxf.new("R2010"); m = d.modelspace()
def path(name):
    h = m.add_hatch(dxfattribs={"layer": name}); h.set_solid_fill(); return h.paths.add_edge_path()
def ccw_square(name, edge):
    p = path(name); p.add_line((0, 0), (10, 0)); edge(p); p.add_line((10, 10), (0, 10)); p.add_line((0, 10), (0, 0))
def cw_square(name, edge):
    p = path(name); p.add_line((0, 0), (0, 10)); p.add_line((0, 10), (10, 10)); edge(p); p.add_line((10, 0), (0, 0))
ccw_square("ARC-CCW", lambda p: p.add_arc((10, 5), 5, 270, 90, ccw=True))
cw_square("ARC-CW", lambda p: p.add_arc((10, 5), 5, 270, 90, ccw=False))
ccw_square("ARC-CW-AGAINST-RING", lambda p: p.add_arc((10, 5), 5, 270, 90, ccw=False))
p = path("ARC-FIRST-AGAINST-RING"); p.add_arc((10, 5), 5, 270, 90, ccw=False)
p.add_line((10, 10), (0, 10)); p.add_line((0, 10), (0, 0)); p.add_line((0, 0), (10, 0))
p = path("ARC-CW-QUARTER"); p.add_line((0, 0), (0, 10)); p.add_line((0, 10), (10, 10))
p.add_arc((10, 0), 10, 0, 90, ccw=False); p.add_line((20, 0), (0, 0))
ccw_square("ELLIPSE-CCW", lambda p: p.add_ellipse((10, 5), (0, 5), 0.4, 180, 360, ccw=True))
cw_square("ELLIPSE-CW", lambda p: p.add_ellipse((10, 5), (0, 5), 0.4, 180, 360, ccw=False))
def at(c, major, ratio, deg):
    a = math.radians(deg); t = math.atan2(math.sin(a) / ratio, math.cos(a))
    return (c[0] + major[0] * math.cos(t) - major[1] * ratio * math.sin(t),
            c[1] + major[1] * math.cos(t) + major[0] * ratio * math.sin(t))
for name, c, major, ratio, s, e, ccw in [
        ("ELLIPSE-ANGLES", (40, 0), (6, 0), 0.5, 30, 150, True),
        ("ELLIPSE-ROTATED", (60, 10), (4, 3), 0.5, 200, 60, True),
        ("ELLIPSE-ROTATED-CW", (80, 10), (4, 3), 0.3, 20, 110, False)]:
    p = path(name); p.add_ellipse(c, major, ratio, s, e, ccw=ccw)
    a, b = (at(c, major, ratio, e), at(c, major, ratio, s)) if ccw else (at(c, major, ratio, s), at(c, major, ratio, e))
    p.add_line(a, b)
d.saveas(sys.argv[1])
)PY";

// Per hatch layer: ezdxf's area, GDAL's area and validity; then the validity of each WKT of argv[2:].
const char* const kHatchOracles = R"PY(
import sys
from osgeo import ogr
import ezdxf
from ezdxf import path as ep
def area(v): return abs(sum(v[i].x * v[i - 1].y - v[i - 1].x * v[i].y for i in range(len(v))) / 2)
ds = ogr.Open(sys.argv[1])
gdal = {f.GetField("Layer"): f.GetGeometryRef().Clone() for f in ds.GetLayer(0)}
for e in ezdxf.readfile(sys.argv[1]).modelspace().query("HATCH"):
    ez = sum(area(list(p.flattening(0.0005))) for p in ep.from_hatch(e))
    g = gdal[e.dxf.layer]
    print("%s %.3f %.3f %s" % (e.dxf.layer, ez, g.GetArea(), g.IsValid()))
for w in sys.argv[2:]:
    print("ours", ogr.CreateGeometryFromWkt(w).IsValid())
)PY";

} // namespace

TEST(DxfHatchEdges, AreasAndValidityAsEzdxfAndGdalReadThem) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hatches.dxf"));
    const ProcessResult made = runPython(QString::fromLatin1(kHatches), {path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    TGIS_LayerDXF l;
    l.setPath(path);
    l.Open();
    std::map<QString, const TGIS_Shape*> ours;
    QStringList wkts, order;
    for (const TGIS_Shape* s : l.Loop()) {
        ours[fieldText(s, "DXF_LAYER")] = s;
        wkts << wkt(s);
        order << fieldText(s, "DXF_LAYER");
    }
    const ProcessResult r = runPython(QString::fromLatin1(kHatchOracles), QStringList{path} + wkts);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 * order.size()) << r.out.toStdString();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '));
        SCOPED_TRACE(f[0].toStdString());
        ASSERT_TRUE(ours.count(f[0]));
        const TGIS_Shape* s = ours[f[0]];
        EXPECT_EQ(s->ShapeType(), TGIS_ShapeType::Polygon);
        EXPECT_EQ(s->GetNumParts(), 1);
        EXPECT_EQ(f[3], QStringLiteral("True")); // GDAL's own ring is valid
        EXPECT_NEAR(s->Area(), f[1].toDouble(), 0.1) << "ezdxf";
        EXPECT_NEAR(s->Area(), f[2].toDouble(), 0.1) << "GDAL";
        EXPECT_EQ(lines[order.size() + order.indexOf(f[0])], QStringLiteral("ours True"))
            << wkts[i].toStdString();
    }
}

namespace {

// A polyface mesh of a square, a triangle and a quadrilateral face (sharing vertices, with Z), and a
// spline-fit POLYLINE with its frame (control) vertices and its fitted vertices.
const char* const kPolylines = R"PY(
import sys, ezdxf
d = ezdxf.new("R2000"); m = d.modelspace()
pf = m.add_polyface(dxfattribs={"layer": "MESH"})
pf.append_face([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)])
pf.append_face([(10, 0, 0), (20, 0, 0), (20, 10, 5)])
pf.append_face([(20, 0, 0), (30, 0, 0), (30, 10, 0), (20, 10, 5)])
pl = m.add_polyline2d([(0, 20), (5, 25), (10, 20), (15, 25)], dxfattribs={"layer": "SPLINED", "flags": 4})
for v in pl.vertices:
    v.dxf.flags = 16
for x, y in [(0, 20), (2, 22), (5, 23), (8, 21), (10, 21), (15, 25)]:
    pl.append_vertex((x, y), dxfattribs={"flags": 8})
d.saveas(sys.argv[1])
)PY";

// GDAL's geometry of each layer: one line per ring or line, "x,y,z" points separated by blanks.
const char* const kGdalRings = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
def rings(g, layer):
    if g.GetGeometryCount() > 0:
        for i in range(g.GetGeometryCount()):
            rings(g.GetGeometryRef(i), layer)
        return
    print(layer, " ".join("%.9g,%.9g,%.9g" % g.GetPoint(i) for i in range(g.GetPointCount())))
for f in ds.GetLayer(0):
    rings(f.GetGeometryRef(), f.GetField("Layer"))
)PY";

} // namespace

TEST(DxfPolylines, PolyfaceFacesAndSplineFitVerticesAsGdalReadsThem) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("polylines.dxf"));
    const ProcessResult made = runPython(QString::fromLatin1(kPolylines), {path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const ProcessResult r = runPython(QString::fromLatin1(kGdalRings), {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    TGIS_LayerDXF l;
    l.setPath(path);
    l.Open();
    QStringList ours;
    for (const TGIS_Shape* s : l.Loop())
        for (const auto& part : s->Parts()) {
            QStringList pts;
            for (const TGIS_Point3D& p : part)
                pts << QStringLiteral("%1,%2,%3").arg(p.X, 0, 'g', 9).arg(p.Y, 0, 'g', 9).arg(p.Z, 0, 'g', 9);
            ours << fieldText(s, "DXF_LAYER") + QLatin1Char(' ') + pts.join(QLatin1Char(' '));
        }
    // Every face with all its vertices (closed), the splined line by its fitted vertices alone.
    EXPECT_EQ(ours, r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    EXPECT_EQ(ours.size(), 4);
}

TEST(DxfImport, ComputedNonFiniteCoordinateIsTheFilesErrorAtItsLine) {
    // Numbers that are finite in the file and overflow through an arc or a block's matrix.
    struct Case {
        const char* what;
        QByteArray text;
        int64_t line; // of the entity's "0" line
    } const cases[] = {
        {"circle", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n1e308\n20\n0\n40\n1e308\n0\nENDSEC\n0\nEOF\n", 5},
        {"arc whose angles are a sweep beyond the doubles",
         "0\nSECTION\n2\nENTITIES\n0\nARC\n10\n0\n20\n0\n40\n1\n50\n-1.7e308\n51\n1."
         "7e308\n0\nENDSEC\n0\nEOF\n",
         5},
        {"ellipse whose parameters are a sweep beyond the doubles",
         "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n10\n0\n20\n0\n11\n1\n21\n0\n40\n0.5\n41\n-1.7e308\n42\n"
         "1.7e308\n0\nENDSEC\n0\nEOF\n",
         5},
        {"scaled block",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n10\n1e300\n11\n1\n0\nENDBLK\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n41\n1e300\n0\nENDSEC\n0\nEOF\n",
         9},
        {"symbol point of a numbered block in a scaled block",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nINSERT\n2\n105\n10\n1e300\n0\nENDBLK\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n41\n1e300\n0\nENDSEC\n0\nEOF\n",
         9},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerDXF l;
        l.setPath(writeText(dir, "inf.dxf", c.text));
        try {
            l.Open();
            ADD_FAILURE() << "opened";
        } catch (const EGIS_Exception& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.text().contains(l.Path())) << e.text().toStdString();
        }
        EXPECT_EQ(l.Items(), 0);
    }
}

TEST(DxfImport, BlockLimitsCountTheEntitiesTheyCut) {
    // Block A holds a line and inserts B, B a line and C, C two lines; the drawing inserts A twice.
    const QByteArray blocks = "0\nSECTION\n2\nBLOCKS\n"
                              "0\nBLOCK\n2\nA\n0\nLINE\n11\n1\n0\nINSERT\n2\nB\n0\nENDBLK\n"
                              "0\nBLOCK\n2\nB\n0\nLINE\n11\n2\n0\nINSERT\n2\nC\n0\nENDBLK\n"
                              "0\nBLOCK\n2\nC\n0\nLINE\n11\n3\n0\nLINE\n11\n4\n0\nENDBLK\n0\nENDSEC\n";
    const QByteArray entities =
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n0\nINSERT\n2\nA\n0\nENDSEC\n0\nEOF\n";
    struct Case {
        const char* what;
        int32_t depth;
        int64_t expanded;
        int64_t items, cutByDepth, cutByCount;
    } const cases[] = {
        {"no limit reached", 64, 1000000, 8, 0, 0},
        {"C is too deep", 2, 1000000, 4, 4, 0},
        // A full expansion gives 12 block entities: A's line and insert, B's line and insert, C's two
        // lines, twice; what is not read of them is counted.
        {"B is too deep", 1, 1000000, 2, 8, 0},
        // A's line and insert, B's line; then B's insert with C's two lines, and the second A whole.
        {"three entities", 64, 3, 2, 0, 9},
    };
    QTemporaryDir dir;
    const QString path = writeText(dir, "nested.dxf", blocks + entities);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerDXF l;
        l.MaxBlockDepth = c.depth;
        l.MaxExpandedEntities = c.expanded;
        l.setPath(path);
        l.Open();
        EXPECT_EQ(l.Items(), c.items);
        EXPECT_EQ(l.blockCuts().depth, c.cutByDepth);
        EXPECT_EQ(l.blockCuts().expanded, c.cutByCount);
    }
}

TEST(DxfPolylines, PolyfaceIndexOfAnyIntegerIsACornerOrLeftOut) {
    // Three vertices; faces with the extreme int32 values beside valid (and invisible, negative)
    // indices: a corner that names no vertex is left out, a face left with fewer than three goes.
    const QByteArray text = "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n70\n64\n"
                            "0\nVERTEX\n70\n192\n10\n0\n20\n0\n"
                            "0\nVERTEX\n70\n192\n10\n4\n20\n0\n"
                            "0\nVERTEX\n70\n192\n10\n0\n20\n3\n"
                            "0\nVERTEX\n70\n128\n71\n1\n72\n-2\n73\n3\n74\n-2147483648\n"
                            "0\nVERTEX\n70\n128\n71\n-2147483648\n72\n2147483647\n73\n1\n74\n2\n"
                            "0\nVERTEX\n70\n128\n71\n-2147483649\n72\n1e300\n73\n-3\n74\n2\n"
                            "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    TGIS_LayerDXF l;
    l.setPath(writeText(dir, "faces.dxf", text));
    l.Open();
    ASSERT_EQ(l.Items(), 1);
    const TGIS_Shape* s = *l.Loop().begin();
    ASSERT_EQ(s->GetNumParts(), 1);
    EXPECT_EQ(s->Parts()[0].size(), 4u);
    EXPECT_DOUBLE_EQ(s->Area(), 6);
}

// A degree that no int holds (a SPLINE's 71, a hatch spline edge's 94) is settled like any other
// that does not fit its points, without a cast the language leaves undefined (sanitizer build).
TEST(DxfSplines, ADegreeNoIntegerHoldsIsSettled) {
    const QByteArray text = "0\nSECTION\n2\nENTITIES\n"
                            "0\nSPLINE\n70\n8\n71\n1e300\n72\n0\n73\n3\n"
                            "10\n0\n20\n0\n10\n5\n20\n5\n10\n10\n20\n0\n"
                            "0\nHATCH\n70\n1\n91\n1\n92\n0\n93\n2\n"
                            "72\n4\n94\n-1e300\n73\n0\n74\n0\n95\n0\n96\n3\n"
                            "10\n0\n20\n0\n10\n5\n20\n5\n10\n10\n20\n0\n"
                            "72\n1\n10\n10\n20\n0\n11\n0\n21\n0\n"
                            "0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    TGIS_LayerDXF l;
    l.setPath(writeText(dir, "degrees.dxf", text));
    l.Open();
    EXPECT_EQ(l.Items(), 2);
}

// Integer groups (flags, colours, alignments, edge types) whose text no 32-bit integer holds: each
// entity is read as with the nearest integer, without a cast the language leaves undefined
// (sanitizer build).
TEST(DxfIntegerGroups, ValuesNoIntegerHoldsAreRead) {
    const QByteArray text =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
        "0\nLAYER\n2\nA\n62\n1e300\n70\n-1e300\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nPOINT\n8\nA\n62\n-1e300\n10\n1\n20\n2\n"
        "0\nTEXT\n8\nA\n10\n0\n20\n0\n40\n1\n1\nabc\n72\n1e300\n73\n-1e300\n11\n1\n21\n1\n"
        "0\nMLINE\n71\n1e300\n11\n0\n21\n0\n11\n5\n21\n0\n11\n5\n21\n5\n"
        "0\nLWPOLYLINE\n90\n3\n70\n1e300\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n4\n"
        "0\nPOLYLINE\n66\n1\n70\n-1e300\n10\n0\n20\n0\n"
        "0\nVERTEX\n70\n1e300\n10\n0\n20\n0\n0\nVERTEX\n10\n3\n20\n0\n"
        "0\nVERTEX\n10\n3\n20\n3\n0\nSEQEND\n"
        "0\nHATCH\n70\n1e300\n91\n2\n"
        "92\n1e300\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n10\n6\n20\n0\n10\n6\n20\n6\n"
        "92\n0\n93\n1\n72\n-1e300\n10\n0\n20\n0\n11\n1\n21\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    TGIS_LayerDXF l;
    l.setPath(writeText(dir, "integers.dxf", text));
    l.Open();
    EXPECT_EQ(l.Items(), 6);
    // What the nearest integers mean: 1e300 has every flag bit (closed), -1e300 none but the sign
    // (open); the point's colour is out of range and so its layer's, itself the nearest integer.
    const struct {
        const char* type;
        TGIS_ShapeType shape;
        size_t points;
        const char* color;
    } expected[] = {{"POINT", TGIS_ShapeType::Point, 1, "2147483647"},
                    {"TEXT", TGIS_ShapeType::Point, 1, "2147483647"},
                    {"MLINE", TGIS_ShapeType::Arc, 4, "7"},
                    {"LWPOLYLINE", TGIS_ShapeType::Polygon, 4, "7"},
                    {"POLYLINE", TGIS_ShapeType::Arc, 2, "7"},
                    {"HATCH", TGIS_ShapeType::Polygon, 4, "7"}};
    size_t k = 0;
    for (const TGIS_Shape* sh : l.Loop()) {
        ASSERT_LT(k, std::size(expected));
        const auto& e = expected[k++];
        SCOPED_TRACE(e.type);
        EXPECT_EQ(fieldText(sh, "DXF_TYPE"), QLatin1String(e.type));
        EXPECT_EQ(sh->ShapeType(), e.shape);
        ASSERT_EQ(sh->GetNumParts(), 1);
        EXPECT_EQ(sh->Parts()[0].size(), e.points);
        EXPECT_EQ(fieldText(sh, "DXF_COLOR"), QLatin1String(e.color));
    }
}

namespace {

// Three hatches (a polyline path with a bulge, an edge path with an arc, two paths: a square with a
// square hole) in an R2000 drawing that ends with a SECTION without a name right before EOF, as
// some writers leave it.
const char* const kTrailingSection = R"PY(
import sys, ezdxf
d = ezdxf.new("R2000"); m = d.modelspace()
h = m.add_hatch(dxfattribs={"layer": "H1"}); h.set_solid_fill()
h.paths.add_polyline_path([(0, 0, 0), (10, 0, 0.5), (10, 10, 0), (0, 10, 0)], is_closed=True)
h = m.add_hatch(dxfattribs={"layer": "H2"}); h.set_solid_fill()
p = h.paths.add_edge_path(); p.add_line((20, 0), (30, 0)); p.add_arc((30, 5), 5, 270, 90)
p.add_line((30, 10), (20, 10)); p.add_line((20, 10), (20, 0))
h = m.add_hatch(dxfattribs={"layer": "H3"}); h.set_solid_fill()
h.paths.add_polyline_path([(40, 0), (50, 0), (50, 10), (40, 10)], is_closed=True)
h.paths.add_polyline_path([(42, 2), (48, 2), (48, 8), (42, 8)], is_closed=True)
d.saveas(sys.argv[1])
text = open(sys.argv[1]).read().rstrip()
assert text.endswith("EOF")
open(sys.argv[2], "w").write(text[:-3] + "SECTION\n  0\nEOF\n")
open(sys.argv[3], "w").write(text[:-3] + "SECTION\n  0\nENDSEC\n  0\nEOF\n")
)PY";

// Layer and area of each hatch by GDAL in the file of argv[1], then by ezdxf in the drawing of
// argv[2] (ezdxf's readers, the recovering one too, refuse the nameless section).
const char* const kHatchAreas = R"PY(
import sys, ezdxf
from osgeo import ogr
from ezdxf import path as ep
def area(v): return abs(sum(v[i].x * v[i - 1].y - v[i - 1].x * v[i].y for i in range(len(v))) / 2)
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    print("gdal", f.GetField("Layer"), "%.3f" % f.GetGeometryRef().GetArea())
for e in ezdxf.readfile(sys.argv[2]).modelspace().query("HATCH"):
    a = [area(list(p.flattening(0.0005))) for p in ep.from_hatch(e)]
    print("ezdxf", e.dxf.layer, "%.3f" % (a[0] - sum(a[1:])))
)PY";

} // namespace

TEST(DxfImport, NamelessSectionBeforeEofIsPassedOver) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.dxf"));
    const QStringList paths = {dir.filePath(QStringLiteral("hatch.dxf")),
                               dir.filePath(QStringLiteral("hatch-endsec.dxf"))};
    const ProcessResult made = runPython(QString::fromLatin1(kTrailingSection), QStringList{plain} + paths);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ProcessResult r = runPython(QString::fromLatin1(kHatchAreas), {path, plain});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        TGIS_LayerDXF l;
        l.setPath(path);
        l.Open();
        QStringList ours;
        for (const TGIS_Shape* s : l.Loop())
            ours << fieldText(s, "DXF_LAYER") + QStringLiteral(" %1").arg(s->Area(), 0, 'f', 3);
        QStringList gdal, ezdxf;
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            (line.startsWith(QLatin1String("gdal ")) ? gdal : ezdxf) << line.section(QLatin1Char(' '), 1);
        ASSERT_EQ(ours.size(), 3);
        ASSERT_EQ(gdal.size(), 3);
        ASSERT_EQ(ezdxf.size(), 3);
        const auto area = [](const QString& t) { return t.section(QLatin1Char(' '), 1).toDouble(); };
        for (qsizetype i = 0; i < 3; ++i) {
            SCOPED_TRACE(ours[i].toStdString());
            EXPECT_EQ(ours[i].section(QLatin1Char(' '), 0, 0), gdal[i].section(QLatin1Char(' '), 0, 0));
            EXPECT_NEAR(area(ours[i]), area(gdal[i]), 0.1);
            EXPECT_NEAR(area(ours[i]), area(ezdxf[i]), 0.1);
        }
        std::printf("ours:  %s\nGDAL:  %s\nezdxf: %s\n", qPrintable(ours.join(QLatin1String(", "))),
                    qPrintable(gdal.join(QLatin1String(", "))), qPrintable(ezdxf.join(QLatin1String(", "))));
    }
}

namespace {

// An ALIGNED and a FIT text (ezdxf writes their rotation as 0), a centred and a right-aligned
// rotated one; each on a layer of its name.
const char* const kAlignedTexts = R"PY(
import sys, ezdxf
from ezdxf.enums import TextEntityAlignment as A
d = ezdxf.new("R2000"); m = d.modelspace()
m.add_text("zarovnany", dxfattribs={"layer": "ALIGNED", "height": 2.0}).set_placement((10, 20), (40, 60), align=A.ALIGNED)
m.add_text("vyplneny", dxfattribs={"layer": "FIT", "height": 1.5}).set_placement((5, 5), (25, 5), align=A.FIT)
m.add_text("stred", dxfattribs={"layer": "MIDDLE", "height": 1.5, "rotation": 30}).set_placement((50, 50), align=A.MIDDLE_CENTER)
m.add_text("vpravo", dxfattribs={"layer": "RIGHT", "height": 1, "rotation": -20}).set_placement((70, 10), align=A.RIGHT)
d.saveas(sys.argv[1])
)PY";

// GDAL's point of each text and ezdxf's first and second alignment points.
const char* const kTextOracles = R"PY(
import sys, ezdxf
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    g = f.GetGeometryRef()
    print("gdal", f.GetField("Layer"), "%.6g %.6g" % (g.GetX(), g.GetY()))
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    a, b = e.dxf.insert, e.dxf.get("align_point", e.dxf.insert)
    print("ezdxf", e.dxf.layer, "%.6g %.6g %.6g %.6g" % (a.x, a.y, b.x, b.y))
)PY";

} // namespace

TEST(DxfImport, AlignedAndFitTextsBeginAtTheirFirstPoint) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    Drawing d;
    ASSERT_TRUE(d.make(kAlignedTexts, "texts.dxf"));
    const QStringList lines = d.oracle(kTextOracles);
    std::map<QString, QString> gdal;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("gdal ")))
            gdal[line.section(QLatin1Char(' '), 1, 1)] = line.section(QLatin1Char(' '), 2);
    struct Case {
        const char* layer;
        double angle; // P_ANGLE and the label's angle
        int position; // P_P5
    } const cases[] = {
        {"ALIGNED", std::atan2(40.0, 30.0) * 180 / 3.14159265358979323846, 6},
        {"FIT", 0, 6},
        {"MIDDLE", 30, 5},
        {"RIGHT", -20, 4},
    };
    std::map<QString, const TGIS_Shape*> ours;
    for (const TGIS_Shape* s : d.layer.Loop())
        ours[fieldText(s, "DXF_LAYER")] = s;
    ASSERT_EQ(ours.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const TGIS_Shape* s = ours[QLatin1String(c.layer)];
        ASSERT_TRUE(s);
        const TGIS_Point3D p = s->Parts()[0][0];
        EXPECT_EQ(QStringLiteral("%1 %2").arg(p.X, 0, 'g', 6).arg(p.Y, 0, 'g', 6),
                  gdal[QLatin1String(c.layer)]);
        EXPECT_NEAR(s->GetField(QStringLiteral("P_ANGLE")).toFloat(), c.angle, 1e-4);
        EXPECT_NEAR(s->GetField(QStringLiteral("DXF_LABEL_ANGLE")).toFloat(), c.angle, 1e-9);
        EXPECT_EQ(s->GetField(QStringLiteral("P_P5")).toFloat(), c.position);
    }
    std::printf("%s\n", qPrintable(lines.join(QLatin1Char('\n'))));
}

TEST(DxfImport, BlockLimitsCountAllThatAFullExpansionGives) {
    // Block L0 holds ten lines, each Lk ten references of L(k-1) (L2 as two rows of five); the
    // drawing inserts L6 once: 11111110 block entities in all.
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nL0\n";
    for (int i = 0; i < 10; ++i)
        text += "0\nLINE\n11\n" + QByteArray::number(i + 1) + "\n";
    text += "0\nENDBLK\n";
    for (int k = 1; k <= 6; ++k) {
        text += "0\nBLOCK\n2\nL" + QByteArray::number(k) + "\n";
        if (k == 2)
            text += "0\nINSERT\n2\nL1\n70\n5\n71\n2\n44\n1\n45\n1\n";
        else
            for (int i = 0; i < 10; ++i)
                text += "0\nINSERT\n2\nL" + QByteArray::number(k - 1) + "\n";
        text += "0\nENDBLK\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nL6\n0\nENDSEC\n0\nEOF\n";
    const int64_t all = 11111110;
    QTemporaryDir dir;
    const QString path = writeText(dir, "bomb.dxf", text);
    struct Case {
        const char* what;
        int32_t depth;
        int64_t expanded;
        int64_t cutByDepth, cutByCount;
    } const cases[] = {
        {"count", 64, 1000, 0, all - 1000},
        // L6 to L3 are read; the 10^4 references to L2 are cut, each with its ten copies of L1
        // and their 1100 block entities.
        {"depth", 4, 100000000, 10000 * (10 + 10 * 110), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerDXF l;
        l.MaxBlockDepth = c.depth;
        l.MaxExpandedEntities = c.expanded;
        l.setPath(path);
        l.Open();
        EXPECT_EQ(l.blockCuts().depth, c.cutByDepth);
        EXPECT_EQ(l.blockCuts().expanded, c.cutByCount);
        EXPECT_TRUE(l.blockCuts().exact);
    }
}

namespace {

// An array insert of block 105 (a 2 x 1 rectangle, base point (1, 1)): 3 rows, 2 columns, row
// spacing 4, column spacing 6, rotated by 30 degrees and scaled by 2 along X.
const char* const kMinsert = R"PY(
import sys, ezdxf
d = ezdxf.new("R2000"); m = d.modelspace()
b = d.blocks.new(name="105", base_point=(1, 1))
b.add_lwpolyline([(0, 0), (2, 0), (2, 1), (0, 1)], close=True)
ref = m.add_blockref("105", (100, 50), dxfattribs={"rotation": 30, "layer": "POLE", "xscale": 2})
ref.grid(size=(3, 2), spacing=(4, 6))
d.saveas(sys.argv[1])
)PY";

// The centres of the rectangles by GDAL, then by ezdxf's expansion with the copies' insertion points.
const char* const kMinsertOracles = R"PY(
import sys, ezdxf
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    e = f.GetGeometryRef().GetEnvelope()
    print("gdal %.6f %.6f" % ((e[0] + e[1]) / 2, (e[2] + e[3]) / 2))
for ins in ezdxf.readfile(sys.argv[1]).modelspace().query("INSERT"):
    for copy in ins.multi_insert():
        for e in copy.virtual_entities():
            v = list(e.vertices_in_wcs())
            print("ezdxf %.6f %.6f" % ((min(p.x for p in v) + max(p.x for p in v)) / 2,
                                       (min(p.y for p in v) + max(p.y for p in v)) / 2))
        print("insert %.6f %.6f" % (copy.dxf.insert.x, copy.dxf.insert.y))
)PY";

} // namespace

TEST(DxfImport, ArrayInsertGivesEachCopyAsGdalAndEzdxfPlaceThem) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    Drawing d;
    ASSERT_TRUE(d.make(kMinsert, "minsert.dxf"));
    QStringList gdal, ezdxf, inserts;
    for (const QString& line : d.oracle(kMinsertOracles)) {
        const QString rest = line.section(QLatin1Char(' '), 1);
        (line.startsWith(QLatin1String("gdal"))    ? gdal
         : line.startsWith(QLatin1String("ezdxf")) ? ezdxf
                                                   : inserts)
            << rest;
    }
    QStringList rectangles, symbols;
    for (const TGIS_Shape* s : d.layer.Loop()) {
        const TGIS_Extent e = s->Extent();
        const QString centre = QStringLiteral("%1 %2")
                                   .arg((e.XMin + e.XMax) / 2, 0, 'f', 6)
                                   .arg((e.YMin + e.YMax) / 2, 0, 'f', 6);
        if (s->ShapeType() == TGIS_ShapeType::Point) {
            EXPECT_EQ(fieldText(s, "P_SYMBOL"), QStringLiteral("105"));
            symbols << centre;
        } else {
            EXPECT_EQ(fieldText(s, "P_TYPE"), QStringLiteral("7")); // the last shape of each copy
            rectangles << centre;
        }
    }
    EXPECT_EQ(rectangles.size(), 6);
    EXPECT_EQ(rectangles, gdal);
    EXPECT_EQ(rectangles, ezdxf);
    EXPECT_EQ(symbols, inserts);
    std::printf("ours:  %s\nGDAL:  %s\nezdxf: %s\nsymbol points: %s\n",
                qPrintable(rectangles.join(QLatin1String(", "))), qPrintable(gdal.join(QLatin1String(", "))),
                qPrintable(ezdxf.join(QLatin1String(", "))), qPrintable(symbols.join(QLatin1String(", "))));
}

namespace {

// Hatches at elevation 5, one per kind of boundary: a polyline path with a bulge, and edge paths of
// lines, with a circular arc, an elliptic arc and a spline.
const char* const kElevatedHatches = R"PY(
import sys, ezdxf
d = ezdxf.new("R2010"); m = d.modelspace()
def hatch(name):
    h = m.add_hatch(dxfattribs={"layer": name, "elevation": (0, 0, 5)}); h.set_solid_fill(); return h
hatch("POLYLINE").paths.add_polyline_path([(0, 0, 0), (10, 0, 0.3), (10, 10, 0)], is_closed=True)
p = hatch("LINES").paths.add_edge_path(); p.add_line((0, 0), (10, 0)); p.add_line((10, 0), (0, 10)); p.add_line((0, 10), (0, 0))
p = hatch("ARC").paths.add_edge_path(); p.add_line((0, 0), (10, 0)); p.add_arc((10, 5), 5, 270, 90); p.add_line((10, 10), (0, 0))
p = hatch("ELLIPSE").paths.add_edge_path(); p.add_line((0, 0), (10, 0)); p.add_ellipse((10, 5), (0, 5), 0.5, 180, 360); p.add_line((10, 10), (0, 0))
p = hatch("SPLINE").paths.add_edge_path(); p.add_line((0, 0), (10, 0))
p.add_spline(control_points=[(10, 0), (14, 3), (12, 10)]); p.add_line((12, 10), (0, 0))
d.saveas(sys.argv[1])
)PY";

} // namespace

TEST(DxfHatchEdges, EveryKindOfBoundaryLiesAtTheHatchsElevation) {
    if (!haveOracles())
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    Drawing d;
    ASSERT_TRUE(d.make(kElevatedHatches, "elevated.dxf"));
    QStringList layers;
    for (const TGIS_Shape* s : d.layer.Loop()) {
        SCOPED_TRACE(fieldText(s, "DXF_LAYER").toStdString());
        layers << fieldText(s, "DXF_LAYER");
        ASSERT_GT(s->GetNumPoints(), 3);
        for (const TGIS_Point3D& p : s->Parts().front())
            EXPECT_EQ(p.Z, 5);
        EXPECT_EQ(fieldText(s, "DXF_ELEVATION"), QStringLiteral("5"));
    }
    EXPECT_EQ(layers, (QStringList{"POLYLINE", "LINES", "ARC", "ELLIPSE", "SPLINE"}));
}
