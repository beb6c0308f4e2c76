// Splines of the DXF reader: the NURBS evaluator against exact curves (a circle as a rational
// quadratic, a clamped cubic's ends and end tangents, an unclamped cubic's points at its knots, the
// cubic through fit points), and SPLINE entities and hatch spline edges that ezdxf writes, read
// beside GDAL's and ezdxf's own lengths and areas.
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_dxf_spline.h"
#include "tests/giskit/giskit_test_util.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using dxfread::Nurbs;
using P3 = TGIS_Point3D;

namespace {

constexpr double kPi = 3.14159265358979323846;

double polylineLength(const std::vector<P3>& v) {
    double s = 0;
    for (size_t i = 1; i < v.size(); ++i)
        s += std::hypot(v[i].X - v[i - 1].X, v[i].Y - v[i - 1].Y, v[i].Z - v[i - 1].Z);
    return s;
}

double ringArea(const std::vector<P3>& v) {
    double s = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const P3& a = v[i];
        const P3& b = v[(i + 1) % v.size()];
        s += a.X * b.Y - b.X * a.Y;
    }
    return std::fabs(s) / 2;
}

// The unit circle: four rational quadratic arcs of weights 1, sqrt(1/2), 1.
Nurbs unitCircle() {
    const double w = std::sqrt(0.5);
    Nurbs s;
    s.degree = 2;
    s.control = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    s.weights = {1, w, 1, w, 1, w, 1, w, 1};
    s.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    return s;
}

} // namespace

