// Reading speed of the VGI/VKM layer on a generated cadastral file: 10 m parcels on a 20 m grid
// with their parcel number, every third with a hole, a text each, every tenth followed by a line
// object with a symbol. Beside our read: ogr2ogr converting the same shapes (as WKT in CSV) to
// GeoJSON, and a plain pass that reads the same bytes in blocks and splits them into lines and
// blank-separated fields. The summary prints the ratios, MB/s, shapes/s, peak memory, what fresh
// memory of the size the read kept costs on its own on this machine, and 200,000 against 100,000
// parcels.
#include "tools/bench/vgi_bench_common.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

struct Generated {
    QString vgi;
    QString csv;
    qint64 bytes = 0;
    int64_t shapes = 0;
};

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// The VGI file and a CSV of the same shapes in WKT (rings, texts and symbols as points, lines).
Generated generate(int parcels) {
    Generated g;
    g.vgi = tempDir().filePath(QStringLiteral("parcels_%1.vgi").arg(parcels));
    g.csv = tempDir().filePath(QStringLiteral("parcels_%1.csv").arg(parcels));
    QByteArray v;
    QByteArray c = "id,WKT\n";
    v += "&V KU000001 YX cm 622500 1109000 4\n&R 400000 1200000 410000 1210000 1000\n";
    char buf[512];
    const auto add = [&](QByteArray& out, const char* fmt, auto... args) {
        const int n = std::snprintf(buf, sizeof buf, fmt, args...);
        out.append(buf, n);
    };
    for (int i = 0; i < parcels; ++i) {
        const int x = 400000 + (i % 500) * 20;
        const int y = 1200000 + (i / 500) * 20;
        const bool hole = i % 3 == 0;
        add(v, "&O KLADPAR %d\n&A PARCIS=%d/0\n&L P %d.00 %d.00\nL %d.00 %d.00\n", i + 1, i + 1, x, y, x + 10,
            y);
        if (hole)
            add(v,
                "NL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nNL %d.00 "
                "%d.00\n",
                x + 3, y + 3, x + 7, y + 3, x + 7, y + 7, x + 3, y + 7, x + 3, y + 3, x + 10, y);
        add(v, "L %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\n&T %d.00 %d.00 '%d/0' D=5 F=1 H=1.6\n", x + 10,
            y + 10, x, y + 10, x, y, x + 5, y + 5, i + 1);
        if (hole)
            add(c,
                "%d,\"POLYGON((-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d -%d),(-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d "
                "-%d))\"\n",
                i, x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y, x + 3, y + 3, x + 7, y + 3, x + 7, y + 7,
                x + 3, y + 7, x + 3, y + 3);
        else
            add(c, "%d,\"POLYGON((-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d -%d))\"\n", i, x, y, x + 10, y, x + 10,
                y + 10, x, y + 10, x, y);
        add(c, "%d,\"POINT(-%d -%d)\"\n", i, x + 5, y + 5);
        g.shapes += 2;
        if (i % 10 == 0) {
            add(v, "&O LINIE %d\n&L P %d.00 %d.50 S=12\n", i + 1, x, y + 15);
            QByteArray wkt = "LINESTRING(";
            for (int k = 1; k < 8; ++k)
                add(v, "L %d.00 %d.50\n", x + k, y + 15 + (k % 2));
            for (int k = 0; k < 8; ++k)
                add(wkt, "%s-%d -%d.5", k ? "," : "", x + k, y + 15 + (k ? k % 2 : 0));
            add(c, "%d,\"%s)\"\n%d,\"POINT(-%d -%d.5)\"\n", i, wkt.constData(), i, x, y + 15);
            g.shapes += 2;
        }
    }
    v += "&K\n";
    for (const auto& [path, data] : {std::pair{g.vgi, v}, std::pair{g.csv, c}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        f.write(data);
    }
    g.bytes = v.size();
    return g;
}

const Generated& file(int parcels) {
    static std::map<int, Generated> files;
    auto it = files.find(parcels);
    if (it == files.end())
        it = files.emplace(parcels, generate(parcels)).first;
    return it->second;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_VgiRead(benchmark::State& state) {
    const Generated& g = file(int(state.range(0)));
    int64_t items = 0;
    double total = 0, fresh = 0;
    size_t kept = 0;
    for (auto _ : state) {
        const size_t before = residentBytes();
        const auto t0 = std::chrono::steady_clock::now();
        TGIS_LayerVGI layer;
        layer.setPath(g.vgi);
        layer.Open();
        items = layer.Items();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The same amount of new memory touched alone, right after the read that needed it.
        state.PauseTiming();
        const size_t after = residentBytes();
        kept = after > before ? after - before : 0;
        if (const double t = timeFreshMemory(kept); t > 0)
            fresh += t;
        state.ResumeTiming();
        vgi::gisFileVgiLayers().VKMDataCount.fill(0);
        vgi::gisFileVgiLayers().VKMDataCheck.fill(0);
    }
    if (items != g.shapes)
        state.SkipWithError("shape count differs from the generator's");
    benchSeconds()["read" + std::to_string(state.range(0))] = total / double(state.iterations());
    benchSeconds()["fresh" + std::to_string(state.range(0))] = fresh / double(state.iterations());
    benchSeconds()["keptMB" + std::to_string(state.range(0))] = double(kept) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * g.bytes);
    state.counters["shapes/s"] =
        benchmark::Counter(double(items) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_VgiRead)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LineSplit(benchmark::State& state) {
    const Generated& g = file(int(state.range(0)));
    // Read in blocks into one buffer, as a streaming reader would: the yardstick does not depend on
    // whether the allocator hands out fresh pages for a whole-file buffer.
    std::vector<char> buffer(1 << 16);
    // A line break ends a field as a blank does.
    bool blanks[256] = {};
    for (const unsigned char c : {' ', '\t', '\r', '\n'})
        blanks[c] = true;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(qPrintable(g.vgi), "rb");
        if (!f) {
            state.SkipWithError("cannot read");
            break;
        }
        int64_t fields = 0;
        bool inField = false;
        for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
            for (const char* q = buffer.data(); q < buffer.data() + n; ++q) {
                const bool blank = blanks[static_cast<unsigned char>(*q)];
                fields += !blank && !inField;
                inField = !blank;
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(fields);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchSeconds()["split" + std::to_string(state.range(0))] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * g.bytes);
}
BENCHMARK(BM_LineSplit)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Ogr2ogrGeoJson(benchmark::State& state) {
    const Generated& g = file(int(state.range(0)));
    const QString out = tempDir().filePath(QStringLiteral("out.geojson"));
    double total = 0;
    for (auto _ : state) {
        const double t = timeOgr2ogrGeoJson(g.csv, out);
        if (t < 0)
            state.SkipWithError("ogr2ogr failed (is gdal-bin installed?)");
        total += t;
    }
    benchSeconds()["ogr" + std::to_string(state.range(0))] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * g.bytes);
}
BENCHMARK(BM_Ogr2ogrGeoJson)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    runVgiBenchmarks(argc, argv);
    const auto get = [](const char* k) { return benchSecondsOf(k); };
    const double read = get("read100000");
    const Generated& g = file(100000);
    std::printf("\nVGI read of %lld bytes, %lld shapes: %.3f s, %.1f MB/s, %.0f shapes/s, peak RSS %.0f MB\n",
                static_cast<long long>(g.bytes), static_cast<long long>(g.shapes), read,
                read > 0 ? double(g.bytes) / 1e6 / read : 0.0, read > 0 ? double(g.shapes) / read : 0.0,
                double(peakRssKb()) / 1024.0);
    if (read > 0 && get("fresh100000") > 0)
        std::printf("fresh memory alone: mapping and touching the %.0f MB the read kept takes %.3f s on this "
                    "machine (%.0f%% of our read)\n",
                    get("keptMB100000"), get("fresh100000"), 100.0 * get("fresh100000") / read);
    if (read > 0 && get("ogr100000") > 0)
        std::printf(
            "ogr2ogr GeoJSON of the same shapes: %.3f s; ours takes %.2f of its time (goal: 0.05 or less)\n",
            get("ogr100000"), read / get("ogr100000"));
    if (read > 0 && get("split100000") > 0)
        std::printf("line-splitting pass: %.3f s; ours is %.1fx of it (goal: within 5x)\n",
                    get("split100000"), read / get("split100000"));
    if (read > 0 && get("read200000") > 0)
        std::printf("200,000 parcels: %.3f s, %.2fx the time of 100,000 (about 2 means no quadratic path)\n",
                    get("read200000"), get("read200000") / read);
    return 0;
}
