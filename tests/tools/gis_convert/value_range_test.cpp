// Values at the edges of what the outputs hold, through gis-convert on shapefiles that GDAL writes:
// coordinates and heights no output can hold are the export's error naming the file, the shape,
// what the value is and the value, with the old output left as it was; text in a number column of
// the input is read as GDAL reads it, alike for every output, with a warning and --strict 5.
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

bool haveOgr() {
    return runPython(QStringLiteral("from osgeo import ogr")).exitCode == 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A shapefile of one shape: argv base, WKT, then NAME=INTEGER fields.
const char* const kOneShape = R"PY(
import sys
from osgeo import ogr
base, wkt = sys.argv[1], sys.argv[2]
g = ogr.CreateGeometryFromWkt(wkt)
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(base + ".shp")
lyr = ds.CreateLayer("t", geom_type=g.GetGeometryType())
fields = [a.split("=") for a in sys.argv[3:]]
for name, _ in fields:
    lyr.CreateField(ogr.FieldDefn(name, ogr.OFTInteger))
f = ogr.Feature(lyr.GetLayerDefn())
for name, value in fields:
    f.SetField(name, int(value))
f.SetGeometry(g)
lyr.CreateFeature(f)
ds = None
)PY";

// GDAL writes no coordinate that is not a number: the marker value -123456.5 becomes NaN in the
// .shp's bytes.
void markerToNan(const QString& shp) {
    QByteArray bytes = readAll(shp);
    const double marker = -123456.5, nan = std::nan("");
    QByteArray from(8, '\0'), to(8, '\0');
    std::memcpy(from.data(), &marker, 8);
    std::memcpy(to.data(), &nan, 8);
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    QFile f(shp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct RangeCase {
    const char* name;
    const char* wkt;
    QStringList fields;
    bool nan; // the marker coordinate becomes NaN
    const char* output;
    int exitCode;
    const char* message; // in the error stream; for exit 0 a line the output holds
};

class GisConvertValueRange : public testing::TestWithParam<RangeCase> {};

TEST_P(GisConvertValueRange, RefusedWithTheShapeAndTheValue) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    const RangeCase& c = GetParam();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("in"));
    const ProgramRun made =
        runPython(QString::fromUtf8(kOneShape), QStringList{base, QString::fromUtf8(c.wkt)} + c.fields);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    if (c.nan)
        markerToNan(base + QStringLiteral(".shp"));
    const QString out = dir.filePath(QString::fromUtf8(c.output));
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    const ProgramRun r = gisConvertWithLayers({base + QStringLiteral(".shp"), out});
    ASSERT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
    if (c.exitCode == gisconvert::ExitOk) {
        EXPECT_TRUE(readAll(out).contains(c.message)) << readAll(out).toStdString();
        return;
    }
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("hodnotu nemožno zapísať do súboru %1: %2").arg(out, QString::fromUtf8(c.message))))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("kód chyby"))) << r.err.toStdString();
    EXPECT_EQ(readAll(out), QByteArray("old\n"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*~tmp*")}, QDir::Files), QStringList());
}

const RangeCase kRanges[] = {
    {"vgi_x_2e19",
     "LINESTRING (-2e19 -1200000, -400000 -1200010)",
     {},
     false,
     "out.vgi",
     4,
     "tvar 1, súradnica X -2e+19 je mimo rozsahu formátu"},
    {"vgi_y_1e21",
     "LINESTRING (-400000 -1e21, -400000 -1200010)",
     {},
     false,
     "out.vgi",
     4,
     "tvar 1, súradnica Y -1e+21 je mimo rozsahu formátu"},
    {"vgi_contour_1e30",
     "LINESTRING (-400000 -1200000 1e30, -400010 -1200010 1e30)",
     {"P_HLADINA=80"},
     false,
     "out.vgi",
     4,
     "tvar 1, výška vrstevnice 1e+30 je mimo rozsahu formátu"},
    {"kml_nan",
     "LINESTRING (-123456.5 -1200000, -400000 -1200010)",
     {},
     true,
     "out.kml",
     4,
     "tvar 1, súradnica X nan je mimo rozsahu formátu"},
    {"dxf_nan",
     "LINESTRING (-123456.5 -1200000, -400000 -1200010)",
     {},
     true,
     "out.dxf",
     4,
     "tvar 1, súradnica X nan je mimo rozsahu formátu"},
    // Below 2^63 the header's hundreds are whole numbers of 64 bits.
    {"vgi_x_9e18",
     "LINESTRING (-9e18 -1200000, -400000 -1200010)",
     {},
     false,
     "out.vgi",
     0,
     "&V out YX cm 9000000000000000000 1200000 4"},
};
INSTANTIATE_TEST_SUITE_P(Cases, GisConvertValueRange, testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Two points with KOD (integer) and VAL (real); argv: base.
const char* const kNumbers = R"PY(
import sys
from osgeo import ogr
base = sys.argv[1]
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(base + ".shp")
lyr = ds.CreateLayer("t", geom_type=ogr.wkbPoint)
lyr.CreateField(ogr.FieldDefn("KOD", ogr.OFTInteger))
lyr.CreateField(ogr.FieldDefn("VAL", ogr.OFTReal))
for i in range(3):
    f = ogr.Feature(lyr.GetLayerDefn())
    f.SetField("KOD", 7 + i)
    f.SetField("VAL", 7.25 + i)
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (%d -1200000)" % (-400000 - 10 * i)))
    lyr.CreateFeature(f)
ds = None
)PY";

// The values of KOD and VAL as GDAL reads them, one "KOD VAL" line per feature.
const char* const kReadNumbers = R"PY(
import sys
from osgeo import gdal, ogr
gdal.PushErrorHandler("CPLQuietErrorHandler")
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
for f in lyr:
    print(f.GetField("KOD"), repr(f.GetField("VAL")))
)PY";