TEST(DxfSplineEvaluator, RationalQuadraticIsTheCircleExactly) {
    Nurbs s = unitCircle();
    ASSERT_TRUE(dxfread::settleNurbs(s));
    ASSERT_EQ(s.weights.size(), 9u);
    for (int i = 0; i <= 40; ++i) {
        const double u = i / 40.0;
        const P3 p = dxfread::nurbsPoint(s, u);
        SCOPED_TRACE(u);
        EXPECT_NEAR(std::hypot(p.X, p.Y), 1.0, 1e-12);
    }
    // Each arc's middle lies at 45 degrees.
    const P3 m = dxfread::nurbsPoint(s, 0.125);
    EXPECT_NEAR(m.X, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(m.Y, std::sqrt(0.5), 1e-12);
    std::vector<P3> pts;
    dxfread::flattenNurbs(pts, s);
    EXPECT_NEAR(pts.front().X, 1, 1e-15);
    EXPECT_NEAR(pts.back().X, 1, 1e-15);
    EXPECT_NEAR(pts.back().Y, 0, 1e-15);
    EXPECT_NEAR(polylineLength(pts) / (2 * kPi), 1, 1e-4);
    EXPECT_NEAR(ringArea(pts) / kPi, 1, 1e-4);
    EXPECT_LT(pts.size(), 2000u);
}

TEST(DxfSplineEvaluator, ClampedCubicEndsAndEndTangents) {
    Nurbs s;
    s.degree = 3;
    s.control = {{0, 0, 1}, {2, 5, 1}, {6, -1, 2}, {9, 4, 0}, {12, 0, 3}};
    s.knots = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    ASSERT_TRUE(dxfread::settleNurbs(s));
    const P3 a = dxfread::nurbsPoint(s, 0), b = dxfread::nurbsPoint(s, 1);
    EXPECT_EQ(a.X, 0);
    EXPECT_EQ(a.Y, 0);
    EXPECT_EQ(a.Z, 1);
    EXPECT_NEAR(b.X, 12, 1e-12);
    EXPECT_NEAR(b.Y, 0, 1e-12);
    EXPECT_NEAR(b.Z, 3, 1e-12);
    // C'(0) = p / (t4 - t1) (P1 - P0) and C'(1) = p / (t7 - t4) (P4 - P3).
    const P3 d0 = dxfread::nurbsDerivative(s, 0), d1 = dxfread::nurbsDerivative(s, 1);
    EXPECT_NEAR(d0.X, 3 / 0.4 * 2, 1e-9);
    EXPECT_NEAR(d0.Y, 3 / 0.4 * 5, 1e-9);
    EXPECT_NEAR(d0.Z, 0, 1e-9);
    EXPECT_NEAR(d1.X, 3 / 0.6 * 3, 1e-9);
    EXPECT_NEAR(d1.Y, 3 / 0.6 * -4, 1e-9);
    EXPECT_NEAR(d1.Z, 3 / 0.6 * 3, 1e-9);
    std::vector<P3> pts;
    dxfread::flattenNurbs(pts, s);
    EXPECT_EQ(pts.front().X, 0);
    EXPECT_NEAR(pts.back().X, 12, 1e-12);
}

TEST(DxfSplineEvaluator, UniformCubicAtItsKnotsAndWeightedTowardsAHeavyPoint) {
    // Unclamped: the curve runs from t3 to t5 and at knot k lies at (P + 4 Q + R) / 6 of the three
    // control points around it.
    Nurbs s;
    s.degree = 3;
    s.control = {{0, 0}, {3, 8}, {7, -2}, {12, 6}, {16, 0}};
    s.knots = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(dxfread::settleNurbs(s));
    for (int k = 3; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const P3& p = s.control[size_t(k - 3)];
        const P3& q = s.control[size_t(k - 2)];
        const P3& r = s.control[size_t(k - 1)];
        const P3 c = dxfread::nurbsPoint(s, k);
        EXPECT_NEAR(c.X, (p.X + 4 * q.X + r.X) / 6, 1e-12);
        EXPECT_NEAR(c.Y, (p.Y + 4 * q.Y + r.Y) / 6, 1e-12);
    }
    std::vector<P3> pts;
    dxfread::flattenNurbs(pts, s);
    EXPECT_NEAR(pts.front().X, (0 + 4 * 3 + 7) / 6.0, 1e-12);
    // A weight of 3 on the middle point pulls the curve's middle towards it: the point at u is
    // sum(N w P) / sum(N w), here (P + 12 Q + R) / 14 at knot 4.
    s.weights = {1, 1, 3, 1, 1};
    ASSERT_TRUE(dxfread::settleNurbs(s));
    const P3 c = dxfread::nurbsPoint(s, 4);
    EXPECT_NEAR(c.X, (3 + 12 * 7 + 12) / 14.0, 1e-12);
    EXPECT_NEAR(c.Y, (8 - 24 + 6) / 14.0, 1e-12);
}

TEST(DxfSplineEvaluator, FileDataThatDoesNotFitIsSettled) {
    struct Case {
        const char* what;
        Nurbs in;
        int degree;
        std::vector<double> knots;
        size_t weights;
    } cases[] = {
        {"degree above the points", {5, {}, {{0, 0}, {1, 1}, {2, 0}}, {}}, 2, {0, 0, 0, 1, 1, 1}, 0},
        {"knots missing", {3, {}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 0},
        {"falling knots", {1, {0, 0, 2, 1}, {{0, 0}, {1, 1}}, {}}, 1, {0, 0, 1, 1}, 0},
        {"zero weight", {1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {1, 0}}, 1, {0, 0, 1, 1}, 0},
        {"weights fit", {1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {1, 2}}, 1, {0, 0, 1, 1}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dxfread::settleNurbs(c.in));
        EXPECT_EQ(c.in.degree, c.degree);
        EXPECT_EQ(c.in.knots, c.knots);
        EXPECT_EQ(c.in.weights.size(), c.weights);
    }
    Nurbs one{3, {}, {{1, 1}}, {}};
    EXPECT_FALSE(dxfread::settleNurbs(one));
}

TEST(DxfSplineEvaluator, CubicThroughFitPointsPassesThemWithTheGivenTangents) {
    const std::vector<P3> fit = {{0, 40}, {4, 46}, {9, 41}, {13, 47}, {18, 40}};
    for (bool tangents : {false, true}) {
        SCOPED_TRACE(tangents);
        Nurbs s = dxfread::interpolateFitPoints(fit, tangents ? std::optional(P3{0, 2}) : std::nullopt,
                                                tangents ? std::optional(P3{1, -1}) : std::nullopt);
        ASSERT_TRUE(dxfread::settleNurbs(s));
        EXPECT_EQ(s.degree, 3);
        ASSERT_EQ(s.control.size(), fit.size() + 2);
        // Fit point k lies at knot k + 3.
        for (size_t k = 0; k < fit.size(); ++k) {
            const P3 p = dxfread::nurbsPoint(s, s.knots[k + 3]);
            EXPECT_NEAR(p.X, fit[k].X, 1e-9) << k;
            EXPECT_NEAR(p.Y, fit[k].Y, 1e-9) << k;
        }
        if (tangents) {
            const P3 d0 = dxfread::nurbsDerivative(s, 0), d1 = dxfread::nurbsDerivative(s, 1);
            EXPECT_NEAR(d0.X, 0, 1e-9);
            EXPECT_GT(d0.Y, 0);
            EXPECT_NEAR(d1.X, -d1.Y, 1e-9);
            EXPECT_GT(d1.X, 0);
        }
    }
    // Two points: the straight line.
    Nurbs line = dxfread::interpolateFitPoints({{0, 0}, {0, 0}, {3, 4}}, std::nullopt, std::nullopt);
    ASSERT_TRUE(dxfread::settleNurbs(line));
    std::vector<P3> pts;
    dxfread::flattenNurbs(pts, line);
    EXPECT_NEAR(polylineLength(pts), 5, 1e-12);
}

namespace {

// Splines of each kind on a layer of their name, and hatches with a spline edge by control points
// and by fit points (the first at elevation 5). OPEN has an unclamped (uniform) knot vector.
const char* const kSplines = R"PY(
import sys, math, ezdxf
d = ezdxf.new("R2010"); m = d.modelspace()
op = m.add_spline(dxfattribs={"layer": "OPEN"}); op.dxf.degree = 3
op.control_points = [(0, 0), (3, 8), (7, -2), (12, 6), (16, 0)]; op.knots = list(range(9))
cl = m.add_spline(dxfattribs={"layer": "CLAMPED"}); cl.dxf.degree = 3
cl.control_points = [(0, 20), (3, 28), (7, 18), (12, 26), (16, 20)]; cl.knots = [0, 0, 0, 0, 0.5, 1, 1, 1, 1]
w = math.sqrt(0.5)
m.add_rational_spline([(30, 0), (40, 0), (40, 10)], [1, w, 1], degree=2, dxfattribs={"layer": "RATIONAL"})
m.add_rational_spline([(50, 0), (55, 9), (60, -3), (66, 4), (70, 0)], [1, 3, 0.5, 2, 1], degree=3,
                      dxfattribs={"layer": "RATIONAL-CUBIC"})
m.add_spline([(0, 40), (4, 46), (9, 41), (13, 47), (18, 40)], dxfattribs={"layer": "FIT"})
fs = m.add_spline([(30, 40), (34, 46), (39, 41), (43, 47), (48, 40)], dxfattribs={"layer": "FIT-TANGENTS"})
fs.dxf.start_tangent = (0, 1, 0); fs.dxf.end_tangent = (1, -1, 0)
h = m.add_hatch(dxfattribs={"layer": "HATCH-SPLINE", "elevation": (0, 0, 5)}); h.set_solid_fill()
p = h.paths.add_edge_path()
p.add_line((0, 60), (10, 60))
p.add_spline(control_points=[(10, 60), (16, 63), (13, 67), (12, 70)], degree=3)
p.add_line((12, 70), (0, 70)); p.add_line((0, 70), (0, 60))
h = m.add_hatch(dxfattribs={"layer": "HATCH-SPLINE-FIT"}); h.set_solid_fill()
p = h.paths.add_edge_path()
p.add_line((20, 60), (30, 60))
p.add_spline(fit_points=[(30, 60), (34, 63), (33, 67), (32, 70)], start_tangent=(1, 1), end_tangent=(1, 1))
p.add_line((32, 70), (20, 70)); p.add_line((20, 70), (20, 60))
d.saveas(sys.argv[1])
)PY";

// Per entity: layer, ezdxf's length (splines) or area (hatches), GDAL's ("-" where GDAL reads
// nothing or no surface).
const char* const kSplineOracles = R"PY(
import sys, ezdxf
from osgeo import ogr, gdal
from ezdxf import path as ep
gdal.PushErrorHandler("CPLQuietErrorHandler")
def area(v): return abs(sum(v[i].x * v[i - 1].y - v[i - 1].x * v[i].y for i in range(len(v))) / 2)
def length(v): return sum((v[i] - v[i - 1]).magnitude for i in range(1, len(v)))
ds = ogr.Open(sys.argv[1])
g = {f.GetField("Layer"): f.GetGeometryRef().Clone() for f in ds.GetLayer(0)}
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    o = g.get(e.dxf.layer)
    if e.dxftype() == "SPLINE":
        print(e.dxf.layer, "%.5f" % length(list(e.construction_tool().flattening(1e-5))),
              "%.5f" % o.Length() if o else "-")
    else:
        surface = o is not None and o.GetGeometryType() in (ogr.wkbPolygon, ogr.wkbPolygon25D)
        print(e.dxf.layer, "%.5f" % sum(area(list(p.flattening(1e-5))) for p in ep.from_hatch(e)),
              "%.5f" % o.GetArea() if surface else "-")
)PY";

} // namespace

