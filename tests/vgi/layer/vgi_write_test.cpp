// The VGI export driver: the file replaced only by a complete new one, failures that leave the old
// file, append mode, object order against coreutils sort, filters, and the object records.
#include "tests/vgi/layer/vgi_write_fixture.h"

#include "giskit/gis_resource.h"

#include <csignal>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Builds a point with a zero fourth member. The tests pass negated coordinates, and the expected
// lines show them without the sign: pt(-399995, -1199995) is expected as "399995.00 1199995.00".
TGIS_Point3D pt(double x, double y, double z = 0) {
    return {x, y, z, 0};
}

} // namespace

class VgiExport : public VgiWriteTest {
protected:
    // Adds n objects of two shapes each: a 10-unit square on layer 3 numbered 100 + i, and a text
    // point 5 units in from the square's corner. Each step of i moves both shapes 20 units, so
    // squares never overlap. For n = 400 the layer holds 800 shapes.
    static void parcels(TGIS_LayerVector& src, int n, const char* text = "Horná Ves č.") {
        for (int i = 0; i < n; ++i) {
            TGIS_Shape* s = addShape(
                src, {TGIS_ShapeType::Polygon, 3, 100 + i, 0, 0, {square(-400000 - 20.0 * i, -1200000, 10)}});
            (void)s;
            TGIS_Shape* t = addShape(
                src, {TGIS_ShapeType::Point, 3, 100 + i, 0, 2, {{pt(-399995 - 20.0 * i, -1199995)}}});
            // Every text point gets the same text. Its default holds characters outside Latin-1,
            // so the code page 1250 output can be checked.
            t->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::fromUtf8(text)));
        }
    }
    // The writer's temporary file is the target path with "~tmp" appended. If it is still there
    // after an export, the export did not finish or did not clean up.
    static bool tmpExists(const QString& path) { return QFile::exists(path + QStringLiteral("~tmp")); }
};

// A second export to the same name must move the first file to x.~vgi, with its bytes unchanged.
TEST_F(VgiExport, ReplacesTheFileAndKeepsTheOldOneAsBackup) {
    TGIS_LayerVector a, b;
    parcels(a, 2);
    parcels(b, 3);
    const QString path = exportTo(a, QStringLiteral("x.vgi"));
    const QByteArray first = readBytes(path);
    exportTo(b, QStringLiteral("x.vgi"));
    EXPECT_EQ(readBytes(tempPath(QStringLiteral("x.~vgi"))), first);
    EXPECT_NE(readBytes(path), first);
    EXPECT_FALSE(tmpExists(path));
    // Every line ends with CR LF; the Slovak text is code page 1250 (č is byte 0xE8).
    const QByteArray bytes = readBytes(path);
    // The two counts are equal only if every LF in the file is part of a CR LF pair.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    // In code page 1250, á is byte 0xE1.
    EXPECT_TRUE(bytes.contains("Horn\xE1 Ves \xE8."));
    const QStringList lines = linesOf(path); // iconv -f CP1250 succeeds
    EXPECT_TRUE(
        lines.contains(QString::fromUtf8("&T 399995.00 1199995.00 'Horná Ves č.' K=1 F=1 D=6 H=2.0")));
    // Exactly one "&K" may appear, and it must be the last line; "&K" ends the file.
    EXPECT_EQ(lines.count(QStringLiteral("&K")), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("&K"));
}

// SaveData on a layer with no shapes must not touch the existing file. Build of an empty layer
// must still write the two header lines and the closing "&K".
TEST_F(VgiExport, SaveDataOfAnEmptyLayerLeavesTheFileBuildWritesHeadAndEnd) {
    const QString path = writeFile(QStringLiteral("e.vgi"), "old\r\n");
    TGIS_LayerVGI layer;
    layer.setPath(path);
    layer.SaveData();
    EXPECT_EQ(readBytes(path), QByteArray("old\r\n"));
    TGIS_LayerVGI built;
    built.Build(tempPath(QStringLiteral("n.vgi")), GisWholeWorld(), TGIS_ShapeType::Unknown);
    EXPECT_EQ(linesOf(built.Path()), (QStringList{QStringLiteral("&V n YX cm 0 0 4"),
                                                  QStringLiteral("&R 0 0 0 0 2000"), QStringLiteral("&K")}));
}

