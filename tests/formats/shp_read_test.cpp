// The SHP reader's texts: tables that GDAL writes in a code page named by their .cpg, read in that
// code page (values and column names), and bytes that are not valid there.
#include "formats/gis_layer_shp.h"
#include "tests/giskit/giskit_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool haveOgr() {
    return runPython(QStringLiteral("from osgeo import ogr")).exitCode == 0;
}

// Two points with P_TEXT and NÁZOV in the given encoding; argv: base, encoding, the two values.
const char* const kWrite = R"PY(
import sys
from osgeo import ogr
base, enc = sys.argv[1], sys.argv[2]
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(base + ".shp")
lyr = ds.CreateLayer("t", geom_type=ogr.wkbPoint, options=["ENCODING=" + enc])
lyr.CreateField(ogr.FieldDefn("P_TEXT", ogr.OFTString))
name = ogr.FieldDefn("NÁZOV", ogr.OFTString)
name.SetWidth(4)
lyr.CreateField(name)
for i, v in enumerate(sys.argv[3:]):
    f = ogr.Feature(lyr.GetLayerDefn())
    f.SetField(0, "Ľubovnianska č. %d ťažká" % i)
    f.SetField(1, v)
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (%d 2)" % i))
    lyr.CreateFeature(f)
ds = None
)PY";

QString readText(const TGIS_LayerSHP& shp, int uid, const char* field) {
    return shp.GetShape(uid)->GetField(QString::fromUtf8(field)).toString();
}

} // namespace

