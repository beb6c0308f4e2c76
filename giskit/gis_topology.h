#pragma once
// Planar topology over GEOS: intersection, difference, the intersects test, DE-9IM relations,
// clipping to an extent and centroids. Rings are closed for GEOS and grouped into polygons by
// containment (even depth outer, odd depth a hole of the ring around it). A geometry that GEOS
// rejects is repaired once (MakeValid); when that fails too the operation answers "none" (no
// intersection) rather than raising, so one bad ring does not stop a whole import or export.
#include "giskit/gis_shape.h"

#include <memory>
#include <span>

// How two rings lie to each other, as far as exact tests without an overlay can tell.
enum class TGIS_RingRelation : uint8_t {
    Unknown,  // only an overlay can tell (rings not plainly simple, touching, crossing, very large)
    Disjoint, // no point in common
    Inside,   // the first ring lies in the inside of the second, the boundaries apart
    Contains  // the second ring lies in the inside of the first, the boundaries apart
};

class TGIS_Topology {
public:
    // The relation of two rings (each closed implicitly; a repeated first point at the end is
    // ignored). An answer other than Unknown is what GEOS finds for the two single-ring polygons:
    // both rings are simple with every turn clearly to one side, and their edges are clearly apart.
    static TGIS_RingRelation RingRelation(GisPartView a, GisPartView b);
    // The same with the simplicity test of each ring kept by the caller between calls: -1 not yet
    // known (found and stored when the relation needs it), 0 not simple, 1 simple.
    static TGIS_RingRelation RingRelation(GisPartView a, GisPartView b, int8_t& aSimple, int8_t& bSimple);
    // The common part of a and b as a new shape (no layer, uid -1), or none.
    static std::unique_ptr<TGIS_Shape> Intersection(const TGIS_Shape& a, const TGIS_Shape& b);
    // a less b, or none when nothing remains.
    static std::unique_ptr<TGIS_Shape> Difference(const TGIS_Shape& a, const TGIS_Shape& b);
    // True when a and b have a point in common.
    static bool Intersect(const TGIS_Shape& a, const TGIS_Shape& b);
    // True when the relation of a to b matches the DE-9IM pattern.
    static bool Relate(const TGIS_Shape& a, const TGIS_Shape& b, const QString& de9im);
    // The part of s inside the extent, as a shape of the same type, or none.
    static std::unique_ptr<TGIS_Shape> ClipToExtent(const TGIS_Shape& s, const TGIS_Extent& extent);
    static bool Centroid(const TGIS_Shape& s, TGIS_Point& result);
};