TEST(DxfSplines, LengthsAndAreasAsEzdxfAndGdalReadThem) {
    if (runPython(QStringLiteral("import ezdxf\nfrom osgeo import ogr")).exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf or python3-gdal is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("splines.dxf"));
    const ProcessResult made = runPython(QString::fromLatin1(kSplines), {path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const ProcessResult r = runPython(QString::fromLatin1(kSplineOracles), {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    TGIS_LayerDXF l;
    l.setPath(path);
    l.Open();
    std::map<QString, const TGIS_Shape*> ours;
    for (const TGIS_Shape* s : l.Loop())
        ours[s->GetField(QStringLiteral("DXF_LAYER")).toString()] = s;
    // GDAL evaluates an unclamped spline over its whole knot vector, from its first control point
    // on, and reads no spline by fit points alone: there ezdxf alone judges.
    const std::map<QString, bool> gdalJudges = {{QStringLiteral("OPEN"), false},
                                                {QStringLiteral("FIT"), false},
                                                {QStringLiteral("FIT-TANGENTS"), false},
                                                {QStringLiteral("HATCH-SPLINE-FIT"), false}};
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << r.out.toStdString();
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        SCOPED_TRACE(line.toStdString());
        ASSERT_EQ(f.size(), 3);
        ASSERT_TRUE(ours.count(f[0]));
        const TGIS_Shape* s = ours[f[0]];
        const bool hatch = f[0].startsWith(QLatin1String("HATCH"));
        const double value = hatch ? s->Area() : s->Length();
        std::printf("%-18s ours %10.5f  GDAL %10s  ezdxf %10s\n", qPrintable(f[0]), value, qPrintable(f[2]),
                    qPrintable(f[1]));
        EXPECT_NEAR(value / f[1].toDouble(), 1, 1e-3) << "ezdxf";
        if (!gdalJudges.count(f[0])) {
            ASSERT_NE(f[2], QStringLiteral("-"));
            EXPECT_NEAR(value / f[2].toDouble(), 1, 1e-3) << "GDAL";
        }
        if (hatch) {
            EXPECT_EQ(s->ShapeType(), TGIS_ShapeType::Polygon);
            const double z = f[0] == QLatin1String("HATCH-SPLINE") ? 5 : 0;
            for (const TGIS_Point3D& p : s->Parts().front())
                ASSERT_EQ(p.Z, z);
            EXPECT_EQ(s->GetField(QStringLiteral("DXF_ELEVATION")).toFloat(), z);
        }
    }
}
