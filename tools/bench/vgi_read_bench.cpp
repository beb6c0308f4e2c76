// Reading speed and memory of the VGI/VKM layer on a generated cadastral file (10 m parcels on a
// 20 m grid with their parcel number, every third with a hole, a text each, every tenth followed by
// a line object with a symbol), each side a whole cold process, in alternated rounds:
//   ours      this program as a child: modules started, the file read into a layer, the layer
//             destroyed, the process ended;
//   Memory    ogr2ogr -f Memory reading the same shapes with the same columns from CSV with WKT into
//             GDAL's in-memory layer (nothing written): the anchor of the read;
//   GeoJSON   ogr2ogr -f GeoJSON from the same CSV, which also writes a file (earlier figures);
//   split     this program as a child reading the file in blocks and splitting it into lines and
//             blank-separated fields, nothing kept: the floor of any reader.
// It prints the median of each side, the median and range of the per-round ratios, the peak memory
// of both reading processes, what the layer keeps per parcel, and the goals beside them.
//
// Every run measures both kinds of data, one after the other: "grid", the parcels above, and
// "real", parcels as cadastral files hold them (vgi_real_parcels.h); --data grid or --data real
// measures one.
//
//   vgi_read_bench [--parcels N] [--pairs P] [--data grid|real] [--scaling]
//
// --scaling times our read of N and of 10 N parcels in alternated pairs and prints how time and
// memory grow (10 means linear).
#include "tools/bench/bench_pairs.h"
#include "tools/bench/vgi_bench_common.h"
#include "tools/bench/vgi_real_parcels.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The read as the child does it; with `memory` it prints what the layer keeps before it goes.
int childRead(const char* path, bool memory) {
    startVgiModules();
    bench::KeptMemory m;
    {
        TGIS_LayerVGI layer;
        layer.setPath(QString::fromLocal8Bit(path));
        layer.Open();
        if (memory)
            m.print(double(layer.Items()));
        else
            std::printf("items=%lld\n", static_cast<long long>(layer.Items()));
    }
    return 0;
}

// Reads the file in blocks and counts its blank-separated fields (a line break ends a field).
int childSplit(const char* path) {
    std::vector<char> buffer(1 << 16);
    bool blanks[256] = {};
    for (const unsigned char c : {' ', '\t', '\r', '\n'})
        blanks[c] = true;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 1;
    long fields = 0;
    bool inField = false;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
        for (const char* q = buffer.data(); q < buffer.data() + n; ++q) {
            const bool blank = blanks[static_cast<unsigned char>(*q)];
            fields += !blank && !inField;
            inField = !blank;
        }
    std::fclose(f);
    std::printf("fields=%ld\n", fields);
    return 0;
}

std::vector<std::string> oursArgs(const VgiParcels& g, const char* mode) {
    return {bench::selfPath(), "--child", mode, g.vgi.toStdString()};
}

// One run of our read that reports the memory the layer keeps.
bench::ProcessRun memoryRun(const VgiParcels& g) {
    return bench::runProcess(oursArgs(g, "read-memory"), true);
}

int scaling(const QString& dir, bool real, int parcels, int pairs) {
    const VgiParcels small = writeParcelsOfKind(real, dir, parcels),
                     large = writeParcelsOfKind(real, dir, parcels * 10);
    std::printf("scaling (%s data): our read of %d against %d parcels, %d alternated pairs\n", kindName(real),
                parcels, parcels * 10, pairs);
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, 2, [&](int side) {
        return bench::runProcess(oursArgs(side == 0 ? large : small, "read"), true);
    });
    const std::vector<double> tl = bench::seconds(by[0], "the large read"),
                              ts = bench::seconds(by[1], "the small read");
    std::printf("%-44s %10s %10s\n", "", "10 N", "N");
    // Ten times the parcels at ten times the cost, within 15 % either way.
    const auto within = [](double m) { return m >= 8.5 && m <= 11.5 ? "met" : "missed"; };
    const auto goal = [&](const std::vector<double>& r) { return within(bench::spread(r).median); };
    bench::printRatio("read time, s", tl, ts, "s  ", 0, "");
    std::printf("%-44s goal 10 +-15 %%: %s\n", "", goal(bench::ratios(tl, ts)));
    const std::vector<double> pl = bench::peaks(by[0]), ps = bench::peaks(by[1]);
    bench::printRatio("peak RSS of the read process, MiB", pl, ps, "MiB", 0, "");
    std::printf("%-44s goal 10 +-15 %%: %s\n", "", goal(bench::ratios(pl, ps)));
    const bench::ProcessRun ml = memoryRun(large), ms = memoryRun(small);
    const double kl = bench::reported(ml.out, "kept"), ks = bench::reported(ms.out, "kept");
    std::printf("%-44s %10.0f %10.0f MB   ratio %.3f  goal 10 +-15 %%: %s\n",
                "kept by the layer (one run each)", kl / 1e6, ks / 1e6, ks > 0 ? kl / ks : 0.0,
                ks > 0 ? within(kl / ks) : "missed");
    return 0;
}

