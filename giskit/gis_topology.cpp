/*
 * Converts kit shapes to GEOS geometries and back to run overlay operations and predicates, and
 * adds exact ring tests that need no GEOS. Every GEOS call here goes through ctx(), the calling
 * thread's own context, and Geom destroys geometries through that same context. The public
 * operations build both inputs with toGeos, run the GEOS call through binary or predicate, which
 * repair the inputs once with MakeValid when GEOS fails, and turn results back with fromGeos.
 * fromGeos walks collections through collect and keeps only the parts of the wanted kind.
 * RingRelation answers from orientation, segment and point-in-ring tests alone, and returns
 * Unknown whenever those cannot decide.
 */
#include "giskit/gis_topology.h"

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace {

// One GEOS context per thread; GEOS contexts must not be shared between threads.
class Context {
public:
    // Both handlers discard GEOS messages, so callers detect failure only through null results or
    // the error value 2 that GEOS predicates return.
    Context() {
        h_ = GEOS_init_r();
        GEOSContext_setErrorMessageHandler_r(h_, &Context::onError, nullptr);
        GEOSContext_setNoticeMessageHandler_r(h_, &Context::onNotice, nullptr);
    }
    ~Context() { GEOS_finish_r(h_); }
    GEOSContextHandle_t get() const { return h_; }

private:
    static void onError(const char*, void*) {}
    static void onNotice(const char*, void*) {}
    GEOSContextHandle_t h_;
};

// Because the context is thread_local, it is created on the first call in a thread and finished
// when that thread ends.
GEOSContextHandle_t ctx() {
    thread_local Context context;
    return context.get();
}

// Destroys through the current thread's context, so a Geom must be released on the thread that
// made it; a null pointer is skipped.
struct GeomDeleter {
    void operator()(GEOSGeometry* g) const {
        if (g)
            GEOSGeom_destroy_r(ctx(), g);
    }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

// With close set, the first point is appended when the last differs: a square of 4 points gives 5
// coordinates, while an already closed 5-point ring stays at 5. Empty input gives an empty
// sequence. The geometry later built from the sequence takes ownership of it.
GEOSCoordSequence* makeSeq(GisPartView pts, bool close) {
    const bool addClose =
        close && !pts.empty() && (pts.front().X != pts.back().X || pts.front().Y != pts.back().Y);
    const unsigned n = unsigned(pts.size() + (addClose ? 1 : 0));
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx(), n, 2);
    if (!seq)
        return nullptr;
    for (unsigned i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx(), seq, i, pts[i].X, pts[i].Y);
    if (addClose)
        GEOSCoordSeq_setXY_r(ctx(), seq, n - 1, pts.front().X, pts.front().Y);
    return seq;
}

// A ring usable by GEOS: at least three distinct points.
bool usableRing(GisPartView ring) {
    // Compares XY only, so the ring A, A, B, A has two distinct points and fails. The test returns
    // as soon as a third distinct point is found.
    std::vector<TGIS_Point3D> distinct;
    for (const auto& p : ring) {
        bool seen = false;
        for (const auto& q : distinct)
            if (q.X == p.X && q.Y == p.Y) {
                seen = true;
                break;
            }
        if (!seen) {
            distinct.push_back(p);
            if (distinct.size() >= 3)
                return true;
        }
    }
    return false;
}

GEOSGeometry* makeRing(GisPartView pts) {
    GEOSCoordSequence* seq = makeSeq(pts, true);
    return seq ? GEOSGeom_createLinearRing_r(ctx(), seq) : nullptr;
}

// Returns null only for an Unknown shape type; any other type gives a geometry, which may be
// empty.
Geom toGeos(const TGIS_Shape& s) {
    GEOSContextHandle_t h = ctx();
    const auto& parts = s.Parts();
    switch (s.ShapeType()) {
    case TGIS_ShapeType::Point:
    case TGIS_ShapeType::MultiPoint: {
        std::vector<GEOSGeometry*> pts;
        for (const auto& part : parts)
            for (const auto& p : part)
                pts.push_back(GEOSGeom_createPointFromXY_r(h, p.X, p.Y));
        // Both Point and MultiPoint with no vertices become an empty point.
        if (pts.empty())
            return Geom(GEOSGeom_createEmptyPoint_r(h));
        // A Point keeps only its first vertex; the extra GEOS points are destroyed here because
        // nothing else will own them.
        if (s.ShapeType() == TGIS_ShapeType::Point)
            for (size_t i = 1; i < pts.size(); ++i)
                GEOSGeom_destroy_r(h, pts[i]);
        // A MultiPoint with a single vertex becomes a plain point rather than a one-member
        // collection.
        if (s.ShapeType() == TGIS_ShapeType::Point || pts.size() == 1)
            return Geom(pts[0]);
        return Geom(GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, pts.data(), unsigned(pts.size())));
    }
    case TGIS_ShapeType::Arc: {
        std::vector<GEOSGeometry*> lines;
        for (const auto& part : parts) {
            // A GEOS line string needs at least two points, so shorter parts are dropped.
            if (part.size() < 2)
                continue;
            lines.push_back(GEOSGeom_createLineString_r(h, makeSeq(part, false)));
        }
        // The result is always a multilinestring, which is empty when every part was dropped.
        return Geom(
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size())));
    }
    case TGIS_ShapeType::Polygon: {
        // Unusable rings are dropped before the depths are computed, so they are neither outer
        // rings nor holes.
        std::vector<std::vector<TGIS_Point3D>> rings;
        for (const auto& part : parts)
            if (usableRing(part))
                rings.emplace_back(part.begin(), part.end());
        const std::vector<int> depth = gisgeom::ringDepths(rings);
        // Absolute areas are used only to pick the smallest enclosing ring when a hole has several
        // candidates.
        std::vector<double> area(rings.size());
        for (size_t i = 0; i < rings.size(); ++i)
            area[i] = std::abs(gisgeom::ringSignedArea(rings[i]));
        std::vector<GEOSGeometry*> polys;
        for (size_t o = 0; o < rings.size(); ++o) {
            // Only even-depth rings start polygons; an odd-depth ring is used only as a hole of
            // some even-depth ring.
            if (depth[o] % 2 != 0)
                continue;
            std::vector<GEOSGeometry*> holes;
            for (size_t k = 0; k < rings.size(); ++k) {
                if (depth[k] != depth[o] + 1)
                    continue;
                // The hole belongs to the smallest outer ring of depth[o] around it.
                size_t owner = rings.size();
                // Each candidate is tested in isolation: ringDepths on the pair gives 1 for the
                // hole exactly when candidate c encloses it. Of all enclosing rings, the one with
                // the smallest area wins.
                for (size_t c = 0; c < rings.size(); ++c) {
                    if (depth[c] != depth[o] || c == k)
                        continue;
                    std::vector<std::vector<TGIS_Point3D>> pair{rings[k], rings[c]};
                    if (gisgeom::ringDepths(pair)[0] == 1 && (owner == rings.size() || area[c] < area[owner]))
                        owner = c;
                }
                // Only the owner attaches the hole, so each hole goes into at most one polygon.
                if (owner == o)
                    holes.push_back(makeRing(rings[k]));
            }
            // The polygon takes ownership of its shell and hole rings.
            polys.push_back(
                GEOSGeom_createPolygon_r(h, makeRing(rings[o]), holes.data(), unsigned(holes.size())));
        }
        // The result is always a multipolygon, even when it holds one polygon or none.
        return Geom(GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polys.data(), unsigned(polys.size())));
    }
    case TGIS_ShapeType::Unknown:
        break;
    }
    return nullptr;
}

