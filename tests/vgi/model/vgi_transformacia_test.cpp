#include "vgi/model/vgi_transformacia.h"
#include "vgi/model/vgi_transformacia_data.h"
#include "vgi_transformacia_proj.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr double degree = Pi / 180.0;
constexpr double earthRadius = 6378137.0;

// Distance in metres between two nearby positions given in decimal degrees.
double metresApart(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat1 - lat2) * degree * earthRadius;
    const double east = (lon1 - lon2) * degree * earthRadius * std::cos(lat1 * degree);
    return std::hypot(north, east);
}

// The transformation builds its tables once; the tests share one and reset what they rely on.
TVastorTransformacia& shared() {
    static TVastorTransformacia t;
    return t;
}

struct JtskResult {
    bool found = false;
    TPolarCoordinate polar;
    TEzEarthCoordinate packed;
};

JtskResult toWgs(TVastorTransformacia& t, double x, double y) {
    JtskResult r;
    r.found = t.TransformaciaJTSK2WGS(TEzEarthCoordinate(x, y, 0), r.packed, r.polar);
    return r;
}

TEST(VgiTransformaciaGrid, ReferenceNodesAreExact) {
    struct Node {
        int i, j;
        double lat, lon;
    } const nodes[] = {
        {0, 0, 0.828519163547, 0.288994716052},     {1, 0, 0.82857494954, 0.28975407275},
        {0, 1, 0.828770866622, 0.288954375176},     {1, 1, 0.828826669603, 0.289713941841},
        {75, 75, 0.850836101146, 0.344308723316},   {150, 0, 0.83358181467, 0.403697946102},
        {0, 150, 0.866268544586, 0.28267309667},    {149, 149, 0.871287351177, 0.401598893273},
        {150, 149, 0.871299492821, 0.402400454174}, {149, 150, 0.871540355947, 0.401589579653},
    };
    for (const Node& n : nodes) {
        EXPECT_EQ(gridNode(n.i, n.j)[0], n.lat) << n.i << "," << n.j;
        EXPECT_EQ(gridNode(n.i, n.j)[1], n.lon) << n.i << "," << n.j;
    }
    // Node (150, 150) holds its true position: its cell bends like the neighbouring one.
    const auto mixed = [](int i, int j, int k) {
        return gridNode(i + 1, j + 1)[k] - gridNode(i + 1, j)[k] - gridNode(i, j + 1)[k] + gridNode(i, j)[k];
    };
    for (int k : {0, 1})
        EXPECT_NEAR(mixed(149, 149, k), mixed(148, 148, k), 1e-9) << k;
    EXPECT_EQ(gridNodeX(150), gridXMax);
    EXPECT_EQ(gridNodeY(0), gridYMin);
}

// The generator, run again with the installed PROJ, reproduces the committed table.
TEST(VgiTransformaciaGrid, RegeneratedTableMatchesCommittedOne) {
    const auto parse = [](const QString& path) {
        std::vector<double> values;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.startsWith('{'))
                continue;
            const QList<QByteArray> parts = line.mid(1, line.indexOf('}') - 1).split(',');
            for (const QByteArray& p : parts)
                values.push_back(p.trimmed().toDouble());
        }
        return values;
    };
    const QString committedPath = QStringLiteral(ZEQ_SOURCE_DIR "/data/grid/sjtsk_wgs84_grid.inc");
    const std::vector<double> committed = parse(committedPath);
    ASSERT_EQ(committed.size(), size_t(2 * gridSize * gridSize));
    for (int n = 0; n < gridSize * gridSize; ++n) {
        ASSERT_EQ(committed[2 * n], grid[n][0]) << "the build does not embed the committed table";
        ASSERT_EQ(committed[2 * n + 1], grid[n][1]);
    }

    if (findTool("cct").isEmpty())
        GTEST_SKIP() << "cct (proj-bin) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath("grid.inc");
    const auto run = runNumbers(
        "/usr/bin/python3",
        {ZEQ_SOURCE_DIR "/tools/grid/make-transformation-grid", "--quiet", "--output", output}, {});
    ASSERT_TRUE(run.has_value()) << "the generator failed";
    const std::vector<double> fresh = parse(output);
    ASSERT_EQ(fresh.size(), committed.size());
    double largest = 0;
    int differing = 0;
    for (size_t k = 0; k < fresh.size(); ++k) {
        largest = std::max(largest, std::fabs(fresh[k] - committed[k]));
        differing += fresh[k] != committed[k];
    }
    // One unit in the twelfth decimal allows for a rounding flip under another PROJ build.
    EXPECT_LE(largest, 1.0000001e-12);
    EXPECT_LE(differing, 50) << "values that differ in the last decimal";
}

