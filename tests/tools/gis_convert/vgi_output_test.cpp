// gis-convert writing VGI: VGI to VGI with the output settings, a bad option name or value, and SHP to VGI
// to SHP with the areas compared by ogrinfo.
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The canonical VGI fixture. Every gis-convert run below reads it, except the later steps of the
// shapefile round trip and the DXF test.
const QString kCanonical = QStringLiteral(ZEQ_FIXTURES "/vgi/canonical.vgi");

// Each run of the tool in this file goes through this one helper, which passes its arguments on to
// gisConvertWithLayers.
ProgramRun gisConvert(const QStringList& args) {
    return gisConvertWithLayers(args);
}

// Converts the written file from CP1250 to UTF-8 with iconv and splits it on CRLF, dropping empty
// pieces, so expected lines are compared as whole UTF-8 strings. An iconv failure is reported, but
// its output is still split and returned.
QStringList linesOf(const QString& path) {
    const ProgramRun r =
        runProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"),
                                             QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// One parameter of the Lines test. The name becomes the test's name through the lambda at the
// instantiation, and the options go in front of the input and output paths.
struct OutputCase {
    const char* name;
    QStringList options;
    std::vector<const char*> lines; // lines the output must hold
};

class GisConvertVgiOutput : public testing::TestWithParam<OutputCase> {};

// Each case must exit with ExitOk, print the written summary with the output path and 8 shapes,
// and hold each expected line as a whole line of the file. If a line is missing, the whole file is
// printed.
TEST_P(GisConvertVgiOutput, Lines) {
    const OutputCase& c = GetParam();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.vgi"));
    const ProgramRun r = gisConvert(c.options + QStringList{kCanonical, out});
    // ASSERT rather than EXPECT, so a failed run stops before iconv is pointed at a file that may
    // not exist.
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 8 shapes").arg(out))) << r.out.toStdString();
    const QStringList lines = linesOf(out);
    for (const char* l : c.lines)
        EXPECT_TRUE(lines.contains(QString::fromUtf8(l))) << l << "\n"
                                                          << lines.join(QLatin1Char('\n')).toStdString();
}

// The defaults case ends the &R line with 2000, and scale_description_code_line shows --scale 500
// putting 500 there instead. In decimal_comma the comma shows only in the &T coordinates, while
// the &L coordinates and H=1.6 keep a point.
const OutputCase kOutputs[] = {
    {"defaults",
     {},
     {"&V out YX cm 400300 1200100 4", "&R 400300 1200100 400000 1200000 2000", "&O KLADPAR 1"}},
    {"scale_description_code_line",
     {QStringLiteral("--scale"), QStringLiteral("500"), QStringLiteral("--description"),
      QStringLiteral("Horná Ves"), QStringLiteral("--vgi"), QStringLiteral("ForceCodeLine=true")},
     {"&R 400300 1200100 400000 1200000 500", "&* Horná Ves", "&C W"}},
    {"decimal_comma",
     {QStringLiteral("--decimal-separator"), QStringLiteral(",")},
     {"&T 400250,00 1200050,00 'Šťastná č. 7' D=5 F=1 H=1.6", "&L P 400000.00 1200000.00 K=1"}},
    {"no_attributes",
     {QStringLiteral("--vgi"), QStringLiteral("ZapisAtributyMain=0")},
     {"&L P 400010.00 1200010.00 K=83"}},
};
// The lambda names each instance after its case, e.g. Cases/GisConvertVgiOutput.Lines/defaults.
// gtest accepts only letters, digits and underscores there, hence the underscored names.
INSTANTIATE_TEST_SUITE_P(Cases, GisConvertVgiOutput, testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown --vgi name exits with ExitUsage, names the option and leaves no output file. A
// semicolon as decimal separator is also a usage error, checked by exit code only.
TEST(GisConvertVgi, UnknownOptionNameIsRefusedBeforeWriting) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.vgi"));
    const ProgramRun r = gisConvert({QStringLiteral("--vgi"), QStringLiteral("Nonsense=1"), kCanonical, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown VGI option Nonsense"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    const ProgramRun bad =
        gisConvert({QStringLiteral("--decimal-separator"), QStringLiteral(";"), kCanonical, out});
    EXPECT_EQ(bad.exitCode, gisconvert::ExitUsage);
}

// A value the option's field cannot hold (beyond 32 bits, a fraction of a whole option, not finite)
// is refused as a usage error before anything is read or written; the edges of int32 are taken.
TEST(GisConvertVgi, OptionValuesNoFieldHoldsAreRefused) {
    // Whole-number options take values within int32: 2147483648 is one past its top and is
    // refused, while 2147483647 and -2147483648 convert, and 9.3e18 lies past even the int64
    // range. MinimalnaVymera takes any finite number, so 1e300 passes while nan and -inf do not.
    struct Case {
        const char* item;
        const char* output;  // the output's extension
        const char* message; // empty: the conversion is done
    } const cases[] = {
        {"ZapisAtributy=1e300", "vgi", "VGI option ZapisAtributy needs a whole number, true or false: 1e300"},
        {"CisloDieluMax=-1e300", "vgi",
         "VGI option CisloDieluMax needs a whole number, true or false: -1e300"},
        {"ForceTypExportu=nan", "vgi", "VGI option ForceTypExportu needs a whole number, true or false: nan"},
        {"WGSkonverzia=inf", "vgi", "VGI option WGSkonverzia needs a whole number, true or false: inf"},
        {"ForceExportVyber=2147483648", "vgi",
         "VGI option ForceExportVyber needs a whole number, true or false: 2147483648"},
        {"CisloDieluMax=9.3e18", "vgi",
         "VGI option CisloDieluMax needs a whole number, true or false: 9.3e18"},
        {"ZapisAtributy=1.5", "vgi", "VGI option ZapisAtributy needs a whole number, true or false: 1.5"},
        {"MinimalnaVymera=nan", "vgi", "VGI option MinimalnaVymera needs a number: nan"},
        {"MinimalnaVymera=-inf", "vgi", "VGI option MinimalnaVymera needs a number: -inf"},
        // The reader's options, for VGI input.
        {"HladinaExport=1e300", "shp", "VGI option HladinaExport needs a whole number, true or false: 1e300"},
        {"NacitajZoznamBodov=nan", "shp",
         "VGI option NacitajZoznamBodov needs a whole number, true or false: nan"},
        {"CisloDieluMax=2147483647", "vgi", ""},
        {"ForceExportVyber=-2147483648", "vgi", ""},
        {"MinimalnaVymera=1e300", "vgi", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QTemporaryDir dir;
        // Each case writes into a fresh directory with the given extension, so the emptiness check
        // below sees only what this run left.
        const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(c.output));
        const ProgramRun r = gisConvert({QStringLiteral("--vgi"), QLatin1String(c.item), kCanonical, out});
        // An empty message marks a case that must convert; only its exit code is checked.
        if (*c.message == 0) {
            EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.exitCode, gisconvert::ExitUsage);
        // The whole of stderr is compared: the program prefix, the message and one newline,
        // nothing more.
        EXPECT_EQ(r.err, QStringLiteral("gis-convert: %1\n").arg(QLatin1String(c.message)));
        // An empty directory shows the refusal came before any file, partial or whole, was
        // created. The listing is printed on failure.
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << QDir(dir.path()).entryList().join(' ').toStdString();
    }
}

// The polygon areas of a shapefile as ogrinfo reports them, sorted.
QStringList areas(const QString& shp, const QString& layer) {
    // Runs ogrinfo quietly with an SQL query for each feature's area and keeps the number from
    // each "area (Real) = ..." line. The pattern takes only digits and dots. The strings are
    // sorted as text, so two lists compare equal whatever order the features come in.
    const ProgramRun r = runProgram(QStringLiteral("ogrinfo"),
                                    {QStringLiteral("-q"), QStringLiteral("-sql"),
                                     QStringLiteral("SELECT OGR_GEOM_AREA AS area FROM ") + layer, shp});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList a;
    const QRegularExpression re(QStringLiteral("area \\(Real\\) = ([0-9.]+)"));
    for (auto it = re.globalMatch(r.out); it.hasNext();)
        a << it.next().captured(1);
    a.sort();
    return a;
}

// Writes the canonical file as shapefiles, takes the polygon file through VGI and back to a
// shapefile, and expects the same four areas.
TEST(GisConvertVgi, ShapefileThroughVgiKeepsTheAreas) {
    if (runProgram(QStringLiteral("ogrinfo"), {QStringLiteral("--version")}).exitCode != 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    // Separate folders a and b, because both shapefile writes use the base name out.shp.
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    ASSERT_EQ(gisConvert({kCanonical, dir.filePath(QStringLiteral("a/out.shp"))}).exitCode,
              gisconvert::ExitOk);
    // The first write names its polygon shapefile out_polygon.shp, so only the polygons go through
    // VGI.
    const QString shp = dir.filePath(QStringLiteral("a/out_polygon.shp"));
    const ProgramRun toVgi = gisConvert({shp, dir.filePath(QStringLiteral("mid.vgi"))});
    ASSERT_EQ(toVgi.exitCode, gisconvert::ExitOk) << toVgi.err.toStdString();
    const ProgramRun back =
        gisConvert({dir.filePath(QStringLiteral("mid.vgi")), dir.filePath(QStringLiteral("b/out.shp"))});
    ASSERT_EQ(back.exitCode, gisconvert::ExitOk) << back.err.toStdString();
    const QStringList before = areas(shp, QStringLiteral("out_polygon"));
    EXPECT_EQ(before.size(), 4);
    // One shape type: the file keeps its name.
    EXPECT_EQ(areas(dir.filePath(QStringLiteral("b/out.shp")), QStringLiteral("out")), before);
}

} // namespace

// A DXF drawing (made by ezdxf) written as VGI: lines, areas and texts as objects, the point
// entities left out as the format's writer does.
TEST(GisConvertVgi, DxfDrawingToVgi) {
    QTemporaryDir dir;
    // A Python script makes the drawing in the temporary folder. Any failure of the script is
    // taken as ezdxf being absent and skips the test.
    const ProgramRun made = runProgram(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(ZEQ_FIXTURES "/dxf/make_drawing.py"), dir.path()});
    if (made.exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const QString out = dir.filePath(QStringLiteral("d.vgi"));
    const ProgramRun r = gisConvert({dir.filePath(QStringLiteral("drawing.dxf")), out});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    // The summary counts 6 polygons, 14 lines and 7 points, yet only 21 shapes are written, fewer
    // than the 27 counted.
    EXPECT_TRUE(r.out.contains(QStringLiteral("(polygon 6, line 14, point 7)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 21 shapes").arg(out))) << r.out.toStdString();
    const QStringList lines = linesOf(out);
    ASSERT_FALSE(lines.isEmpty());
    // The file must end with &K as its last non-empty line.
    EXPECT_EQ(lines.last(), QStringLiteral("&K"));
    EXPECT_TRUE(lines.contains(QStringLiteral("&L P 10.00 20.00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("L 30.00 45.00")));
}
