/*
 * Planar helpers built on Euclidean distance and atan2 direction. UrciStredAUhol turns a segment
 * into its midpoint and a whole-degree rotation, and urciKresliaciKluc uses it only when the
 * drawing key maps to a symbol. The other two functions map text reference codes and alignment
 * pairs onto the label positions of a one-member bit set.
 */
#include "vgi/model/vgi_geometry.h"

#include <cmath>
#include <numbers>

namespace vgi {

double dist2D(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double dist2D(const TGIS_Point3D& a, const TGIS_Point3D& b) {
    return dist2D(a.X, a.Y, b.X, b.Y);
}

double angle2D(const TGIS_Point3D& p1, const TGIS_Point3D& p2) {
    return std::atan2(p2.Y - p1.Y, p2.X - p1.X);
}

double Sign(double A) {
    if (A > 0)
        return 1.0;
    if (A < 0)
        return -1.0;
    return 0.0;
}

void UrciStredAUhol(const TGIS_Point3D& A1, const TGIS_Point3D& A2, TGIS_Point3D& S, int32_t& Otoc) {
    // nearbyint follows the current rounding mode, which is to-nearest-even by default. For
    // example, A1 (0,0) and A2 (1,1) give pi/4, which becomes 45, and A2 (-1,0) gives 180.
    const double degrees = std::nearbyint(angle2D(A1, A2) * 180.0 / std::numbers::pi);
    // A NaN coordinate makes the degrees NaN, and converting that to int32_t would be undefined,
    // so it becomes 0.
    Otoc = std::isfinite(degrees) ? int32_t(degrees) : 0;
    S.X = (A1.X + A2.X) / 2;
    S.Y = (A1.Y + A2.Y) / 2;
    S.Z = 0;
}

void urciKresliaciKluc(const TGIS_Point3D& A1, const TGIS_Point3D& A2, bool& VytvorZnak, int32_t& Znak,
                       int32_t cKresliaciKluc, int32_t /*cPovodBodu*/, TGIS_Point3D& Stred,
                       int32_t& Otocenie) {
    // Outputs are reset first, so an unlisted key leaves no symbol and leaves Stred and Otocenie
    // untouched.
    VytvorZnak = false;
    Znak = -1;
    int32_t symbol = -1;
    switch (cKresliaciKluc) {
    case 60:
    case 61:
    case 62:
        symbol = 23;
        break;
    case 460:
    case 461:
    case 462:
    case 467:
        symbol = 434;
        break;
    default:
        return;
    }
    UrciStredAUhol(A1, A2, Stred, Otocenie);
    VytvorZnak = true;
    Znak = symbol;
}

TGIS_LabelPosition UrciVztaznyBodVGI(int32_t vztaznybod) {
    using P = TGIS_LabelPosition;
    switch (vztaznybod) {
    case 1:
        return P::UpLeft;
    case 2:
        return P::DownLeft;
    case 3:
        return P::MiddleLeft;
    case 4:
        return P::UpCenter;
    case 5:
        return P::DownCenter;
    case 6:
        return P::MiddleCenter;
    case 7:
        return P::UpRight;
    case 8:
        return P::DownRight;
    case 9:
        return P::MiddleRight;
    default:
        return P::Undefined;
    }
}

TLabelPositionSet _get_positions(int32_t hpos, int32_t vpos) {
    using P = TGIS_LabelPosition;
    // Columns: vpos 0 or 2, vpos 1, vpos 3.
    P row[3] = {P::UpLeft, P::UpLeft, P::UpLeft};
    // hpos selects a row of three positions, and the vpos tests below pick a column from it. For
    // example, hpos 1 with vpos 3 gives DownCenter. Any unlisted hpos leaves the row all UpLeft.
    switch (hpos) {
    case 0:
    case 3:
    case 5:
        row[0] = P::MiddleRight, row[1] = P::UpRight, row[2] = P::DownRight;
        break;
    case 1:
    case 4:
        row[0] = P::MiddleCenter, row[1] = P::UpCenter, row[2] = P::DownCenter;
        break;
    case 2:
        row[0] = P::MiddleLeft, row[1] = P::UpLeft, row[2] = P::DownLeft;
        break;
    default:
        break;
    }
    P position = P::UpLeft;
    if (vpos == 0 || vpos == 2)
        position = row[0];
    else if (vpos == 1)
        position = row[1];
    else if (vpos == 3)
        position = row[2];
    TLabelPositionSet set;
    // The bit index is the enum's value, and std::bitset::set throws std::out_of_range for an
    // index of 11 or more.
    set.set(size_t(position));
    return set;
}

} // namespace vgi
