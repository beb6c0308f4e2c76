// Speed of the kit's shapes and P_ attributes against GDAL on the same squares.
//
// The kit's part: 100,000 five-vertex polygons (closed squares) created in a vector layer, their 22
// P_ attributes set with SetShapeData and read back with GetShapeData (all of them). GDAL's part:
// ogr2ogr converting the same 100,000 squares with the same 22 columns from a CSV (geometry as WKT,
// written by this program) to GeoJSON. Both run in the same process run; the run ends with both
// times, their ratio and the peak memory the kit's part added per 100,000 shapes. Times are CPU
// times (this process's for the kit, the child's user and system time for ogr2ogr), so that a
// machine busy with other work does not tilt the ratio; wall times are printed beside them.
//
//   kit_shapes_bench [--shapes N] [--kit-only] [benchmark options]
#include "giskit/gis_layer_vector.h"
#include "vgi/model/vgi_shape_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>

namespace {

int shapeCount = 100000;

vgi::TVastorObjektAtributy objektFor(int i) {
    vgi::TVastorObjektAtributy o;
    o.Kataster = 803171;
    o.Hladina = 3;
    o.Kod = i % 7;
    o.Cislo = 1000 + i;
    o.Cast = 1;
    o.Diel = 2;
    o.Text = QStringLiteral("parcela");
    o.Temp = i % 3;
    o.Symbol = 5;
    o.TypObjektu = vgi::TTypObjektu::TypObjektuPolygon;
    o.Uhol = 90;
    o.Vyska = 2.5;
    o.Work = 0.25;
    o.Z = 150.5;
    o.P1 = true;
    o.P4 = 4;
    o.P5 = 5;
    o.E = QStringLiteral("e");
    o.Q = 7;
    return o;
}

// One run of the kit's part; returns a checksum so that nothing is optimised away.
int64_t kitRun() {
    TGIS_LayerVector layer;
    int64_t sum = 0;
    vgi::TVastorObjektAtributy back;
    for (int i = 0; i < shapeCount; ++i) {
        const double x = -400000.0 + (i % 1000) * 20.0, y = -1200000.0 + (i / 1000) * 20.0;
        TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Polygon);
        s->Lock(TGIS_Lock::Projection);
        s->AddPart();
        s->AddPoint(TGIS_Point{x, y});
        s->AddPoint(TGIS_Point{x, y + 10});
        s->AddPoint(TGIS_Point{x + 10, y + 10});
        s->AddPoint(TGIS_Point{x + 10, y});
        s->AddPoint(TGIS_Point{x, y});
        s->Unlock();
        vgi::SetShapeData(*s, objektFor(i), QString(), true);
        vgi::GetShapeData(back, *s, QString(), true);
        sum += back.Cislo + back.Q;
    }
    return sum;
}

long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The same squares and columns as CSV for GDAL.
void writeCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray out = "WKT,P_KU,P_HLADINA,P_KOD,P_CISLO,P_CAST,P_DIEL,P_TEXT,P_TEMP,P_SYMBOL,P_TYPE,P_ANGLE,"
                     "P_HEIGHT,P_WORK,P_AREA,P_Z,P_P1,P_P2,P_P3,P_P4,P_P5,P_E,P_Q\n";
    char line[512];
    for (int i = 0; i < shapeCount; ++i) {
        const double x = -400000.0 + (i % 1000) * 20.0, y = -1200000.0 + (i / 1000) * 20.0;
        const int n =
            std::snprintf(line, sizeof line,
                          "\"POLYGON ((%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f))\",803171,3,%d,%d,"
                          "1,2,parcela,%d,5,0,90,2.5,0.25,100,150.5,Y,N,N,4,5,e,7\n",
                          x, y, x, y + 10, x + 10, y + 10, x + 10, y, x, y, i % 7, 1000 + i, i % 3);
        out.append(line, n);
    }
    f.write(out);
}

struct Seconds {
    double cpu = 1e9;
    double wall = 1e9;
    void keepBest(const Seconds& s) {
        cpu = std::min(cpu, s.cpu);
        wall = std::min(wall, s.wall);
    }
};

double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One ogr2ogr run; cpu is negative when it failed.
Seconds ogr2ogrSeconds(const QString& csv, const QString& geojson) {
    QFile::remove(geojson);
    QProcess p;
    const double cpu0 = childrenCpu(), wall0 = wallNow();
    p.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("GeoJSON"), geojson, csv});
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0)
        return Seconds{-1, -1};
    return Seconds{childrenCpu() - cpu0, wallNow() - wall0};
}

void BM_KitShapes(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kitRun());
    state.SetItemsProcessed(state.iterations() * shapeCount);
}

Seconds bestKitSeconds(int runs) {
    Seconds best;
    for (int r = 0; r < runs; ++r) {
        const double cpu0 = processCpu(), wall0 = wallNow();
        benchmark::DoNotOptimize(kitRun());
        best.keepBest(Seconds{processCpu() - cpu0, wallNow() - wall0});
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shapes") == 0) {
            shapeCount = std::max(1, std::atoi(argv[i + 1]));
            std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
            argc -= 2;
            break;
        }
    bool kitOnly = false; // for profiling: the kit's part alone, no GDAL run
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--kit-only") == 0) {
            kitOnly = true;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            break;
        }
    QCoreApplication app(argc, argv);
    if (kitOnly) {
        const Seconds kit = bestKitSeconds(5);
        std::printf("kit part %.1f ms CPU, %.1f ms wall\n", kit.cpu * 1000, kit.wall * 1000);
        return 0;
    }

    // Peak memory first, on a fresh process.
    const long before = peakRssKiB();
    benchmark::DoNotOptimize(kitRun());
    const long added = peakRssKiB() - before;

    benchmark::RegisterBenchmark("KitShapes/SetGetShapeData", BM_KitShapes)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("squares.csv"));
    const QString geojson = dir.filePath(QStringLiteral("squares.geojson"));
    writeCsv(csv);
    Seconds gdal;
    for (int r = 0; r < 3; ++r) {
        const Seconds t = ogr2ogrSeconds(csv, geojson);
        if (t.cpu < 0) {
            std::printf("ogr2ogr failed or is not installed\n");
            return 1;
        }
        gdal.keepBest(t);
    }
    const Seconds kit = bestKitSeconds(3);
    std::printf("\n%d squares with 22 P_ attributes (best of 3 runs)          CPU        wall\n", shapeCount);
    std::printf("  kit create + SetShapeData + GetShapeData  %9.1f ms %9.1f ms\n", kit.cpu * 1000,
                kit.wall * 1000);
    std::printf("  ogr2ogr -f GeoJSON of the same squares     %9.1f ms %9.1f ms\n", gdal.cpu * 1000,
                gdal.wall * 1000);
    std::printf("  kit / ogr2ogr = 1/%.1f by CPU time, 1/%.1f by wall time (goal 1/20 or less)\n",
                gdal.cpu / kit.cpu, gdal.wall / kit.wall);
    std::printf("  peak memory added by the kit: %.1f MiB per 100,000 shapes\n",
                double(added) / 1024.0 * 100000.0 / shapeCount);
    return 0;
}
