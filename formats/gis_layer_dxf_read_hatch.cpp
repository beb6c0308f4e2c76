// The DXF reader's HATCH and MPOLYGON entities: boundary paths of polyline or edge form (lines,
// circular and elliptic arcs, splines) into the rings of one shape.
#include "formats/gis_layer_dxf_read.h"
#include "formats/gis_layer_dxf_spline.h"
#include "giskit/gis_value_range.h"

#include <algorithm>

namespace dxfread {

namespace {

// Equal within the rounding of computed arc ends (relative to the coordinates' size).
bool nearPoint(const P3& a, const P3& b) {
    const double tol = 1e-9 * std::max({1.0, std::fabs(a.X), std::fabs(a.Y)});
    return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
}

// The points of a circular (major (r, 0), ratio 1) or elliptic arc edge, start and end included.
// The angles are degrees from the major axis; an ellipse's points are found by its parameter, which
// differs from the angle wherever the ratio is not 1. A clockwise edge (group 73 = 0) keeps its
// angles negated: it runs clockwise from -start to -end.
void arcEdge(std::vector<P3>& out, const P3& centre, const P3& major, double ratio, double a0, double a1,
             bool ccw) {
    const auto parameter = [ratio](double degrees) {
        const double a = degrees * kDeg;
        return std::atan2(std::sin(a), ratio * std::cos(a));
    };
    const double t0 = parameter(a0);
    double sweep = std::fmod(parameter(a1) - t0, 2 * kPi);
    if (sweep <= 0)
        sweep += 2 * kPi;
    const P3 minor{-major.Y * ratio, major.X * ratio, 0, 0};
    const int steps = arcSteps(sweep);
    for (int k = 0; k <= steps; ++k) {
        double t = t0 + sweep * k / steps;
        if (!ccw)
            t = -t;
        out.push_back(P3{centre.X + major.X * std::cos(t) + minor.X * std::sin(t),
                         centre.Y + major.Y * std::cos(t) + minor.Y * std::sin(t), centre.Z, 0});
    }
}

// Appends the edge with index nth to the ring. Edges join end to start whichever way each is
// written, as GDAL's and ezdxf's readers join them: an edge whose far end meets the ring's end is
// taken backwards (and a first edge that meets the second by its start is turned round), and a
// point within rounding of the ring's last one is not repeated.
void appendEdge(std::vector<P3>& ring, std::vector<P3>& pts, int nth) {
    if (pts.empty())
        return;
    if (!ring.empty()) {
        const auto far = [](const P3& a, const P3& b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
        if (nth == 1 && !nearPoint(ring.back(), pts.front()) && !nearPoint(ring.back(), pts.back()) &&
            std::min(far(ring.front(), pts.front()), far(ring.front(), pts.back())) <
                std::min(far(ring.back(), pts.front()), far(ring.back(), pts.back())))
            std::reverse(ring.begin(), ring.end());
        if (!nearPoint(ring.back(), pts.front()) &&
            far(ring.back(), pts.back()) < far(ring.back(), pts.front()))
            std::reverse(pts.begin(), pts.end());
    }
    for (const P3& p : pts)
        if (ring.empty() || !nearPoint(ring.back(), p))
            ring.push_back(p);
}

bool splineEdgeCode(int32_t code) {
    switch (code) {
    case 10:
    case 20:
    case 11:
    case 21:
    case 12:
    case 22:
    case 13:
    case 23:
    case 40:
    case 42:
    case 73:
    case 74:
    case 94:
    case 95:
    case 96:
    case 97:
        return true;
    default:
        return false;
    }
}

} // namespace

void DxfImport::onHatch(const DxfEntity& e, bool mpolygon) {
    const Common c = common(e);
    double elevation = 0;
    bool solid = false;
    std::vector<std::vector<P3>> rings;
    size_t i = 0;
    const size_t n = c.end;
    auto at = [&](size_t k) -> const TGIS_DxfPair& { return e.pairs[k]; };
    // Groups that belong to boundary path data.
    auto boundaryCode = [](int32_t code) {
        switch (code) {
        case 10:
        case 20:
        case 11:
        case 21:
        case 40:
        case 42:
        case 50:
        case 51:
        case 72:
        case 73:
        case 74:
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
        case 330:
            return true;
        default:
            return false;
        }
    };
    bool inPaths = false;
    while (i < n) {
        const TGIS_DxfPair& q = at(i);
        if (q.code == 92) {
            inPaths = true;
            const int32_t pathFlags = q.integer();
            ++i;
            std::vector<P3> ring;
            if (pathFlags & 2) {
                // Polyline path: 72 has-bulge, 73 closed, 93 count, then 10/20 (42) per vertex.
                struct V {
                    P3 p;
                    double bulge = 0;
                };
                std::vector<V> vs;
                while (i < n && boundaryCode(at(i).code)) {
                    const TGIS_DxfPair& r = at(i);
                    if (r.code == 10)
                        vs.push_back(V{P3{r.number, 0, elevation, 0}, 0});
                    else if (r.code == 20 && !vs.empty())
                        vs.back().p.Y = r.number;
                    else if (r.code == 42 && !vs.empty())
                        vs.back().bulge = r.number;
                    else if (r.code == 97)
                        break;
                    ++i;
                }
                for (size_t k = 0; k < vs.size(); ++k)
                    addBulge(ring, vs[k].p, vs[(k + 1) % vs.size()].p, vs[k].bulge);
            } else {
                // Edges: 72 type, then the groups of that edge.
                int edges = 0;
                while (i < n && boundaryCode(at(i).code) && at(i).code != 97) {
                    if (at(i).code != 72) {
                        ++i;
                        continue;
                    }
                    const int32_t type = at(i).integer();
                    ++i;
                    P3 a, b;
                    double r = 0, a0 = 0, a1 = 0;
                    bool ccw = true;
                    Nurbs spline;
                    std::vector<P3> fit;
                    P3 tangents[2];
                    bool hasTangent[2] = {false, false};
                    // A spline edge holds 97 itself (its fit point count), and 12/22, 13/23.
                    while (i < n &&
                           (type == 4 ? splineEdgeCode(at(i).code)
                                      : boundaryCode(at(i).code) && at(i).code != 72 && at(i).code != 97)) {
                        const TGIS_DxfPair& g = at(i);
                        if (type == 4) {
                            if (g.code == 10)
                                spline.control.push_back(P3{g.number, 0, elevation, 0});
                            else if (g.code == 20 && !spline.control.empty())
                                spline.control.back().Y = g.number;
                            else if (g.code == 42)
                                spline.weights.push_back(g.number);
                            else if (g.code == 40)
                                spline.knots.push_back(g.number);
                            else if (g.code == 94)
                                spline.degree = gisFitsInt32(g.number) ? int(g.number) : 0;
                            else if (g.code == 11)
                                fit.push_back(P3{g.number, 0, elevation, 0});
                            else if (g.code == 21 && !fit.empty())
                                fit.back().Y = g.number;
                            else if (g.code == 12 || g.code == 13)
                                tangents[g.code - 12].X = g.number, hasTangent[g.code - 12] = true;
                            else if (g.code == 22 || g.code == 23)
                                tangents[g.code - 22].Y = g.number, hasTangent[g.code - 22] = true;
                        } else if (g.code == 10) {
                            a.X = g.number;
                        } else if (g.code == 20) {
                            a.Y = g.number;
                        } else if (g.code == 11) {
                            b.X = g.number;
                        } else if (g.code == 21) {
                            b.Y = g.number;
                        } else if (g.code == 40) {
                            r = g.number;
                        } else if (g.code == 50) {
                            a0 = g.number;
                        } else if (g.code == 51) {
                            a1 = g.number;
                        } else if (g.code == 73) {
                            ccw = g.number != 0;
                        }
                        ++i;
                    }
                    a.Z = b.Z = elevation;
                    std::vector<P3> pts;
                    if (type == 1)
                        pts = {a, b};
                    else if (type == 2)
                        arcEdge(pts, a, P3{r, 0, 0, 0}, 1, a0, a1, ccw);
                    else if (type == 3)
                        arcEdge(pts, a, b, r, a0, a1, ccw);
                    else if (type == 4)
                        splinePoints(pts, std::move(spline), fit,
                                     hasTangent[0] ? std::optional(tangents[0]) : std::nullopt,
                                     hasTangent[1] ? std::optional(tangents[1]) : std::nullopt);
                    appendEdge(ring, pts, edges++);
                }
            }
            // The closing point is added with the shape; one within rounding of the first goes.
            if (ring.size() > 1 && nearPoint(ring.back(), ring.front()))
                ring.pop_back();
            // Source boundary objects.
            while (i < n && (at(i).code == 97 || at(i).code == 330))
                ++i;
            if (!ring.empty())
                rings.push_back(std::move(ring));
            continue;
        }
        if (!inPaths || !boundaryCode(q.code)) {
            if (q.code == 30)
                elevation = q.number;
            else if (q.code == (mpolygon ? 71 : 70))
                solid = (q.integer() & 1) != 0;
        }
        ++i;
    }
    const Mat T = objectMatrix(c.extrusion);
    TGIS_Shape* s = begin(solid || mpolygon ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc, false);
    bool first = true;
    for (const std::vector<P3>& ring : rings) {
        if (!first)
            s->AddPart();
        first = false;
        for (const P3& p : ring)
            s->AddPoint3D(T.apply(p));
        s->AddPoint3D(T.apply(ring.front()));
    }
    if (!mpolygon)
        L.putField(s, L.fieldSlots().P_TYPE, TGIS_Variant(6));
    finish(s, e, c, layerOf(c));
}

} // namespace dxfread
