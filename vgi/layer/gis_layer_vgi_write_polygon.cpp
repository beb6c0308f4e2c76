// Polygons as VGI line records: on closed-area layers every ring of even depth is an outer ring
// (each after the first an object of its own) with the rings of the next depth inside it drawn as
// holes ("NL" in, around, "NL" back); in height mode vertex by vertex with heights.
#include "giskit/gis_topology.h"
#include "vgi/layer/gis_layer_vgi_writer.h"
#include "vgi/model/vgi_module.h"

#include <QStringBuilder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace vgi;

namespace {

constexpr double kTolerance = 0.005;

double distance(const TGIS_Point3D& a, const TGIS_Point3D& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

// Ring `inner` lies in ring `outer` by GEOS: their common area equals the inner ring's area.
bool liesInByOverlay(const TGIS_Shape& inner, double innerArea, const TGIS_Shape& outer) {
    const auto common = TGIS_Topology::Intersection(outer, inner);
    return common && std::fabs(common->Area2() - innerArea) < kTolerance;
}

TGIS_Extent ringExtent(TGIS_ShapeParts::Part ring) {
    TGIS_Extent e{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const TGIS_Point3D& p : ring) {
        e.XMin = std::min(e.XMin, p.X);
        e.YMin = std::min(e.YMin, p.Y);
        e.XMax = std::max(e.XMax, p.X);
        e.YMax = std::max(e.YMax, p.Y);
    }
    return e;
}

// The rings of a polygon with their areas and extents; the 2-D shape of a ring for GEOS is made
// only when an exact test cannot answer.
// The lists are the thread's, kept from polygon to polygon (one set at a time).
struct RingSet {
    struct Lists {
        std::vector<double> area;
        std::vector<TGIS_Extent> extent;
        std::vector<int8_t> simple; // the exact tests' simplicity of each ring, -1 not yet known
        std::vector<std::unique_ptr<TGIS_Shape>> shapes;
    };
    static Lists& lists() {
        thread_local Lists l;
        return l;
    }

    const std::vector<TGIS_ShapeParts::Part>& rings;
    std::vector<double>& area = lists().area;
    std::vector<TGIS_Extent>& extent = lists().extent;
    std::vector<int8_t>& simple = lists().simple;
    std::vector<std::unique_ptr<TGIS_Shape>>& shapes = lists().shapes;

    explicit RingSet(const std::vector<TGIS_ShapeParts::Part>& r) : rings(r) {
        area.resize(r.size());
        extent.resize(r.size());
        simple.assign(r.size(), -1);
        shapes.clear();
        shapes.resize(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            area[i] = std::fabs(gisgeom::ringSignedArea(r[i]));
            extent[i] = ringExtent(r[i]);
        }
    }

    const TGIS_Shape& shape(size_t i) {
        if (!shapes[i]) {
            auto s = TGIS_Shape::CreateOfType(TGIS_ShapeType::Polygon, TGIS_DimensionType::XY);
            s->AddPart();
            for (const TGIS_Point3D& v : rings[i])
                s->AddPoint(TGIS_Point{v.X, v.Y});
            shapes[i] = std::move(s);
        }
        return *shapes[i];
    }

    // Ring i lies in ring o: their common area equals ring i's area. Rings whose extents are apart
    // have nothing in common; the exact ring tests settle clear cases (sizes up to 100 km, where
    // rounding of the areas stays far below the tolerance); GEOS the rest.
    bool liesIn(size_t i, size_t o) {
        const TGIS_Extent& a = extent[i];
        const TGIS_Extent& b = extent[o];
        if (a.XMax < b.XMin || b.XMax < a.XMin || a.YMax < b.YMin || b.YMax < a.YMin)
            return false;
        constexpr double kExactSize = 1e5;
        const bool small = std::max(a.XMax, b.XMax) - std::min(a.XMin, b.XMin) <= kExactSize &&
                           std::max(a.YMax, b.YMax) - std::min(a.YMin, b.YMin) <= kExactSize;
        if (small) {
            switch (TGIS_Topology::RingRelation(rings[i], rings[o], simple[i], simple[o])) {
            case TGIS_RingRelation::Inside:
                return true; // the common part is ring i
            case TGIS_RingRelation::Disjoint:
                return false;
            case TGIS_RingRelation::Contains: // the common part is ring o
                if (area[i] - area[o] >= 2 * kTolerance)
                    return false;
                break;
            case TGIS_RingRelation::Unknown:
                break;
            }
        }
        return liesInByOverlay(shape(i), area[i], shape(o));
    }
};

} // namespace

void VgiShapeWriter::writePolygon() {
    const int32_t h = key.Hladina;
    const QString keySuffix = vgiIs(h, lay.getLayerSUVYPO) ? QStringLiteral(" K=1") : networkKey();
    if (heightMode) {
        writeHeightParts(true, keySuffix);
        return;
    }

    // Rings: a single ring keeps its heights (and is the shape's own), rings of a multi-ring
    // polygon are copied in 2-D. The working lists are the thread's, kept from polygon to polygon.
    const int32_t n = shape.GetNumParts();
    thread_local std::vector<TGIS_Point3D> flat;
    thread_local std::vector<TGIS_ShapeParts::Part> rings;
    rings.assign(shape.Parts().begin(), shape.Parts().end());
    if (n > 1) {
        flat.clear();
        for (const TGIS_ShapeParts::Part ring : rings)
            flat.insert(flat.end(), ring.begin(), ring.end());
        size_t at = 0;
        for (TGIS_ShapeParts::Part& ring : rings) {
            const size_t size = ring.size();
            ring = TGIS_ShapeParts::Part(flat.data() + at, size);
            at += size;
        }
        for (TGIS_Point3D& v : flat)
            v.Z = v.M = 0;
    }
    thread_local std::vector<int32_t> depth, order;
    depth.assign(size_t(n), 0);
    order.resize(size_t(n));
    std::iota(order.begin(), order.end(), 0);
    const bool closed = layerRowOf(h).uzavretost;
    // inside[p * n + q]: ring p lies in ring q.
    thread_local std::vector<char> inside;
    inside.clear();
    if (closed && n > 1) {
        RingSet set(rings);
        const std::vector<double>& area = set.area;
        inside.assign(size_t(n) * size_t(n), 0);
        for (int32_t p = 0; p < n; ++p)
            for (int32_t q = 0; q < n; ++q)
                if (q != p && set.liesIn(size_t(p), size_t(q))) {
                    inside[size_t(p) * size_t(n) + size_t(q)] = 1;
                    ++depth[size_t(p)];
                }
        const auto before = [&](int32_t a, int32_t b) {
            const int32_t da = depth[size_t(a)], db = depth[size_t(b)];
            if ((da % 2) != (db % 2))
                return da % 2 == 0;
            if (da != db)
                return da < db;
            return area[size_t(a)] > area[size_t(b)];
        };
        // A stable insertion sort: no buffer, and no dearer than the ring tests above.
        for (size_t i = 1; i < order.size(); ++i) {
            const int32_t x = order[i];
            size_t j = i;
            for (; j > 0 && before(x, order[j - 1]); --j)
                order[j] = order[j - 1];
            order[j] = x;
        }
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

    // Without a point layer and a default height UrciBod leaves a vertex as it is, with no items.
    const bool bareVertices = !pointLayer && zDefault == 0;
    auto put = [this, bareVertices](QLatin1String prefix, TGIS_Point3D v) {
        QString suffix;
        if (!bareVertices)
            UrciBod(v, QString(), zDefault, suffix);
        KonverziaWGS(v);
        ZapisRiadok(prefix, v, suffix);
    };
    // The vertices from `from` on, each but a near repeat of the one before, then the first again
    // unless the ring ends on it.
    auto walkAndClose = [&](TGIS_ShapeParts::Part r, size_t from) {
        size_t prev = from - 1;
        for (size_t i = from; i < r.size(); ++i) {
            if (distance(r[i], r[prev]) < kTolerance)
                continue;
            put(QLatin1String(" L "), r[i]);
            prev = i;
        }
        if (distance(r.back(), r[0]) >= kTolerance)
            put(QLatin1String(" L "), r[0]);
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
                if (!bareVertices)
                    UrciBod(v, QString(), zDefault, suffix);
                KonverziaWGS(v);
                if (vgiK > 0) {
                    // The key's text, made again only for another key.
                    thread_local int32_t lastK = 0;
                    thread_local QString lastKey;
                    if (vgiK != lastK) {
                        lastKey = QStringLiteral(" K=") % QString::number(vgiK);
                        lastK = vgiK;
                    }
                    suffix += lastKey;
                }
                ZapisRiadok(QLatin1String("&L P "), v, areaSuffix.isEmpty() ? suffix : suffix + areaSuffix);
            }
            if (ring.size() < 2)
                continue;
            put(QLatin1String(" L "), ring[1]);
            for (int32_t hIdx : order) {
                if (hIdx == r || depth[size_t(hIdx)] != level + 1)
                    continue;
                if (!inside[size_t(hIdx) * size_t(n) + size_t(r)])
                    continue;
                const auto& hole = rings[size_t(hIdx)];
                if (hole.empty())
                    continue;
                put(QLatin1String(" NL "), hole[0]);
                walkAndClose(hole, 1);
                put(QLatin1String(" NL "), ring[1]);
            }
            walkAndClose(ring, 2);
        }
    }
}
