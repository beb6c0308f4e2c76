// Writing speed of the VGI layer: a cadastral layer in memory (10 m parcels on a 20 m grid with
// their numbers, every third with a hole, a text each, every tenth followed by a line with a
// symbol) written as VGI; the written file read and written again; the key collection and sort of
// 100,000 keys in random order. Beside them: ogr2ogr converting the same shapes (WKT in CSV) to
// GeoJSON. The summary prints the ratios, MB/s and peak memory.
#include "tools/bench/vgi_bench_common.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_entity_list.h"
#include "vgi/model/vgi_module.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>

namespace {

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void setKey(TGIS_Shape* s, int hladina, int64_t cislo, int type) {
    s->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(int64_t(hladina)));
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(int64_t(1)));
    s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(cislo));
    s->SetField(QStringLiteral("P_TYPE"), TGIS_Variant(int64_t(type)));
}

// The layer and the same shapes as WKT lines of a CSV for ogr2ogr.
struct Source {
    std::unique_ptr<TGIS_LayerVector> layer;
    QString csv;
};

const Source& source(int parcels) {
    static std::map<int, Source> made;
    auto it = made.find(parcels);
    if (it != made.end())
        return it->second;
    Source src;
    src.layer = std::make_unique<TGIS_LayerVector>();
    QByteArray csv = "id,WKT\n";
    auto ring = [](TGIS_Shape* s, double x, double y, double size) {
        s->AddPart();
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
            s->AddPoint(TGIS_Point{-(x + dx * size), -(y + dy * size)});
    };
    char buf[512];
    for (int i = 0; i < parcels; ++i) {
        const double x = 400000 + (i % 500) * 20, y = 1200000 + (i / 500) * 20;
        TGIS_Shape* p = src.layer->CreateShape(TGIS_ShapeType::Polygon);
        ring(p, x, y, 10);
        const bool hole = i % 3 == 0;
        if (hole)
            ring(p, x + 3, y + 3, 4);
        setKey(p, 3, i + 1, 0);
        TGIS_Shape* t = src.layer->CreateShape(TGIS_ShapeType::Point);
        t->AddPart();
        t->AddPoint(TGIS_Point{-(x + 5), -(y + 5)});
        setKey(t, 3, i + 1, 2);
        t->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::number(i + 1)));
        int n =
            hole ? std::snprintf(buf, sizeof buf,
                                 "%d,\"POLYGON((-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f),"
                                 "(-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f))\"\n",
                                 i, x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y, x + 3, y + 3, x + 7,
                                 y + 3, x + 7, y + 7, x + 3, y + 7, x + 3, y + 3)
                 : std::snprintf(
                       buf, sizeof buf,
                       "%d,\"POLYGON((-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f,-%.0f -%.0f))\"\n", i,
                       x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y);
        csv.append(buf, n);
        n = std::snprintf(buf, sizeof buf, "%d,\"POINT(-%.0f -%.0f)\"\n", i, x + 5, y + 5);
        csv.append(buf, n);
        if (i % 10 == 0) {
            TGIS_Shape* l = src.layer->CreateShape(TGIS_ShapeType::Arc);
            l->AddPart();
            QByteArray wkt = "LINESTRING(";
            for (int k = 0; k < 8; ++k) {
                l->AddPoint(TGIS_Point{-(x + k), -(y + 15.5 + (k ? k % 2 : 0))});
                n = std::snprintf(buf, sizeof buf, "%s-%.0f -%.1f", k ? "," : "", x + k,
                                  y + 15.5 + (k ? k % 2 : 0));
                wkt.append(buf, n);
            }
            setKey(l, 6, i + 1, 1);
            TGIS_Shape* z = src.layer->CreateShape(TGIS_ShapeType::Point);
            z->AddPart();
            z->AddPoint(TGIS_Point{-x, -(y + 15.5)});
            setKey(z, 6, i + 1, 3);
            z->SetField(QStringLiteral("P_SYMBOL"), TGIS_Variant("12"));
            n = std::snprintf(buf, sizeof buf, "%d,\"%s)\"\n%d,\"POINT(-%.0f -%.1f)\"\n", i, wkt.constData(),
                              i, x, y + 15.5);
            csv.append(buf, n);
        }
    }
    src.csv = tempDir().filePath(QStringLiteral("shapes_%1.csv").arg(parcels));
    QFile f(src.csv);
    if (f.open(QIODevice::WriteOnly))
        f.write(csv);
    return made.emplace(parcels, std::move(src)).first->second;
}

qint64 written = 0;