// Reads XY only, and Z and M come back as 0, so every shape built from GEOS output is
// two-dimensional.
void appendSeq(const GEOSCoordSequence* seq, std::vector<TGIS_Point3D>& out) {
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(ctx(), seq, &n);
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(ctx(), seq, i, &x, &y);
        out.push_back(TGIS_Point3D{x, y, 0, 0});
    }
}

// Collects the parts of g that fit the wanted kind into shape parts.
void collect(const GEOSGeometry* g, TGIS_ShapeType kind, std::vector<std::vector<TGIS_Point3D>>& parts) {
    // Recurses through collections. A point goes into a new part for Point, and for MultiPoint it
    // is appended to the first part. Lines are kept only for Arc, and polygons only for Polygon.
    // For example, a polygon intersection that also yields a touching line keeps only the polygon
    // parts.
    GEOSContextHandle_t h = ctx();
    const int t = GEOSGeomTypeId_r(h, g);
    switch (t) {
    case GEOS_POINT:
        if (kind == TGIS_ShapeType::Point || kind == TGIS_ShapeType::MultiPoint) {
            if (GEOSisEmpty_r(h, g))
                return;
            std::vector<TGIS_Point3D> p;
            appendSeq(GEOSGeom_getCoordSeq_r(h, g), p);
            if (kind == TGIS_ShapeType::MultiPoint && !parts.empty())
                parts.front().insert(parts.front().end(), p.begin(), p.end());
            else
                parts.push_back(p);
        }
        return;
    case GEOS_LINESTRING:
        if (kind == TGIS_ShapeType::Arc && !GEOSisEmpty_r(h, g)) {
            parts.emplace_back();
            appendSeq(GEOSGeom_getCoordSeq_r(h, g), parts.back());
        }
        return;
    case GEOS_POLYGON:
        if (kind == TGIS_ShapeType::Polygon && !GEOSisEmpty_r(h, g)) {
            parts.emplace_back();
            // The exterior ring becomes one part, followed by one part for each interior ring in
            // GEOS order.
            appendSeq(GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, g)), parts.back());
            const int holes = GEOSGetNumInteriorRings_r(h, g);
            for (int i = 0; i < holes; ++i) {
                parts.emplace_back();
                appendSeq(GEOSGeom_getCoordSeq_r(h, GEOSGetInteriorRingN_r(h, g, i)), parts.back());
            }
        }
        return;
    default: {
        const int n = GEOSGetNumGeometries_r(h, g);
        // A bare linear ring is never turned into a part. A count of zero or less, which GEOS
        // returns on error or for an empty collection, ends the walk.
        if (t == GEOS_LINEARRING || n <= 0)
            return;
        for (int i = 0; i < n; ++i)
            collect(GEOSGetGeometryN_r(h, g, i), kind, parts);
    }
    }
}

