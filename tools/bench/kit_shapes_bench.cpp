// Speed and memory of the kit's shapes and P_ attributes against GDAL on the same squares.
//
// Each side a whole cold process, in alternated rounds:
//   kit       this program as a child: 100,000 five-vertex polygons (closed squares) created in a
//             vector layer, their 22 P_ attributes set with SetShapeData and read back with
//             GetShapeData (all of them), the layer destroyed, the process ended;
//   Memory    ogr2ogr -f Memory reading the same squares with the same 22 typed columns from a CSV
//             (geometry as WKT, written by this program) into GDAL's in-memory layer;
//   GeoJSON   ogr2ogr -f GeoJSON of the same CSV, which also writes a file (earlier figures).
// It prints the medians, the median and range of the per-round ratios, the peak memory of both
// sides and what the kit's layer keeps per shape.
//
//   kit_shapes_bench [--shapes N] [--pairs P] [--kit-only]
//
// --kit-only (for a profiler): the kit's part alone in this process, best of 5.
#include "giskit/gis_layer_vector.h"
#include "tools/bench/bench_pairs.h"
#include "vgi/model/vgi_shape_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// One run of the kit's part, the layer's end included; returns a checksum so that nothing is
// optimised away. With `kept`, prints what the layer keeps before it goes.
int64_t kitRun(const bench::KeptMemory* kept = nullptr) {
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
    if (kept)
        kept->print(double(layer.Items()));
    return sum;
}

// The same squares and columns as CSV for GDAL, with the columns' types in a .csvt beside it.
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
                          "1,2,parcela,%d,5,0,90,2.5,0.25,100,150.5,1,0,0,4,5,e,7\n",
                          x, y, x, y + 10, x + 10, y + 10, x + 10, y, x, y, i % 7, 1000 + i, i % 3);
        out.append(line, n);
    }
    f.write(out);
    QFile types(path.chopped(4) + QStringLiteral(".csvt"));
    if (types.open(QIODevice::WriteOnly))
        types.write(
            "WKT,Integer,Integer,Integer,Integer64,Integer64,Integer64,String,Integer64,Integer,Integer,Real,"
            "Real,Real,Real,Real,Integer(Boolean),Integer(Boolean),Integer(Boolean),Integer64,Integer64,"
            "String,"
            "Integer64\n");
}

int intArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    shapeCount = std::max(1, intArg(argc, argv, "--shapes", 100000));
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const bench::KeptMemory kept;
        std::printf("sum=%lld\n",
                    static_cast<long long>(kitRun(std::strcmp(argv[2], "memory") == 0 ? &kept : nullptr)));
        return 0;
    }
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--kit-only") == 0; })) {
        double best = 1e9;
        for (int r = 0; r < 5; ++r) {
            const double c0 = bench::processCpu();
            kitRun();
            best = std::min(best, bench::processCpu() - c0);
        }
        std::printf("kit part %.1f ms CPU (best of 5)\n", best * 1000);
        return 0;
    }
    const int pairs = std::max(5, intArg(argc, argv, "--pairs", 5));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("squares.csv"));
    const std::string json = dir.filePath(QStringLiteral("squares.geojson")).toStdString();
    writeCsv(csv);
    const std::vector<std::string> oo = {"KEEP_GEOM_COLUMNS=NO"};
    const std::string count = std::to_string(shapeCount);
    const bench::ProcessRun mem =
        bench::runProcess({bench::selfPath(), "--child", "memory", "--shapes", count}, true);
    const long gdalCount = bench::gdalMemoryCount(csv.toStdString(), oo);
    std::printf("%d squares with 22 P_ attributes; shapes held: kit %.0f, GDAL's Memory layer %ld%s\n",
                shapeCount, bench::reported(mem.out, "items"), gdalCount,
                long(bench::reported(mem.out, "items")) == shapeCount && gdalCount == shapeCount
                    ? ""
                    : "  COUNTS DIFFER");
    enum { Kit, Memory, GeoJson, Sides };
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, Sides, [&](int side) {
        switch (side) {
        case Kit:
            return bench::runProcess({bench::selfPath(), "--child", "run", "--shapes", count});
        case Memory:
            return bench::runProcess(bench::ogrMemoryArgs(csv.toStdString(), oo));
        default: {
            QFile::remove(QString::fromStdString(json));
            std::vector<std::string> a = {"ogr2ogr", "-f", "GeoJSON", "-oo", oo[0], json, csv.toStdString()};
            return bench::runProcess(a);
        }
        }
    });
    const std::vector<double> kit = bench::seconds(by[Kit], "the kit"),
                              m = bench::seconds(by[Memory], "Memory"),
                              g = bench::seconds(by[GeoJson], "GeoJSON");
    std::printf("%d rounds of whole processes %29s %10s\n", pairs, "kit", "anchor");
    bench::printRatio("kit vs ogr2ogr -f Memory, s", kit, m, "s  ", 0, "");
    bench::printRatio("kit vs ogr2ogr -f GeoJSON, s", kit, g, "s  ", 0.05, "<= 1/20");
    bench::printRatio("peak RSS vs ogr2ogr -f Memory, MiB", bench::peaks(by[Kit]), bench::peaks(by[Memory]),
                      "MiB", 0, "");
    bench::printKept("kept by the layer (one run)", mem.out, shapeCount, "shape", 0);
    return 0;
}
