// What gis-convert says after a conversion matches what it did: an empty source written as an empty
// file by every format, per-type files of an earlier run named, shapes left out counted once, and the
// output code page given to the input's readers.
#include "giskit/gis_utils.h"
#include "tests/tools/gis_convert/convert_sources.h"
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const char* const kEmptyKml = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document></Document></kml>";

const char* const kMixedKml =
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
    "<Placemark><Point><coordinates>1,2,0</coordinates></Point></Placemark>"
    "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
    "</Document></kml>";

const char* const kLineKml =
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
    "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
    "</Document></kml>";

// A VGI source of one circle without its text: the VGI export has no object to write.
void writeTextlessCircle(const QString& path) {
    giskit::moduleStart();
    giskit::formats::moduleStart();
    TGIS_LayerVector src;
    TGIS_Shape* s = src.CreateShape(TGIS_ShapeType::Point);
    s->AddPart();
    s->AddPoint(TGIS_Point{-400000.0, -1200000.0});
    s->SetField(QStringLiteral("P_TYPE"), TGIS_Variant(int64_t(5)));
    TGIS_LayerSHP shp;
    shp.setPath(path);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
}

} // namespace

// An empty source is written as an empty file by every format (a VGI or VKM file of its header and
// "&K"): what stands under the name is this conversion's result, the old file kept as the backup.
class EmptySource : public testing::TestWithParam<const char*> {};

TEST_P(EmptySource, IsWrittenAsAnEmptyFileByEveryFormat) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("empty.kml"));
    writeBytes(src, kEmptyKml);
    const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(GetParam()));
    writeBytes(out, "old");
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        QStringList args{src, out};
        if (strict)
            args.prepend(QStringLiteral("--strict"));
        const ProgramRun r = gisConvertWithLayers(args);
        EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 0 shapes\n").arg(out))) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("nothing written"))) << r.err.toStdString();
        const QByteArray now = readAll(out);
        EXPECT_NE(now, QByteArray("old"));
        EXPECT_FALSE(now.isEmpty());
        if (QLatin1String(GetParam()).startsWith(QLatin1Char('v'))) {
            EXPECT_TRUE(now.trimmed().endsWith("&K")) << now.right(40).toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(GetBackupName(out)));
}

INSTANTIATE_TEST_SUITE_P(Formats, EmptySource, testing::Values("shp", "dxf", "kml", "vgi", "vkm"));

// A source the VGI export finds nothing in to write: the file is still written (empty), and the
// summary says "written" only because it is.
TEST(EmptySource, AVgiExportWithNoObjectWritesTheEmptyFile) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("circle.shp"));
    writeTextlessCircle(src);
    for (const char* ext : {"vgi", "vkm"}) {
        SCOPED_TRACE(ext);
        const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(ext));
        writeBytes(out, "old");
        const ProgramRun r = gisConvertWithLayers({src, out});
        EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 0 shapes\n").arg(out))) << r.out.toStdString();
        EXPECT_TRUE(readAll(out).trimmed().endsWith("&K")) << readAll(out).toStdString();
        EXPECT_EQ(readAll(GetBackupName(out)), QByteArray("old"));
    }
}

// Per-type files of an earlier run that this run does not write stay beside the new ones: named.
TEST(PerTypeFiles, ThoseOfAnEarlierRunAreNamed) {
    QTemporaryDir dir;
    const QString mixed = dir.filePath(QStringLiteral("mixed.kml")),
                  lines = dir.filePath(QStringLiteral("lines.kml"));
    writeBytes(mixed, kMixedKml);
    writeBytes(lines, kLineKml);
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    ProgramRun r = runProgram(QStringLiteral(GIS_CONVERT_PATH), {mixed, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("earlier run"))) << r.err.toStdString();
    r = runProgram(QStringLiteral(GIS_CONVERT_PATH), {lines, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* stale : {"out_line.shp", "out_point.shp"})
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("gis-convert: warning: %1 is of an earlier run; this run does not "
                                          "write it, so it stays as it was\n")
                               .arg(dir.filePath(QLatin1String(stale)))))
            << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("out.shp is of an earlier run"))) << r.err.toStdString();
    // Back to the mixed source: out.shp is now the stale one.
    r = runProgram(QStringLiteral(GIS_CONVERT_PATH), {mixed, out});
    EXPECT_TRUE(r.err.contains(QStringLiteral("warning: %1 is of an earlier run").arg(out)))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("out_line.shp is of an earlier run"))) << r.err.toStdString();
}

// Shapes left out by the size filter (the VGI export's: lines not longer than 0.01, polygons not
// above the minimum area) are counted once, under the filter, and never again as "(empty or cut
// away)".
class FilteredShapes : public testing::TestWithParam<const char*> {};

TEST_P(FilteredShapes, AreCountedOnce) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("lines.kml"));
    writeBytes(src,
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
               "<Placemark><LineString><coordinates>1,2,0 1.005,2,0</coordinates></LineString></Placemark>"
               "<Placemark><LineString><coordinates>1,2,0 1.004,2,0</coordinates></LineString></Placemark>"
               "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
               "</Document></kml>");
    const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(GetParam()));
    const ProgramRun r = gisConvertWithLayers({QStringLiteral("--strict"), src, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitIncomplete) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("written: %1 1 shape\n").arg(out))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("skipped: 2 (lines not longer than 0.01, polygons not above the minimum area)\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("empty or cut away"))) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, FilteredShapes, testing::Values("vgi", "vkm"));

// The output code page reaches a DXF input's reader: a SHAPE's layer name is re-encoded from the
// input code page into it (the byte BC is "Ľ" in 1250 and "╝" in 852).
TEST(OutCodePage, IsGivenToADxfInput) {
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("shape.dxf"));
    writeBytes(dxf, "  0\nSECTION\n  2\nENTITIES\n  0\nSHAPE\n  8\n\xbc"
                    "A\n 10\n1.0\n 20\n2.0\n 40\n1.0\n  2\nZNACKA\n  0\nENDSEC\n  0\nEOF\n");
    const struct {
        QStringList options;
        const char* layer;
    } cases[] = {{{"--codepage", "1250"}, "DXF_LAYER=ĽA"},
                 {{"--codepage", "1250", "--out-codepage", "852"}, "DXF_LAYER=╝A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = dir.filePath(QStringLiteral("out.kml"));
        const ProgramRun r = gisConvertWithLayers(c.options + QStringList{"--wgs", "0", dxf, out});
        ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(readAll(out)).contains(QString::fromUtf8(c.layer)))
            << readAll(out).toStdString();
    }
}