// Returns null for null or empty input, and when no part matches kind. The new shape is always XY.
std::unique_ptr<TGIS_Shape> fromGeos(const GEOSGeometry* g, TGIS_ShapeType kind) {
    if (!g || GEOSisEmpty_r(ctx(), g))
        return nullptr;
    std::vector<std::vector<TGIS_Point3D>> parts;
    collect(g, kind, parts);
    if (parts.empty())
        return nullptr;
    std::unique_ptr<TGIS_Shape> s = TGIS_Shape::CreateOfType(kind, TGIS_DimensionType::XY);
    for (const auto& part : parts) {
        s->AddPart();
        for (const auto& p : part)
            s->AddPoint3D(p);
    }
    return s;
}

// The highest-dimension kind present in g.
TGIS_ShapeType kindOf(const GEOSGeometry* g) {
    // The dimension of a collection is that of its highest member. A mix of polygons and lines
    // therefore maps to Polygon, and collect then drops the lines.
    const int dim = GEOSGeom_getDimensions_r(ctx(), g);
    if (dim >= 2)
        return TGIS_ShapeType::Polygon;
    if (dim == 1)
        return TGIS_ShapeType::Arc;
    return GEOSGetNumGeometries_r(ctx(), g) > 1 ? TGIS_ShapeType::MultiPoint : TGIS_ShapeType::Point;
}

