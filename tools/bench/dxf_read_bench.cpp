// Reading speed and memory of the DXF layer against GDAL on the same drawing.
//
// ezdxf (Debian's /usr/bin/python3) writes a drawing of 100,000 closed LWPOLYLINEs (squares of four
// vertices on ten layers) as ASCII and binary DXF. Each side a whole cold process, in alternated
// rounds:
//   ours      this program as a child reading the ASCII drawing into a layer and destroying it;
//   binary    the same with the binary drawing (GDAL reads no binary DXF);
//   Memory    ogr2ogr -f Memory reading the ASCII drawing into GDAL's in-memory layer (the anchor);
//   GeoJSON   ogr2ogr -f GeoJSON of the ASCII drawing, which also writes a file (earlier figures).
// It prints the medians, the median and range of the per-round ratios, the peak memory of both
// reading processes and what our layer keeps per shape.
//
//   dxf_read_bench [--count N] [--pairs P]
#include "formats/gis_layer_dxf.h"
#include "giskit/gis_kit.h"
#include "tools/bench/bench_pairs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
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

// The read as the child does it; with `memory` it prints what the layer keeps before it goes.
int childRead(const char* path, bool memory) {
    giskit::moduleStart();
    bench::KeptMemory m;
    {
        TGIS_LayerDXF layer;
        layer.setPath(QString::fromLocal8Bit(path));
        layer.Open();
        if (memory)
            m.print(double(layer.Items()));
        else
            std::printf("items=%d\n", layer.Items());
    }
    giskit::moduleEnd();
    return 0;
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
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return childRead(argv[3], std::strcmp(argv[2], "read-memory") == 0);
    const int count = intArg(argc, argv, "--count", 100000);
    const int pairs = std::max(5, intArg(argc, argv, "--pairs", 5));
    QTemporaryDir dir;
    const std::string ascii = dir.filePath(QStringLiteral("polylines.dxf")).toStdString(),
                      binary = dir.filePath(QStringLiteral("polylines_bin.dxf")).toStdString(),
                      json = dir.filePath(QStringLiteral("polylines.json")).toStdString();
    std::printf("writing %d closed LWPOLYLINEs with ezdxf ...\n", count);
    std::fflush(stdout);
    if (!bench::runProcess({"/usr/bin/python3", "-c", kMake, dir.path().toStdString(), std::to_string(count)})
             .ok()) {
        std::fprintf(stderr, "ezdxf could not write the drawing\n");
        return 1;
    }
    const auto ours = [&](const std::string& file, const char* mode) {
        return bench::runProcess({bench::selfPath(), "--child", mode, file}, true);
    };
    const bench::ProcessRun mem = ours(ascii, "read-memory");
    const long gdalCount = bench::gdalMemoryCount(ascii, {});
    std::printf("shapes held: ours %.0f (binary %.0f), GDAL's Memory layer %ld (drawn %d)%s\n",
                bench::reported(mem.out, "items"), bench::reported(ours(binary, "read").out, "items"),
                gdalCount, count,
                long(bench::reported(mem.out, "items")) == count && gdalCount == count ? ""
                                                                                       : "  COUNTS DIFFER");

    enum { Ascii, Binary, Memory, GeoJson, Sides };
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, Sides, [&](int side) {
        switch (side) {
        case Ascii:
            return ours(ascii, "read");
        case Binary:
            return ours(binary, "read");
        case Memory:
            return bench::runProcess(bench::ogrMemoryArgs(ascii, {}));
        default:
            QFile::remove(QString::fromStdString(json));
            return bench::runProcess({"ogr2ogr", "-f", "GeoJSON", json, ascii});
        }
    });
    const std::vector<double> a = bench::seconds(by[Ascii], "ours"),
                              b = bench::seconds(by[Binary], "ours (binary)"),
                              m = bench::seconds(by[Memory], "Memory"),
                              g = bench::seconds(by[GeoJson], "GeoJSON");
    std::printf("%d pairs of whole processes %28s %10s\n", pairs, "ours", "anchor");
    bench::printRatio("ASCII read vs ogr2ogr -f Memory, s", a, m, "s  ", 0, "");
    bench::printRatio("binary read vs ogr2ogr -f Memory (ASCII), s", b, m, "s  ", 0, "");
    bench::printRatio("ASCII read vs ogr2ogr -f GeoJSON, s", a, g, "s  ", 0.1, "<= 0.1");
    bench::printRatio("peak RSS vs ogr2ogr -f Memory, MiB", bench::peaks(by[Ascii]), bench::peaks(by[Memory]),
                      "MiB", 0, "");
    bench::printKept("kept by the layer (one run)", mem.out, count, "shape", 0);
    return 0;
}