// The worked examples: cells and triangles, and the published positions within 0.05 m.
TEST(VgiTransformacia, WorkedExamples) {
    struct Case {
        double x, y;
        int i, j, triangle;
        double lat, lon;
    } const cases[] = {
        {400000.5, 1200000.5, 67, 93, 2, 49.0029463, 19.3591615},
        {300000, 1250000, 97, 62, 1, 48.6101469, 20.7604557},
    };
    for (const Case& c : cases) {
        TVastorTransformacia t;
        const JtskResult r = toWgs(t, c.x, c.y);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(t.foundCellI, c.i);
        EXPECT_EQ(t.foundCellJ, c.j);
        EXPECT_EQ(t.foundTriangle, c.triangle);
        const double apart = metresApart(r.polar.GetUpDownAngleInDegrees(),
                                         r.polar.GetLeftRightAngleInDegrees(), c.lat, c.lon);
        EXPECT_LT(apart, 0.05);
        RecordProperty(("metres_from_published_" + std::to_string(c.i)).c_str(), std::to_string(apart));
        std::printf("worked example %.1f %.1f: %.4f m from the published position\n", c.x, c.y, apart);

        // Both signs give the same result.
        const JtskResult negative = toWgs(t, -c.x, -c.y);
        EXPECT_EQ(negative.polar.GetUpDownAngleInDegrees(), r.polar.GetUpDownAngleInDegrees());
    }
    TVastorTransformacia t;
    const JtskResult r = toWgs(t, 400000.5, 1200000.5);
    EXPECT_NEAR(r.polar.GetDistanceFromSurfaceInMeters(), -0.26, 0.02);
    // 0.05 m is 0.0016" of latitude and 0.0025" of longitude here.
    EXPECT_NEAR(r.packed.GetX(), 490010.6067, 0.0016);
    EXPECT_NEAR(r.packed.GetY(), 192132.9814, 0.0025);
    EXPECT_EQ(r.packed.GetZ(), 0);
}

TEST(VgiTransformacia, OutsideTheGridNothingIsWritten) {
    const double y = 1200000.5, x = 400000.5;
    const double outside[][2] = {{622500.5, y}, {127499.5, y}, {x, 1351000.5}, {x, 1108999.5},
                                 {0, 0},        {1e7, 1e7},    {NAN, y},       {x, INFINITY}};
    for (const auto& p : outside) {
        for (bool fresh : {true, false}) {
            TVastorTransformacia t;
            if (!fresh) {
                ASSERT_TRUE(toWgs(t, x, y).found); // a kept triangle must not capture it either
            }
            TEzEarthCoordinate packed(7, 8, 9);
            TPolarCoordinate polar;
            polar.SetAngles(1, 2, 3);
            EXPECT_FALSE(t.TransformaciaJTSK2WGS(TEzEarthCoordinate(p[0], p[1], 0), packed, polar))
                << p[0] << " " << p[1];
            EXPECT_EQ(packed.GetX(), 7);
            EXPECT_EQ(packed.GetZ(), 9);
            EXPECT_EQ(polar.GetUpDownAngleInDegrees(), 1);
            EXPECT_EQ(polar.GetDistanceFromSurfaceInMeters(), 3);
            EXPECT_FALSE(t.initialized);
        }
    }
    TVastorTransformacia t;
    TEzEarthCoordinate jtsk(5, 6, 7);
    TPolarCoordinate far;
    far.SetAngles(51 * degree, 19 * degree, 0);
    EXPECT_FALSE(t.TransformaciaWGS2JTSK(far, jtsk));
    EXPECT_EQ(jtsk.GetX(), 5);
}

TEST(VgiTransformacia, BordersOfTheGrid) {
    TVastorTransformacia& t = shared();
    // West border (|X| = 622500) is not found, east border (127500) is found in column 149.
    EXPECT_FALSE(toWgs(t, 622500, 1200000.5).found);
    ASSERT_TRUE(toWgs(t, 127500, 1200000.5).found);
    EXPECT_EQ(t.foundCellI, 149);
    // The south border belongs to the grid, the north border does not.
    ASSERT_TRUE(toWgs(t, 400000.5, 1351000).found);
    EXPECT_EQ(t.foundCellJ, 0);
    EXPECT_FALSE(toWgs(t, 400000.5, 1109000).found);
}

