// gis-convert run as a program: the formats list, a mixed shapefile split into one file per shape
// type (read back by ogrinfo), and the exit codes of a VGI request without a layer table, a missing
// input, a bad command line and a failure that is not the kit's.
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Unlike the DXF tests, no layer table is added, so each test passes --layers itself when it needs
// one.
ProgramRun gisConvert(const QStringList& args) {
    return runProgram(QStringLiteral(GIS_CONVERT_PATH), args);
}

// Any run that does not exit with 0 is taken as ogrinfo missing, and the tests that need it skip.
bool haveOgrinfo() {
    return runProgram(QStringLiteral("ogrinfo"), {QStringLiteral("--version")}).exitCode == 0;
}

// A shapefile whose records mix types (2 polygons, 1 point, 1 line, 1 multipoint), written byte by
// byte by Python: no shapefile library writes such a file, the kit reads one record at a time.
const char* const kMixedShp = R"PY(
import struct, sys
base = sys.argv[1]
def poly(kind, parts):
    pts = [p for part in parts for p in part]
    xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
    b = struct.pack('<i4d2i', kind, min(xs), min(ys), max(xs), max(ys), len(parts), len(pts))
    start = 0
    for part in parts:
        b += struct.pack('<i', start); start += len(part)
    for p in pts:
        b += struct.pack('<2d', *p)
    return b
sq = lambda x: [(x, 0), (x, 10), (x + 10, 10), (x + 10, 0), (x, 0)]
recs = [poly(5, [sq(0)]), struct.pack('<i2d', 1, 5.0, 5.0), poly(5, [sq(20)]),
        poly(3, [[(0, 20), (10, 25), (20, 20)]]),
        struct.pack('<i4di', 8, 1, 1, 3, 3, 2) + struct.pack('<4d', 1, 1, 3, 3)]
