// Write failures: a stream onto a full disk (/dev/full) or a shapefile export whose writes the disk
// refuses raises the file-write error with the path and the system's text and leaves the old files
// as they were; a name planted at the temporary name is never written through.
#include "formats/gis_layer_shp.h"
#include "formats/gis_shp_io.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_stream.h"
#include "tests/giskit/giskit_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing companion compares equal to
// an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The exception must carry the file-write template and the failing path, and its text must hold
// both that path and the system's ENOSPC message; e.what() is printed so a failed check shows the
// whole message.
void expectFullDisk(const EGIS_Exception& e, const QString& path) {
    EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_FILEWRITE);
    EXPECT_EQ(e.path(), path);
    EXPECT_TRUE(e.text().contains(path)) << e.what();
    EXPECT_TRUE(e.text().contains(QStringLiteral("No space left on device"))) << e.what();
}

// Two polygons, a point and an arc. The shapefile keeps only the two polygons, and the other two
// shapes are counted as skipped by type.
void fillMixed(TGIS_LayerVector& src) {
    addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    addShape(src, TGIS_ShapeType::Point, {{{5, 5}}});
    addShape(src, TGIS_ShapeType::Polygon, {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}});
    addShape(src, TGIS_ShapeType::Arc, {{{0, 20}, {10, 25}}});
}

// Exports src to a shapefile at path; the export's error text, "" when it worked.
QString exportShp(const QString& path, TGIS_LayerVector& src) {
    TGIS_LayerSHP shp;
    shp.setPath(path);
    try {
        // Only EGIS_Exception is turned into returned text; any other exception propagates and
        // fails the calling test.
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    } catch (const EGIS_Exception& e) {
        return e.text();
    }
    return {};
}

} // namespace

// The name becomes the test's suffix through the lambda in the instantiation.
struct StreamFailureCase {
    const char* name;
    bool flushOnly; // Flush instead of Close
};

class StreamFailure : public testing::TestWithParam<StreamFailureCase> {};

// Writes to /dev/full fail with ENOSPC. The ten lines may stay in the stream's buffer, so the
// error may come from a write, the flush or the close; all of them sit in one try, and FAIL is
// reached only if none of them throws.
TEST_P(StreamFailure, TenLinesOntoAFullDiskRaiseTheFileWriteError) {
    const StreamFailureCase& c = GetParam();
    const QString path = QStringLiteral("/dev/full");
    TGIS_BufferedFileStream s(path, TGIS_StreamMode::Create, 1250);
    try {
        for (int i = 0; i < 10; ++i)
            s.WriteLine(QStringLiteral("&O 1,2,3"));
        if (c.flushOnly)
            s.Flush();
        else
            s.Close();
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        expectFullDisk(e, path);
    }
}

