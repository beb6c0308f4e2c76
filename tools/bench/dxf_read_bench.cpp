// Reading speed of the DXF layer against GDAL's ogr2ogr on the same drawing.
//
// ezdxf (Debian's /usr/bin/python3) writes a drawing of 100,000 closed LWPOLYLINEs (squares of four
// vertices on ten layers) as ASCII and binary DXF. We read both; ogr2ogr converts the ASCII one to
// GeoJSON (it reads no binary DXF). The run ends with the times and the ratio ours / ogr2ogr.
//
//   dxf_read_bench [--count N] [benchmark options]
#include "formats/gis_layer_dxf.h"
#include "giskit/gis_kit.h"
#include "tools/bench/bench_pairs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char* const kMake = R"PY(
import sys, ezdxf
n = int(sys.argv[2])
doc = ezdxf.new("R2013")
msp = doc.modelspace()
for i in range(n):
    x = (i % 1000) * 20.0 - 600000.0
    y = (i // 1000) * 20.0 - 1200000.0
    msp.add_lwpolyline([(x, y), (x + 10, y), (x + 10, y + 10), (x, y + 10)], close=True,
                       dxfattribs={"layer": "L%d" % (i % 10)})
doc.saveas(sys.argv[1] + "/polylines.dxf")
doc.saveas(sys.argv[1] + "/polylines_bin.dxf", fmt="bin")
)PY";

QString gFolder;
// Seconds per run from the last benchmark run: wall clock, and processor time (ours of this
// process, ogr2ogr's of the finished child), which a busy machine disturbs less.
double gOurs = 0, gOursBinary = 0, gOgr = 0;
double gOursCpu = 0, gOursBinaryCpu = 0, gOgrCpu = 0;

void readOurs(benchmark::State& state, const char* file, double* seconds, double* cpu) {
    const QString path = gFolder + QLatin1Char('/') + QLatin1String(file);
    int items = 0;
    QElapsedTimer t;
    double total = 0, totalCpu = 0;
    for (auto _ : state) {
        t.start();
        const double c0 = bench::processCpu();
        TGIS_LayerDXF layer;
        layer.setPath(path);
        layer.Open();
        items = layer.Items();
        total += t.nsecsElapsed() * 1e-9;
        totalCpu += bench::processCpu() - c0;
        benchmark::DoNotOptimize(items);
    }
    *seconds = total / double(state.iterations());
    *cpu = totalCpu / double(state.iterations());
    state.counters["shapes"] = items;
}

void BM_OursAscii(benchmark::State& state) {
    readOurs(state, "polylines.dxf", &gOurs, &gOursCpu);
}
void BM_OursBinary(benchmark::State& state) {
    readOurs(state, "polylines_bin.dxf", &gOursBinary, &gOursBinaryCpu);
}

void BM_Ogr2ogrGeoJson(benchmark::State& state) {
    const QString in = gFolder + QStringLiteral("/polylines.dxf");
    const QString out = gFolder + QStringLiteral("/polylines.json");
    QElapsedTimer t;
    double total = 0, totalCpu = 0;
    for (auto _ : state) {
        QFile::remove(out);
        t.start();
        const double c0 = bench::childrenCpu();
        QProcess p;
        p.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("GeoJSON"), out, in});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
        const double s = t.nsecsElapsed() * 1e-9;
        total += s;
        totalCpu += bench::childrenCpu() - c0;
        state.SetIterationTime(s);
    }
    gOgr = total / double(state.iterations());
    gOgrCpu = totalCpu / double(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    giskit::moduleStart();
    int count = 100000;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir dir;
    gFolder = dir.path();
    std::printf("writing %d closed LWPOLYLINEs with ezdxf ...\n", count);
    std::fflush(stdout);
    QProcess make;
    make.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromLatin1(kMake), gFolder, QString::number(count)});
    if (!make.waitForFinished(1800000) || make.exitCode() != 0) {
        std::fprintf(stderr, "ezdxf failed: %s\n", make.readAllStandardError().constData());
        return 1;
    }
    benchmark::RegisterBenchmark("dxf/ours/ascii", BM_OursAscii)->Unit(benchmark::kMillisecond)->MinTime(2);
    benchmark::RegisterBenchmark("dxf/ours/binary", BM_OursBinary)->Unit(benchmark::kMillisecond)->MinTime(2);
    benchmark::RegisterBenchmark("dxf/ogr2ogr/geojson", BM_Ogr2ogrGeoJson)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gOurs > 0 && gOgr > 0)
        std::printf(
            "\nours (ASCII) %.3f s, ours (binary) %.3f s, ogr2ogr -f GeoJSON %.3f s: ratio ours / ogr2ogr "
            "%.3f (ASCII), %.3f (binary); goal at most 0.100\n",
            gOurs, gOursBinary, gOgr, gOurs / gOgr, gOursBinary / gOgr);
    if (gOursCpu > 0 && gOgrCpu > 0)
        std::printf(
            "processor time: ours (ASCII) %.3f s, ours (binary) %.3f s, ogr2ogr %.3f s: ratio %.3f (ASCII), "
            "%.3f (binary)\n",
            gOursCpu, gOursBinaryCpu, gOgrCpu, gOursCpu / gOgrCpu, gOursBinaryCpu / gOgrCpu);
    return 0;
}