// An export that selects nothing must leave the target alone. When the source turns out to be the
// target itself, the target is replaced by a file with an empty header.
TEST_F(VgiExport, EmptySelectionIntoAnotherFileLeavesItOntoItsOwnFileReplacesIt) {
    TGIS_LayerVector src;
    parcels(src, 1);
    const QString path = exportTo(src, QStringLiteral("s.vgi"));
    const QByteArray before = readBytes(path);
    // All parcels lie near (-400000, -1200000), so this extent selects none of them.
    const TGIS_Extent nowhere{0, 0, 1, 1};
    TGIS_LayerVGI other;
    other.setPath(path);
    // The last argument is the truncation switch, the one set true in the filter test.
    other.ImportLayer(&src, nowhere, TGIS_ShapeType::Unknown, QString(), false);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(tmpExists(path));
    // The source is the file itself, named through another spelling of its path.
    src.setPath(QFileInfo(path).absolutePath() + QStringLiteral("/./s.vgi"));
    other.ImportLayer(&src, nowhere, TGIS_ShapeType::Unknown, QString(), false);
    // The backup holds the file as it was before, and the new file carries the header of an empty
    // extent.
    EXPECT_EQ(readBytes(tempPath(QStringLiteral("s.~vgi"))), before);
    EXPECT_TRUE(linesOf(path).contains(QStringLiteral("&R 0 0 0 0 2000")));
}

// A circle is not written, but one with a text counts as something to write: the old file gives way
// to one of only the header and "&K"; one without a text leaves the old file as it was.
TEST_F(VgiExport, OnlyACircleWithATextReplacesTheFile) {
    // The empty text is the case that keeps the old file; "r" is the case that replaces it.
    const struct {
        const char* text;
        bool replaced;
    } cases[] = {{"", false}, {"r", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = writeFile(QStringLiteral("c.vgi"), "old\r\n");
        TGIS_LayerVector src;
        // A value of 5 in the fifth place of the spec is the circle kind, as the filter test also
        // marks it.
        TGIS_Shape* circle = addShape(src, {TGIS_ShapeType::Point, 3, 1, 0, 5, {{pt(-400000, -1200000)}}});
        circle->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::fromUtf8(c.text)));
        exportTo(src, QStringLiteral("c.vgi"));
        // The file still equals "old\r\n" exactly when it was not replaced.
        EXPECT_EQ(readBytes(path) == QByteArray("old\r\n"), !c.replaced);
        if (c.replaced) {
            // When the file is replaced, it holds no object lines, only the header and "&K".
            EXPECT_TRUE(bodyOf(path).isEmpty());
            EXPECT_EQ(linesOf(path).last(), QStringLiteral("&K"));
        }
        EXPECT_FALSE(tmpExists(path));
    }
}

// Failures: the old file keeps its md5sum, no temporary file remains, the error reaches the caller.
struct FailureCase {
    // Used as the test name suffix.
    const char* name;
    // Runs after the 400-parcel source and the output layer are set up, just before ImportLayer.
    std::function<void(TGIS_LayerVector& src, TGIS_LayerVGI& out, const QString& path)> arrange;
    // Runs after the export whether or not it raised, to restore process-wide settings. It is
    // empty for most cases.
    std::function<void()> undo;
    // Whether ImportLayer is expected to throw.
    bool raises;
};

class VgiExportFailure : public VgiExport, public ::testing::WithParamInterface<FailureCase> {};

// Captureless lambdas in the static case table cannot hold state. These globals carry the saved
// file-size limit and SIGXFSZ handler from arrange to undo.
rlimit savedLimit{};
void (*savedHandler)(int) = nullptr;

