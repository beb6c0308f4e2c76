// gis-convert against GDAL's ogr2ogr as whole processes on the same 100,000 shapes.
//
// The sources carry the kit's 22 P_ fields, so both sides write the same columns:
//   SHP->SHP  a shapefile of parcels written by the kit;
//   DXF->SHP  an ezdxf drawing of closed LWPOLYLINEs; GDAL's DXF reader gives its own six text
//             columns, which stand for our six DXF_ texts, and ogr2ogr adds our other columns
//             (the P_ fields and the DXF_ numbers, by the kit's own field list) through -sql;
//   VGI->SHP  polygons, lines and points in a VGI file; the anchor is ogr2ogr writing the same
//             shapes with the same columns from CSV with WKT, one call per shape type, times added;
//   SHP->KML  both transforming S-JTSK to WGS-84 (ogr2ogr -s_srs EPSG:5514 -t_srs EPSG:4326);
//   SHP->DXF.
// Each case runs in alternated pairs (ours, theirs / theirs, ours ...), cold processes with their
// teardown, output removed before each run; it prints the median of each side and the median and
// range of the per-pair ratio ours / ogr2ogr, against its goal, and the features both sides wrote
// (GDAL counting each side's files).
//
// Every run measures both kinds of data: "grid", the squares above, and "real", parcels as
// cadastral files hold them (vgi_real_parcels.h): the VGI source is of that kind, the SHP source is
// the polygon file our conversion of it writes, and the drawing holds the same kind of rings
// (6 to 16 vertices in centimetres, a hole every seventh). --data grid or --data real measures one.
//
//   convert_bench [--count N] [--pairs P] [--gis-convert PATH] [--work DIR] [--only CASE]
//                 [--data grid|real]
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "tools/bench/bench_pairs.h"
#include "tools/bench/vgi_real_parcels.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Wall seconds of one process run, its output thrown away; negative when it failed.
double runTimed(const QStringList& argv) {
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&fa);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -s;
}

void removeOutputs(const QString& dir) {
    QDir d(dir);
    for (const QString& f : d.entryList(QDir::Files))
        d.remove(f);
}

void fillSource(TGIS_LayerVector& layer, int count, bool mixed) {
    for (int i = 0; i < count; ++i) {
        const double x = (i % 1000) * 20.0 - 500000.0;
        const double y = (i / 1000) * 20.0 - 1250000.0;
        const int kind = mixed ? i % 10 : 0; // mixed: 8 polygons, 1 line, 1 point in 10
        TGIS_Shape* s = nullptr;
        if (kind < 8) {
            s = layer.CreateShape(TGIS_ShapeType::Polygon);
            s->Lock(TGIS_Lock::Projection);
            s->AddPart();
            for (const auto& p : {TGIS_Point{x, y}, TGIS_Point{x + 10, y}, TGIS_Point{x + 10, y + 10},
                                  TGIS_Point{x, y + 10}, TGIS_Point{x, y}})
                s->AddPoint(p);
        } else if (kind == 8) {
            s = layer.CreateShape(TGIS_ShapeType::Arc);
            s->Lock(TGIS_Lock::Projection);
            s->AddPart();
            s->AddPoint(TGIS_Point{x, y});
            s->AddPoint(TGIS_Point{x + 10, y + 5});
            s->AddPoint(TGIS_Point{x + 15, y + 12});
        } else {
            s = layer.CreateShape(TGIS_ShapeType::Point);
            s->Lock(TGIS_Lock::Projection);
            s->AddPart();
            s->AddPoint(TGIS_Point{x + 5, y + 5});
        }
        s->Unlock();
        s->SetField(QStringLiteral("P_KU"), TGIS_Variant(803171));
        // Lines and points must come back from the VGI file as such: on a closed layer (ZUOB) the
        // reader takes lines as the boundaries of areas, and an open one gives no shape; a point
        // without a kind is written as a lone vertex without a symbol, which gives none either. So
        // both go on an open layer (LINIE), the line marked a line, the point a symbol.
        s->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(kind < 8 ? 1 : 6));
        if (kind == 8)
            s->SetField(QStringLiteral("P_TYPE"), TGIS_Variant(1));
        else if (kind == 9) {
            s->SetField(QStringLiteral("P_TYPE"), TGIS_Variant(3));
            s->SetField(QStringLiteral("P_SYMBOL"), TGIS_Variant(12));
        }
        s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(i + 1)));
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("parcela %1").arg(i + 1)));
    }
}

