// What gis-convert leaves on disk and says when things go wrong: a stop just before and just after
// the new file takes the old one's place, damaged input, a folder as the output, a symlink planted
// at the temporary name, a full disk, the input as the output, and every exit code through the
// program itself.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_file_commit.h"
#include "giskit/gis_kit.h"
#include "giskit/gis_utils.h"
#include "tests/tools/gis_convert/convert_sources.h"
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

ProgramRun gisConvert(const QStringList& args) {
    return runProgram(QStringLiteral(GIS_CONVERT_PATH), args);
}

QStringList leftovers(const QString& dir) {
    QStringList l;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::System))
        if (f.contains(QLatin1String("~tmp")))
            l << f;
    return l;
}

} // namespace

// ---- a stop raised at a step of the commit, through gis-convert's own run -------------------------

struct StopCase {
    const char* name;
    const char* output; // in the temporary folder
    const char* step;   // the commit step at which the stop comes
    int exitCode;
    const char* message; // "@" stands for the output's path
    bool newInPlace;     // the new file stands under the name, the old one under the backup name
};

class StopAtCommitStep : public testing::TestWithParam<StopCase> {};

TEST_P(StopAtCommitStep, MessageAndExitCodeMatchTheDisk) {
    const StopCase& c = GetParam();
    QTemporaryDir dir;
    const QString oldSrc = dir.filePath(QStringLiteral("old.shp"));
    const QString newSrc = dir.filePath(QStringLiteral("new.shp"));
    const QString out = dir.filePath(QLatin1String(c.output));
    writeSquares(oldSrc, 3);
    writeSquares(newSrc, 250);
    gisconvert::Environment env;
    env.defaultLayerTable = gisconvert::shippedLayerTable(QString());
    QString outText, errText;
    {
        QTextStream o(&outText), e(&errText);
        ASSERT_EQ(gisconvert::run({oldSrc, out}, o, e, env), gisconvert::ExitOk) << errText.toStdString();
    }
    const QByteArray old = readAll(out);
    ASSERT_FALSE(old.isEmpty());

    std::atomic<bool> stop{false};
    env.interrupt = &stop;
    const std::string step = c.step;
    GisSetCommitHook([&](const char* s, const QString&) {
        if (step == s)
            stop.store(true);
    });
    outText.clear();
    errText.clear();
    QTextStream o(&outText), e(&errText);
    const int code = gisconvert::run({newSrc, out}, o, e, env);
    GisSetCommitHook(nullptr);
    o.flush();
    e.flush();
    EXPECT_EQ(code, c.exitCode) << errText.toStdString();
    EXPECT_TRUE(errText.contains(QString::fromLatin1(c.message).replace(QLatin1Char('@'), out)))
        << errText.toStdString();
    const QString backup = GetBackupName(out);
    if (c.newInPlace) {
        EXPECT_NE(readAll(out), old);
        EXPECT_EQ(readAll(backup), old);
        EXPECT_TRUE(outText.contains(QStringLiteral("written: ") + out)) << outText.toStdString();
    } else {
        EXPECT_EQ(readAll(out), old);
        EXPECT_FALSE(outText.contains(QStringLiteral("written: ") + out)) << outText.toStdString();
    }
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StopAtCommitStep,
    testing::Values(StopCase{"shp_before_rename", "out.shp", "written", gisconvert::ExitInterrupted,
                             "interrupted; @ left as it was", false},
                    StopCase{"shp_after_rename", "out.shp", "replaced", gisconvert::ExitOk,
                             "interrupted after @ was written; it stands, the old file kept as", true},
                    StopCase{"dxf_before_rename", "out.dxf", "written", gisconvert::ExitInterrupted,
                             "interrupted; @ left as it was", false},
                    StopCase{"dxf_after_rename", "out.dxf", "replaced", gisconvert::ExitOk,
                             "interrupted after @ was written", true},
                    StopCase{"kml_before_rename", "out.kml", "written", gisconvert::ExitInterrupted,
                             "interrupted; @ left as it was", false},
                    StopCase{"kml_after_rename", "out.kml", "replaced", gisconvert::ExitOk,
                             "interrupted after @ was written", true},
                    StopCase{"vgi_before_rename", "out.vgi", "written", gisconvert::ExitInterrupted,
                             "interrupted; @ left as it was", false},
                    StopCase{"vgi_after_rename", "out.vgi", "replaced", gisconvert::ExitOk,
                             "interrupted after @ was written", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A mixed source gives one shapefile per type: a stop after the first is in place leaves the second
// target's old files, and says so.
TEST(StopAtCommitStep, BetweenPerTypeFilesTheRestIsLeftAsItWas) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("mixed.shp"));
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    writeSquares(src, 20);
    gisconvert::Environment env;
    std::atomic<bool> stop{false};
    env.interrupt = &stop;
    // The mixed source: polygons from one file, points added by a VGI fixture would need the table;
    // a shapefile holds one type, so the mixed layer comes from a KML file.
    const QString kml = dir.filePath(QStringLiteral("mixed.kml"));
    writeBytes(kml, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                    "<Placemark><Point><coordinates>1,2,0</coordinates></Point></Placemark>"
                    "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
                    "</Document></kml>");
    const QString pointOut = dir.filePath(QStringLiteral("out_point.shp"));
    writeSquares(pointOut, 2); // an old file under the second target's name
    const QByteArray oldPoint = readAll(pointOut);
    GisSetCommitHook([&](const char* s, const QString& path) {
        if (QByteArray(s) == "replaced" && path.endsWith(QLatin1String("out_line.shp")))
            stop.store(true);
    });
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    const int code = gisconvert::run({kml, out}, o, e, env);
    GisSetCommitHook(nullptr);
    e.flush();
    o.flush();
    EXPECT_EQ(code, gisconvert::ExitInterrupted);
    EXPECT_TRUE(errText.contains(QStringLiteral("interrupted; %1 new, %2 old (left as it was)")
                                     .arg(dir.filePath(QStringLiteral("out_line.shp")), pointOut)))
        << errText.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out_line.shp"))));
    EXPECT_EQ(readAll(pointOut), oldPoint);
}

// A real Ctrl-C at some moment of a large conversion: whatever the moment, the exit code and the
// message match the disk (130 and the old file, or 0 and the new one beside the backup). One moment
// is sure to give 130: the program held (SIGSTOP) as soon as its temporary output exists, so the
// Ctrl-C is there before the export can end.
TEST(RealInterrupt, WhatIsSaidMatchesTheDisk) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("big.shp"));
    const QString out = dir.filePath(QStringLiteral("out.kml"));
    writeSquares(src, 20000);
    ASSERT_EQ(gisConvert({dir.filePath(QStringLiteral("big.shp")), out}).exitCode, 0);
    const QByteArray old = readAll(out);
    {
        QProcess p;
        p.start(QStringLiteral(GIS_CONVERT_PATH), {src, out});
        ASSERT_TRUE(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        while (!QFileInfo::exists(out + QStringLiteral("~tmp")) && p.state() == QProcess::Running)
            QThread::usleep(100);
        ::kill(pid, SIGSTOP);
        ::kill(pid, SIGINT);
        ::kill(pid, SIGCONT);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), gisconvert::ExitInterrupted) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QStringLiteral("gis-convert: interrupted; %1 left as it was\n").arg(out)))
            << err.toStdString();
        EXPECT_EQ(readAll(out), old);
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
    for (const int delayMs : {50, 300, 800, 1500}) {
        SCOPED_TRACE(delayMs);
        QProcess p;
        p.start(QStringLiteral(GIS_CONVERT_PATH), {src, out});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(delayMs);
        ::kill(pid_t(p.processId()), SIGINT);
        p.waitForFinished(60000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (p.exitStatus() == QProcess::CrashExit) {
            // The signal came before the program had its handler: it ended before it wrote.
            EXPECT_EQ(readAll(out), old);
        } else if (p.exitCode() == gisconvert::ExitInterrupted) {
            EXPECT_EQ(readAll(out), old) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("left as it was")) ||
                        err.contains(QStringLiteral("nothing written")))
                << err.toStdString();
        } else {
            EXPECT_EQ(p.exitCode(), gisconvert::ExitOk) << err.toStdString();
            // The whole new document (the XML writer ends it with a line break of its own).
            EXPECT_TRUE(readAll(out).trimmed().endsWith("</kml>")) << readAll(out).right(20).toStdString();
        }
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
}