// A point on a grid line gets a triangle that contains it; a node maps to its own table value.
TEST(VgiTransformacia, GridLinesAndNodes) {
    TVastorTransformacia& t = shared();
    const JtskResult onLines = toWgs(t, 375000, 1230000);
    ASSERT_TRUE(onLines.found);
    EXPECT_GE(t.foundCellI, 74);
    EXPECT_LE(t.foundCellI, 75);
    EXPECT_NEAR(onLines.polar.GetUpDownAngleInDegrees(), gridNode(75, 75)[0] / degree, 1e-9);
    EXPECT_NEAR(onLines.polar.GetLeftRightAngleInDegrees(), gridNode(75, 75)[1] / degree, 1e-9);

    std::mt19937 random(61);
    std::uniform_int_distribution<int> index(1, 149);
    for (int k = 0; k < 200; ++k) {
        const int i = index(random), j = index(random);
        const JtskResult r = toWgs(t, gridNodeX(i), gridNodeY(j));
        ASSERT_TRUE(r.found);
        EXPECT_NEAR(r.polar.GetUpDownAngleInDegrees() * degree, gridNode(i, j)[0], 1e-12) << i << "," << j;
        EXPECT_NEAR(r.polar.GetLeftRightAngleInDegrees() * degree, gridNode(i, j)[1], 1e-12);
        EXPECT_NEAR(r.polar.GetDistanceFromSurfaceInMeters(), 0, 1e-3);
        // On a horizontal line between two nodes: inside the cells on the line, not far away.
        const JtskResult mid = toWgs(t, gridNodeX(i) + 1650, gridNodeY(j));
        ASSERT_TRUE(mid.found);
        EXPECT_EQ(t.foundCellI, i);
        EXPECT_EQ(t.foundCellJ, j);
    }
}

// Points on either side of a cell or triangle edge agree: the map is continuous.
TEST(VgiTransformacia, ContinuousAcrossEdges) {
    TVastorTransformacia& t = shared();
    std::mt19937 random(62);
    std::uniform_int_distribution<int> index(1, 148);
    std::uniform_real_distribution<double> along(0.01, 0.99);
    for (int k = 0; k < 300; ++k) {
        const int i = index(random), j = index(random);
        const double f = along(random);
        const double edges[3][2] = {{gridNodeX(i), gridNodeY(j) + f * gridStepY}, // vertical
                                    {gridNodeX(i) + f * gridStepX, gridNodeY(j)}, // horizontal
                                    {gridNodeX(i) + f * gridStepX, gridNodeY(j) + f * gridStepY}}; // diagonal
        for (const auto& e : edges) {
            const JtskResult a = toWgs(t, e[0] - 1e-6, e[1] + 1e-6);
            const JtskResult b = toWgs(t, e[0] + 1e-6, e[1] - 1e-6);
            ASSERT_TRUE(a.found && b.found);
            EXPECT_LT(metresApart(a.polar.GetUpDownAngleInDegrees(), a.polar.GetLeftRightAngleInDegrees(),
                                  b.polar.GetUpDownAngleInDegrees(), b.polar.GetLeftRightAngleInDegrees()),
                      1e-3);
        }
    }
}