const char* const kEzdxf = R"PY(
import sys, ezdxf
n = int(sys.argv[2])
doc = ezdxf.new('R2000')
msp = doc.modelspace()
for i in range(n):
    x = (i % 1000) * 20.0 - 500000.0
    y = (i // 1000) * 20.0 - 1250000.0
    msp.add_lwpolyline([(x, y), (x + 10, y), (x + 10, y + 10), (x, y + 10)], close=True,
                       dxfattribs={'layer': 'KLADPAR'})
doc.saveas(sys.argv[1])
)PY";

// The second kind: rings of 6 to 16 vertices in centimetres on a 20 m grid, every seventh parcel
// with a hole (a closed polyline of its own, as drawings hold them).
const char* const kEzdxfReal = R"PY(
import sys, math, random, ezdxf
n = int(sys.argv[2])
rnd = random.Random(42)
doc = ezdxf.new('R2000')
msp = doc.modelspace()
def ring(cx, cy, k, r0, r1):
    pts = []
    for j in range(k):
        a = (j + 0.5 + rnd.uniform(-0.3, 0.3)) * 2 * math.pi / k
        r = rnd.randint(r0, r1)
        pts.append((round(cx + r * math.cos(a)) / 100.0, round(cy + r * math.sin(a)) / 100.0))
    return pts
for i in range(n):
    cx = -50000000 + (i % 500) * 2000 + 1000 + rnd.randrange(37)
    cy = -125000000 + (i // 500) * 2000 + 1000 + rnd.randrange(41)
    msp.add_lwpolyline(ring(cx, cy, rnd.randint(6, 16), 700, 950), close=True,
                       dxfattribs={'layer': 'KLADPAR'})
    if i % 7 == 0:
        msp.add_lwpolyline(ring(cx, cy, rnd.randint(5, 7), 150, 250), close=True,
                           dxfattribs={'layer': 'KLADPAR'})
doc.saveas(sys.argv[1])
)PY";

// Features of every file of out whose name starts with prefix, counted by GDAL; -1 when that failed.
long outputFeatures(const QString& out, const QString& prefix) {
    QStringList files;
    for (const QString& f :
         QDir(out).entryList({prefix + QStringLiteral("*.shp"), prefix + QStringLiteral("*.kml"),
                              prefix + QStringLiteral("*.dxf")},
                             QDir::Files))
        files << QDir(out).filePath(f);
    if (files.isEmpty())
        return -1;
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                     "import sys\nfrom osgeo import ogr\nn = 0\nfor f in sys.argv[1:]:\n"
                                     "    ds = ogr.Open(f)\n"
                                     "    n += sum(ds.GetLayer(i).GetFeatureCount() for i in "
                                     "range(ds.GetLayerCount()))\nprint('count=%d' % n)\n"};
    for (const QString& f : files)
        argv.push_back(f.toStdString());
    const bench::ProcessRun r = bench::runProcess(argv, true);
    return r.ok() ? long(bench::reported(r.out, "count")) : -1;
}

struct Case {
    QString name;
    QStringList ours;
    std::vector<QStringList> theirs; // run one after another, times added
    double goal = 0.5;               // of the per-pair ratio; 0: printed without one
    // Why the two sides' feature counts may differ though both wrote every shape (null: they may not).
    const char* countsDiffer = nullptr;
};

