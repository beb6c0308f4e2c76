// gis-convert reading damaged VGI files (the line each error names, its cause, the old output left
// alone), the parcel-number split and the objects the VGI writer leaves out in the summary, the
// reader's options on the input layer, and the warning for UTF-8 read in a single-byte code page.
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/gis_convert.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kCanonical = QStringLiteral(ZEQ_FIXTURES "/vgi/canonical.vgi");

ProgramRun gisConvert(const QStringList& args) {
    return gisConvertWithLayers(args);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The head of a file: lines 1 and 2.
const QByteArray kHead = "&V damaged YX cm 400300 1200100 4\r\n&R 400300 1200100 400000 1200000 2000\r\n";
// An object on lines 3 to 8 when it follows kHead.
const QByteArray kParcel = "&O KLADPAR 1\r\n&A PARCIS=12\r\n&L P 400000.00 1200000.00 K=1\r\n"
                           "L 400100.00 1200000.00\r\nL 400100.00 1200100.00\r\nL 400000.00 1200000.00\r\n";

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    QStringList options;
    int line;          // the line the message names
    const char* cause; // the start of the cause -v shows ("%s": the input's path)
};

class GisConvertDamagedInput : public testing::TestWithParam<DamagedCase> {};

TEST_P(GisConvertDamagedInput, MessageNamesTheLineAndTheOldOutputStays) {
    const DamagedCase& c = GetParam();
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("damaged.vgi"));
    const QString out = dir.filePath(QStringLiteral("out.vgi"));
    writeFile(in, c.bytes);
    const QByteArray old = "&V old YX cm 0 0 4\r\n&K\r\n";
    writeFile(out, old);
    const QString message =
        QStringLiteral("gis-convert: chybný objekt, súbor %1, riadok %2\n").arg(in).arg(c.line);

    const ProgramRun r = gisConvert(c.options + QStringList{in, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitInput) << r.err.toStdString();
    EXPECT_EQ(r.err, message);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(readFile(out), old);

    const ProgramRun v = gisConvert(c.options + QStringList{QStringLiteral("-v"), in, out});
    EXPECT_EQ(v.exitCode, gisconvert::ExitInput);
    const QString cause = QStringLiteral("gis-convert:   cause: ") +
                          QString::fromUtf8(c.cause).replace(QLatin1String("%s"), in);
    EXPECT_TRUE(v.err.startsWith(message.chopped(1) + QLatin1Char('\n') + cause)) << v.err.toStdString();
    EXPECT_EQ(readFile(out), old);
}

QByteArray longAttributeLine() {
    return "&A POPIS=" + QByteArray(200000, 'x') + "\r\n";
}

QByteArray randomBytes() {
    // A fixed run of bytes from a linear congruential generator: no line end before an
    // undecodable byte.
    QByteArray b;
    uint32_t x = 12345;
    for (int i = 0; i < 400; ++i) {
        x = x * 1103515245u + 12345u;
        char c = char(x >> 24);
        if (c == '\n' || c == '\r')
            c = '\x81';
        b += c;
    }
    b[3] = '\x81';
    return b;
}

const QStringList kCp1250{QStringLiteral("--codepage"), QStringLiteral("1250")};