def header(length_bytes):
    return struct.pack('>7i', 9994, 0, 0, 0, 0, 0, length_bytes // 2) + struct.pack('<2i8d', 1000, 5, 0, 0, 30, 25, 0, 0, 0, 0)
body = b''; index = b''; offset = 100
for i, r in enumerate(recs):
    body += struct.pack('>2i', i + 1, len(r) // 2) + r
    index += struct.pack('>2i', offset // 2, len(r) // 2)
    offset += 8 + len(r)
open(base + '.shp', 'wb').write(header(100 + len(body)) + body)
open(base + '.shx', 'wb').write(header(100 + len(index)) + index)
)PY";

} // namespace

TEST(GisConvert, FormatsListsTheRegistrations) {
    const ProgramRun r = gisConvert({QStringLiteral("--formats")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ESRI-SHP\t.SHP\tESRI Shapefile\tread, write, create, merge")))
        << r.out.toStdString();
}

TEST(GisConvert, MixedShapefileGivesOneFilePerShapeType) {
    if (!haveOgrinfo())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    // The script gets the base path without an extension and writes mixed.shp and mixed.shx only,
    // with no attribute file.
    const ProgramRun made =
        runProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kMixedShp), dir.filePath("mixed")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // One output path is given; with several shape types it is used only as the stem of the
    // per-type files.
    const ProgramRun r = gisConvert({dir.filePath("mixed.shp"), dir.filePath("out.shp")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("read: 5 shapes from ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("(polygon 2, line 1, point 1, multipoint 1)")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("skipped: 0"))) << r.out.toStdString();
    // The mixed source leaves the named output uncreated, since its shapes go to the _polygon,
    // _line, _point and _multipoint files instead.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.shp")));

    struct Expected {
        const char* file;
        const char* geometry;
        int count;
    };
    const Expected expected[] = {{"out_polygon.shp", "Polygon", 2},
                                 {"out_line.shp", "Line String", 1},
                                 {"out_point.shp", "Point", 1},
                                 {"out_multipoint.shp", "Multi Point", 1}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        const QString path = dir.filePath(QLatin1String(e.file));
        // "shape" without the plural ending matches both "1 shape" and "2 shapes".
        EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 %2 shape").arg(path).arg(e.count)))
            << r.out.toStdString();
        const ProgramRun info =
            runProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-so"), QStringLiteral("-al"), path});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        EXPECT_TRUE(info.out.contains(QStringLiteral("Geometry: ") + QLatin1String(e.geometry)))
            << info.out.toStdString();
        EXPECT_TRUE(info.out.contains(QStringLiteral("Feature Count: %1").arg(e.count)))
            << info.out.toStdString();
    }
}

// One failing command line with what it must print and leave behind; the defaults let a case give
// only its first five fields.
struct FailureCase {
    const char* name;
    QStringList args; // "@" stands for the temporary folder
    int exitCode;
    const char* message;
    // The name is relative to the temporary folder.
    const char* leftOut;             // a file that must not exist afterwards ("" for none)
    const char* makeInput = nullptr; // Python (python3-gdal) that writes the input into argv[1]
    // It is compared whole, so the default "" requires that nothing at all is printed.
    const char* out = "";            // what the program says on its output before it fails
};

// A shapefile whose P_KOD column is text: the reader keeps "abc" in the layer's number field, and
// the VGI object record of the DXF and VGI exports cannot take it (a general error, not the kit's).
const char* const kTextInNumberField = R"PY(
import sys
from osgeo import ogr
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(sys.argv[1] + "/a.shp")
lyr = ds.CreateLayer("a", geom_type=ogr.wkbPoint)
lyr.CreateField(ogr.FieldDefn("P_KOD", ogr.OFTString))
f = ogr.Feature(lyr.GetLayerDefn())
f.SetField(0, "abc")
f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (-400000 -1200000)"))
lyr.CreateFeature(f)
ds = None
)PY";

// A drawing with a text 10^30 units high: no P_HEIGHT column of a shapefile holds that.
const char* const kHugeTextHeight = R"PY(
import sys, ezdxf
doc = ezdxf.new('R2000')
doc.modelspace().add_text('x', dxfattribs={'height': 1e30, 'insert': (1, 2)})
doc.saveas(sys.argv[1] + '/t.dxf')
)PY";

// Both instantiations below, Cases and KmlOptions, run through this same test body.
class GisConvertFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(GisConvertFailure, ExitCodeAndMessage) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    // A generator that fails means a missing Python module, so the case is skipped rather than
    // failed.
    if (c.makeInput) {
        const ProgramRun made =
            runProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QString::fromUtf8(c.makeInput), dir.path()});
        if (made.exitCode != 0)
            GTEST_SKIP() << "python3-gdal cannot write the input: " << made.err.toStdString();
    }
    QStringList args;
    // The argument is taken by value, so the replace does not change the case's own list; every
    // '@' in it is replaced, not only the first.
    for (QString a : c.args)
        args << a.replace(QLatin1Char('@'), dir.path());
    const ProgramRun r = gisConvert(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    // Every failure, whatever its exit code, begins its error text with the program name.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("gis-convert: "))) << r.err.toStdString();
    // The message only has to appear in the error text, so short fragments such as "not both" are
    // enough to pin a case.
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message).replace(QLatin1Char('@'), dir.path())))
        << r.err.toStdString();
    // An empty name points at its terminating zero, so the existence check is skipped.
    if (*c.leftOut) {
        EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.leftOut))));
    }
    EXPECT_EQ(r.out, QString::fromUtf8(c.out).replace(QLatin1Char('@'), dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GisConvertFailure,
    testing::Values(
        FailureCase{"vgi_without_layer_table",
                    {"--layers", "@/none.txt", "@/a.vgi", "@/b.shp"},
                    gisconvert::ExitUsage,
                    "@/none.txt",
                    "b.shp"},
        FailureCase{"vkm_target_without_layer_table",
                    {"--layers", "@/none.txt", "@/a.shp", "@/b.vkm"},
                    gisconvert::ExitUsage,
                    "@/none.txt",
                    "b.vkm"},
        FailureCase{"missing_input",
                    {"@/missing.shp", "@/out.shp"},
                    gisconvert::ExitInput,
                    "chyba čítania súboru @/missing.shp",
                    "out.shp"},
        FailureCase{
            "unknown_output_format", {"@/a.shp", "@/out.xyz"}, gisconvert::ExitUsage, "@/out.xyz", ""},
        FailureCase{"one_argument", {"@/a.shp"}, gisconvert::ExitUsage, "INPUT and OUTPUT", ""},
        FailureCase{"bad_code_page",
                    {"--codepage", "1234567", "@/a.shp", "@/b.shp"},
                    gisconvert::ExitUsage,
                    "1234567",
                    ""},
        FailureCase{"dxf_precision_above_20",
                    {"--precision", "21", ZEQ_FIXTURES "/vgi/ex1_parcel_hole.vgi", "@/b.dxf"},
                    gisconvert::ExitUsage,
                    "--precision takes -1 to 20, not 21",
                    "b.dxf"},
        FailureCase{"dxf_precision_below_minus_1",
                    {"--precision", "-2", ZEQ_FIXTURES "/vgi/ex1_parcel_hole.vgi", "@/b.dxf"},
                    gisconvert::ExitUsage,
                    "not -2",
                    "b.dxf"},
        FailureCase{"precision_for_kml",
                    {"--precision", "3", ZEQ_FIXTURES "/vgi/ex1_parcel_hole.vgi", "@/b.kml"},
                    gisconvert::ExitUsage,
                    "are for DXF output",
                    "b.kml"},
        FailureCase{"ade_and_no_ade",
                    {"--ade", "--no-ade", ZEQ_FIXTURES "/vgi/ex1_parcel_hole.vgi", "@/b.dxf"},
                    gisconvert::ExitUsage,
                    "not both",
                    "b.dxf"},
        FailureCase{"text_in_a_number_field_to_dxf",
                    {"@/a.shp", "@/b.dxf"},
                    gisconvert::ExitFailure,
                    "chybná štruktúra textového súboru databáza vgi súboru\n",
                    "b.dxf",
                    kTextInNumberField,
                    "read: 1 shape from @/a.shp (point 1)\n"},
        FailureCase{"text_in_a_number_field_to_vgi",
                    {"@/a.shp", "@/b.vgi"},
                    gisconvert::ExitFailure,
                    "chybná štruktúra textového súboru databáza vgi súboru\n",
                    "b.vgi",
                    kTextInNumberField,
                    "read: 1 shape from @/a.shp (point 1)\n"},
        FailureCase{
            "text_height_no_column_holds_to_shp",
            {"@/t.dxf", "@/b.shp"},
            gisconvert::ExitOutput,
            "gis-convert: vrstvu nemožno uložiť do súboru @/b.shp: hodnota 1e+30 poľa P_HEIGHT tvaru 1 sa "
            "nezmestí do stĺpca (najviac 20 znakov)\n",
            "b.shp",
            kHugeTextHeight,
            "read: 1 shape from @/t.dxf (point 1)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GisConvert, PerTypePathKeepsTheFolderAndExtension) {
    // The type is joined with '_' before the extension, and the folder part is kept.
    EXPECT_EQ(gisconvert::perTypePath(QStringLiteral("d/out.shp"), QStringLiteral("line")),
              QStringLiteral("d/out_line.shp"));
    EXPECT_EQ(gisconvert::perTypePath(QStringLiteral("out.shp"), QStringLiteral("point")),
              QStringLiteral("out_point.shp"));
}

namespace {

// A parcel layer in S-JTSK as another program writes it (GDAL): a parcel with a hole and an
// island in it, a parcel of two rings, a parcel with two holes, and a point far off the grid.
const char* const kParcelShp = R"PY(
import sys
from osgeo import ogr
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(sys.argv[1])
lyr = ds.CreateLayer("parcely", geom_type=ogr.wkbMultiPolygon, options=["ENCODING=UTF-8"])
for name, width in (("P_TEXT", 32), ("POPIS", 40), ("VLASTNIK", 40)):
    f = ogr.FieldDefn(name, ogr.OFTString); f.SetWidth(width); lyr.CreateField(f)
wkts = [
  ("MULTIPOLYGON(((-400000 -1200000,-400000 -1199900,-399900 -1199900,-399900 -1200000,-400000 -1200000),"
   "(-399960 -1199960,-399940 -1199960,-399940 -1199940,-399960 -1199940,-399960 -1199960)),"
   "((-399955 -1199955,-399955 -1199945,-399945 -1199945,-399945 -1199955,-399955 -1199955)))", "1/1", "a & b < c", "Novák"),
  ("MULTIPOLYGON(((-399800 -1200000,-399800 -1199990,-399790 -1199990,-399790 -1200000,-399800 -1200000)),"
   "((-399700 -1200000,-399700 -1199990,-399690 -1199990,-399690 -1200000,-399700 -1200000)))", "2", "a]]>b", "Kováč"),
  ("POLYGON((-399600 -1200000,-399600 -1199900,-399500 -1199900,-399500 -1200000,-399600 -1200000),"
   "(-399590 -1199990,-399580 -1199990,-399580 -1199980,-399590 -1199980,-399590 -1199990),"
   "(-399520 -1199920,-399510 -1199920,-399510 -1199910,-399520 -1199910,-399520 -1199920))", "3", "orná pôda", "Horváth"),
]
for wkt, text, popis, owner in wkts:
    f = ogr.Feature(lyr.GetLayerDefn())
    f.SetField("P_TEXT", text); f.SetField("POPIS", popis); f.SetField("VLASTNIK", owner)
    f.SetGeometry(ogr.CreateGeometryFromWkt(wkt)); lyr.CreateFeature(f)
ds = None
)PY";

// Each placemark as GDAL reads the KML: name (None without one), geometry type, validity, inner
// rings, description, and whether it lies in WGS-84 degrees over Slovakia (1 or 0).
const char* const kKmlDump = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
for feat in lyr:
    g = feat.GetGeometryRef()
    polys = [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())] if g.GetGeometryName() == "MULTIPOLYGON" else [g]
    holes = sum(p.GetGeometryCount() - 1 for p in polys if p.GetGeometryName() == "POLYGON")
    env = g.GetEnvelope()
    print("%s|%s|%s|%d|%s|%d" % (feat.GetField("Name"), g.GetGeometryName(), "valid" if g.IsValid() else "invalid",
          holes, (feat.GetField("Description") or "").replace("\n", "/"), 17 < env[0] < 23 and 47 < env[2] < 50))
)PY";

// python3-gdal counts as present when importing ogr exits with 0.
bool havePythonGdal() {
    return runProgram(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QStringLiteral("from osgeo import ogr")})
               .exitCode == 0;
}

// EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a value.
// Skipping empty parts keeps the trailing newline from adding an empty placemark.
QStringList kmlDump(const QString& path) {
    const ProgramRun r = runProgram(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QString::fromLatin1(kKmlDump), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The ezdxf test drawing of the DXF layer, made in dir.
bool makeDrawing(const QTemporaryDir& dir) {
    // The fixture script writes drawing.dxf into the folder, and the callers open it by that name.
    const ProgramRun made = runProgram(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(ZEQ_FIXTURES "/dxf/make_drawing.py"), dir.path()});
    return made.exitCode == 0;
}

} // namespace

// A parcel layer converted to KML opens in GDAL in WGS-84 with every polygon valid and its holes
// as inner rings; the conversion code and the description filter follow the options.
TEST(GisConvert, ParcelsToKml) {
    if (!havePythonGdal())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    // The script writes a.shp and its companion files under the temporary folder.
    const ProgramRun made =
        runProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(kParcelShp), dir.filePath("a.shp")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    struct Case {
        const char* what;
        QStringList options;
        const char* stderrText; // "" when nothing is said
        QStringList placemarks;
    } const cases[] = {
        {"default conversion",
         {},
         "gis-convert: KML output: coordinates converted by --wgs 2 (S-JTSK to WGS-84 decimal degrees), the "
         "default; --wgs 0 keeps them",
         {"None|MULTIPOLYGON|valid|1|/P_TEXT=1/1<BR>/POPIS=a & b < c<BR>/VLASTNIK=Novák<BR>|1",
          "None|MULTIPOLYGON|valid|0|/P_TEXT=2<BR>/POPIS=a]]>b<BR>/VLASTNIK=Kováč<BR>|1",
          "None|POLYGON|valid|2|/P_TEXT=3<BR>/POPIS=orná pôda<BR>/VLASTNIK=Horváth<BR>|1"}},
        {"text attributes only, no conversion",
         {"--wgs", "0", "--no-export-all"},
         "",
         {"None|MULTIPOLYGON|valid|1|/P_TEXT=1/1<BR>/POPIS=a & b < c<BR>|0",
          "None|MULTIPOLYGON|valid|0|/P_TEXT=2<BR>/POPIS=a]]>b<BR>|0",
          "None|POLYGON|valid|2|/P_TEXT=3<BR>/POPIS=orná pôda<BR>|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r =
            gisConvert(c.options + QStringList{dir.filePath("a.shp"), dir.filePath("a.kml")});
        ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 3 shapes").arg(dir.filePath("a.kml"))))
            << r.out.toStdString();
        // Every parcel lies on the transformation grid, so no point may fall back unconverted.
        EXPECT_FALSE(r.out.contains(QStringLiteral("points not converted"))) << r.out.toStdString();
        if (*c.stderrText)
            EXPECT_TRUE(r.err.contains(QLatin1String(c.stderrText))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(kmlDump(dir.filePath("a.kml")).join('\n').toStdString(),
                  c.placemarks.join('\n').toStdString());
        // The descriptions hold &, < and ]]>, so a KML that xmllint accepts shows they were
        // escaped.
        EXPECT_EQ(runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), dir.filePath("a.kml")})
                      .exitCode,
                  0);
    }

    // The KML written reads back through gis-convert itself.
    const ProgramRun back = gisConvert({QStringLiteral("--info"), dir.filePath("a.kml")});
    ASSERT_EQ(back.exitCode, gisconvert::ExitOk) << back.err.toStdString();
    EXPECT_TRUE(back.out.contains(QStringLiteral("shapes: 3 (polygon 3)"))) << back.out.toStdString();
}