// Null in gives null out; MakeValid itself may also return null on failure.
Geom repaired(const Geom& g) {
    if (!g)
        return nullptr;
    return Geom(GEOSMakeValid_r(ctx(), g.get()));
}

// Runs a binary operation; on failure repairs both inputs once and tries again.
template <typename Op> Geom binary(const TGIS_Shape& a, const TGIS_Shape& b, Op op) {
    // A null result from op counts as failure. The original inputs are repaired and op is tried
    // exactly once more; a second null result is returned as it is.
    Geom ga = toGeos(a), gb = toGeos(b);
    if (!ga || !gb)
        return nullptr;
    Geom r(op(ga.get(), gb.get()));
    if (r)
        return r;
    Geom va = repaired(ga), vb = repaired(gb);
    if (!va || !vb)
        return nullptr;
    return Geom(op(va.get(), vb.get()));
}

template <typename Pred> bool predicate(const TGIS_Shape& a, const TGIS_Shape& b, Pred pred) {
    // GEOS predicates return 0 or 1, and 2 on error. Only the error value triggers a repair and
    // retry, and any failure after that reads as false.
    Geom ga = toGeos(a), gb = toGeos(b);
    if (!ga || !gb)
        return false;
    char r = pred(ga.get(), gb.get());
    if (r == 0 || r == 1)
        return r == 1;
    Geom va = repaired(ga), vb = repaired(gb);
    if (!va || !vb)
        return false;
    return pred(va.get(), vb.get()) == 1;
}

// ---- exact ring tests without GEOS ----

// The side of c from the line a→b: 1 left, -1 right, 0 when rounding could change the sign. The
// differences carry a relative error of one unit in the last place each, so the products are known
// to a few units; the margin lies far above that.
int orientation(const TGIS_Point3D& a, const TGIS_Point3D& b, const TGIS_Point3D& c) {
    // Both products are kept separately so the margin scales with their size. For a=(0,0),
    // b=(1,0), c=(0,1): l=1 and r=0, so det=1 exceeds the margin of 1e-12 and the result is 1.
    // With c=(2,0), l=r=0 and the result is 0.
    const double l = (b.X - a.X) * (c.Y - a.Y), r = (b.Y - a.Y) * (c.X - a.X);
    const double det = l - r;
    const double margin = 1e-12 * (std::fabs(l) + std::fabs(r));
    if (det > margin)
        return 1;
    if (det < -margin)
        return -1;
    return 0;
}

// The vertices of a ring without the repeated first point at its end.
size_t ringSize(GisPartView r) {
    // A closed square stored as 5 points gives 4. Callers then wrap the last edge back to vertex 0
    // with % n.
    size_t n = r.size();
    if (n > 1 && r.front().X == r.back().X && r.front().Y == r.back().Y)
        --n;
    return n;
}

// Segments pq and uv plainly have no point in common.
bool segmentsApart(const TGIS_Point3D& p, const TGIS_Point3D& q, const TGIS_Point3D& u,
                   const TGIS_Point3D& v) {
    // Disjoint bounding boxes, or both ends of one segment strictly on the same side of the
    // other's line, prove the segments are apart. Touching, collinear or near-collinear segments
    // give false, which callers read as undecided rather than crossing.
    if (std::max(p.X, q.X) < std::min(u.X, v.X) || std::max(u.X, v.X) < std::min(p.X, q.X) ||
        std::max(p.Y, q.Y) < std::min(u.Y, v.Y) || std::max(u.Y, v.Y) < std::min(p.Y, q.Y))
        return true;
    const int o1 = orientation(p, q, u), o2 = orientation(p, q, v);
    if (o1 != 0 && o1 == o2)
        return true;
    const int o3 = orientation(u, v, p), o4 = orientation(u, v, q);
    return o3 != 0 && o3 == o4;
}