// ---- damaged input ---------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    const char* file; // the companion that is cut
    int keep;         // bytes kept (negative: cut that many from the end)
    int exitCode;
    const char* message; // "" when none
};

class DamagedShapefile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedShapefile, IsTheReadersErrorWithOneMessage) {
    const DamageCase& c = GetParam();
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 500);
    const QString cut = dir.filePath(QStringLiteral("a.") + QLatin1String(c.file));
    QByteArray bytes = readAll(cut);
    bytes.truncate(c.keep >= 0 ? c.keep : bytes.size() + c.keep);
    writeBytes(cut, bytes);
    const ProgramRun r = gisConvert({QStringLiteral("--strict"), src, dir.filePath(QStringLiteral("b.shp"))});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    if (*c.message) {
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("gis-convert: chyba čítania súboru ") + cut))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.shp"))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedShapefile,
    testing::Values(DamageCase{"dbf_cut_in_its_records", "dbf", -20000, gisconvert::ExitInput,
                               "poškodený alebo skrátený súbor"},
                    DamageCase{"dbf_cut_in_its_header", "dbf", 40, gisconvert::ExitInput, "a.dbf"},
                    DamageCase{"shx_cut", "shx", -12, gisconvert::ExitInput,
                               "poškodený alebo skrátený súbor"},
                    // A shape cut short is counted as one left out: with --strict, exit 5.
                    DamageCase{"shp_cut", "shp", -30, gisconvert::ExitIncomplete, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- outputs that must not be written through -------------------------------------------------------

class FolderAsOutput : public testing::TestWithParam<const char*> {};

TEST_P(FolderAsOutput, IsRefusedAndNeverRenamed) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 3);
    const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(GetParam()));
    ASSERT_TRUE(QDir().mkdir(out));
    writeBytes(out + QStringLiteral("/inside.txt"), "keep");
    const ProgramRun r = gisConvert({src, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitOutput) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("chyba zápisu súboru %1").arg(out))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Is a directory"))) << r.err.toStdString();
    EXPECT_EQ(readAll(out + QStringLiteral("/inside.txt")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(GetBackupName(out)));
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Formats, FolderAsOutput, testing::Values("shp", "dxf", "kml", "vgi", "vkm"));

