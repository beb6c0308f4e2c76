#pragma once
// Small sources and file helpers of the gis-convert tests: shapefiles of squares written through the
// kit, and whole files read and written.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "giskit/gis_utils.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// n squares with their number and text (side 10, or side for a size of one's own), and a point
// beside each for a mixed source.
inline void writeSquares(const QString& path, int n, const QString& text = QStringLiteral("parcela"),
                         bool withPoints = false, double side = 10) {
    giskit::moduleStart();
    giskit::formats::moduleStart();
    TGIS_LayerVector src;
    for (int i = 0; i < n; ++i) {
        const double x = -400000.0 + i * 20.0, y = -1200000.0;
        TGIS_Shape* s = src.CreateShape(TGIS_ShapeType::Polygon);
        s->AddPart();
        for (const TGIS_Point& p : {TGIS_Point{x, y}, TGIS_Point{x + side, y}, TGIS_Point{x + side, y + side},
                                    TGIS_Point{x, y + side}, TGIS_Point{x, y}})
            s->AddPoint(p);
        s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(i + 1)));
        s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(text));
        if (withPoints) {
            TGIS_Shape* p = src.CreateShape(TGIS_ShapeType::Point);
            p->AddPart();
            p->AddPoint(TGIS_Point{x + 5, y + 5});
        }
    }
    TGIS_LayerSHP shp;
    shp.setPath(path);
    shp.setCodePage(65001);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
}
