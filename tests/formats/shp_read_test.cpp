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
