// gis-convert and DXF: the DXF layer's options by name (--dxf), the decimals of coordinates in
// WGS-84 angles, and block expansion cut at its limits counted as skipped (--strict exits 5).
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The layer table and the VGI source used by every conversion in these tests; the macros are
// string literals joined to the paths at compile time.
const QString kLayers = QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");
const QString kCanonical = QStringLiteral(ZEQ_FIXTURES "/vgi/canonical.vgi");

// Two prepends in reverse order put the table first on the command line, so {"a", "b"} becomes
// {"--layers", kLayers, "a", "b"}; swapping them would give the table path before its option.
ProgramRun gisConvert(QStringList args) {
    args.prepend(kLayers);
    args.prepend(QStringLiteral("--layers"));
    return runProgram(QStringLiteral(GIS_CONVERT_PATH), args);
}

// The open result is not checked, and the path is returned either way; the file is closed when f
// goes out of scope, so the bytes are on disk before the program reads them.
QString writeText(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// The values after every line holding only the group code.
QStringList values(const QString& path, const char* code) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // The written DXF is split on CRLF only, so each group code and its value sit on separate
    // lines. Codes are matched as whole lines with their padding, e.g. "  8" for a layer name and
    // " 10" for an X.
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    QStringList out;
    // The bound leaves out the last line, because a code there has no value after it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == QLatin1String(code))
            out << lines[i + 1];
    return out;
}

} // namespace