// The bucket index finds exactly the triangle that the full scan finds, in both systems.
TEST(VgiTransformacia, IndexFindsTheSameTriangleAsTheScan) {
    TVastorTransformacia t;
    std::mt19937_64 random(63);
    std::uniform_real_distribution<double> x(gridXMin - 2000, gridXMax + 2000),
        y(gridYMin - 2000, gridYMax + 2000);
    std::uniform_int_distribution<int> index(0, 150);
    std::vector<TEzEarthCoordinate> jtsk;
    for (int k = 0; k < 600; ++k)
        jtsk.emplace_back(x(random), y(random), 0);
    for (int k = 0; k < 200; ++k) { // nodes, grid lines, diagonals
        const int i = index(random), j = index(random);
        jtsk.emplace_back(gridNodeX(i), gridNodeY(j), 0);
        jtsk.emplace_back(gridNodeX(i), y(random), 0);
        jtsk.emplace_back(x(random), gridNodeY(j), 0);
        jtsk.emplace_back(gridNodeX(i) + 0.5 * gridStepX, gridNodeY(j) + 0.5 * gridStepY, 0);
        for (double d : {-0.1, -0.01, -1e-9, 1e-9, 0.01, 0.1}) // on both sides of the direct lookup's margin
            jtsk.emplace_back(gridNodeX(i) + d, gridNodeY(j) - 2 * d, 0);
    }
    std::vector<TEzEarthCoordinate> wgs;
    for (int k = 0; k < 300; ++k) { // nodes, edge midpoints and random points in radians
        const int i = index(random) % 150, j = index(random) % 150;
        const double* a = gridNode(i, j);
        const double* b = gridNode(i + 1, j + 1);
        const double* c = gridNode(i + 1, j);
        wgs.emplace_back(a[0], a[1], 0);
        wgs.emplace_back(0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0);
        wgs.emplace_back(0.5 * (a[0] + c[0]), 0.5 * (a[1] + c[1]), 0);
        std::uniform_real_distribution<double> lat(0.826, 0.873), lon(0.280, 0.406);
        wgs.emplace_back(lat(random), lon(random), 0);
    }
    for (bool systemWGS : {false, true}) {
        for (const TEzEarthCoordinate& p : systemWGS ? wgs : jtsk) {
            const bool scan = t.FindIndexByScan(p, systemWGS);
            const int i = t.foundCellI, j = t.foundCellJ, tri = t.foundTriangle;
            t.foundCellI = t.foundCellJ = t.foundTriangle = -1;
            ASSERT_EQ(t.FindIndex(p, systemWGS), scan) << p.GetX() << " " << p.GetY() << " wgs " << systemWGS;
            if (scan) {
                ASSERT_EQ(t.foundCellI, i) << p.GetX() << " " << p.GetY();
                ASSERT_EQ(t.foundCellJ, j);
                ASSERT_EQ(t.foundTriangle, tri);
            }
        }
    }
}

// The centre of cell (75, 75) in WGS-84 angles lies in that cell, not in a far one.
TEST(VgiTransformacia, WgsSearchFindsTheContainingCell) {
    TVastorTransformacia t;
    const double* a = gridNode(75, 75);
    const double* b = gridNode(76, 76);
    TPolarCoordinate centre;
    centre.SetAngles(0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0);
    TEzEarthCoordinate jtsk;
    ASSERT_TRUE(t.TransformaciaWGS2JTSK(centre, jtsk));
    EXPECT_EQ(t.foundCellI, 75);
    EXPECT_EQ(t.foundCellJ, 75);
    EXPECT_NEAR(jtsk.GetX(), gridNodeX(75) + 1650, 5);
    EXPECT_NEAR(jtsk.GetY(), gridNodeY(75) + 806.7, 5);
}

// Consecutive points in one triangle reuse it with the result of a fresh search; a change of
// direction drops it.
TEST(VgiTransformacia, KeptTriangleGivesTheFreshResult) {
    TVastorTransformacia kept;
    ASSERT_TRUE(toWgs(kept, 400000.5, 1200000.5).found);
    const JtskResult second = toWgs(kept, 400010.5, 1200050.5);
    TVastorTransformacia fresh;
    const JtskResult expected = toWgs(fresh, 400010.5, 1200050.5);
    EXPECT_EQ(second.polar.GetUpDownAngleInDegrees(), expected.polar.GetUpDownAngleInDegrees());
    EXPECT_EQ(second.polar.GetLeftRightAngleInDegrees(), expected.polar.GetLeftRightAngleInDegrees());
    EXPECT_EQ(second.polar.GetDistanceFromSurfaceInMeters(), expected.polar.GetDistanceFromSurfaceInMeters());

    TPolarCoordinate wgs;
    wgs.SetAngles(expected.polar.GetUpDownAngleInDegrees() * degree,
                  expected.polar.GetLeftRightAngleInDegrees() * degree, 0);
    TEzEarthCoordinate back;
    ASSERT_TRUE(kept.TransformaciaWGS2JTSK(wgs, back));
    EXPECT_EQ(kept.lastTransform, 1);
    TVastorTransformacia other;
    TEzEarthCoordinate backFresh;
    ASSERT_TRUE(other.TransformaciaWGS2JTSK(wgs, backFresh));
    EXPECT_EQ(back.GetX(), backFresh.GetX());
    EXPECT_EQ(back.GetY(), backFresh.GetY());
    // Round trip within the bias of mapping X and Y only.
    EXPECT_NEAR(back.GetX(), -400010.5, 0.3);
    EXPECT_NEAR(back.GetY(), -1200050.5, 0.3);
}