struct PlantedCase {
    const char* output;
    const char* planted; // the temporary name a symlink is planted at
};

class PlantedSymlink : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedSymlink, IsNeitherFollowedNorRemoved) {
    const PlantedCase& c = GetParam();
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 30);
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeBytes(victim, "keep");
    const QString planted = dir.filePath(QLatin1String(c.planted));
    ASSERT_TRUE(QFile::link(victim, planted));
    const QString out = dir.filePath(QLatin1String(c.output));
    const ProgramRun r = gisConvert({src, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    EXPECT_EQ(readAll(victim), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_GT(QFileInfo(out).size(), 100);
    EXPECT_FALSE(QFileInfo(out).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Formats, PlantedSymlink,
                         testing::Values(PlantedCase{"out.shp", "out~tmp.dbf"},
                                         PlantedCase{"out.shp", "out~tmp.shp"},
                                         PlantedCase{"out.dxf", "out.dxf~tmp"},
                                         PlantedCase{"out.kml", "out.kml~tmp"},
                                         PlantedCase{"out.vgi", "out.vgi~tmp"}));

// A full disk (a small tmpfs, mounted when the tests run as root) for each output format: exit 4,
// the system's reason with the file's name, and the old output as it was.
class FullDisk : public testing::TestWithParam<const char*> {};

TEST_P(FullDisk, ExitsFourWithTheSystemsReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small tmpfs needs root";
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 3000);
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QString out = small + QStringLiteral("/out.") + QLatin1String(GetParam());
    writeBytes(out, "old");
    const ProgramRun r = gisConvert({src, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitOutput) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No space left on device"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(small + QStringLiteral("/out"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("kód chyby 0"))) << r.err.toStdString();
    EXPECT_EQ(readAll(out), QByteArray("old"));
    EXPECT_EQ(leftovers(small), QStringList());
    ::umount(QFile::encodeName(small).constData());
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDisk, testing::Values("shp", "dxf", "kml", "vgi", "vkm"));

// ---- the input as the output, names, code pages, exit codes ----------------------------------------

TEST(SameFile, TheInputIsNeverRewritten) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 3);
    const QByteArray before = readAll(src);
    ASSERT_TRUE(QFile::link(src, dir.filePath(QStringLiteral("alias.shp"))));
    for (const QString& out :
         {src, dir.filePath(QStringLiteral("./a.shp")), dir.filePath(QStringLiteral("alias.shp"))}) {
        SCOPED_TRACE(out.toStdString());
        const ProgramRun r = gisConvert({src, out});
        EXPECT_EQ(r.exitCode, gisconvert::ExitUsage) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("INPUT and OUTPUT are the same file")))
            << r.err.toStdString();
        EXPECT_EQ(readAll(src), before);
        EXPECT_FALSE(QFileInfo::exists(GetBackupName(src)));
    }
}

