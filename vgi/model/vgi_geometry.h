#pragma once
// Small planar geometry helpers: distance, direction, sign, midpoint and rotation, the symbols of
// drawing keys and text reference points.
#include "giskit/gis_types.h"

#include <bitset>
#include <cstdint>

namespace vgi {

double dist2D(double x1, double y1, double x2, double y2);
double dist2D(const TGIS_Point3D& a, const TGIS_Point3D& b);
// Direction from p1 to p2 in radians, -pi ... pi.
double angle2D(const TGIS_Point3D& p1, const TGIS_Point3D& p2);
// 1, -1 or 0 (also for NaN).
double Sign(double A);
// Otoc: direction A1 -> A2 in whole degrees (halves to even); S: the midpoint, Z 0, M unchanged.
void UrciStredAUhol(const TGIS_Point3D& A1, const TGIS_Point3D& A2, TGIS_Point3D& S, int32_t& Otoc);
// The symbol a drawing key puts on a segment: keys 60-62 give 23, keys 460-462 and 467 give 434,
// at the segment's midpoint and turned by its direction. cPovodBodu is not used.
void urciKresliaciKluc(const TGIS_Point3D& A1, const TGIS_Point3D& A2, bool& VytvorZnak, int32_t& Znak,
                       int32_t cKresliaciKluc, int32_t cPovodBodu, TGIS_Point3D& Stred, int32_t& Otocenie);
// VGI text reference-point code (0-9) to label position; Undefined for any other code.
TGIS_LabelPosition UrciVztaznyBodVGI(int32_t vztaznybod);

// A set of label positions, indexed by the position's value.
using TLabelPositionSet = std::bitset<11>;
// One-member set for a DXF-style text alignment (horizontal hpos, vertical vpos).
TLabelPositionSet _get_positions(int32_t hpos, int32_t vpos);

} // namespace vgi