// With VGI_BENCH_KEEP set to a folder, the written files are copied there (to compare them between
// builds, e.g. by md5sum).
void keepOutput(const QString& file) {
    const QString dir = qEnvironmentVariable("VGI_BENCH_KEEP");
    if (dir.isEmpty())
        return;
    const QString copy = dir + QLatin1Char('/') + QFileInfo(file).fileName();
    QFile::remove(copy);
    QFile::copy(file, copy);
}

// VGI_BENCH_PARCELS overrides the size of the write runs (a smaller layer for a profiler).
int parcelsOf(const benchmark::State& state) {
    const int n = qEnvironmentVariableIntValue("VGI_BENCH_PARCELS");
    return n > 0 ? n : int(state.range(0));
}

void BM_VgiWrite(benchmark::State& state) {
    const Source& src = source(parcelsOf(state));
    const QString out = tempDir().filePath(QStringLiteral("write_%1.vgi").arg(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TGIS_LayerVGI layer;
        layer.setPath(out);
        layer.ImportLayer(src.layer.get(), GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    written = QFileInfo(out).size();
    keepOutput(out);
    benchSeconds()["write" + std::to_string(state.range(0))] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * written);
    state.counters["peakRSS_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_VgiWrite)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_VgiReadWrite(benchmark::State& state) {
    const QString in = tempDir().filePath(QStringLiteral("write_100000.vgi"));
    const QString out = tempDir().filePath(QStringLiteral("again.vgi"));
    double total = 0;
    for (auto _ : state) {
        vgi::gisFileVgiLayers().VKMDataCount.fill(0);
        vgi::gisFileVgiLayers().VKMDataCheck.fill(0);
        const auto t0 = std::chrono::steady_clock::now();
        TGIS_LayerVGI read;
        read.setPath(in);
        read.Open();
        TGIS_LayerVGI layer;
        layer.setPath(out);
        layer.ImportLayer(&read, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    keepOutput(out);
    benchSeconds()["readwrite"] = total / double(state.iterations());
}
BENCHMARK(BM_VgiReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_KeySort(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<vgi::TVastorObjektEntity> keys(100000);
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].Hladina = int32_t(rng() % 90);
        keys[i].Cislo = int64_t(rng() % 100000);
        keys[i].Cast = int32_t(rng() % 10);
        keys[i].UID = int32_t(i + 1);
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        vgi::Entity_List list;
        for (const auto& k : keys)
            list.Entities.push_back(k);
        // The export's sort for keys of distinct uids (the list's own quicksort is for the rest).
        list.SortStrict();
        list.Sorted = true;
        benchmark::DoNotOptimize(list.Entities.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchSeconds()["sort"] = total / double(state.iterations());
}
BENCHMARK(BM_KeySort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Ogr2ogrGeoJson(benchmark::State& state) {
    const Source& src = source(100000);
    const QString out = tempDir().filePath(QStringLiteral("out.geojson"));
    double total = 0;
    for (auto _ : state) {
        const double t = timeOgr2ogrGeoJson(src.csv, out);
        if (t < 0)
            state.SkipWithError("ogr2ogr failed (is gdal-bin installed?)");
        total += t;
    }
    benchSeconds()["ogr"] = total / double(state.iterations());
}
BENCHMARK(BM_Ogr2ogrGeoJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    runVgiBenchmarks(argc, argv);
    const auto get = [](const char* k) { return benchSecondsOf(k); };
    const double write = get("write100000"), ogr = get("ogr"), rw = get("readwrite");
    const qint64 bytes = QFileInfo(tempDir().filePath(QStringLiteral("write_100000.vgi"))).size();
    std::printf("\nVGI write of 100,000 parcels (%lld bytes): %.3f s, %.1f MB/s, peak RSS %.0f MB\n",
                static_cast<long long>(bytes), write, write > 0 ? double(bytes) / 1e6 / write : 0.0,
                double(peakRssKb()) / 1024.0);
    if (write > 0 && ogr > 0)
        std::printf(
            "ogr2ogr GeoJSON of the same shapes: %.3f s; our write is 1/%.1f of it (goal: 1/20 or less)\n",
            ogr, ogr / write);
    if (rw > 0 && ogr > 0)
        std::printf("read + write: %.3f s; 1/%.1f of ogr2ogr (goal: 1/10 or less)\n", rw, ogr / rw);
    std::printf("key collection and sort of 100,000 keys in random order: %.3f s (goal: under 0.2 s)\n",
                get("sort"));
    if (write > 0 && get("write200000") > 0)
        std::printf("200,000 parcels: %.3f s, %.2fx the time of 100,000\n", get("write200000"),
                    get("write200000") / write);
    return 0;
}
