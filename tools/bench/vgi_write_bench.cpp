// Writing speed of the VGI layer on the generated cadastral file of vgi_read_bench (10 m parcels on a
// 20 m grid, every third with a hole, a text each, every tenth followed by a line with a symbol),
// each side a whole cold process, in alternated rounds:
//   read + write   gis-convert a.vgi b.vgi (read, sort, write, replace, teardown);
//   GeoJSON        ogr2ogr -f GeoJSON from the same shapes with the same columns as CSV with WKT;
//   read           this program as a child reading a.vgi into a layer and destroying it;
//   Memory         ogr2ogr -f Memory from the same CSV (GDAL's read alone, nothing written).
// The write alone is taken per round as read + write less read on both sides (GeoJSON less
// Memory for GDAL). Beside them, in this process: the key collection and sort of 100,000 keys.
//
// Every run measures both kinds of data, one after the other: "grid", the parcels above, and
// "real", parcels as cadastral files hold them (vgi_real_parcels.h); --data grid or --data real
// measures one.
//
//   vgi_write_bench [--parcels N] [--pairs P] [--gis-convert PATH] [--data grid|real]
//
// With VGI_BENCH_KEEP set to a folder, the last written file is copied there (to compare it
// between builds, e.g. by md5sum).
#include "tools/bench/bench_pairs.h"
#include "tools/bench/vgi_bench_common.h"
#include "tools/bench/vgi_real_parcels.h"
#include "vgi/model/vgi_entity_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

int childRead(const char* path) {
    startVgiModules();
    TGIS_LayerVGI layer;
    layer.setPath(QString::fromLocal8Bit(path));
    layer.Open();
    std::printf("items=%d\n", layer.Items());
    return 0;
}

// Median seconds of the export's key collection and sort over 100,000 keys in random order.
double keySortSeconds() {
    std::mt19937 rng(1);
    std::vector<vgi::TVastorObjektEntity> keys(100000);
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].Hladina = int32_t(rng() % 90);
        keys[i].Cislo = int64_t(rng() % 100000);
        keys[i].Cast = int32_t(rng() % 10);
        keys[i].UID = int32_t(i + 1);
    }
    std::vector<double> s;
    for (int r = 0; r < 5; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        vgi::Entity_List list;
        for (const auto& k : keys)
            list.Entities.push_back(k);
        // The export's sort for keys of distinct uids (the list's own quicksort is for the rest).
        list.SortStrict();
        list.Sorted = true;
        s.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return bench::spread(s).median;
}

std::string optionValue(int argc, char** argv, const char* name, const std::string& fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

void measure(const QString& dir, bool real, int parcels, int pairs, const std::string& gisConvert) {
    const VgiParcels g = writeParcelsOfKind(real, dir, parcels);
    const QString out = dir + QStringLiteral("/again.vgi"), geojson = dir + QStringLiteral("/out.geojson");
    const std::string csv = g.csv.toStdString();
    std::printf(
        "\n== %s data: VGI write of %d parcels (%ld shapes, %lld bytes read); %d alternated rounds of "
        "whole processes\n",
        kindName(real), parcels, g.shapes, static_cast<long long>(g.bytes), pairs);
    // Both sides must hold every shape: our read (a child, as timed) and GDAL's of the CSV.
    const bench::ProcessRun ours =
        bench::runProcess({bench::selfPath(), "--child", "read", g.vgi.toStdString()}, true);
    const bench::ProcessRun check =
        bench::runProcess({gisConvert, g.vgi.toStdString(), out.toStdString()}, true);
    const long gdalCount = bench::gdalMemoryCount(csv, vgiCsvOpenOptions());
    const long ourCount = long(bench::reported(ours.out, "items"));
    std::printf("gis-convert: %s", check.ok() ? check.out.c_str() : "FAILED\n");
    std::printf("shapes held: ours %ld, GDAL's Memory layer %ld (generated %ld)%s\n", ourCount, gdalCount,
                g.shapes, ourCount == g.shapes && gdalCount == g.shapes ? "" : "  COUNTS DIFFER");

    enum { ReadWrite, GeoJson, Read, Memory, Sides };
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, Sides, [&](int side) {
        switch (side) {
        case ReadWrite:
            QFile::remove(out);
            return bench::runProcess({gisConvert, g.vgi.toStdString(), out.toStdString()});
        case GeoJson:
            QFile::remove(geojson);
            return bench::runProcess(ogrGeoJsonArgs(g.csv, geojson));
        case Read:
            return bench::runProcess({bench::selfPath(), "--child", "read", g.vgi.toStdString()});
        default:
            return bench::runProcess(bench::ogrMemoryArgs(csv, vgiCsvOpenOptions()));
        }
    });
    const std::vector<double> rw = bench::seconds(by[ReadWrite], "gis-convert"),
                              json = bench::seconds(by[GeoJson], "GeoJSON"),
                              read = bench::seconds(by[Read], "ours"),
                              memory = bench::seconds(by[Memory], "Memory");
    const std::vector<double> ourWrite = bench::minus(rw, read), gdalWrite = bench::minus(json, memory);
    std::printf("%-44s %10s %10s\n", "", "ours", "anchor");
    bench::printRatio("read + write vs ogr2ogr -f GeoJSON, s", rw, json, "s  ", 0.1, "<= 1/10");
    bench::printRatio("read vs ogr2ogr -f Memory, s", read, memory, "s  ", 0.2, "<= 0.2");
    bench::printRatio("write alone (less the read) vs GDAL's, s", ourWrite, gdalWrite, "s  ", 0, "");
    bench::printRatio("peak RSS, read + write vs GeoJSON, MiB", bench::peaks(by[ReadWrite]),
                      bench::peaks(by[GeoJson]), "MiB", 0, "");
    std::printf("written: %lld bytes\n", static_cast<long long>(QFileInfo(out).size()));
    if (const QString keep = qEnvironmentVariable("VGI_BENCH_KEEP"); !keep.isEmpty()) {
        const QString copy =
            QDir(keep).filePath((real ? QStringLiteral("real_") : QString()) + QFileInfo(out).fileName());
        QFile::remove(copy);
        QFile::copy(out, copy);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return childRead(argv[3]);
    }
    QCoreApplication app(argc, argv);
    const int parcels = intOption(argc, argv, "--parcels", "VGI_BENCH_PARCELS", 100000);
    const int pairs = std::max(5, intOption(argc, argv, "--pairs", nullptr, 5));
    const std::string gisConvert = optionValue(argc, argv, "--gis-convert",
                                               QDir(QCoreApplication::applicationDirPath())
                                                   .filePath(QStringLiteral("../gis-convert/gis-convert"))
                                                   .toStdString());
    QTemporaryDir tmp;
    const BenchDataKinds kinds = dataKindsOption(argc, argv);
    startVgiModules();
    for (const bool real : {false, true})
        if (real ? kinds.real : kinds.grid)
            measure(tmp.path(), real, parcels, pairs, gisConvert);
    std::printf(
        "key collection and sort of 100,000 keys in random order (in this process, median of 5): %.3f s "
        "(goal: under 0.2 s)\n",
        keySortSeconds());
    return 0;
}