void runKind(bool real, int count, int pairs, const QString& gisConvert, const QString& work,
             const QString& only) {
    const QString out = work + QStringLiteral("/out");
    // The sources of the second kind carry "real_" before the names.
    const QString kindPrefix = real ? QStringLiteral("real_") : QString();
    const auto in = [&](const char* name) {
        return work + QLatin1Char('/') + kindPrefix + QLatin1String(name);
    };

    std::printf("\n== %s data: making the sources (%d %s) in %s\n", kindName(real), count,
                real ? "parcels" : "shapes", qPrintable(work));
    if (real && !QFileInfo::exists(in("src.vgi"))) {
        const VgiParcels g = writeRealVgiParcels(work, count);
        QFile::remove(in("src.vgi"));
        QFile::rename(g.vgi, in("src.vgi"));
    }
    if (!real && !QFileInfo::exists(in("src.shp"))) {
        TGIS_LayerVector src;
        fillSource(src, count, false);
        TGIS_LayerSHP shp;
        shp.setPath(in("src.shp"));
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    }
    if (!real && !QFileInfo::exists(in("src.vgi"))) {
        TGIS_LayerVector src;
        fillSource(src, count, true);
        TGIS_LayerVGI vgiLayer;
        vgiLayer.setPath(in("src.vgi"));
        vgiLayer.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    }
    if (!QFileInfo::exists(in("src.dxf")) &&
        runTimed({QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                  QString::fromLatin1(real ? kEzdxfReal : kEzdxf), in("src.dxf"), QString::number(count)}) <
            0) {
        std::fprintf(stderr, "ezdxf could not write the drawing\n");
        return;
    }
    // The VGI anchor's CSV files: what our reader makes of the VGI file, one file per shape type.
    const QStringList types = {QStringLiteral("polygon"), QStringLiteral("line"), QStringLiteral("point")};
    if (!QFileInfo::exists(in("vgi_polygon.csv"))) {
        removeOutputs(out);
        runTimed({gisConvert, in("src.vgi"), in("vgi.shp")});
        for (const QString& t : types) {
            // One shape type in the file gives one shapefile without the type in its name.
            QString shp = in("vgi_") + t + QStringLiteral(".shp");
            if (!QFileInfo::exists(shp) && t == types.front())
                shp = in("vgi.shp");
            if (QFileInfo::exists(shp))
                runTimed({QStringLiteral("ogr2ogr"), QStringLiteral("-f"), QStringLiteral("CSV"),
                          QStringLiteral("-lco"), QStringLiteral("GEOMETRY=AS_WKT"), QStringLiteral("-lco"),
                          QStringLiteral("CREATE_CSVT=YES"), in("vgi_") + t + QStringLiteral(".csv"), shp});
        }
    }

    // The second kind's shapefile: the parcels as our conversion of its VGI file writes them.
    const QString shpSource = real ? in("vgi_polygon.shp") : in("src.shp");

    // GDAL's DXF columns and, as constants of the same kinds, every column of ours that is not one
    // of our DXF_ texts: both sides then write as many columns.
    QString dxfSql = QStringLiteral("SELECT *");
    {
        TGIS_LayerDXF dxf;
        dxf.setPath(in("src.dxf"));
        dxf.Open();
        for (int i = 0; i < dxf.Fields(); ++i) {
            const TGIS_FieldInfo& f = dxf.FieldInfo(i);
            if (f.Deleted || !f.Saved)
                continue;
            const bool text = f.FieldType == TGIS_FieldType::String || f.FieldType == TGIS_FieldType::Boolean;
            if (text && f.NewName.startsWith(QLatin1String("DXF_")))
                continue;
            const QString value = text ? QStringLiteral("CAST('' AS character(%1))").arg(std::max(1, f.Width))
                                  : f.Decimal > 0 || f.FieldType == TGIS_FieldType::Float
                                      ? QStringLiteral("CAST(0 AS float)")
                                      : QStringLiteral("CAST(0 AS integer)");
            dxfSql += QStringLiteral(", %1 AS %2").arg(value, f.NewName);
        }
        dxfSql += QStringLiteral(" FROM entities");
    }

    std::vector<Case> cases;
    cases.push_back({QStringLiteral("SHP->SHP"),
                     {gisConvert, shpSource, out + QStringLiteral("/a.shp")},
                     {{QStringLiteral("ogr2ogr"), out + QStringLiteral("/g.shp"), shpSource}},
                     0.4});
    cases.push_back({QStringLiteral("DXF->SHP"),
                     {gisConvert, in("src.dxf"), out + QStringLiteral("/a.shp")},
                     {{QStringLiteral("ogr2ogr"), out + QStringLiteral("/g.shp"), in("src.dxf"),
                       QStringLiteral("-sql"), dxfSql}}});
    Case vgiCase{
        QStringLiteral("VGI->SHP"), {gisConvert, in("src.vgi"), out + QStringLiteral("/a.shp")}, {}, 0.4};
    for (const QString& t : types)
        if (!QFileInfo::exists(in("vgi_") + t + QStringLiteral(".csv")))
            std::printf("the VGI source holds no %s shapes: its anchor run is missing\n", qPrintable(t));
        else
            vgiCase.theirs.push_back(
                {QStringLiteral("ogr2ogr"), QStringLiteral("-oo"), QStringLiteral("GEOM_POSSIBLE_NAMES=WKT"),
                 QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO"),
                 out + QStringLiteral("/g_%1.shp").arg(t), in("vgi_") + t + QStringLiteral(".csv")});
    cases.push_back(vgiCase);
    cases.push_back({QStringLiteral("SHP->KML"),
                     {gisConvert, QStringLiteral("--wgs"), QStringLiteral("2"), shpSource,
                      out + QStringLiteral("/a.kml")},
                     {{QStringLiteral("ogr2ogr"), QStringLiteral("-f"), QStringLiteral("KML"),
                       QStringLiteral("-s_srs"), QStringLiteral("EPSG:5514"), QStringLiteral("-t_srs"),
                       QStringLiteral("EPSG:4326"), out + QStringLiteral("/g.kml"), shpSource}}});
    cases.push_back({QStringLiteral("SHP->DXF"),
                     {gisConvert, shpSource, out + QStringLiteral("/a.dxf")},
                     {{QStringLiteral("ogr2ogr"), QStringLiteral("-f"), QStringLiteral("DXF"),
                       out + QStringLiteral("/g.dxf"), shpSource}},
                     0.5,
                     "a hole is an entity of its own in our drawing"});

    std::printf("%-14s %10s %10s %8s %17s %11s  %s\n", "case", "ours s", "ogr2ogr s", "ratio",
                "ratio min-max", "goal", "features ours / ogr2ogr");
    for (const Case& c : cases) {
        if (!only.isEmpty() && c.name != only)
            continue;
        // One run of each side first: both must write every feature.
        removeOutputs(out);
        bool failed = runTimed(c.ours) < 0;
        const long ourFeatures = outputFeatures(out, QStringLiteral("a"));
        for (const QStringList& run : c.theirs)
            failed = runTimed(run) < 0 || failed;
        const long theirFeatures = outputFeatures(out, QStringLiteral("g"));
        std::vector<double> ratios;
        const auto measured = bench::alternatedPairs<double>(pairs, [&](bool ours) {
            removeOutputs(out);
            if (ours)
                return runTimed(c.ours);
            double sum = 0;
            for (const QStringList& run : c.theirs) {
                const double t = runTimed(run);
                failed = failed || t < 0;
                sum += std::abs(t);
            }
            return sum;
        });
        for (size_t i = 0; i < measured.first.size(); ++i) {
            failed = failed || measured.first[i] < 0;
            ratios.push_back(std::abs(measured.first[i]) / measured.second[i]);
        }
        const bench::Spread o = bench::spread(measured.first), t = bench::spread(measured.second),
                            r = bench::spread(ratios);
        const QString goal = c.goal <= 0          ? QStringLiteral("-")
                             : r.median <= c.goal ? QStringLiteral("<=%1 met").arg(c.goal)
                                                  : QStringLiteral("<=%1 missed").arg(c.goal);
        std::printf("%-14s %10.3f %10.3f %8.3f %8.3f-%-8.3f %11s  %ld / %ld%s%s\n", qPrintable(c.name),
                    o.median, t.median, r.median, r.min, r.max, qPrintable(goal), ourFeatures, theirFeatures,
                    ourFeatures == theirFeatures ? ""
                    : c.countsDiffer ? qPrintable(QStringLiteral("  (%1)").arg(QLatin1String(c.countsDiffer)))
                                     : "  COUNTS DIFFER",
                    failed ? "  (a run failed)" : "");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 100000, pairs = 5;
    QString gisConvert =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gis-convert/gis-convert"));
    QString workDir, only;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--count"))
            count = a[++i].toInt();
        else if (a[i] == QLatin1String("--pairs"))
            pairs = std::max(5, a[++i].toInt()); // fewer pairs give no fair median
        else if (a[i] == QLatin1String("--gis-convert"))
            gisConvert = a[++i];
        else if (a[i] == QLatin1String("--work"))
            workDir = a[++i];
        else if (a[i] == QLatin1String("--only"))
            only = a[++i];
    }
    QTemporaryDir tmp;
    const QString work = workDir.isEmpty() ? tmp.path() : workDir;
    QDir().mkpath(work + QStringLiteral("/out"));

    giskit::moduleStart();
    vgi::moduleStart();
    giskit::formats::moduleStart();
    vgi::layer::moduleStart();
    vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));

    const BenchDataKinds kinds = dataKindsOption(argc, argv);
    for (const bool real : {false, true})
        if (real ? kinds.real : kinds.grid)
            runKind(real, count, pairs, gisConvert, work, only);

    vgi::layer::moduleEnd();
    giskit::formats::moduleEnd();
    vgi::moduleEnd();
    giskit::moduleEnd();
    return 0;
}