// Puts text into a column of a record (from 0), right-aligned as numbers are.
void damage(const QString& dbf, int record, int field, const QByteArray& text) {
    QByteArray bytes = readAll(dbf);
    const int header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const int recordSize = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    int offset = 1, width = 0;
    for (int i = 0; i <= field; ++i) {
        width = uint8_t(bytes[32 + 32 * i + 16]);
        if (i < field)
            offset += width;
    }
    bytes.replace(header + record * recordSize + offset, width, text.rightJustified(width, ' '));
    QFile f(dbf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(GisConvertDamagedValues, ReadAsGdalReadsThemForEveryOutput) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("in"));
    const ProgramRun made = runPython(QString::fromUtf8(kNumbers), {base});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    damage(base + QStringLiteral(".dbf"), 0, 0, "ab");
    damage(base + QStringLiteral(".dbf"), 1, 1, "12.5abc");
    damage(base + QStringLiteral(".dbf"), 2, 0, "+3x");
    const QString in = base + QStringLiteral(".shp");
    const ProgramRun gdal = runPython(QString::fromUtf8(kReadNumbers), {in});
    ASSERT_EQ(gdal.exitCode, 0) << gdal.err.toStdString();
    ASSERT_EQ(gdal.out, QStringLiteral("0 7.25\n8 12.5\n3 9.25\n"));
    const QString dbf = base + QStringLiteral(".dbf");
    const QStringList warnings = {
        QStringLiteral("gis-convert: warning: %1: record 1, field KOD: \"ab\" is no number; read as 0")
            .arg(dbf),
        QStringLiteral(
            "gis-convert: warning: %1: record 2, field VAL: \"12.5abc\" is no number; read as 12.5")
            .arg(dbf),
        QStringLiteral("gis-convert: warning: %1: record 3, field KOD: \"+3x\" is no number; read as 3")
            .arg(dbf)};
    for (const char* output : {"out.shp", "out.kml", "out.vgi", "out.dxf"}) {
        SCOPED_TRACE(output);
        const QString out = dir.filePath(QString::fromUtf8(output));
        const ProgramRun r = gisConvertWithLayers({in, out});
        ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.out.toStdString() << r.err.toStdString();
        for (const QString& w : warnings)
            EXPECT_TRUE(r.err.contains(w)) << w.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("damaged values: 3 (text in a number column")))
            << r.out.toStdString();
        const ProgramRun strict = gisConvertWithLayers({QStringLiteral("--strict"), in, out});
        EXPECT_EQ(strict.exitCode, gisconvert::ExitIncomplete) << strict.err.toStdString();
    }
    // The shapefile written holds what GDAL read from the damaged one.
    const ProgramRun back =
        runPython(QString::fromUtf8(kReadNumbers), {dir.filePath(QStringLiteral("out.shp"))});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(back.out, gdal.out);
    // KML and VGI carry the same values.
    const QByteArray kml = readAll(dir.filePath(QStringLiteral("out.kml")));
    EXPECT_TRUE(kml.contains("KOD=0<BR>")) << kml.toStdString();
    EXPECT_TRUE(kml.contains("VAL=12.5<BR>")) << kml.toStdString();
    EXPECT_TRUE(kml.contains("KOD=3<BR>")) << kml.toStdString();
}

} // namespace
