// A stop request through the busy events: before anything is written, and in the middle of an
// export (set by the first progress line). Either way the old output stays byte-identical.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "tools/gis-convert/gis_convert.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An error stream that asks to stop as soon as anything (the first progress line) is written.
class StopOnWrite : public QIODevice {
public:
    // Opens itself write-only on construction, so the text stream can write to it with no further
    // setup; the flag it refers to must outlive it.
    explicit StopOnWrite(std::atomic<bool>& flag) : flag_(flag) { open(QIODevice::WriteOnly); }
    QString text;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        text += QString::fromUtf8(data, len);
        // Every write sets the flag. In the before-start case it is already true; in the other
        // case the first progress line is what raises the stop.
        flag_.store(true);
        return len;
    }

private:
    std::atomic<bool>& flag_;
};

// Writes n points, the i-th at (i, i), each as a one-part point shape, to a shapefile at path.
void writePoints(const QString& path, int n) {
    TGIS_LayerVector src;
    for (int i = 0; i < n; ++i) {
        TGIS_Shape* s = src.CreateShape(TGIS_ShapeType::Point);
        s->AddPart();
        s->AddPoint(TGIS_Point{double(i), double(i)});
    }
    TGIS_LayerSHP shp;
    shp.setPath(path);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

struct InterruptCase {
    const char* name;
    bool setBeforeStart;
    const char* message;
};

class GisConvertInterrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(GisConvertInterrupt, StopsWithTheInterruptCodeAndLeavesTheOldOutput) {
    const InterruptCase& c = GetParam();
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.shp"));
    const QString outPath = dir.filePath(QStringLiteral("out.shp"));
    giskit::moduleStart();
    giskit::formats::moduleStart();
    // The input has 450 points and the old output only 3, so the old and new output bytes differ.
    writePoints(in, 450);
    writePoints(outPath, 3);
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
    const QByteArray oldShp = readAll(outPath);
    const QByteArray oldDbf = readAll(dir.filePath(QStringLiteral("out.dbf")));

    // The stop starts raised only for the before-writing case; otherwise it stays false until
    // something is written to the error stream.
    std::atomic<bool> stop{c.setBeforeStart};
    StopOnWrite errDevice(stop);
    QTextStream err(&errDevice);
    QString outText;
    QTextStream out(&outText);
    gisconvert::Environment env;
    env.progress = true;
    env.interrupt = &stop;
    const int code = gisconvert::run({in, outPath}, out, err, env);
    // Pushes any buffered error text into the device before its text is checked.
    err.flush();
    EXPECT_EQ(code, gisconvert::ExitInterrupted);
    EXPECT_TRUE(errDevice.text.contains(QLatin1String(c.message))) << errDevice.text.toStdString();
    EXPECT_EQ(readAll(outPath), oldShp);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("out.dbf"))), oldDbf);
    // The temporary file beside the output must be removed, not left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out~tmp.shp"))));
}

// Each case is named by its name field, e.g. before_writing.
INSTANTIATE_TEST_SUITE_P(Cases, GisConvertInterrupt,
                         testing::Values(InterruptCase{"before_writing", true,
                                                       "interrupted; nothing written"},
                                         InterruptCase{"during_the_export", false, "out.shp left as it was"}),
                         [](const auto& info) { return std::string(info.param.name); });