TEST(ShpRead, TextsInTheCodePageTheTableNames) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    // The system's code page (1250) is not the table's in two of them: the texts must be read in
    // the table's own.
    for (const char* encoding : {"CP852", "CP1250", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("t"));
        const ProcessResult made = runPython(QString::fromUtf8(kWrite),
                                             {base, QLatin1String(encoding), QStringLiteral("kôň"), "ťah"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        TGIS_LayerSHP shp;
        shp.setPath(base + QStringLiteral(".shp"));
        shp.Open();
        ASSERT_EQ(shp.Items(), 2);
        EXPECT_GE(shp.FindField(QStringLiteral("NÁZOV")), 0);
        EXPECT_EQ(readText(shp, 1, "P_TEXT"), QStringLiteral("Ľubovnianska č. 0 ťažká"));
        EXPECT_EQ(readText(shp, 1, "NÁZOV"), QStringLiteral("kôň"));
        EXPECT_EQ(readText(shp, 2, "NÁZOV"), QStringLiteral("ťah"));
    }
}

// A UTF-8 table whose value ends in the first byte of a sequence, and the next value begins with
// the byte that would complete it: each value is read alone, the broken bytes as U+FFFD.
TEST(ShpRead, InvalidBytesStayInTheirOwnValue) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("t"));
    const ProcessResult made =
        runPython(QString::fromUtf8(kWrite), {base, QStringLiteral("UTF-8"), "abcd", "wxyz"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile dbf(base + QStringLiteral(".dbf"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
    QByteArray bytes = dbf.readAll();
    ASSERT_TRUE(bytes.contains("abcd") && bytes.contains("wxyz"));
    bytes.replace("abcd", "abc\xC4").replace("wxyz", "\x8Dxyz");
    dbf.seek(0);
    dbf.write(bytes);
    dbf.close();
    TGIS_LayerSHP shp;
    shp.setPath(base + QStringLiteral(".shp"));
    shp.Open();
    ASSERT_EQ(shp.Items(), 2);
    EXPECT_EQ(readText(shp, 1, "NÁZOV"), QStringLiteral("abc\uFFFD"));
    EXPECT_EQ(readText(shp, 2, "NÁZOV"), QStringLiteral("\uFFFDxyz"));
}

namespace {

// Shapes with measures as GDAL writes them; argv: base, then WKT geometries (one layer type).
const char* const kMeasured = R"PY(
import sys
from osgeo import ogr
base = sys.argv[1]
geoms = [ogr.CreateGeometryFromWkt(w) for w in sys.argv[2:]]
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(base + ".shp")
lyr = ds.CreateLayer("t", geom_type=geoms[0].GetGeometryType())
for g in geoms:
    f = ogr.Feature(lyr.GetLayerDefn())
    f.SetGeometry(g)
    lyr.CreateFeature(f)
ds = None
)PY";

// Every vertex as "X Y Z M", the shapes one a line; argv: the .shp (GDAL's reading).
const char* const kVertices = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    g = f.GetGeometryRef()
    pts = []
    def walk(g):
        if g.GetGeometryCount() > 0:
            for i in range(g.GetGeometryCount()):
                walk(g.GetGeometryRef(i))
        else:
            for i in range(g.GetPointCount()):
                pts.append("%g %g %g %g" % (g.GetX(i), g.GetY(i), g.GetZ(i), g.GetM(i)))
    walk(g)
    print(", ".join(pts))
)PY";

QString verticesOf(const TGIS_LayerSHP& shp) {
    QString text;
    for (int32_t uid = 1; uid <= shp.GetLastUid(); ++uid) {
        const TGIS_Shape* s = shp.GetShape(uid);
        QStringList pts;
        for (int32_t part = 0; part < s->GetNumParts(); ++part)
            for (int32_t i = 0; i < s->GetPartSize(part); ++i) {
                const TGIS_Point3D p = s->GetPoint3D(part, i);
                pts << QString::asprintf("%g %g %g %g", p.X, p.Y, p.Z, p.M);
            }
        text += pts.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

// The measures of M and ZM shapefiles are read with their vertices, as GDAL reads them.
TEST(ShpRead, MeasuresKept) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    const struct {
        const char* name;
        QStringList wkts;
        TGIS_DimensionType dimension;
    } cases[] = {
        {"point M", {"POINT M (1 2 3.5)", "POINT M (4 5 -6.25)"}, TGIS_DimensionType::XYM},
        {"line M", {"LINESTRING M (1 2 10, 3 4 20.5, 5 6 30)"}, TGIS_DimensionType::XYM},
        {"polygon M", {"POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))"}, TGIS_DimensionType::XYM},
        {"multipoint M", {"MULTIPOINT M ((1 2 7), (3 4 8))"}, TGIS_DimensionType::XYM},
        {"line ZM", {"LINESTRING ZM (1 2 3 4, 5 6 7 8)"}, TGIS_DimensionType::XYZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("m"));
        const ProcessResult made = runPython(QString::fromUtf8(kMeasured), QStringList{base} + c.wkts);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString() << made.out.toStdString();
        const ProcessResult gdal = runPython(QString::fromUtf8(kVertices), {base + QStringLiteral(".shp")});
        ASSERT_EQ(gdal.exitCode, 0) << gdal.err.toStdString();
        TGIS_LayerSHP shp;
        shp.setPath(base + QStringLiteral(".shp"));
        shp.Open();
        EXPECT_EQ(verticesOf(shp), gdal.out);
        EXPECT_EQ(shp.DefaultDimension, c.dimension);
    }
}

// A logical column's letters: T, t, Y, y true; F, f, N, n false; "?" no value. GDAL (which reads
// a logical column as text) shows the letters the table holds.
TEST(ShpRead, LogicalLetters) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    const struct {
        char letter;
        const char* read;
    } cases[] = {{'T', "true"},  {'t', "true"},  {'Y', "true"},  {'y', "true"}, {'F', "false"},
                 {'f', "false"}, {'N', "false"}, {'n', "false"}, {'?', "null"}};
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("b"));
    const char* const write = R"PY(
import sys
from osgeo import ogr
base, n = sys.argv[1], int(sys.argv[2])
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(base + ".shp")
lyr = ds.CreateLayer("t", geom_type=ogr.wkbPoint)
d = ogr.FieldDefn("OK", ogr.OFTInteger)
d.SetWidth(1)
lyr.CreateField(d)
for i in range(n):
    f = ogr.Feature(lyr.GetLayerDefn())
    f.SetField(0, 1)
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (%d 0)" % i))
    lyr.CreateFeature(f)
ds = None
)PY";
    const ProcessResult made = runPython(QString::fromUtf8(write), {base, QString::number(std::size(cases))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile dbf(base + QStringLiteral(".dbf"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
    QByteArray bytes = dbf.readAll();
    // GDAL writes no logical column: its one-digit number column becomes one.
    ASSERT_EQ(bytes[32 + 11], 'N');
    bytes[32 + 11] = 'L';
    const int header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const int recordSize = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    QString letters;
    for (size_t i = 0; i < std::size(cases); ++i) {
        bytes[header + qsizetype(i) * recordSize + 1] = cases[i].letter;
        letters += QLatin1Char(cases[i].letter);
        letters += QLatin1Char('\n');
    }
    dbf.seek(0);
    dbf.write(bytes);
    dbf.close();
    const char* const read = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    print(f.GetField(0))
)PY";
    const ProcessResult gdal = runPython(QString::fromUtf8(read), {base + QStringLiteral(".shp")});
    ASSERT_EQ(gdal.exitCode, 0) << gdal.err.toStdString();
    ASSERT_EQ(gdal.out, letters);
    TGIS_LayerSHP shp;
    shp.setPath(base + QStringLiteral(".shp"));
    shp.Open();
    ASSERT_EQ(shp.GetLastUid(), int64_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].letter);
        const TGIS_Variant v = shp.GetShape(int64_t(i) + 1)->GetField(QStringLiteral("OK"));
        EXPECT_EQ(v.isNull() ? "null" : v.toBool() ? "true" : "false", std::string(cases[i].read));
    }
}