TEST(GisConvertDxfOutput, OptionsByName) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.dxf"));
    // The conversion without --dxf gives the layer names that each case is compared against.
    ASSERT_EQ(gisConvert({kCanonical, plain}).exitCode, gisconvert::ExitOk);
    struct Case {
        const char* what;
        QStringList dxf;
        bool sameLayersAsPlain;
    } const cases[] = {
        {"text layer", {"ForceExportTextLayer=1"}, false},
        {"text layer, any case, true", {"forceexporttextlayer=true"}, false},
        {"text layer off", {"ForceExportTextLayer=false"}, true},
        {"options kept for the host", {"ForceParcis=1", "ForceExportVyber=3", "MinimalnaVymera=2.5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same output file.
        const QString out = dir.filePath(QStringLiteral("out.dxf"));
        QStringList args;
        // Each option gets its own --dxf, so {"ForceParcis=1", "ForceExportVyber=3"} becomes
        // "--dxf ForceParcis=1 --dxf ForceExportVyber=3".
        for (const QString& d : c.dxf)
            args << QStringLiteral("--dxf") << d;
        const ProgramRun r = gisConvert(args + QStringList{kCanonical, out});
        ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        // The whole ordered list of layer values is compared, so one renamed layer is enough to
        // make the lists differ.
        EXPECT_EQ(values(out, "  8") == values(plain, "  8"), c.sameLayersAsPlain)
            << values(out, "  8").join(' ').toStdString();
    }
    // With the text layer, a text object's layer is its text kept to letters, digits, - and _.
    const QString out = dir.filePath(QStringLiteral("text.dxf"));
    ASSERT_EQ(gisConvert({"--dxf", "ForceExportTextLayer=1", kCanonical, out}).exitCode, gisconvert::ExitOk);
    EXPECT_FALSE(values(out, "  8").contains(QStringLiteral("RK-7-1")));
    // The same name in the plain output shows that the text layer changes this object's layer,
    // rather than the name being absent from the source.
    EXPECT_TRUE(values(plain, "  8").contains(QStringLiteral("RK-7-1")));
}

TEST(GisConvertDxfOutput, BadOptionsAreUsageErrors) {
    struct Case {
        QStringList args;
        const char* message;
    } const cases[] = {
        {{"--dxf", "Bogus=1", "OUT.dxf"},
         "gis-convert: unknown DXF option Bogus (known: MinimalnaVymera, ForceExportTextLayer, "
         "ForceExportLayer, ForceExportVyber, ForceParcis, ForceSPM, ForceVytycenie)\n"},
        {{"--dxf", "presnost=3", "OUT.dxf"}, "gis-convert: DXF option Presnost is set by --precision\n"},
        {{"--dxf", "WGSkonverzia=2", "OUT.dxf"}, "gis-convert: DXF option WGSkonverzia is set by --wgs\n"},
        {{"--dxf", "ForceExportLayer=1.5", "OUT.dxf"},
         "gis-convert: DXF option ForceExportLayer needs a whole number, true or false: 1.5\n"},
        {{"--dxf", "ForceSPM=yes", "OUT.dxf"},
         "gis-convert: DXF option ForceSPM needs a whole number, true or false: yes\n"},
        {{"--dxf", "ForceExportLayer=1e300", "OUT.dxf"},
         "gis-convert: DXF option ForceExportLayer needs a whole number, true or false: 1e300\n"},
        {{"--dxf", "ForceExportVyber=nan", "OUT.dxf"},
         "gis-convert: DXF option ForceExportVyber needs a whole number, true or false: nan\n"},
        {{"--dxf", "MinimalnaVymera=inf", "OUT.dxf"},
         "gis-convert: DXF option MinimalnaVymera needs a number: inf\n"},
        {{"--dxf", "MinimalnaVymera=", "OUT.dxf"},
         "gis-convert: DXF option MinimalnaVymera needs a number: \n"},
        {{"--dxf", "ForceSPM=1", "OUT.shp"}, "gis-convert: OUT.shp: --dxf is for DXF output\n"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // The output is given as a bare name so the expected message can name it. For example,
        // {"--dxf", "Bogus=1", "OUT.dxf"} becomes {"--dxf", "Bogus=1", kCanonical,
        // "<dir>/OUT.dxf"}.
        QStringList args = c.args;
        args.last() = dir.filePath(args.last());
        args.insert(args.size() - 1, kCanonical);
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun r = gisConvert(args);
        EXPECT_EQ(r.exitCode, gisconvert::ExitUsage);
        // The expected text is written with OUT., which is turned into the temporary path the
        // program prints.
        EXPECT_EQ(r.err, QString::fromUtf8(c.message).replace(QStringLiteral("OUT."), dir.filePath("OUT.")));
        // A usage error must leave no output file behind.
        EXPECT_FALSE(QFile::exists(args.last()));
    }
}

TEST(GisConvertDxfOutput, WgsAnglesKeepCentimetres) {
    QTemporaryDir dir;
    // A single LINE from (17.123456789, 48.987654321) to (17.2, 49) with LF line ends, read as the
    // DXF input.
    const QString in = writeText(dir, "in.dxf",
                                 "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n17.123456789\n20\n48.987654321\n"
                                 "11\n17.2\n21\n49\n0\nENDSEC\n0\nEOF\n");
    const QString warning = QStringLiteral("gis-convert: warning: DXF coordinates in WGS-84 angles are "
                                           "written with 8 decimals, which keep centimetres (no --precision "
                                           "given)\n");
    struct Case {
        QStringList options;
        bool warned;
        // For example, 17.123456789 kept to 8 decimals is 17.12345679, and to 3 decimals it is
        // 17.123; the expected values are written with a minus sign.
        const char* x; // the first vertex as written
    } const cases[] = {
        {{"--wgs", "2"}, true, "-17.12345679"},
        {{"--wgs", "1"}, true, "-17.12345679"},
        {{"--wgs", "2", "--precision", "3"}, false, "-17.123"},
        {{"--wgs", "3"}, false, "-17.12"},
        {{}, false, "-17.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = dir.filePath(QStringLiteral("out.dxf"));
        const ProgramRun r = gisConvert(c.options + QStringList{in, out});
        ASSERT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        // The warning appears only when an angle output gets 8 decimals by default; an explicit
        // --precision silences it.
        EXPECT_EQ(r.err.contains(warning), c.warned) << r.err.toStdString();
        // After the header extents and the POLYLINE header's 0: the first VERTEX.
        EXPECT_EQ(values(out, " 10").value(3), QLatin1String(c.x))
            << values(out, " 10").join(' ').toStdString();
    }
}

TEST(GisConvertDxfOutput, BlocksCutAtTheDepthLimitAreSkipped) {
    // 70 blocks, each a line and a reference to the next; the drawing refers to the first.
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n";
    // Block Bi holds a LINE from x 0 to x i+1 and an INSERT of B(i+1), so the nesting is 70 deep;
    // the last block, B69, refers to B70, which is never defined.
    for (int i = 0; i < 70; ++i)
        text += "0\nBLOCK\n2\nB" + QByteArray::number(i) + "\n0\nLINE\n10\n0\n11\n" +
                QByteArray::number(i + 1) + "\n0\nINSERT\n2\nB" + QByteArray::number(i + 1) + "\n0\nENDBLK\n";
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB0\n0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    const QString in = writeText(dir, "deep.dxf", text);
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    // B64 to B69 with their lines and references (the last to a block that is not there).
    const QString skipped =
        QStringLiteral("skipped: 12 (block entities not read: blocks nested deeper than 64)\n");
    const ProgramRun lenient = gisConvert({in, out});
    // 64 shapes are the lines of B0 to B63. The 12 skipped entities are 6 blocks (B64 to B69)
    // times their line and their INSERT.
    EXPECT_EQ(lenient.exitCode, gisconvert::ExitOk) << lenient.err.toStdString();
    EXPECT_TRUE(lenient.out.contains(QStringLiteral("read: 64 shapes"))) << lenient.out.toStdString();
    EXPECT_TRUE(lenient.out.contains(skipped)) << lenient.out.toStdString();
    // The strict run writes the same summary but turns the skipped entities into the
    // ExitIncomplete code and an error line.
    const ProgramRun strict = gisConvert({"--strict", in, out});
    EXPECT_EQ(strict.exitCode, gisconvert::ExitIncomplete) << strict.err.toStdString();
    EXPECT_TRUE(strict.out.contains(skipped)) << strict.out.toStdString();
    EXPECT_TRUE(strict.err.contains(QStringLiteral("incomplete result (--strict)")));
}