// The ring (n vertices) is simple: every turn clearly to one side, edges that do not follow each
// other plainly apart.
bool plainlySimple(GisPartView r, size_t n) {
    // Any near-straight turn rejects the ring, and so does a repeated vertex, because its
    // zero-length edge makes the orientation 0.
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (orientation(r[i], r[(i + 1) % n], r[(i + 2) % n]) == 0)
            return false;
    // Starting j at i + 2 skips the edge that follows edge i. For n=4, the pairs (0,2) and (1,3)
    // are tested.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // the last edge follows the first
            if (!segmentsApart(r[i], r[i + 1], r[j], r[(j + 1) % n]))
                return false;
        }
    return true;
}

// 1 when p lies in the inside of the ring, -1 outside, 0 on or too near its boundary.
int pointSide(const TGIS_Point3D& p, GisPartView r, size_t n) {
    // Counts the crossings of a ray from p toward +X. An edge is examined when it straddles p's Y
    // or when its box holds p, so a point near an edge returns 0 instead of guessing. For the unit
    // square and p=(0.5,0.5), only the upward edge x=1 has o > 0 with b above a, so inside flips
    // once and the result is 1.
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const TGIS_Point3D& a = r[i];
        const TGIS_Point3D& b = r[(i + 1) % n];
        const bool inBox = p.X >= std::min(a.X, b.X) && p.X <= std::max(a.X, b.X) &&
                           p.Y >= std::min(a.Y, b.Y) && p.Y <= std::max(a.Y, b.Y);
        const bool crosses = (a.Y > p.Y) != (b.Y > p.Y);
        if (!inBox && !crosses)
            continue;
        const int o = orientation(a, b, p);
        if (o == 0)
            return 0;
        if (crosses && (b.Y > a.Y ? o > 0 : o < 0))
            inside = !inside;
    }
    return inside ? 1 : -1;
}

} // namespace

// A value of -1 asks the full overload to compute both simplicity tests itself.
TGIS_RingRelation TGIS_Topology::RingRelation(GisPartView a, GisPartView b) {
    int8_t aSimple = -1, bSimple = -1;
    return RingRelation(a, b, aSimple, bSimple);
}

TGIS_RingRelation TGIS_Topology::RingRelation(GisPartView a, GisPartView b, int8_t& aSimple,
                                              int8_t& bSimple) {
    // With 64-vertex rings, 64*64=4096 passes the size cap below; a 65-vertex ring against a
    // 64-vertex ring gives 4160 and returns Unknown.
    const size_t na = ringSize(a), nb = ringSize(b);
    // The result is stored in the caller's byte only when it is first needed. Because of
    // short-circuiting, b stays -1 when the size cap applies or when a is not simple.
    const auto simple = [](int8_t& known, GisPartView r, size_t n) {
        if (known < 0)
            known = plainlySimple(r, n) ? 1 : 0;
        return known == 1;
    };
    // Larger rings are left to GEOS, whose index beats the pairwise edge test there.
    if (na * nb > 4096 || !simple(aSimple, a, na) || !simple(bSimple, b, nb))
        return TGIS_RingRelation::Unknown;
    // Any edge pair that is not plainly apart, whether touching, crossing or close, makes the
    // answer Unknown.
    for (size_t i = 0; i < na; ++i)
        for (size_t j = 0; j < nb; ++j)
            if (!segmentsApart(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb]))
                return TGIS_RingRelation::Unknown;
    // The boundaries are apart, so each lies wholly inside or wholly outside the other ring.
    const int aInB = pointSide(a[0], b, nb);
    // Since no boundaries meet, one vertex of a decides for the whole of a.
    if (aInB == 1)
        return TGIS_RingRelation::Inside;
    if (aInB == 0)
        return TGIS_RingRelation::Unknown;
    // a lies outside b here, so either b lies inside a or the two rings are disjoint.
    const int bInA = pointSide(b[0], a, na);
    if (bInA == 1)
        return TGIS_RingRelation::Contains;
    return bInA == -1 ? TGIS_RingRelation::Disjoint : TGIS_RingRelation::Unknown;
}

