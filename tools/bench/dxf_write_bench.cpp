// Writing speed of the DXF export against GDAL's ogr2ogr on the same shapes.
//
// 100,000 parcels (squares of five vertices with their P_ values, every tenth with a hole) are made
// in memory and also saved as a shapefile. We write the layer as DXF (with and without the ADE
// extended data); ogr2ogr -f DXF converts the shapefile. The run ends with the times and the ratio
// ours / ogr2ogr (wall clock and processor time).
//
//   dxf_write_bench [--count N] [--keep DIR] [--closed]
//
// --closed makes the parcels' layer a closed one, so that the rings of every parcel with a hole are
// ordered by depth and area.
// --keep copies the written files into DIR (ours_ade.dxf, ours.dxf, ogr.dxf) to compare them.
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "tools/bench/bench_pairs.h"
#include "vgi/model/vgi_layers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void fillParcels(TGIS_LayerVector& layer, int count) {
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
        s->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(1));
        s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(i + 1)));
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::number(i + 1)));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 100000;
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = QString::fromLocal8Bit(argv[i + 1]);
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--closed") == 0) {
            auto& reg = vgi::gisFileVgiLayers();
            reg.VKMDataDef.resize(2);
            reg.VKMDataDef[1].Hladina = 1;
            reg.VKMDataDef[1].Nazov = QStringLiteral("KLADPAR");
            reg.VKMDataDef[1].OperatZEQ = QStringLiteral("KN");
            reg.VKMDataDef[1].uzavretost = true;
            reg.VKMDataDef_Size = 1;
            reg.getLayerKLADPAR = 1;
        }
    giskit::moduleStart();
    QTemporaryDir dir;
    TGIS_LayerVector parcels;
    fillParcels(parcels, count);
    {
        TGIS_LayerSHP shp;
        shp.setPath(dir.filePath(QStringLiteral("parcels.shp")));
        shp.ImportLayer(&parcels, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    }

    const auto ours = [&](bool ade, double& wall, double& cpu) {
        TGIS_LayerDXF dxf;
        dxf.setPath(dir.filePath(ade ? QStringLiteral("ours_ade.dxf") : QStringLiteral("ours.dxf")));
        dxf.setForceExportAde(ade);
        dxf.Open(); // an opened layer does not read the written file back
        QElapsedTimer t;
        const double c0 = bench::processCpu();
        t.start();
        dxf.ImportLayer(&parcels, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        wall = t.nsecsElapsed() * 1e-9;
        cpu = bench::processCpu() - c0;
    };
    double oursWall = 0, oursCpu = 0, noAdeWall = 0, noAdeCpu = 0;
    ours(true, oursWall, oursCpu);
    ours(false, noAdeWall, noAdeCpu);

    QProcess ogr;
    QElapsedTimer t;
    const double c0 = bench::childrenCpu();
    t.start();
    ogr.start(QStringLiteral("ogr2ogr"),
              {QStringLiteral("-f"), QStringLiteral("DXF"), dir.filePath(QStringLiteral("ogr.dxf")),
               dir.filePath(QStringLiteral("parcels.shp"))});
    if (!ogr.waitForStarted(10000) || !ogr.waitForFinished(600000) || ogr.exitCode() != 0) {
        std::fprintf(stderr, "ogr2ogr failed: %s\n", ogr.readAllStandardError().constData());
        return 1;
    }
    const double ogrWall = t.nsecsElapsed() * 1e-9;
    const double ogrCpu = bench::childrenCpu() - c0;

    if (!keep.isEmpty())
        for (const char* name : {"ours_ade.dxf", "ours.dxf", "ogr.dxf"}) {
            const QString to = QDir(keep).filePath(QLatin1String(name));
            QFile::remove(to);
            QFile::copy(dir.filePath(QLatin1String(name)), to);
        }

    std::printf("%d parcels written as DXF\n", count);
    std::printf("ours (ADE)      %8.3f s wall  %8.3f s cpu\n", oursWall, oursCpu);
    std::printf("ours (no ADE)   %8.3f s wall  %8.3f s cpu\n", noAdeWall, noAdeCpu);
    std::printf("ogr2ogr -f DXF  %8.3f s wall  %8.3f s cpu\n", ogrWall, ogrCpu);
    std::printf("ratio ours/ogr2ogr (ADE): %.3f wall, %.3f cpu (goal at most 0.1)\n", oursWall / ogrWall,
                oursCpu / ogrCpu);
    std::printf("ratio ours/ogr2ogr (no ADE): %.3f wall, %.3f cpu\n", noAdeWall / ogrWall, noAdeCpu / ogrCpu);
    return 0;
}