const DamagedCase kDamaged[] = {
    {"undecodable_byte_on_line_5", kHead + "&O KLADPAR 1\r\n&A PARCIS=12\r\n&A POPIS=a\x81z\r\n&K\r\n",
     kCp1250, 5, "text nemožno dekódovať v kódovej stránke 1250, súbor %s"},
    {"nul_on_line_3",
     kHead + QByteArray("&L P 400000.00 1200000.00\0K=1\r\nL 400100.00 1200000.00\r\n&K\r\n", 59), kCp1250, 3,
     "chybné číslo: 1200000.00"},
    {"ctrl_z_on_line_4",
     kHead + "&O KLADPAR 1\r\n&L P 400000.00 1200000.00\x1a"
             "K=1\r\nL 400100.00 1200000.00\r\n&K\r\n",
     kCp1250, 4, "chybné číslo: 1200000.00"},
    {"long_line_2_then_unknown_record", "&V long YX cm 0 0 4\r\n" + longAttributeLine() + "&X\r\n&K\r\n",
     kCp1250, 2, "riadok dlhší ako 131072 bajtov, súbor %s"},
    {"random_bytes", randomBytes(), kCp1250, 1, "text nemožno dekódovať v kódovej stránke 1250, súbor %s"},
    // "Müller čistá" in cp852: ü is 0x81, which cp1250 lacks.
    {"cp852_read_as_cp1250", kHead + "&O KLADPAR 1\r\n&A POPIS=M\x81ller \x9f\x69st\xa0\r\n&K\r\n", kCp1250,
     4, "text nemožno dekódovať v kódovej stránke 1250, súbor %s"},
};
INSTANTIATE_TEST_SUITE_P(Cases, GisConvertDamagedInput, testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Two square parcels of the same territory, numbered as given.
QByteArray twoParcels(const char* first, const char* second) {
    QByteArray b = kHead;
    int x = 400000;
    for (const char* number : {first, second}) {
        const QByteArray y0 = QByteArray::number(x), y1 = QByteArray::number(x + 50);
        b += QByteArray("&O KLADPAR ") + number + "\r\n&A PARCIS=" + number + "\r\n";
        b += "&L P " + y0 + ".00 1200000.00 K=1\r\nL " + y1 + ".00 1200000.00\r\nL " + y1 +
             ".00 1200050.00\r\nL " + y0 + ".00 1200050.00\r\nL " + y0 + ".00 1200000.00\r\n";
        x += 100;
    }
    return b + "&K\r\n";
}

} // namespace

// Parcel 100001 is split into territory 1 and number 1 on saving and so lands in parcel 1's object:
// the summary counts it and --strict exits 5. Numbers that stay apart are no merge.
TEST(GisConvertVgi, SplitParcelNumberMergedIntoAnotherIsCounted) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
        bool merged;
    } cases[] = {{"1 and 100001", "1", "100001", true},
                 {"1 and 2", "1", "2", false},
                 {"1 and 200002", "1", "200002", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("parcels.vgi"));
        const QString out = dir.filePath(QStringLiteral("out.vgi"));
        writeFile(in, twoParcels(c.first, c.second));
        const ProgramRun r = gisConvert({QStringLiteral("--strict"), in, out});
        EXPECT_EQ(r.exitCode, c.merged ? gisconvert::ExitIncomplete : gisconvert::ExitOk)
            << r.err.toStdString();
        const QString line =
            QStringLiteral("merged: 1 (parcel numbers of 100000 or more split into territory and "
                           "number, each written into the object of another parcel)\n");
        EXPECT_EQ(r.out.contains(line), c.merged) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("skipped: 0\n"))) << r.out.toStdString();
    }
}

// The point objects the reader makes of every vertex are left out by the VGI writer under their own
// reason.
TEST(GisConvertVgi, PointObjectsLeftOutAreCountedByKind) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.vgi"));
    const ProgramRun r = gisConvert({QStringLiteral("--strict"), QStringLiteral("--vgi"),
                                     QStringLiteral("NacitajZoznamBodov=1"), kCanonical, out});
    EXPECT_EQ(r.exitCode, gisconvert::ExitIncomplete) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(
        QStringLiteral("skipped: [1-9][0-9]* point objects \\(VGI output holds none\\)\n"))))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("empty or cut away"))) << r.out.toStdString();
}