// The result kind follows the result's dimension, so a polygon cut with a line yields an Arc. An
// empty or failed result gives null.
std::unique_ptr<TGIS_Shape> TGIS_Topology::Intersection(const TGIS_Shape& a, const TGIS_Shape& b) {
    Geom r = binary(
        a, b, [](const GEOSGeometry* x, const GEOSGeometry* y) { return GEOSIntersection_r(ctx(), x, y); });
    if (!r || GEOSisEmpty_r(ctx(), r.get()))
        return nullptr;
    return fromGeos(r.get(), kindOf(r.get()));
}

// The result keeps a's type, and collect drops any lower-dimension leftovers.
std::unique_ptr<TGIS_Shape> TGIS_Topology::Difference(const TGIS_Shape& a, const TGIS_Shape& b) {
    Geom r = binary(
        a, b, [](const GEOSGeometry* x, const GEOSGeometry* y) { return GEOSDifference_r(ctx(), x, y); });
    if (!r || GEOSisEmpty_r(ctx(), r.get()))
        return nullptr;
    return fromGeos(r.get(), a.ShapeType());
}

bool TGIS_Topology::Intersect(const TGIS_Shape& a, const TGIS_Shape& b) {
    return predicate(
        a, b, [](const GEOSGeometry* x, const GEOSGeometry* y) { return GEOSIntersects_r(ctx(), x, y); });
}

bool TGIS_Topology::Relate(const TGIS_Shape& a, const TGIS_Shape& b, const QString& de9im) {
    // The Latin-1 bytes outlive both predicate calls, because the lambda captures them by
    // reference.
    const QByteArray pattern = de9im.toLatin1();
    return predicate(a, b, [&](const GEOSGeometry* x, const GEOSGeometry* y) {
        return GEOSRelatePattern_r(ctx(), x, y, pattern.constData());
    });
}

std::unique_ptr<TGIS_Shape> TGIS_Topology::ClipToExtent(const TGIS_Shape& s, const TGIS_Extent& e) {
    // The four corners run counter-clockwise from the lower left; makeSeq closes the ring when it
    // is converted.
    auto rect = TGIS_Shape::CreateOfType(TGIS_ShapeType::Polygon, TGIS_DimensionType::XY);
    rect->AddPart();
    rect->AddPoint(TGIS_Point{e.XMin, e.YMin});
    rect->AddPoint(TGIS_Point{e.XMax, e.YMin});
    rect->AddPoint(TGIS_Point{e.XMax, e.YMax});
    rect->AddPoint(TGIS_Point{e.XMin, e.YMax});
    if (e.XMin == e.XMax || e.YMin == e.YMax) {
        // A degenerate extent: only points can lie in it.
        if (s.ShapeType() != TGIS_ShapeType::Point && s.ShapeType() != TGIS_ShapeType::MultiPoint)
            return nullptr;
    }
    Geom r = binary(s, *rect, [](const GEOSGeometry* x, const GEOSGeometry* y) {
        return GEOSIntersection_r(ctx(), x, y);
    });
    if (!r || GEOSisEmpty_r(ctx(), r.get()))
        return nullptr;
    // The clipped result keeps s's type, so parts of other kinds produced by the intersection are
    // dropped.
    return fromGeos(r.get(), s.ShapeType());
}

// Repair is tried only when the centroid call itself fails. True needs a non-empty centroid and
// successful reads of both X and Y.
bool TGIS_Topology::Centroid(const TGIS_Shape& s, TGIS_Point& result) {
    Geom g = toGeos(s);
    if (!g)
        return false;
    Geom c(GEOSGetCentroid_r(ctx(), g.get()));
    if (!c) {
        Geom v = repaired(g);
        if (v)
            c = Geom(GEOSGetCentroid_r(ctx(), v.get()));
    }
    if (!c || GEOSisEmpty_r(ctx(), c.get()))
        return false;
    return GEOSGeomGetX_r(ctx(), c.get(), &result.X) == 1 && GEOSGeomGetY_r(ctx(), c.get(), &result.Y) == 1;
}
