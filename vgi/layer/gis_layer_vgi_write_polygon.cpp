// Polygons as VGI line records: on closed-area layers every ring of even depth is an outer ring
// (each after the first an object of its own) with the rings of the next depth inside it drawn as
// holes ("NL" in, around, "NL" back); in height mode vertex by vertex with heights.
#include "giskit/gis_topology.h"
#include "vgi/layer/gis_layer_vgi_writer.h"
#include "vgi/model/vgi_module.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace vgi;

namespace {

constexpr double kTolerance = 0.005;

double distance(const TGIS_Point3D& a, const TGIS_Point3D& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

// Ring `inner` lies in ring `outer`: their common area equals the inner ring's area.
bool liesIn(const TGIS_Shape& inner, double innerArea, const TGIS_Shape& outer) {
    const auto common = TGIS_Topology::Intersection(outer, inner);
    return common && std::fabs(common->Area2() - innerArea) < kTolerance;
}

} // namespace

void VgiShapeWriter::writePolygon() {
    const int32_t h = key.Hladina;
    QString keySuffix;
    if (vgiIs(h, lay.getLayerZAPMER) || vgiIs(h, lay.getLayerPOLOHOPIS) || vgiIs(h, lay.getLayerSUVYPO))
        keySuffix = QStringLiteral(" K=1");
    else if (vgiIs(h, lay.getLayerVODOVOD))
        keySuffix = QStringLiteral(" K=83");
    else if (vgiIs(h, lay.getLayerPLYN))
        keySuffix = QStringLiteral(" K=141");
    else if (vgiIs(h, lay.getLayerKANALIZACIA))
        keySuffix = QStringLiteral(" K=265");
    else if (vgiIs(h, lay.getLayerTELEKOMUNIKACIE))
        keySuffix = QStringLiteral(" K=236");
    else if (vgiIs(h, lay.getLayerELEKTRICKEVEDENIE))
        keySuffix = QStringLiteral(" K=204");
    else if (vgiIs(h, lay.getLayerSIETE))
        keySuffix = QStringLiteral(" K=261");
    if (heightMode) {
        writeHeightPolygon(keySuffix);
        return;
    }

    // Rings: a single ring keeps its heights, rings of a multi-ring polygon are copied in 2-D.
    const int32_t n = shape.GetNumParts();
    std::vector<std::vector<TGIS_Point3D>> rings(static_cast<size_t>(n));
    for (int32_t p = 0; p < n; ++p) {
        rings[size_t(p)] = shape.Parts()[size_t(p)];
        if (n > 1)
            for (TGIS_Point3D& v : rings[size_t(p)])
                v.Z = v.M = 0;
    }
    std::vector<int32_t> depth(static_cast<size_t>(n), 0);
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::unique_ptr<TGIS_Shape>> ringShapes;
    std::vector<double> area(static_cast<size_t>(n), 0);
    const bool closed = layerRowOf(h).uzavretost;
    if (n > 1) {
        for (int32_t p = 0; p < n; ++p) {
            auto s = TGIS_Shape::CreateOfType(TGIS_ShapeType::Polygon, TGIS_DimensionType::XY);
            s->AddPart();
            for (const TGIS_Point3D& v : rings[size_t(p)])
                s->AddPoint(TGIS_Point{v.X, v.Y});
            area[size_t(p)] = s->Area2();
            ringShapes.push_back(std::move(s));
        }
    }
    if (closed && n > 1) {
        for (int32_t p = 0; p < n; ++p)
            for (int32_t q = 0; q < n; ++q)
                if (q != p && liesIn(*ringShapes[size_t(p)], area[size_t(p)], *ringShapes[size_t(q)]))
                    ++depth[size_t(p)];
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            const int32_t da = depth[size_t(a)], db = depth[size_t(b)];
            if ((da % 2) != (db % 2))
                return da % 2 == 0;
            if (da != db)
                return da < db;
            return area[size_t(a)] > area[size_t(b)];
        });
    }

    QString areaSuffix;
    auto number = [this](const char* f) { return zeqStrToInt(fieldText(QLatin1String(f))); };
    if (vgiIs(h, lay.getLayerKLADMER) || vgiIs(h, lay.getLayerSUVYPO)) {
        if (number("DRZEQ") > 0)
            areaSuffix = QStringLiteral(" P=%1").arg(number("DRZEQ"));
    } else if (vgiIs(h, lay.getLayerKLADMERZMENY)) {
        if (number("DRZEQ") > 0 && fieldText(QStringLiteral("DRZEQ")) != fieldText(QStringLiteral("DRPKN")) &&
            L.FForceTypExportu == 0)
            areaSuffix = QStringLiteral(" P=%1").arg(number("DRZEQ"));
    } else if (vgiIs(h, lay.getLayerCENOVAMAPASRAFY)) {
        if (objekt.P4 + objekt.P5 >= 1)
            areaSuffix = QStringLiteral(" P=%1").arg(int64_t(objekt.P4) * 100 + objekt.P5);
    }
    const int32_t vgiK = layerRowOf(h).vgiK;

    auto put = [this](const QString& prefix, TGIS_Point3D v, const QString& extra = {}) {
        QString suffix;
        UrciBod(v, QString(), zDefault, suffix);
        KonverziaWGS(v);
        ZapisRiadok(prefix, v, suffix + extra);
    };
    const int32_t maxDepth = n > 0 ? *std::max_element(depth.begin(), depth.end()) : 0;
    bool outerWritten = false;
    for (int32_t level = 0; level <= maxDepth; level += 2) {
        for (int32_t r : order) {
            if (depth[size_t(r)] != level)
                continue;
            const auto& ring = rings[size_t(r)];
            if (ring.empty())
                continue;
            if (outerWritten && (L.FZapisAtributyMain || L.FZapisAtributy > 0))
                ZapisHlavickuaAtributy();
            outerWritten = true;
            {
                TGIS_Point3D v = ring[0];
                QString suffix;
                UrciBod(v, QString(), zDefault, suffix);
                KonverziaWGS(v);
                if (vgiK > 0)
                    suffix += QStringLiteral(" K=%1").arg(vgiK);
                ZapisRiadok(QStringLiteral("&L P "), v, suffix + areaSuffix);
            }
            if (ring.size() < 2)
                continue;
            put(QStringLiteral(" L "), ring[1]);
            for (int32_t hIdx : order) {
                if (hIdx == r || depth[size_t(hIdx)] != level + 1)
                    continue;
                if (!liesIn(*ringShapes[size_t(hIdx)], area[size_t(hIdx)], *ringShapes[size_t(r)]))
                    continue;
                const auto& hole = rings[size_t(hIdx)];
                if (hole.empty())
                    continue;
                put(QStringLiteral(" NL "), hole[0]);
                size_t prev = 0;
                for (size_t i = 1; i < hole.size(); ++i) {
                    if (distance(hole[i], hole[prev]) < kTolerance)
                        continue;
                    put(QStringLiteral(" L "), hole[i]);
                    prev = i;
                }
                if (distance(hole.back(), hole[0]) >= kTolerance)
                    put(QStringLiteral(" L "), hole[0]);
                put(QStringLiteral(" NL "), ring[1]);
            }
            size_t prev = 1;
            for (size_t i = 2; i < ring.size(); ++i) {
                if (distance(ring[i], ring[prev]) < kTolerance)
                    continue;
                put(QStringLiteral(" L "), ring[i]);
                prev = i;
            }
            if (distance(ring.back(), ring[0]) >= kTolerance)
                put(QStringLiteral(" L "), ring[0]);
        }
    }
}

void VgiShapeWriter::writeHeightPolygon(const QString& keySuffix) {
    const auto parts = UrciBody(zDefault);
    QString prefix = start ? QStringLiteral("&L P ") : QStringLiteral(" NL ");
    double lastHeight = 0;
    bool written = false;
    for (size_t part = 0; part < parts.size(); ++part) {
        if (part > 0)
            prefix = QStringLiteral(" NL ");
        const auto& pts = parts[part];
        for (size_t i = 0; i < pts.size(); ++i) {
            TGIS_Point3D a = pts[i], b = pts[(i + 1) % pts.size()];
            QString s1, s2;
            UrciBod(a, QString(), zDefault, s1);
            UrciBod(b, QString(), zDefault, s2);
            if (a.Z > 0 && (b.Z > 0 || lastHeight > 0)) {
                if (!written && start)
                    releaseHeld();
                KonverziaWGS(a);
                ZapisRiadok(prefix + QLatin1Char(' '), a, keySuffix);
                written = true;
                prefix = QStringLiteral(" L ");
                lastHeight = a.Z;
            } else if (written) {
                prefix = QStringLiteral(" NL ");
                lastHeight = 0;
            }
        }
    }
}