int measure(const QString& dir, bool real, int parcels, int pairs) {
    const VgiParcels g = writeParcelsOfKind(real, dir, parcels);
    const std::string csv = g.csv.toStdString(),
                      geojson = (dir + QStringLiteral("/out.geojson")).toStdString();
    const auto [lines, accented] = accentedLines(g.vgi);
    std::printf(
        "\n== %s data: VGI read of %d parcels: %lld bytes, %ld lines (%.1f %% with bytes above 127), %ld "
        "shapes; %d alternated rounds of whole processes\n",
        kindName(real), parcels, static_cast<long long>(g.bytes), lines,
        lines ? 100.0 * double(accented) / double(lines) : 0.0, g.shapes, pairs);

    // Both sides must hold every shape, or the times compare different work.
    const bench::ProcessRun mem = memoryRun(g);
    const long gdalCount = bench::gdalMemoryCount(csv, vgiCsvOpenOptions());
    std::printf("shapes held: ours %.0f, GDAL's Memory layer %ld (generated %ld)%s\n",
                bench::reported(mem.out, "items"), gdalCount, g.shapes,
                long(bench::reported(mem.out, "items")) == g.shapes && gdalCount == g.shapes
                    ? ""
                    : "  COUNTS DIFFER");

    enum { Ours, Memory, GeoJson, Split, Sides };
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, Sides, [&](int side) {
        switch (side) {
        case Ours:
            return bench::runProcess(oursArgs(g, "read"));
        case Memory:
            return bench::runProcess(bench::ogrMemoryArgs(csv, vgiCsvOpenOptions()));
        case GeoJson:
            QFile::remove(QString::fromStdString(geojson));
            return bench::runProcess(ogrGeoJsonArgs(g.csv, QString::fromStdString(geojson)));
        default:
            return bench::runProcess(oursArgs(g, "split"));
        }
    });
    const std::vector<double> ours = bench::seconds(by[Ours], "ours"),
                              memory = bench::seconds(by[Memory], "Memory"),
                              json = bench::seconds(by[GeoJson], "GeoJSON"),
                              split = bench::seconds(by[Split], "split");
    std::printf("%-44s %10s %10s\n", "", "ours", "anchor");
    bench::printRatio("read vs ogr2ogr -f Memory (CSV), s", ours, memory, "s  ", 0.2, "<= 0.2");
    bench::printRatio("read vs ogr2ogr -f GeoJSON (reads, writes), s", ours, json, "s  ", 0, "");
    bench::printRatio("read vs plain line split, s", ours, split, "s  ", 5, "<= 5 (stretch)");
    bench::printRatio("peak RSS vs ogr2ogr -f Memory, MiB", bench::peaks(by[Ours]), bench::peaks(by[Memory]),
                      "MiB", 0.4, "<= 0.4");
    bench::printKept("kept by the layer (one run)", mem.out, parcels, "parcel", 0.5);
    const double kept = bench::reported(mem.out, "kept");
    if (const double fresh = timeFreshMemory(size_t(std::max(kept, 0.0))); fresh > 0)
        std::printf(
            "fresh memory alone: mapping and touching %.0f MB takes %.3f s on this machine (%.0f %% of our "
            "median read)\n",
            kept / 1e6, fresh, 100.0 * fresh / bench::spread(ours).median);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        if (std::strcmp(argv[2], "split") == 0)
            return childSplit(argv[3]);
        return childRead(argv[3], std::strcmp(argv[2], "read-memory") == 0);
    }
    QCoreApplication app(argc, argv);
    const int parcels = intOption(argc, argv, "--parcels", "VGI_BENCH_PARCELS", 100000);
    const int pairs = std::max(5, intOption(argc, argv, "--pairs", nullptr, 5));
    QTemporaryDir tmp;
    const BenchDataKinds kinds = dataKindsOption(argc, argv);
    startVgiModules();
    int rc = 0;
    for (const bool real : {false, true})
        if (real ? kinds.real : kinds.grid)
            rc |= flagOption(argc, argv, "--scaling") ? scaling(tmp.path(), real, parcels, pairs)
                                                      : measure(tmp.path(), real, parcels, pairs);
    return rc;
}