// The geocentric overload converts to geodetic radians before it searches, like the polar one.
TEST(VgiTransformacia, GeocentricOverloadMatchesPolarOne) {
    TVastorTransformacia t;
    TPolarCoordinate polar;
    polar.SetAngles(49.0029463 * degree, 19.3591615 * degree, 0);
    TEzEarthCoordinate viaPolar;
    ASSERT_TRUE(t.TransformaciaWGS2JTSK(polar, viaPolar));
    TEzEarthCoordinate geocentric;
    t.wgsEarth.Convert(polar, geocentric);
    TEzEarthCoordinate viaGeocentric;
    ASSERT_TRUE(t.TransformaciaWGS2JTSK(geocentric, viaGeocentric));
    EXPECT_NEAR(viaGeocentric.GetX(), viaPolar.GetX(), 1e-6);
    EXPECT_NEAR(viaGeocentric.GetY(), viaPolar.GetY(), 1e-6);
    EXPECT_NEAR(viaPolar.GetX(), -400000.5, 0.3);
    EXPECT_NEAR(viaPolar.GetY(), -1200000.5, 0.3);

    // A geocentric point with Z = 0 lies on the equator and is not found.
    TEzEarthCoordinate untouched(1, 2, 3);
    EXPECT_FALSE(
        t.TransformaciaWGS2JTSK(TEzEarthCoordinate(geocentric.GetX(), geocentric.GetY(), 0), untouched));
    EXPECT_EQ(untouched.GetX(), 1);
}

// Against PROJ's "S-JTSK [JTSK03] to WGS 84" (cs2cs) over 10,000 random points of the working
// extent, both directions. The table follows the original's corrected nodes, which differ from
// that Helmert transformation by up to about 1.7 m near the corners.
TEST(VgiTransformacia, AgreesWithCs2csWithinTwoMetres) {
    const QString cs2cs = findTool("cs2cs");
    if (cs2cs.isEmpty())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    std::mt19937_64 random(64);
    std::uniform_real_distribution<double> x(gridXMin + 1, gridXMax - 1), y(gridYMin + 1, gridYMax - 1);
    std::vector<std::pair<double, double>> points(10000);
    QByteArray input;
    for (auto& p : points) {
        p = {x(random), y(random)};
        input += QByteArray::number(p.first, 'f', 4) + ' ' + QByteArray::number(p.second, 'f', 4) + '\n';
    }
    const auto proj = runNumbers(cs2cs, {"-d", "10", "EPSG:8353", "EPSG:4326"}, input);
    ASSERT_TRUE(proj && proj->size() == points.size());

    TVastorTransformacia t;
    double largest[2] = {0, 0}, sum[2] = {0, 0};
    for (size_t k = 0; k < points.size(); ++k) {
        const double e = QByteArray::number(points[k].first, 'f', 4).toDouble();
        const double n = QByteArray::number(points[k].second, 'f', 4).toDouble();
        const double lat = (*proj)[k][0], lon = (*proj)[k][1];
        const JtskResult r = toWgs(t, e, n);
        ASSERT_TRUE(r.found) << e << " " << n;
        const double forward =
            metresApart(r.polar.GetUpDownAngleInDegrees(), r.polar.GetLeftRightAngleInDegrees(), lat, lon);
        TPolarCoordinate wgs;
        wgs.SetAngles(lat * degree, lon * degree, 0);
        TEzEarthCoordinate jtsk;
        ASSERT_TRUE(t.TransformaciaWGS2JTSK(wgs, jtsk)) << lat << " " << lon;
        const double inverse = std::hypot(jtsk.GetX() - e, jtsk.GetY() - n);
        largest[0] = std::max(largest[0], forward);
        largest[1] = std::max(largest[1], inverse);
        sum[0] += forward;
        sum[1] += inverse;
    }
    std::printf("against cs2cs EPSG:8353 -> EPSG:4326, 10000 points: S-JTSK->WGS-84 max %.3f m mean %.3f m; "
                "WGS-84->S-JTSK max %.3f m mean %.3f m\n",
                largest[0], sum[0] / points.size(), largest[1], sum[1] / points.size());
    EXPECT_LT(largest[0], 2.0);
    EXPECT_LT(largest[1], 2.0);
}

} // namespace
