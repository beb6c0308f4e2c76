// gis-convert run as a program: the formats list, a mixed shapefile split into one file per shape
// type (read back by ogrinfo), and the exit codes of a VGI request without a layer table, a missing
// input and a bad command line.
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ProgramRun gisConvert(const QStringList& args) {
    return runProgram(QStringLiteral(GIS_CONVERT_PATH), args);
}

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
    const ProgramRun made =
        runProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kMixedShp), dir.filePath("mixed")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const ProgramRun r = gisConvert({dir.filePath("mixed.shp"), dir.filePath("out.shp")});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("read: 5 shapes from ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("(polygon 2, line 1, point 1, multipoint 1)")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("skipped: 0"))) << r.out.toStdString();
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

struct FailureCase {
    const char* name;
    QStringList args; // "@" stands for the temporary folder
    int exitCode;
    const char* message;
    const char* leftOut; // a file that must not exist afterwards ("" for none)
};

class GisConvertFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(GisConvertFailure, ExitCodeAndMessage) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    QStringList args;
    for (QString a : c.args)
        args << a.replace(QLatin1Char('@'), dir.path());
    const ProgramRun r = gisConvert(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("gis-convert: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message).replace(QLatin1Char('@'), dir.path())))
        << r.err.toStdString();
    if (*c.leftOut) {
        EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.leftOut))));
    }
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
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
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GisConvert, PerTypePathKeepsTheFolderAndExtension) {
    EXPECT_EQ(gisconvert::perTypePath(QStringLiteral("d/out.shp"), QStringLiteral("line")),
              QStringLiteral("d/out_line.shp"));
    EXPECT_EQ(gisconvert::perTypePath(QStringLiteral("out.shp"), QStringLiteral("point")),
              QStringLiteral("out_point.shp"));
}
