// VGI/VKM files through gis-convert: the areas checked by SpatiaLite on the written shapefile, the
// information as JSON, and every bad file refused with the input exit code and its line.
#include "vgi_read_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs the built gis-convert program, whose path comes from the GIS_CONVERT_PATH macro, and
// returns its exit code and output.
ProcessResult gisConvert(const QStringList& args) {
    return runProcess(QStringLiteral(GIS_CONVERT_PATH), args);
}

using GisConvertVgi = VgiReadTest;

TEST_F(GisConvertVgi, Ex1AreaMatchesSpatialite) {
    const QString out = tempPath(QStringLiteral("out.shp"));
    const ProcessResult r = gisConvert({fixture("ex1_parcel_hole.vgi"), out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The polygons are expected in out_polygon.shp, beside the named output.
    const QString polygons = tempPath(QStringLiteral("out_polygon.shp"));
    // SpatiaLite builds the area from the rings alone (whatever their order and orientation).
    const ProcessResult area = runProcess(
        QStringLiteral("ogrinfo"),
        {QStringLiteral("-ro"), QStringLiteral("-q"), QStringLiteral("-dialect"), QStringLiteral("SQLite"),
         QStringLiteral("-sql"),
         QStringLiteral(
             "SELECT ST_Area(ST_BuildArea(ST_Boundary(geometry))) - P_AREA AS d, P_AREA FROM out_polygon"),
         polygons});
    // The test is skipped only when ogrinfo cannot be started at all. Any other failure of the
    // query still fails the test.
    if (area.exitCode != 0 && area.err.contains(QLatin1String("cannot start")))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    ASSERT_EQ(area.exitCode, 0) << area.err.toStdString();
    // d is SpatiaLite's area minus the stored P_AREA. It must print as exactly 0, and the one
    // parcel must store 9600.
    EXPECT_TRUE(area.out.contains(QLatin1String("d (Real) = 0\n"))) << area.out.toStdString();
    EXPECT_TRUE(area.out.contains(QLatin1String("P_AREA (Real) = 9600\n"))) << area.out.toStdString();
    // This second query compares OGR's own area with P_AREA in both directions, within 1e-6. A
    // feature is printed only when an area differs, so output without "OGRFeature" means every
    // polygon matches.
    const ProcessResult diff =
        runProcess(QStringLiteral("ogrinfo"),
                   {QStringLiteral("-ro"), QStringLiteral("-q"), QStringLiteral("-sql"),
                    QStringLiteral("SELECT * FROM out_polygon WHERE P_AREA - OGR_GEOM_AREA > 1e-6 OR "
                                   "OGR_GEOM_AREA - P_AREA > 1e-6"),
                    polygons});
    ASSERT_EQ(diff.exitCode, 0) << diff.err.toStdString();
    EXPECT_FALSE(diff.out.contains(QLatin1String("OGRFeature"))) << diff.out.toStdString();
}

TEST_F(GisConvertVgi, InfoJsonCountsByTypeAndLayer) {
    const ProcessResult r =
        gisConvert({QStringLiteral("--info"), QStringLiteral("--json"), fixture("ex2_lines.vgi")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // ex2_lines.vgi is expected to hold 3 shapes (1 line and 2 points), all in layer LINIE, with
    // code page 1250.
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(j[QStringLiteral("format")].toString(), QStringLiteral("DK-VGI"));
    EXPECT_EQ(j[QStringLiteral("shapes")].toInt(), 3);
    EXPECT_EQ(j[QStringLiteral("byType")].toObject()[QStringLiteral("line")].toInt(), 1);
    EXPECT_EQ(j[QStringLiteral("byType")].toObject()[QStringLiteral("point")].toInt(), 2);
    EXPECT_EQ(j[QStringLiteral("byLayer")].toObject()[QStringLiteral("LINIE")].toInt(), 3);
    EXPECT_EQ(j[QStringLiteral("codePage")].toInt(), 1250);
}

TEST_F(GisConvertVgi, BadFilesExitWithTheInputCodeAndTheirLine) {
    const struct {
        const char* name;
        int line;
    } cases[] = {
        {"bad_unknown_record.vgi", 5},      {"bad_object_without_number.vgi", 3},
        {"bad_text_without_quote.vgi", 2},  {"bad_coordinate.vgi", 2},
        {"bad_object_number_range.vgi", 1}, {"bad_number_overflow.vgi", 2},
        {"bad_lone_ampersand.vgi", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = gisConvert({fixture(c.name), tempPath(QStringLiteral("o.shp"))});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.err, QStringLiteral("gis-convert: chybný objekt, súbor %1, riadok %2\n")
                             .arg(fixture(c.name))
                             .arg(c.line));
    }
    // -v shows the cause behind the reader's message.
    const ProcessResult v = gisConvert(
        {QStringLiteral("-v"), fixture("bad_object_number_range.vgi"), tempPath(QStringLiteral("o.shp"))});
    EXPECT_TRUE(v.err.contains(QStringLiteral("cause: Chybná celočíselná hodnota, súbor %1, riadok 1")
                                   .arg(fixture("bad_object_number_range.vgi"))))
        << v.err.toStdString();
}

} // namespace