// Each failure is injected into an export that replaces a file that already has a backup. The file
// and its backup must keep their md5sums, and no temporary file may remain.
TEST_P(VgiExportFailure, OldFileStays) {
    const FailureCase& c = GetParam();
    TGIS_LayerVector old;
    parcels(old, 2);
    const QString path = exportTo(old, QStringLiteral("f.vgi"));
    // The second export moves the first to f.~vgi, so the backup's md5sum can also be checked for
    // changes.
    exportTo(old, QStringLiteral("f.vgi")); // a backup exists too
    const QByteArray md5 = md5sumOf(path);
    const QByteArray backupMd5 = md5sumOf(tempPath(QStringLiteral("f.~vgi")));
    // An MD5 written in hex is 32 characters. This guards against the helper returning nothing,
    // which would make the later comparisons meaningless.
    ASSERT_EQ(md5.size(), 32);

    TGIS_LayerVector src;
    // 800 shapes: enough that busy positions pass 300, and that the output passes the 4000-byte
    // limit.
    parcels(src, 400);
    TGIS_LayerVGI out;
    out.setPath(path);
    c.arrange(src, out, path);
    bool raised = false;
    // Any std::exception counts as raised.
    try {
        out.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    } catch (const std::exception& e) {
        raised = true;
    }
    // The limit is undone before the checks run, so the md5 and existence checks, and later tests
    // in this process, are not capped.
    if (c.undo)
        c.undo();
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(md5sumOf(path), md5);
    // Checked only while the backup is a regular file. In the last case it has been replaced by a
    // directory.
    if (QFileInfo(tempPath(QStringLiteral("f.~vgi"))).isFile()) {
        EXPECT_EQ(md5sumOf(tempPath(QStringLiteral("f.~vgi"))), backupMd5);
    }
    EXPECT_FALSE(tmpExists(path));
}

const FailureCase kFailures[] = {
    {"field_that_cannot_be_converted",
     [](TGIS_LayerVector& src, TGIS_LayerVGI&, const QString&) {
         // An angle beyond 32 bits on the last text.
         src.GetShape(src.GetLastUid())->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(int64_t(1) << 40));
     },
     {},
     true},
    {"unsupported_shape",
     [](TGIS_LayerVector&, TGIS_LayerVGI& out, const QString&) {
         // Throws partway through the export, once the reported position passes 300, so the
         // temporary file already holds some output.
         out.BusyEvent = [](TGIS_Layer*, int64_t pos, int64_t, bool&) {
             if (pos > 300)
                 throw EGIS_Exception(TGIS_LayerVGI::msgUnsupportedShape);
         };
     },
     {},
     true},
    {"stopped_by_the_busy_handler",
     [](TGIS_LayerVector&, TGIS_LayerVGI& out, const QString&) {
         // Setting abort stops the export without an exception, so raises is false. The old file
         // must still stay.
         out.BusyEvent = [](TGIS_Layer*, int64_t pos, int64_t, bool& abort) { abort = pos > 300; };
     },
     {},
     false},
    {"write_error_file_size_limit",
     [](TGIS_LayerVector&, TGIS_LayerVGI&, const QString&) {
         getrlimit(RLIMIT_FSIZE, &savedLimit);
         // The default action of SIGXFSZ ends the process. Ignoring it turns the write past the
         // limit into a failed write, which the writer must report.
         savedHandler = std::signal(SIGXFSZ, SIG_IGN);
         rlimit l = savedLimit;
         // 4000 bytes is below the size of an export of 400 parcels, so the write fails partway.
         l.rlim_cur = 4000;
         setrlimit(RLIMIT_FSIZE, &l);
     },
     [] {
         // Restores the limit and handler saved in arrange.
         setrlimit(RLIMIT_FSIZE, &savedLimit);
         std::signal(SIGXFSZ, savedHandler);
     },
     true},
    {"old_file_cannot_become_the_backup",
     [](TGIS_LayerVector&, TGIS_LayerVGI&, const QString& path) {
         // Puts a non-empty directory where the backup goes. Renaming the old file onto it then
         // fails, so the old file cannot move aside.
         const QString backup = QFileInfo(path).absolutePath() + QStringLiteral("/f.~vgi");
         QFile::remove(backup);
         QDir().mkpath(backup);
         QFile f(backup + QStringLiteral("/keep"));
         // The file inside keeps the directory non-empty.
         f.open(QIODevice::WriteOnly);
     },
     {},
     true},
};
INSTANTIATE_TEST_SUITE_P(Cases, VgiExportFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails (a full disk: a small tmpfs, mounted when the tests run as root) is the
// file-write error with the system's reason; a device as the output is refused before it is opened.
TEST_F(VgiExport, WriteErrorIsRaisedNotReportedAsSuccess) {
    // 600 shapes, enough output to fill an 8 KiB tmpfs.
    TGIS_LayerVector src;
    parcels(src, 300);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small"));
    QDir().mkdir(small);
    // Only root can mount. Without the mount the full-disk case is skipped, and only the device
    // case runs.
    const bool mounted = ::geteuid() == 0 &&
                         ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=8k") == 0;
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{small + QStringLiteral("/f.vgi"), "No space left on device"},
                 {QStringLiteral("/dev/full"), "not a regular file but a character device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Skips the full-disk case when nothing is mounted at that path.
        if (!mounted && c.path.startsWith(small))
            continue;
        TGIS_LayerVGI out;
        out.setPath(c.path);
        // In append mode the export writes straight to the path; the append test shows no backup
        // is made there. The errors therefore come from the target itself.
        out.setFileAdd(true);
        out.setFileClose(true);
        try {
            out.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            // The error must use the file-write message, and its text must carry the system's
            // reason, such as the strerror text of ENOSPC.
            EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_FILEWRITE);
            EXPECT_TRUE(e.text().contains(QLatin1String(c.reason))) << e.text().toStdString();
        }
    }
    // Unmounts only when this test did the mount.
    if (mounted)
        ::umount(QFile::encodeName(small).constData());
}