// NacitajZoznamBodov goes to the input layer: every vertex also becomes a point shape.
TEST(GisConvertVgi, ReaderOptionReachesTheReader) {
    QTemporaryDir dir;
    const ProgramRun plain = gisConvert({QStringLiteral("--info"), QStringLiteral("--json"), kCanonical});
    ASSERT_EQ(plain.exitCode, gisconvert::ExitOk) << plain.err.toStdString();
    const ProgramRun points = gisConvert({QStringLiteral("--vgi"), QStringLiteral("NacitajZoznamBodov=1"),
                                          QStringLiteral("--info"), QStringLiteral("--json"), kCanonical});
    ASSERT_EQ(points.exitCode, gisconvert::ExitOk) << points.err.toStdString();
    const auto pointCount = [](const QString& json) {
        const qsizetype at = json.indexOf(QLatin1String("\"point\": "));
        return at < 0 ? -1 : json.mid(at + 9).section(QLatin1Char(','), 0, 0).trimmed().toInt();
    };
    EXPECT_GT(pointCount(points.out), pointCount(plain.out)) << points.out.toStdString();
    // Through a conversion too: the points reach the written shapefile.
    const QString shp = dir.filePath(QStringLiteral("out.shp"));
    const ProgramRun converted =
        gisConvert({QStringLiteral("--vgi"), QStringLiteral("NacitajZoznamBodov=1"), kCanonical, shp});
    ASSERT_EQ(converted.exitCode, gisconvert::ExitOk) << converted.err.toStdString();
    EXPECT_TRUE(converted.out.contains(QStringLiteral("out_point.shp"))) << converted.out.toStdString();
}

// An option that no road of the command reads is refused before anything is read or written.
TEST(GisConvertVgi, OptionForNoRoadTakenExits2) {
    QTemporaryDir dir;
    const QString shp = dir.filePath(QStringLiteral("out.shp"));
    const QString vgi = dir.filePath(QStringLiteral("out.vgi"));
    const struct {
        const char* name;
        QStringList args;
        const char* message;
        QString leftOut;
    } cases[] = {
        {"writer option with --info",
         {QStringLiteral("--vgi"), QStringLiteral("ForceVysky=1"), QStringLiteral("--info"), kCanonical},
         "VGI option ForceVysky is for writing VGI/VKM output, which this command does not do",
         {}},
        {"writer option for shapefile output",
         {QStringLiteral("--vgi"), QStringLiteral("ZapisAtributy=1"), kCanonical, shp},
         "VGI option ZapisAtributy is for writing VGI/VKM output",
         shp},
        {"reader option for a non-VGI input",
         {QStringLiteral("--vgi"), QStringLiteral("NacitajZoznamBodov=1"),
          QStringLiteral(ZEQ_FIXTURES "/dxf/none.dxf"), vgi},
         "VGI option NacitajZoznamBodov is for reading VGI/VKM input",
         vgi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = gisConvert(c.args);
        EXPECT_EQ(r.exitCode, gisconvert::ExitUsage) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        if (!c.leftOut.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.leftOut));
        }
    }
    // HladinaExport is read by both roads: accepted when either is taken.
    const ProgramRun both =
        gisConvert({QStringLiteral("--vgi"), QStringLiteral("HladinaExport=0"), kCanonical, shp});
    EXPECT_EQ(both.exitCode, gisconvert::ExitOk) << both.err.toStdString();
    // --help says which options are for reading.
    const ProgramRun help = gisConvert({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.simplified().contains(
        QStringLiteral("For reading VGI/VKM input: NacitajZoznamBodov, HladinaExport")))
        << help.out.toStdString();
}

// UTF-8 text without a byte-order mark read in a single-byte code page gets a warning that names
// --codepage 65001; a file of that code page does not.
TEST(GisConvertVgi, Utf8ReadAsCp1250IsWarned) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("text.vgi"));
    const QString out = dir.filePath(QStringLiteral("out.vgi"));
    const struct {
        const char* name;
        QByteArray text;
        bool warned;
    } cases[] = {{"utf-8", "\xC4\x8D\xC5\xA1\xC5\xBE", true}, {"cp1250", "Horn\xE1 Ves \xE8\x9A\x9E", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(in, kHead + kParcel + "&A POPIS=" + c.text + "\r\n&K\r\n");
        const ProgramRun r = gisConvert({QStringLiteral("--codepage"), QStringLiteral("1250"), in, out});
        EXPECT_EQ(r.exitCode, gisconvert::ExitOk) << r.err.toStdString();
        const QString warning =
            QStringLiteral("gis-convert: warning: %1 holds UTF-8 text but was read in code page "
                           "1250; --codepage 65001 reads it as UTF-8\n")
                .arg(in);
        EXPECT_EQ(r.err.contains(warning), c.warned) << r.err.toStdString();
    }
}
