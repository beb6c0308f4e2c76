#pragma once
// The outside yardstick of the VGI benchmarks: one ogr2ogr run converting a CSV of WKT shapes to
// GeoJSON.
#include <QFile>
#include <QProcess>
#include <QString>
#include <chrono>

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