// The per-type names of a dotted output name keep every part of it.
TEST(PerTypeNames, ADottedOutputKeepsItsParts) {
    QTemporaryDir dir;
    const QString kml = dir.filePath(QStringLiteral("mixed.kml"));
    writeBytes(kml, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                    "<Placemark><Point><coordinates>1,2,0</coordinates></Point></Placemark>"
                    "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
                    "</Document></kml>");
    const ProgramRun r = gisConvert({kml, dir.filePath(QStringLiteral("parcely.2024.v1.shp"))});
    ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
    for (const char* name : {"parcely.2024.v1_line.shp", "parcely.2024.v1_line.dbf",
                             "parcely.2024.v1_point.shp", "parcely.2024.v1_point.shx"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QLatin1String(name)))) << name;
}

// --strict counts the characters the output code page lacks as an incomplete result; the warning
// names the way to keep them (the UTF-8 input goes to the system's code page unless told).
TEST(StrictCodePage, MissingCharactersExitFive) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 2, QStringLiteral("Жук"));
    const QString warning =
        QStringLiteral("gis-convert: 6 characters the output code page lacks were written as ? "
                       "(--out-codepage 65001 keeps them)\n");
    const struct {
        QStringList options;
        int exitCode;
        bool lost;
    } cases[] = {{{}, gisconvert::ExitOk, true},
                 {{"--out-codepage", "1250"}, gisconvert::ExitOk, true},
                 {{"--strict", "--out-codepage", "1250"}, gisconvert::ExitIncomplete, true},
                 {{"--strict", "--out-codepage", "65001"}, gisconvert::ExitOk, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const ProgramRun r = gisConvert(c.options + QStringList{src, dir.filePath(QStringLiteral("b.shp"))});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("characters the output code page lacks: 6")), c.lost)
            << r.out.toStdString();
        EXPECT_EQ(r.err.contains(warning), c.lost) << r.err.toStdString();
    }
    // The help says where the default comes from.
    const ProgramRun help = gisConvert({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.simplified().contains(
        QStringLiteral("default: --codepage when given, else the system's, 1250, whatever INPUT's is")))
        << help.out.toStdString();
}