// Points outside the transformation grid are counted in the summary; --strict makes that an exit code.
TEST(GisConvert, UnconvertedPointsAreCounted) {
    QTemporaryDir dir;
    QFile kml(dir.filePath("in.kml"));
    ASSERT_TRUE(kml.open(QIODevice::WriteOnly));
    // The point lies on the grid; the line's two vertices lie far off it, so 2 points remain
    // unconverted.
    kml.write(
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
        "<Placemark><name>v gride</name><Point><coordinates>-400000.5,-1200000.25,0</coordinates></Point>"
        "</Placemark><Placemark><name>mimo</name><LineString><coordinates>-900000,-1900000,0 "
        "-900010,-1900010,0</coordinates></LineString></Placemark></Document></kml>");
    // The file is closed before the run so its bytes are written to disk.
    kml.close();
    struct Case {
        const char* what;
        QStringList options;
        int exitCode;
    } const cases[] = {
        {"counted", {}, gisconvert::ExitOk},
        {"strict", {"--strict"}, gisconvert::ExitIncomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r =
            gisConvert(c.options + QStringList{dir.filePath("in.kml"), dir.filePath("out.kml")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("points not converted: 2 "))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("2 points lie outside the transformation grid")))
            << r.err.toStdString();
        // Under --strict too the output is written; only the exit code differs.
        EXPECT_TRUE(QFile::exists(dir.filePath("out.kml")));
    }
}

