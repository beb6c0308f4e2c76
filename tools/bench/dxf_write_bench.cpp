// Writing speed of the DXF export against GDAL's ogr2ogr on the same shapes.
//
// 100,000 parcels (squares of five vertices with their P_ values, every tenth with a hole) are made
// in memory and saved as a shapefile, the common source. Each side a whole cold process, in
// alternated rounds:
//   ours (ADE)     gis-convert parcels.shp out.dxf (the attributes as ADE extended data);
//   ours (no ADE)  gis-convert --no-ade parcels.shp out.dxf;
//   DXF            ogr2ogr -f DXF out.dxf parcels.shp (the anchor);
//   read           this program as a child reading the shapefile into a layer and destroying it;
//   Memory         ogr2ogr -f Memory parcels.shp (GDAL's read alone, nothing written).
// The write alone is taken per round as the conversion less the read on both sides.
//
//   dxf_write_bench [--count N] [--pairs P] [--gis-convert PATH] [--keep DIR] [--closed]
//
// --closed puts the parcels on a closed layer of the layer table (KLADPAR), so that the rings of
// every parcel with a hole are ordered by depth and area; otherwise they are on an open one (ZAPPAR).
// --keep copies the written files into DIR (ours_ade.dxf, ours.dxf, ogr.dxf) to compare them.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "tools/bench/bench_pairs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void fillParcels(TGIS_LayerVector& layer, int count, int hladina) {
    for (int i = 0; i < count; ++i) {
        const double x = (i % 1000) * 20.0 - 600000.0;
        const double y = (i / 1000) * 20.0 - 1200000.0;
        TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Polygon);
        s->Lock(TGIS_Lock::Projection);
        s->AddPart();
        for (const auto& p : {TGIS_Point{x, y}, TGIS_Point{x + 10, y}, TGIS_Point{x + 10, y + 10},
                              TGIS_Point{x, y + 10}, TGIS_Point{x, y}})
            s->AddPoint(p);
        if (i % 10 == 0) {
            s->AddPart();
            for (const auto& p :
                 {TGIS_Point{x + 4, y + 4}, TGIS_Point{x + 6, y + 4}, TGIS_Point{x + 6, y + 6},
                  TGIS_Point{x + 4, y + 6}, TGIS_Point{x + 4, y + 4}})
                s->AddPoint(p);
        }
        s->Unlock();
        s->SetField(QStringLiteral("P_KU"), TGIS_Variant(803));
        s->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(hladina));
        s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(i + 1)));
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::number(i + 1)));
    }
}

int childRead(const char* path) {
    giskit::moduleStart();
    giskit::formats::moduleStart();
    {
        TGIS_LayerSHP shp;
        shp.setPath(QString::fromLocal8Bit(path));
        shp.Open();
        std::printf("items=%d\n", shp.Items());
    }
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
    return 0;
}

std::string optionValue(int argc, char** argv, const char* name, const std::string& fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return childRead(argv[3]);
    const int count = std::atoi(optionValue(argc, argv, "--count", "100000").c_str());
    const int pairs = std::max(5, std::atoi(optionValue(argc, argv, "--pairs", "5").c_str()));
    const QString keep = QString::fromStdString(optionValue(argc, argv, "--keep", ""));
    const std::string gisConvert = optionValue(argc, argv, "--gis-convert",
                                               QDir(QCoreApplication::applicationDirPath())
                                                   .filePath(QStringLiteral("../gis-convert/gis-convert"))
                                                   .toStdString());
    bool closed = false;
    for (int i = 1; i < argc; ++i)
        closed = closed || std::strcmp(argv[i], "--closed") == 0;

    giskit::moduleStart();
    giskit::formats::moduleStart();
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)).toStdString(); };
    {
        TGIS_LayerVector parcels;
        fillParcels(parcels, count, closed ? 3 : 4);
        TGIS_LayerSHP shp;
        shp.setPath(dir.filePath(QStringLiteral("parcels.shp")));
        shp.ImportLayer(&parcels, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    }
    const std::string shp = path("parcels.shp");
    const long gdalCount = bench::gdalMemoryCount(shp, {});
    std::printf("%d parcels (%s layer) written as DXF from a shapefile; GDAL's Memory layer holds %ld%s\n",
                count, closed ? "a closed" : "an open", gdalCount,
                gdalCount == count ? "" : "  COUNTS DIFFER");

    enum { Ade, NoAde, Dxf, Read, Memory, Sides };
    const auto by = bench::alternatedRounds<bench::ProcessRun>(pairs, Sides, [&](int side) {
        switch (side) {
        case Ade:
            QFile::remove(QString::fromStdString(path("ours_ade.dxf")));
            return bench::runProcess({gisConvert, shp, path("ours_ade.dxf")});
        case NoAde:
            QFile::remove(QString::fromStdString(path("ours.dxf")));
            return bench::runProcess({gisConvert, "--no-ade", shp, path("ours.dxf")});
        case Dxf:
            QFile::remove(QString::fromStdString(path("ogr.dxf")));
            return bench::runProcess({"ogr2ogr", "-f", "DXF", path("ogr.dxf"), shp});
        case Read:
            return bench::runProcess({bench::selfPath(), "--child", "read", shp});
        default:
            return bench::runProcess(bench::ogrMemoryArgs(shp, {}));
        }
    });
    const std::vector<double> ade = bench::seconds(by[Ade], "ours (ADE)"),
                              noAde = bench::seconds(by[NoAde], "ours"),
                              dxf = bench::seconds(by[Dxf], "ogr2ogr -f DXF"),
                              read = bench::seconds(by[Read], "read"),
                              memory = bench::seconds(by[Memory], "Memory");
    const std::vector<double> ourWrite = bench::minus(ade, read), gdalWrite = bench::minus(dxf, memory);
    std::printf("%d rounds of whole processes %29s %10s\n", pairs, "ours", "anchor");
    bench::printRatio("SHP->DXF (ADE) vs ogr2ogr -f DXF, s", ade, dxf, "s  ", 0.1, "<= 0.1");
    bench::printRatio("SHP->DXF (no ADE) vs ogr2ogr -f DXF, s", noAde, dxf, "s  ", 0, "");
    bench::printRatio("SHP read vs ogr2ogr -f Memory, s", read, memory, "s  ", 0, "");
    bench::printRatio("write alone (ADE, less the read), s", ourWrite, gdalWrite, "s  ", 0, "");
    bench::printRatio("peak RSS (ADE) vs ogr2ogr -f DXF, MiB", bench::peaks(by[Ade]), bench::peaks(by[Dxf]),
                      "MiB", 0, "");

    if (!keep.isEmpty())
        for (const char* name : {"ours_ade.dxf", "ours.dxf", "ogr.dxf"}) {
            const QString to = QDir(keep).filePath(QLatin1String(name));
            QFile::remove(to);
            QFile::copy(dir.filePath(QLatin1String(name)), to);
        }
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
    return 0;
}