// An export in append mode without close writes object records only, with no header and no "&K".
// The closing export adds its objects and then the single "&K".
TEST_F(VgiExport, AppendModeContinuesTheFileAndOnlyTheClosingExportEndsIt) {
    TGIS_LayerVector a;
    parcels(a, 1);
    const QString path = tempPath(QStringLiteral("add.vgi"));
    auto append = [&](bool close) {
        TGIS_LayerVGI out;
        out.setPath(path);
        out.setFileAdd(true);
        out.setFileClose(close);
        out.ImportLayer(&a, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    };
    append(false);
    // No header is written: the file starts with the first object.
    EXPECT_EQ(linesOf(path).first(), QStringLiteral("&O KLADPAR 1"));
    EXPECT_FALSE(linesOf(path).contains(QStringLiteral("&K")));
    append(true);
    const QStringList lines = linesOf(path);
    // Object numbers start again at 1 in each export, so the same record appears twice.
    EXPECT_EQ(lines.count(QStringLiteral("&O KLADPAR 1")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("&K")), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("&K"));
    // Append mode keeps no backup.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("add.~vgi"))));
}

TEST_F(VgiExport, AppendModeWritesNoEndAfterAnError) {
    TGIS_LayerVector a;
    parcels(a, 300);
    const QString path = tempPath(QStringLiteral("adderr.vgi"));
    TGIS_LayerVGI out;
    out.setPath(path);
    out.setFileAdd(true);
    out.setFileClose(true);
    // 600 shapes: six calls while the keys are collected, then the error while objects are written.
    int calls = 0;
    // Call 8 is the second call after key collection ends, so some objects are already in the file
    // when the error comes.
    out.BusyEvent = [&calls](TGIS_Layer*, int64_t, int64_t, bool&) {
        if (++calls == 8)
            throw EGIS_Exception(TGIS_LayerVGI::msgUnsupportedShape);
    };
    EXPECT_THROW(out.ImportLayer(&a, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false),
                 EGIS_Exception);
    const QStringList lines = linesOf(path);
    ASSERT_FALSE(lines.isEmpty());
    // The objects written before the error stay, but the file is not closed with "&K".
    EXPECT_FALSE(lines.contains(QStringLiteral("&K")));
}

// Objects come out in key order: the keys dumped as text and sorted by coreutils sort give the
// same order as the main attributes in the file.
TEST_F(VgiExport, ObjectOrderAgreesWithSort) {
    // A fixed seed keeps the shapes, and so the expected order, the same on every run.
    std::mt19937 rng(7);
    TGIS_LayerVector src;
    QByteArray dump;
    QStringList names{QString(), QString(), QString(), QStringLiteral("KLADPAR")};
    for (int i = 0; i < 300; ++i) {
        // ku is 1 to 3, hladina is 3 or 24, cislo is 1 to 50 and cast is 0 to 3. Many shapes
        // therefore share one object, which tests the grouping.
        const int ku = 1 + int(rng() % 3);
        const int hladina = rng() % 2 ? 3 : 24;
        const int64_t cislo = 1 + int64_t(rng() % 50);
        const int cast = int(rng() % 4);
        TGIS_Shape* s =
            addShape(src, {TGIS_ShapeType::Polygon, hladina, cislo, cast, 0, {square(-1000 - i, -1000, 1)}});
        s->SetField(QStringLiteral("P_KU"), TGIS_Variant(int64_t(ku)));
        // The eight tab-separated key columns are ku, hladina, 0, cislo, cast, 0, 0 and the uid as
        // the last tie-breaker. The ninth column is the expected attribute value: cislo 12 with
        // cast 7 gives "12.007".
        dump += QStringLiteral("%1\t%2\t0\t%3\t%4\t0\t0\t%5\t%6.%7\n")
                    .arg(ku)
                    .arg(hladina)
                    .arg(cislo)
                    .arg(cast)
                    .arg(s->Uid())
                    .arg(cislo)
                    .arg(cast, 3, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    // LC_ALL=C fixes the collation, and each key column sorts numerically, in column order from 1
    // to 8.
    const ToolRun sorted =
        runTool(QStringLiteral("env"),
                {QStringLiteral("LC_ALL=C"), QStringLiteral("sort"), QStringLiteral("-t\t"),
                 QStringLiteral("-k1,1n"), QStringLiteral("-k2,2n"), QStringLiteral("-k3,3n"),
                 QStringLiteral("-k4,4n"), QStringLiteral("-k5,5n"), QStringLiteral("-k6,6n"),
                 QStringLiteral("-k7,7n"), QStringLiteral("-k8,8n")},
                dump);
    ASSERT_EQ(sorted.exitCode, 0) << sorted.err.toStdString();
    QStringList expected;
    QString last;
    for (const QByteArray& row : sorted.out.split('\n')) {
        if (row.isEmpty())
            continue;
        const QList<QByteArray> f = row.split('\t');
        // An object is identified by ku, hladina, cislo and cast. All its rows sort next to each
        // other, because the other key columns are constant or the uid.
        const QString object = QString::fromLatin1(f[0] + ' ' + f[1] + ' ' + f[3] + ' ' + f[4]);
        if (object == last)
            continue; // a further shape of the same object
        last = object;
        // Only the first row of each object gives a PARCIS line; the later rows are its further
        // shapes.
        expected << QStringLiteral("&A PARCIS=") + QString::fromLatin1(f[8]);
    }
    const QString path = exportTo(src, QStringLiteral("order.vgi"));
    QStringList got;
    for (const QString& l : linesOf(path))
        if (l.startsWith(QLatin1String("&A PARCIS=")))
            got << l;
    EXPECT_EQ(got, expected);
    // Objects are numbered in the order they are written.
    int n = 0;
    for (const QString& l : linesOf(path))
        if (l.startsWith(QLatin1String("&O "))) {
            // The n-th "&O" line must end in " n", with numbering starting at 1.
            EXPECT_TRUE(l.endsWith(QLatin1Char(' ') + QString::number(++n))) << l.toStdString();
        }
    EXPECT_EQ(n, expected.size());
}

// What the driver leaves out.
TEST_F(VgiExport, FiltersLeaveOutSmallAndUnwritableShapes) {
    TGIS_LayerVector src;
    // The side is 2, so the area is 4, equal to the minimum of 4 set below, and the shape is left
    // out. A side of 2.01 (area about 4.04) is kept.
    addShape(src, {TGIS_ShapeType::Polygon, 3, 1, 0, 0, {square(-100, -100, 2)}});        // area 4: out at 4
    addShape(src, {TGIS_ShapeType::Polygon, 3, 2, 0, 0, {square(-100, -100, 2.01)}});     // kept
    // Both arcs are on layer 96. The shorter one must be dropped and the longer one kept.
    addShape(src, {TGIS_ShapeType::Arc, 96, 3, 0, 1, {{pt(-10, -10), pt(-10.01, -10)}}}); // length 0.01: out
    addShape(src, {TGIS_ShapeType::Arc, 96, 4, 0, 1, {{pt(-10, -10), pt(-10.02, -10)}}}); // kept
    addShape(src, {TGIS_ShapeType::Point, 8, 5, 0, 4, {{pt(-10, -10)}}});                 // point object: out
    addShape(src, {TGIS_ShapeType::Point, 9, 6, 0, 5, {{pt(-10, -10)}}})                  // circle: out
        ->SetField(QStringLiteral("P_TEXT"), TGIS_Variant("r"));
    const QString path =
        exportTo(src, QStringLiteral("flt.vgi"), [](TGIS_LayerVGI& l) { l.setMinimalnaVymera(4.0); });
    QStringList objects;
    for (const QString& l : linesOf(path))
        if (l.startsWith(QLatin1String("&A ")) || l.startsWith(QLatin1String("&O ")))
            objects << l;
    // Only the 2.01 square and the 0.02 arc remain. They are numbered 1 and 2 in the order
    // written.
    EXPECT_EQ(objects, (QStringList{QStringLiteral("&O KLADPAR 1"), QStringLiteral("&A PARCIS=2.000"),
                                    QStringLiteral("&O VODOVOD 2")}));
    // With truncation a shape outside the extent is left out.
    TGIS_LayerVGI cut;
    cut.setPath(tempPath(QStringLiteral("cut.vgi")));
    // The extent covers the shapes near (-10, -10) but not the squares at -100. The kept arc is
    // then the first object written, so it is numbered 1.
    cut.ImportLayer(&src, TGIS_Extent{-11, -11, -9, -9}, TGIS_ShapeType::Unknown, QString(), true);
    EXPECT_FALSE(linesOf(cut.Path()).contains(QStringLiteral("&O KLADPAR 1")));
    EXPECT_TRUE(linesOf(cut.Path()).contains(QStringLiteral("&O VODOVOD 1")));
}

// Object and attribute records.
struct RecordCase {
    const char* name;
    // The one shape exported. Its object and attribute records are what the case compares.
    ShapeSpec shape;
    // Runs on the output layer before the export, and may change the source or the shape.
    std::function<void(TGIS_LayerVGI&, TGIS_LayerVector&, TGIS_Shape&)> prepare;
    // The expected "&O" and "&A" lines of the body, in order.
    std::vector<const char*> records;
};

class VgiWriteRecords : public VgiWriteTest, public ::testing::WithParamInterface<RecordCase> {};

// Only the "&O" and "&A" lines of the body are compared, so geometry and header do not affect
// these cases.
TEST_P(VgiWriteRecords, Lines) {
    const RecordCase& c = GetParam();
    TGIS_LayerVector src;
    TGIS_Shape* s = addShape(src, c.shape);
    const QString path = exportTo(src, QStringLiteral("r.vgi"), [&](TGIS_LayerVGI& l) {
        if (c.prepare)
            c.prepare(l, src, *s);
    });
    QStringList got, expected;
    for (const QString& l : bodyOf(path))
        if (l.startsWith(QLatin1String("&O")) || l.startsWith(QLatin1String("&A")))
            got << l;
    for (const char* r : c.records)
        expected << QString::fromUtf8(r);
    EXPECT_EQ(got, expected);
}

// A 10-unit square with the given layer, number and part.
ShapeSpec parcelSpec(int hladina, int64_t cislo, int cast = 0) {
    return {TGIS_ShapeType::Polygon, hladina, cislo, cast, 0, {square(-100, -100, 10)}};
}

// Adds the field only once, as a 40-character string, so several calls on one layer do not clash.
void addText(TGIS_LayerVector& src, TGIS_Shape& s, const char* field, const char* value) {
    if (src.FindField(QLatin1String(field)) < 0)
        src.AddField(QLatin1String(field), TGIS_FieldType::String, 40, 0);
    s.SetField(QLatin1String(field), TGIS_Variant(QString::fromUtf8(value)));
}

// Examples: number 345 with part 7 gives "345.007"; number 0 gives an empty value. A layer past
// the table is named NEURCENY, and layer 1003 keeps PARCIS but writes 2 without a part suffix.
const RecordCase kRecords[] = {
    {"parcel_number_with_part", parcelSpec(3, 345, 7), {}, {"&O KLADPAR 1", "&A PARCIS=345.007"}},
    {"number_zero_written_empty", parcelSpec(1, 0, -1), {}, {"&O KATUZ 1", "&A KU="}},
    {"plain_number", parcelSpec(1, 7), {}, {"&O KATUZ 1", "&A KU=7"}},
    {"layer_beyond_the_table", parcelSpec(5000, 1), {}, {"&O NEURCENY 1"}},
    {"layer_beyond_the_table_keeps_the_attribute_of_its_row",
     parcelSpec(1003, 2),
     {},
     {"&O NEURCENY 1", "&A PARCIS=2"}},
    {"project_boundary", parcelSpec(49, 5), {}, {"&O OBVODZEQ 1", "&A PU=1"}},
    {"free_attributes_commas_and_controls",
     parcelSpec(3, 1),
     [](TGIS_LayerVGI&, TGIS_LayerVector&, TGIS_Shape& s) {
         // The value has a comma, CR LF and text that looks like a record. It must come out as
         // "1.5  &O X 2" on one line, so it cannot start a record of its own.
         s.AddAtribut(QStringLiteral("POPIS"), QString(), QStringLiteral("1,5\r\n&O X 2"));
         // A tab in the name is written as a blank.
         s.AddAtribut(QStringLiteral("A\tB"), QString(), QStringLiteral("x"));
     },
     {"&O KLADPAR 1", "&A PARCIS=1.000", "&A POPIS=1.5  &O X 2", "&A A B=x"}},
    {"hatching_export_needs_a_layer",
     parcelSpec(3, 1),
     [](TGIS_LayerVGI& l, TGIS_LayerVector&, TGIS_Shape&) {
         // When the hatching layer number is 0, setting the export layer to it changes nothing,
         // and the records are the plain parcel ones.
         vgi::gisFileVgiLayers().getLayerCENOVAMAPASRAFY = 0;
         l.setHladinaExport(0);
     },
     {"&O KLADPAR 1", "&A PARCIS=1.000"}},
    {"hatching_export",
     parcelSpec(3, 1),
     [](TGIS_LayerVGI& l, TGIS_LayerVector&, TGIS_Shape& s) {
         // With the hatching layer chosen and P_P4 and P_P5 set, the expected object name becomes
         // CX, while the attribute stays PARCIS.
         l.setHladinaExport(vgi::gisFileVgiLayers().getLayerCENOVAMAPASRAFY);
         s.SetField(QStringLiteral("P_P4"), TGIS_Variant(int64_t(2)));
         s.SetField(QStringLiteral("P_P5"), TGIS_Variant(int64_t(5)));
     },
     {"&O CX 1", "&A PARCIS=1.000"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, VgiWriteRecords, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing resets the per-layer counters between the two runs, so the generated piece numbers go on
// from 4 in the second export instead of starting again at 1.
TEST_F(VgiWriteTest, GeneratedPieceNumbersContinueAcrossExports) {
    TGIS_LayerVector src;
    for (int i = 0; i < 3; ++i)
        addShape(src, {TGIS_ShapeType::Polygon, 52, 10 + i, 0, 0, {square(-100 - 20 * i, -100, 10)}});
    QStringList got;
    for (int run = 0; run < 2; ++run) {
        const QString path =
            exportTo(src, QStringLiteral("d.vgi"), [](TGIS_LayerVGI& l) { l.setCisloDieluExport(true); });
        for (const QString& l : linesOf(path))
            if (l.startsWith(QLatin1String("&A ")))
                got << l;
    }
    EXPECT_EQ(got, (QStringList{QStringLiteral("&A GP=10.000.1"), QStringLiteral("&A GP=11.000.2"),
                                QStringLiteral("&A GP=12.000.3"), QStringLiteral("&A GP=10.000.4"),
                                QStringLiteral("&A GP=11.000.5"), QStringLiteral("&A GP=12.000.6")}));
}

// The field records of the ADE option: every field once (free attributes already written are not
// repeated), values unchanged, DXF_ fields left out.
TEST_F(VgiWriteTest, FieldRecordsKeepCommasAndDoNotRepeatFreeAttributes) {
    TGIS_LayerVector src;
    TGIS_Shape* s = addShape(src, parcelSpec(3, 1));
    // Field records keep the comma, unlike free attributes, which turn it into a period.
    addText(src, *s, "POPIS", "1,5");
    addText(src, *s, "NOTE", "a");
    addText(src, *s, "DXF_LAYER", "0");
    // The same name and value as the field NOTE, so the field record must be skipped and "&A
    // NOTE=a" appears once.
    s->AddAtribut(QStringLiteral("NOTE"), QString(), QStringLiteral("a"));
    const QString path =
        exportTo(src, QStringLiteral("ade.vgi"), [](TGIS_LayerVGI& l) { l.setForceExportAde(true); });
    const QStringList lines = linesOf(path);
    EXPECT_TRUE(lines.contains(QStringLiteral("&A POPIS=1,5")));
    // Built-in fields such as P_CISLO are written as field records too.
    EXPECT_TRUE(lines.contains(QStringLiteral("&A P_CISLO=1")));
    EXPECT_EQ(lines.count(QStringLiteral("&A NOTE=a")), 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("DXF_")).isEmpty());
}

// Attribute values of any length are written whole, commas as periods, controls as blanks.
TEST_F(VgiWriteTest, AttributeValuesOfAnyLengthAreWrittenWhole) {
    for (const int length : {10, 190, 250, 600}) {
        SCOPED_TRACE(length);
        // The comma must come out as a period and the tab as a blank, with the value not cut at
        // any of these lengths.
        const QString value = QString(length, QLatin1Char('v')) + QStringLiteral(",1\t2");
        TGIS_LayerVector src;
        TGIS_Shape* s = addShape(src, parcelSpec(3, 1));
        s->AddAtribut(QStringLiteral("POPIS"), QString(), value);
        const QString path = exportTo(src, QStringLiteral("long.vgi"));
        EXPECT_EQ(linesOf(path).filter(QStringLiteral("&A POPIS=")),
                  QStringList{QStringLiteral("&A POPIS=") + QString(length, QLatin1Char('v')) +
                              QStringLiteral(".1 2")});
    }
}

// A field record is left out after a free attribute of the same name in other letter cases, and an
// upper-case name after a mixed-case one.
TEST_F(VgiWriteTest, RepeatedNamesAreFoundWithoutRegardToCase) {
    TGIS_LayerVector src;
    TGIS_Shape* s = addShape(src, parcelSpec(3, 1));
    addText(src, *s, "NOTE", "a");
    // Differs from the field in case and value. Only the free attribute, written first, may
    // appear.
    s->AddAtribut(QStringLiteral("Note"), QString(), QStringLiteral("b"));
    const QString path =
        exportTo(src, QStringLiteral("ade.vgi"), [](TGIS_LayerVGI& l) { l.setForceExportAde(true); });
    const QStringList notes = linesOf(path).filter(QStringLiteral("NOTE="), Qt::CaseInsensitive);
    EXPECT_EQ(notes, QStringList{QStringLiteral("&A Note=b")});
}