// Neither a.shp nor a.kml exists; each case ends as a usage error before any input is read, so
// b.kml is never created.
INSTANTIATE_TEST_SUITE_P(KmlOptions, GisConvertFailure,
                         testing::Values(FailureCase{"wgs_out_of_range",
                                                     {"--wgs", "5", "@/a.shp", "@/b.kml"},
                                                     gisconvert::ExitUsage,
                                                     "--wgs takes a code 0 to 4, not 5",
                                                     "b.kml"},
                                         FailureCase{"wgs_not_a_number",
                                                     {"--wgs", "x", "@/a.shp", "@/b.kml"},
                                                     gisconvert::ExitUsage,
                                                     "--wgs takes a code 0 to 4, not x",
                                                     "b.kml"},
                                         FailureCase{
                                             "both_export_all_options",
                                             {"--export-all", "--no-export-all", "@/a.shp", "@/b.kml"},
                                             gisconvert::ExitUsage,
                                             "not both",
                                             "b.kml"},
                                         FailureCase{"wgs_for_shapefile_output",
                                                     {"--wgs", "2", "@/a.kml", "@/b.shp"},
                                                     gisconvert::ExitUsage,
                                                     "@/b.shp: --wgs and --[no-]export-all do not apply",
                                                     "b.shp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GisConvert, DxfToShapefilesWithHolesLinesAndSymbols) {
    if (!haveOgrinfo())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    if (!makeDrawing(dir))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const ProgramRun r = gisConvert({dir.filePath("drawing.dxf"), dir.filePath("out.shp")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    // The drawing's shapes split into 6 polygons, 14 lines and 7 points; the queries below look
    // inside the written files.
    EXPECT_TRUE(r.out.contains(QStringLiteral("(polygon 6, line 14, point 7)"))) << r.out.toStdString();

    struct Query {
        const char* file;
        const char* sql;
        QStringList values; // the "name (type) = value" lines' values in order
    };
    // Each query reads one file through GDAL's SQLite dialect; the expected values of all rows
    // follow one another in a single list.
    const Query queries[] = {
        // The parcel with its hole cut by the KNV polygon, the lone KNV polygon, areas by GDAL.
        {"out_polygon.shp",
         "SELECT DXF_LAYER, ST_Area(geometry) AS A FROM out_polygon WHERE DXF_LAYER LIKE 'KN%' ORDER BY "
         "DXF_LAYER",
         {"KN", "1500", "KNV", "0.5"}},
        {"out_polygon.shp",
         "SELECT COUNT(*) AS N FROM out_polygon WHERE ABS(P_AREA - ST_Area(geometry)) > 1e-4",
         {"0"}},
        // Two circles of the drawing and one in each of the blocks 105 and KRUH; the lines of
        // blocks carry the insert flag.
        {"out_line.shp", "SELECT COUNT(*) AS N FROM out_line WHERE DXF_TYPE = 'CIRCLE'", {"4"}},
        {"out_line.shp", "SELECT COUNT(*) AS N FROM out_line WHERE P_P1 = 'T'", {"4"}},
        {"out_point.shp",
         "SELECT P_TEXT, P_SYMBOL FROM out_point WHERE P_TYPE = 3 ORDER BY P_TEXT",
         {"105", "105", "Z105A", "105"}},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.sql);
        const ProgramRun info =
            runProgram(QStringLiteral("ogrinfo"),
                       {QStringLiteral("-ro"), QStringLiteral("-q"), QStringLiteral("-dialect"),
                        QStringLiteral("SQLite"), QStringLiteral("-sql"), QLatin1String(q.sql),
                        dir.filePath(QLatin1String(q.file))});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        QStringList values;
        // Only ogrinfo's "name (type) = value" lines are kept, so rows KN 1500 and KNV 0.5 give
        // {"KN", "1500", "KNV", "0.5"}.
        for (const QString& line : info.out.split('\n'))
            if (line.contains(QStringLiteral(") = ")))
                values << line.section(QStringLiteral(") = "), 1).trimmed();
        EXPECT_EQ(values, q.values) << info.out.toStdString();
    }
}

TEST(GisConvert, DxfInfoShowsEntitiesAndLayers) {
    QTemporaryDir dir;
    if (!makeDrawing(dir))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const ProgramRun r =
        gisConvert({QStringLiteral("--info"), QStringLiteral("--json"), dir.filePath("drawing.dxf")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject entities = j[QStringLiteral("entities")].toObject();
    struct Count {
        const char* kind;
        int count;
    };
    const Count counts[] = {{"LINE", 2},   {"LWPOLYLINE", 5}, {"CIRCLE", 2}, {"TEXT", 4},
                            {"INSERT", 3}, {"SHAPE", 1},      {"HATCH", 2},  {"3DFACE", 1}};
    for (const Count& c : counts)
        EXPECT_EQ(entities[QLatin1String(c.kind)].toInt(), c.count) << c.kind;
    QStringList layers;
    // A hidden layer gets '*' after its name, so one contains() checks both the name and the flag.
    for (const auto& l : j[QStringLiteral("layers")].toArray())
        layers << l.toObject()[QStringLiteral("name")].toString() +
                      (l.toObject()[QStringLiteral("hidden")].toBool() ? "*" : "");
    EXPECT_TRUE(layers.contains(QStringLiteral("SKRYTA*"))) << layers.join(' ').toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("KN"))) << layers.join(' ').toStdString();
}

TEST(GisConvert, FormatsListsTheVgiLayers) {
    const ProgramRun r = gisConvert({QStringLiteral("--formats")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    for (const char* line : {"DK-VGI\t.VGI\tsúbory vgi\tread, write, create, merge",
                             "DK-VKM\t.VKM\tsúbory vgi\tread, write, create, merge"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << r.out.toStdString();
}

// An empty VKM file with the shipped layer table: its information text, no shapes, and a
// conversion to SHP that writes an empty shapefile GDAL opens.
TEST(GisConvert, EmptyVkmFileOpensAndConverts) {
    if (!haveOgrinfo())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    // Opening for writing and closing at once leaves a file of zero bytes.
    QFile empty(dir.filePath("a.vkm"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString layers = QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");
    const ProgramRun info = gisConvert({"--layers", layers, "--info", "--json", dir.filePath("a.vkm")});
    ASSERT_EQ(info.exitCode, gisconvert::ExitOk) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(
        QString::fromUtf8("\"info\": \"formát výmenných grafických informácií (VGI/VKM)\"")))
        << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("\"format\": \"DK-VKM\""))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("\"shapes\": 0"))) << info.out.toStdString();

    // The same layer table is needed again for the conversion.
    const ProgramRun r = gisConvert({"--layers", layers, dir.filePath("a.vkm"), dir.filePath("b.shp")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("read: 0 shapes"))) << r.out.toStdString();
    const ProgramRun o = runProgram(QStringLiteral("ogrinfo"), {"-so", "-al", dir.filePath("b.shp")});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("Feature Count: 0"))) << o.out.toStdString();
}

TEST(GisConvert, VkmTargetIsWrittenWithItsEndRecord) {
    QTemporaryDir dir;
    const QString layers = QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");
    const QString in = QStringLiteral(ZEQ_FIXTURES "/vgi/canonical.vgi");
    const ProgramRun r = gisConvert({"--layers", layers, in, dir.filePath("b.vkm")});
    EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    QFile vkm(dir.filePath("b.vkm"));
    ASSERT_TRUE(vkm.open(QIODevice::ReadOnly));
    // The VKM must end with the &K record, preceded and followed by CRLF.
    EXPECT_TRUE(vkm.readAll().endsWith("\r\n&K\r\n"));
}

// A VGI parcel file to DXF and that drawing to DXF again: both open in GDAL and ezdxf with the
// parcel's layer names; the options reach the drawing.
TEST(GisConvert, VgiToDxfAndAgain) {
    // The test needs ogrinfo and ezdxf both; if either is missing, it is skipped.
    if (!haveOgrinfo() ||
        runProgram(QStringLiteral("/usr/bin/python3"), {"-c", "import ezdxf"}).exitCode != 0)
        GTEST_SKIP() << "ogrinfo or ezdxf missing";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.dxf"));
    const QString again = dir.filePath(QStringLiteral("again.dxf"));
    const ProgramRun first = gisConvert({QStringLiteral(ZEQ_FIXTURES "/vgi/ex1_parcel_hole.vgi"), out});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The second pass reads the first drawing back as its input. --precision -1 and --no-ade must
    // still give the same layers and closed polylines, but no ADE extended data.
    const ProgramRun second = gisConvert({"--precision", "-1", "--no-ade", out, again});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    for (const QString& path : {out, again}) {
        SCOPED_TRACE(path.toStdString());
        const ProgramRun ogr = runProgram(QStringLiteral("ogrinfo"), {"-ro", "-al", "-q", path});
        ASSERT_EQ(ogr.exitCode, 0) << ogr.err.toStdString();
        EXPECT_TRUE(ogr.out.contains(QStringLiteral("Layer (String) = KN-123-4")));
        EXPECT_TRUE(ogr.out.contains(QStringLiteral("Layer (String) = KNV-123-4")));
        const ProgramRun ez = runProgram(
            QStringLiteral("/usr/bin/python3"),
            {"-c",
             "import sys\nfrom ezdxf import recover\ndoc, a = recover.readfile(sys.argv[1])\n"
             "print(sum(1 for e in doc.modelspace() if e.dxftype() == 'POLYLINE' and e.is_closed))\n"
             "print(sum(1 for e in doc.modelspace() if e.has_xdata('ADE')))",
             path});
        ASSERT_EQ(ez.exitCode, 0) << ez.err.toStdString();
        // Both drawings must keep 2 closed POLYLINE entities.
        EXPECT_EQ(ez.out.split('\n').value(0), QStringLiteral("2"));
        // The second drawing was written without extended data.
        EXPECT_EQ(ez.out.split('\n').value(1) == QStringLiteral("0"), path == again) << ez.out.toStdString();
    }
    // Angle output from the first drawing must warn that its coordinates are written negated.
    const ProgramRun wgs = gisConvert({"--wgs", "1", out, dir.filePath(QStringLiteral("w.dxf"))});
    EXPECT_EQ(wgs.exitCode, 0);
    EXPECT_TRUE(wgs.err.contains(QStringLiteral("warning: DXF coordinates are written negated")));
}
