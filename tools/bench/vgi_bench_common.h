#pragma once
// Shared pieces of the VGI benchmarks: the outside yardstick (one ogr2ogr run converting a CSV of
// WKT shapes to GeoJSON), the start of the modules with the shipped layer table, and the table of
// measured times.
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <chrono>
#include <map>
#include <string>

// Seconds of the run; negative when ogr2ogr failed or is missing.
inline double timeOgr2ogrGeoJson(const QString& csv, const QString& out) {
    QFile::remove(out);
    const auto t0 = std::chrono::steady_clock::now();
    QProcess p;
    p.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("GeoJSON"), out, csv});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Mean seconds per run, by measurement.
inline std::map<std::string, double>& benchSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}
inline double benchSecondsOf(const std::string& key) {
    const auto it = benchSeconds().find(key);
    return it == benchSeconds().end() ? 0.0 : it->second;
}

// Starts the VGI modules, loads the layer table and runs the registered benchmarks.
inline void runVgiBenchmarks(int& argc, char** argv) {
    vgi::moduleStart();
    vgi::layer::moduleStart();
    vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