// Produces names such as
// Cases/StreamFailure.TenLinesOntoAFullDiskRaiseTheFileWriteError/direct_flush.
INSTANTIATE_TEST_SUITE_P(Cases, StreamFailure,
                         testing::Values(StreamFailureCase{"direct_close", false},
                                         StreamFailureCase{"direct_flush", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new file of the stream is created exclusively: a symlink planted at its name is refused, and
// what it points to is not touched.
TEST(StreamCreateNew, APlantedSymlinkIsNotFollowed) {
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    const QString path = dir.filePath(QStringLiteral("out.vgi~tmp"));
    // Plants a symlink at the temporary name that points to the victim file; on Unix QFile::link
    // creates a symbolic link.
    ASSERT_TRUE(QFile::link(victim, path));
    try {
        // Exclusive creation must fail on the existing link with EEXIST ("File exists"), so the
        // constructor throws and nothing is written through the link.
        TGIS_BufferedFileStream s(path, TGIS_StreamMode::CreateNew, 1250);
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_FILEWRITE);
        EXPECT_TRUE(e.text().contains(QStringLiteral("File exists"))) << e.what();
    }
    EXPECT_EQ(readAll(victim), QByteArray("keep"));
}

// The disk refuses the writes of each companion of the temporary shapefile in turn.
const char* faultyCompanion = "";
// Gives the error code for a path: with faultyCompanion "dbf", ".../a~tmp.dbf" gets ENOSPC, while
// ".../a~tmp.shp" and the final "a.dbf" get 0. The companion is passed in through the global
// because this hook is a free function.
int fullDiskFor(const QString& path) {
    return path.endsWith(QLatin1String("~tmp.") + QLatin1String(faultyCompanion)) ? ENOSPC : 0;
}

class ShpFullDisk : public testing::TestWithParam<const char*> {};

// A first export without the hook creates the target. Its file list and the contents of its four
// companions are the baseline that the failed export must leave unchanged.
TEST_P(ShpFullDisk, ExportFailsAndLeavesTheOldTargetByteIdentical) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.shp"));
    TGIS_LayerVector src;
    fillMixed(src);
    ASSERT_EQ(exportShp(path, src), QString());
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    QByteArray old[4];
    const char* const exts[] = {"shp", "shx", "dbf", "cpg"};
    for (int i = 0; i < 4; ++i)
        old[i] = readAll(dir.filePath(QStringLiteral("a.") + QLatin1String(exts[i])));

    // The error must name the temporary companion that was refused, e.g. parameter "shx" gives
    // dir/a~tmp.shx, not the target path.
    const QString tmp = dir.filePath(QStringLiteral("a~tmp.") + QLatin1String(GetParam()));
    faultyCompanion = GetParam();
    GisShpIo::setWriteFault(fullDiskFor);
    TGIS_LayerSHP shp;
    shp.setPath(path);
    try {
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        // ADD_FAILURE does not return, so the hook is still removed and the checks below still
        // run; FAIL would leave the hook installed for later tests.
        ADD_FAILURE() << "no error";
    } catch (const EGIS_Exception& e) {
        expectFullDisk(e, tmp);
    }
    GisShpIo::setWriteFault(nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a.") + QLatin1String(exts[i]))), old[i]) << exts[i];
    // Listing with System also shows entries such as broken symlinks; equality with the baseline
    // means no a~tmp companion or other leftover remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), before);
}

INSTANTIATE_TEST_SUITE_P(Companions, ShpFullDisk, testing::Values("shp", "shx", "dbf"));

// The headers fit under a file-size limit and the records do not: the refusal comes only when the
// buffers go out at the close, which the export must see before it puts the files in place.
TEST(ShpWriteLimit, ARefusalAtTheCloseFailsTheExport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.shp"));
    TGIS_LayerVector src;
    fillMixed(src);
    ASSERT_EQ(exportShp(path, src), QString());
    const QByteArray oldDbf = readAll(dir.filePath(QStringLiteral("a.dbf")));
    // The dbf must be larger than the 1000-byte limit set below, or the second export would not
    // hit the limit.
    ASSERT_GT(oldDbf.size(), 1000);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead
    // of killing the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved limit can be restored
    // afterwards.
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        TGIS_LayerSHP again;
        again.setPath(path);
        again.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    } catch (const EGIS_Exception& e) {
        message = e.text();
        EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_FILEWRITE);
        EXPECT_EQ(e.path(), dir.filePath(QStringLiteral("a~tmp.dbf")));
    }
    // The limit and the handler are restored before the checks. If no exception came, message
    // stays empty and the check below fails.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(message.contains(QStringLiteral("File too large"))) << message.toStdString();
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a.dbf"))), oldDbf);
    // After the failure the temporary dbf must be gone, not just left unrenamed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a~tmp.dbf"))));
}

TEST(ShpExportReport, ShapesOfOtherTypesAreCountedAndTheFileHoldsTheRest) {
    if (runProcess(QStringLiteral("ogrinfo"), {QStringLiteral("--version")}).exitCode != 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillMixed(src);
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("mixed.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    const TGIS_ImportReport& r = shp.ImportReport;
    // The point and the arc are counted by type value in SkippedType, and skippedTypes() gives 2
    // here; the two polygons are imported.
    EXPECT_EQ(r.Imported, 2);
    EXPECT_EQ(r.SkippedType[size_t(TGIS_ShapeType::Point)], 1);
    EXPECT_EQ(r.SkippedType[size_t(TGIS_ShapeType::Arc)], 1);
    EXPECT_EQ(r.skippedTypes(), 2);
    EXPECT_FALSE(r.Stopped);
    const ProcessResult info =
        runProcess(QStringLiteral("ogrinfo"), {QStringLiteral("-so"), QStringLiteral("-al"), shp.Path()});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Geometry: Polygon"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Feature Count: 2"))) << info.out.toStdString();
}

