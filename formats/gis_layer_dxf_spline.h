#pragma once
// Splines of the DXF reader (SPLINE entities and the spline edges of hatch boundaries): a NURBS
// curve of any degree with its knots and weights, evaluated by de Boor's algorithm in homogeneous
// coordinates and flattened into points within a chord tolerance; and the cubic through a list
// of fit points for splines that carry nothing else.
#include "giskit/gis_types.h"

#include <optional>
#include <vector>

namespace dxfread {

struct Nurbs {
    int degree = 3;
    std::vector<double> knots; // control.size() + degree + 1 values, non-decreasing
    std::vector<TGIS_Point3D> control;
    std::vector<double> weights; // one per control point; empty for a plain B-spline
};

// Makes a spline read from a file evaluable: a degree above what the points allow is lowered,
// knots that are too few, too many or falling are replaced by the clamped uniform vector (the
// curve through the end points), and weights that do not match the points or are not positive
// are dropped. False when no curve is left (fewer than two control points).
bool settleNurbs(Nurbs& s);

// The curve's point and first derivative at parameter u of a settled spline; u is kept within
// the curve's domain [knots[degree], knots[n]].
TGIS_Point3D nurbsPoint(const Nurbs& s, double u);
TGIS_Point3D nurbsDerivative(const Nurbs& s, double u);

// The settled spline's points from its start to its end, the first and the last exact: each knot
// span is cut until no chord leaves the curve by more than 1e-5 of the control polygon's extent,
// which keeps lengths and enclosed areas within 1e-4 of the exact curve's.
void flattenNurbs(std::vector<TGIS_Point3D>& out, const Nurbs& s);

// The clamped cubic through fit points, parametrised by chord length (what CAD programs draw for
// a spline defined by fit points): end tangents as given, else estimated from the first (last)
// three points. Fewer than three distinct points give the straight line (degree 1).
Nurbs interpolateFitPoints(const std::vector<TGIS_Point3D>& fit, std::optional<TGIS_Point3D> startTangent,
                           std::optional<TGIS_Point3D> endTangent);

// The points of a spline as a file gives it: its control points with knots and weights when it
// has two or more, else the cubic through its fit points; a single point stays one point.
void splinePoints(std::vector<TGIS_Point3D>& out, Nurbs nurbs, const std::vector<TGIS_Point3D>& fit,
                  std::optional<TGIS_Point3D> startTangent, std::optional<TGIS_Point3D> endTangent);

} // namespace dxfread
