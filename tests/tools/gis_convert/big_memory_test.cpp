// The kit's large arrays on their two roads (mapped on huge pages, or from the heap): gis-convert
// run once on each over the same parcels gives the same summary and the same bytes in every output.
#include "tests/tools/gis_convert/program_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parcels of 5 or 10 points with a text each, enough that the layer's points, shape handles and
// text column pass the 2 MB from which blocks are mapped.
QString writeParcels(const QString& dir, int parcels) {
    QByteArray v = "&V KU000001 YX cm 622500 1109000 4\n&R 400000 1200000 410000 1210000 1000\n";
    for (int i = 0; i < parcels; ++i) {
        const int x = 400000 + (i % 500) * 20, y = 1200000 + (i / 500) * 20;
        v +=
            QStringLiteral("&O KLADPAR %1\n&A PARCIS=%1/%2\n&L P %3 %4\nL %5 %4\nL %5 %6\nL %3 %6\nL %3 %4\n")
                .arg(i + 1)
                .arg(i % 7)
                .arg(x)
                .arg(y)
                .arg(x + 10)
                .arg(y + 10)
                .toLatin1();
        if (i % 3 == 0)
            v += QStringLiteral("NL %1 %2\nL %3 %2\nL %3 %4\nL %1 %4\nL %1 %2\n")
                     .arg(x + 3)
                     .arg(y + 3)
                     .arg(x + 7)
                     .arg(y + 7)
                     .toLatin1();
        v += QStringLiteral("&T %1 %2 '%3/%4' D=5 F=1 H=1.6\n")
                 .arg(x + 5)
                 .arg(y + 5)
                 .arg(i + 1)
                 .arg(i % 7)
                 .toLatin1();
    }
    const QString path = dir + QStringLiteral("/parcels.vgi");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(v);
    return path;
}

// What one run of every conversion shows: the printed text and each output file's digest.
QStringList seen(const char* road, const QString& input, const QString& outDir) {
    qputenv("ZEQ_BIG_MEMORY", road);
    QStringList all;
    const ProgramRun info = gisConvertWithLayers({QStringLiteral("--info"), QStringLiteral("--json"), input});
    all << QString::number(info.exitCode) + info.out + info.err;
    for (const char* ext : {"vgi", "shp", "dxf"}) {
        const QString out = outDir + QStringLiteral("/out.") + QLatin1String(ext);
        ProgramRun r = gisConvertWithLayers({input, out});
        all << QString::number(r.exitCode) + r.out.replace(outDir, QStringLiteral("<out>")) + r.err;
    }
    qunsetenv("ZEQ_BIG_MEMORY");
    const QStringList files = QDir(outDir).entryList(QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 6) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : files) {
        QFile f(outDir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        all << name + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return all;
}

TEST(BigMemory, MappedAndHeapRoadsGiveTheSameOutputs) {
    QTemporaryDir dir;
    const QString input = writeParcels(dir.path(), 30000);
    QDir().mkpath(dir.filePath(QStringLiteral("heap")));
    QDir().mkpath(dir.filePath(QStringLiteral("mapped")));
    const QStringList heap = seen("heap", input, dir.filePath(QStringLiteral("heap")));
    const QStringList mapped = seen("mapped", input, dir.filePath(QStringLiteral("mapped")));
    ASSERT_EQ(heap.size(), mapped.size());
    for (qsizetype i = 0; i < heap.size(); ++i)
        EXPECT_EQ(mapped[i].toStdString(), heap[i].toStdString());
    EXPECT_TRUE(heap[0].startsWith(QLatin1String("0"))) << heap[0].toStdString();
    EXPECT_TRUE(heap[0].contains(QLatin1String("60000"))) << heap[0].toStdString();
}

} // namespace