struct UnencodableCase {
    const char* text;
    int codePage;
    int unencodable;
    const char* readBack; // as GDAL decodes the column
};

class ShpUnencodable : public testing::TestWithParam<UnencodableCase> {};

TEST_P(ShpUnencodable, CharactersTheCodePageLacksAreCountedAndWrittenAsQuestionMarks) {
    const UnencodableCase& c = GetParam();
    if (runPython(QStringLiteral("from osgeo import ogr")).exitCode != 0)
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    addShape(src, TGIS_ShapeType::Point, {{{1, 1}}})
        ->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::fromUtf8(c.text)));
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("t.shp")));
    shp.setCodePage(c.codePage);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(shp.ImportReport.UnencodableChars, c.unencodable);
    const ProcessResult r =
        runPython(QStringLiteral("import sys\nfrom osgeo import ogr\n"
                                 "ds = ogr.Open(sys.argv[1])\n"
                                 "f = ds.GetLayer(0).GetNextFeature()\n"
                                 "sys.stdout.buffer.write(f.GetField('P_TEXT').encode())"),
                  {shp.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(c.readBack));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShpUnencodable,
                         testing::Values(UnencodableCase{"Ľubica ťažká", 1250, 0, "Ľubica ťažká"},
                                         UnencodableCase{"Жук 日", 1250, 4, "??? ?"},
                                         UnencodableCase{"Жук 日", 65001, 0, "Жук 日"}));

// The buffered file road (no system call for a seek to where the file stands) writes the same
// bytes as shapelib's own stdio road, and reads them back the same.
TEST(ShpBufferedIo, WritesAndReadsWhatThePlainRoadDoes) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    // Each polygon has an outer ring and a hole, and its height varies with i % 7. P_CISLO reaches
    // 2999 * 1000003 = 2999008997, beyond 32-bit range, so the numeric column must carry 64-bit
    // values.
    for (int i = 0; i < 3000; ++i) {
        const double x = i * 3.0;
        TGIS_Shape* s = addShape(
            src, TGIS_ShapeType::Polygon,
            {{{x, 0}, {x + 2, 0}, {x + 2, 2 + i % 7}, {x, 2}}, {{x + 0.5, 0.5}, {x + 1, 0.5}, {x + 1, 1}}});
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("č. %1").arg(i)));
        s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(i) * 1000003));
    }
    const char* const exts[] = {"shp", "shx", "dbf", "cpg"};
    // The plain road writes plain.shp and the buffered road writes fast.shp from the same layer.
    for (const bool plain : {true, false}) {
        GisShpIo::setPlain(plain);
        ASSERT_EQ(
            exportShp(dir.filePath(plain ? QStringLiteral("plain.shp") : QStringLiteral("fast.shp")), src),
            QString());
    }
    // Resets the switch to the buffered road, so a failed assertion above does not leave the next
    // steps on the plain road.
    GisShpIo::setPlain(false);
    // All four companions must be byte-identical between the two roads.
    for (const char* e : exts)
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("fast.") + QLatin1String(e))),
                  readAll(dir.filePath(QStringLiteral("plain.") + QLatin1String(e))))
            << e;
    // Both roads read fast.shp. A bool index puts the buffered road's reading in read[0] and the
    // plain road's in read[1].
    QStringList read[2];
    for (const bool plain : {true, false}) {
        GisShpIo::setPlain(plain);
        TGIS_LayerSHP shp;
        shp.setPath(dir.filePath(QStringLiteral("fast.shp")));
        shp.Open();
        // Each shape is reduced to its part count, its area to six decimals, its text and its
        // number, so any difference in geometry or attributes shows up.
        for (const TGIS_Shape* s : shp.Loop())
            read[plain] << QStringLiteral("%1 %2 %3 %4")
                               .arg(s->GetNumParts())
                               .arg(s->Area(), 0, 'f', 6)
                               .arg(s->GetField(QStringLiteral("P_TEXT")).toString())
                               .arg(s->GetField(QStringLiteral("P_CISLO")).toInt64());
    }
    GisShpIo::setPlain(false);
    // All 3000 records must come back, not just two matching but shortened lists.
    EXPECT_EQ(read[0].size(), 3000);
    EXPECT_EQ(read[0], read[1]);
}
