/*
 * Describes an ellipsoid by its radii, flattening and squared eccentricity, converts between
 * geocentric metres and geodetic angles with it, and packs or unpacks angles written as degrees,
 * minutes and seconds in one number. SetEllipsoid derives everything through SetRadii, and both
 * Convert methods read only the equatorial radius and squared eccentricity, so an ellipsoid must
 * be set before converting. The angle routines are free functions that share no state with the
 * ellipsoid.
 */
#include "vgi/model/vgi_earth.h"

#include <cfloat>
#include <cmath>

namespace {

struct EllipsoidConstants {
    double a;
    double inverseFlattening; // 0: a sphere
    double b;                 // used when inverseFlattening is 0 and b differs from a
};

// Published semi-major axes and inverse flattenings (or semi-minor axes) of the named ellipsoids.
EllipsoidConstants constantsOf(ELLIPSOIDS e) {
    switch (e) {
    case ELLIPSOIDS::Perfect_Sphere:
        return {6370997.0, 0, 6370997.0};
    case ELLIPSOIDS::Airy:
        return {6377563.396, 299.3249646, 0};
    case ELLIPSOIDS::Austrailian_National:
        return {6378160.0, 298.25, 0};
    case ELLIPSOIDS::Bessell_1841:
        return {6377397.155, 299.1528128, 0};
    case ELLIPSOIDS::Bessel_1841_Nambia:
        return {6377483.865, 299.1528128, 0};
    case ELLIPSOIDS::Clarke_1866:
        return {6378206.4, 0, 6356583.8};
    case ELLIPSOIDS::Clarke_1880:
        return {6378249.145, 293.4663, 0};
    case ELLIPSOIDS::Everest:
        return {6377276.345, 300.8017, 0};
    case ELLIPSOIDS::Fischer_1960_Mercury:
        return {6378166.0, 298.3, 0};
    case ELLIPSOIDS::Fischer_1968:
        return {6378150.0, 298.3, 0};
    case ELLIPSOIDS::GRS_1967:
        return {6378160.0, 298.247167427, 0};
    case ELLIPSOIDS::GRS_1980:
        return {6378137.0, 298.257222101, 0};
    case ELLIPSOIDS::Helmert_1906:
        return {6378200.0, 298.3, 0};
    case ELLIPSOIDS::Hough:
        return {6378270.0, 297.0, 0};
    case ELLIPSOIDS::International:
        return {6378388.0, 297.0, 0};
    case ELLIPSOIDS::Krassovsky:
        return {6378245.0, 298.3, 0};
    case ELLIPSOIDS::Modified_Airy:
        return {6377340.189, 0, 6356034.446};
    case ELLIPSOIDS::Modified_Everest:
        return {6377304.063, 300.8017, 0};
    case ELLIPSOIDS::Modified_Fischer_1960:
        return {6378155.0, 298.3, 0};
    case ELLIPSOIDS::South_American_1969:
        return {6378160.0, 298.25, 0};
    case ELLIPSOIDS::Topex_Poseidon_Pathfinder_ITRF:
        return {6378136.3, 298.257, 0};
    case ELLIPSOIDS::WGS_60:
        return {6378165.0, 298.3, 0};
    case ELLIPSOIDS::WGS_66:
        return {6378145.0, 298.25, 0};
    case ELLIPSOIDS::WGS_72:
        return {6378135.0, 298.26, 0};
    case ELLIPSOIDS::WGS_84:
        return {6378137.0, 298.257223563, 0};
    case ELLIPSOIDS::Unknown:
    case ELLIPSOIDS::Custom:
        break;
    }
    // Unknown, Custom and any value outside the listed names end here with all zeros, which
    // SetEllipsoid turns into radius 0 and flattening 0.
    return {0, 0, 0};
}

} // namespace

void TEzEarth::SetEllipsoid(ELLIPSOIDS ellipsoid) {
    const EllipsoidConstants c = constantsOf(ellipsoid);
    // Clarke 1866 and Modified Airy give b instead, so f = (a - b) / a: for Clarke 1866,
    // (6378206.4 - 6356583.8) / 6378206.4 is about 0.00339. The a == 0 test keeps the all-zero
    // entry from dividing by zero.
    if (c.inverseFlattening != 0)
        SetRadii(c.a, 1.0 / c.inverseFlattening);
    else
        SetRadii(c.a, c.a == 0 ? 0 : (c.a - c.b) / c.a);
    // Set after SetRadii, which marks the model Custom; in the other order the named ellipsoid
    // would be lost.
    m_EllipsoidID = ellipsoid;
}

void TEzEarth::SetRadii(double equatorialRadius, double flattening) {
    m_EquatorialRadiusInMeters = equatorialRadius;
    m_Flattening = flattening;
    m_PolarRadiusInMeters = equatorialRadius * (1.0 - flattening);
    // f(2 - f) equals 1 - b^2/a^2; for WGS 84, f = 1/298.257223563 gives e2 of about 0.00669438.
    m_EccentricitySquared = flattening * (2.0 - flattening);
    m_EllipsoidID = ELLIPSOIDS::Custom;
}

void TEzEarth::Convert(const TEzEarthCoordinate& cartesian, TPolarCoordinate& polar) const {
    const double a = m_EquatorialRadiusInMeters;
    const double e2 = m_EccentricitySquared;
    const double x = cartesian.m_X_CoordinateInMeters;
    const double y = cartesian.m_Y_CoordinateInMeters;
    const double z = cartesian.m_Z_CoordinateInMeters;

    const double p = SquareRoot(x * x + y * y);
    // t stands for the tangent of the geodetic latitude; the start value z/p scaled by 1/(1 - e2)
    // is refined by the loop toward its fixed point.
    double t = z / p / (1.0 - e2);
    double t0 = t;
    bool converged = false;
    // At most 1024 steps, so a point that never settles ends the loop instead of spinning.
    for (int k = 0; k < 1024; ++k) {
        t0 = t;
        t = z / (p - a * e2 / SquareRoot((1.0 - e2) * t * t + 1.0));
        const double change = AbsoluteValue(t - t0);
        // The fixed point is often a one-ulp cycle: a change of a few ulp counts as converged.
        if (change <= 1e-21 || change <= 4 * DBL_EPSILON * std::fmax(1.0, AbsoluteValue(t))) {
            converged = true;
            break;
        }
    }
    // Without convergence, the last step is still accepted when it moved t by less than 1e-17;
    // otherwise the point reads as (0, 0, 0).
    if (!converged && !(AbsoluteValue(t - t0) < 1e-17)) {
        polar.SetAngles(0, 0, 0);
        return;
    }
    const double phi = ArcTangent(t);
    const double lambda = ArcTangentOfYOverX(y, x);
    // cos and sin of phi = atan(t), without calling them.
    const double cosPhi = 1.0 / SquareRoot(1.0 + t * t);
    const double sinPhi = t * cosPhi;
    const double n = a / SquareRoot(1.0 - e2 * sinPhi * sinPhi);
    // Below about 45 degrees (pi/4 is 0.7854) the height goes through cos phi, above it through
    // sin phi, so the divisor stays away from zero.
    const double h = AbsoluteValue(phi) < 0.7854 ? p / cosPhi - n : z / sinPhi - n + e2 * n;
    polar.SetAngles(ConvertRadiansToDegrees(phi), ConvertRadiansToDegrees(lambda), h);
}

void TEzEarth::Convert(const TPolarCoordinate& polar, TEzEarthCoordinate& cartesian) const {
    const double a = m_EquatorialRadiusInMeters;
    const double e2 = m_EccentricitySquared;
    const double phi = polar.m_UpDownAngleInDegrees;
    const double lambda = polar.m_LeftRightAngleInDegrees;
    const double h = polar.m_DistanceFromSurfaceInMeters;
    const double sinPhi = Sine(phi);
    const double cosPhi = Cosine(phi);
    // n is the radius of curvature in the prime vertical at the point's latitude.
    const double n = a / SquareRoot(1.0 - e2 * sinPhi * sinPhi);
    cartesian.SetXYZ((n + h) * cosPhi * Cosine(lambda), (n + h) * cosPhi * Sine(lambda),
                     (n * (1.0 - e2) + h) * sinPhi);
}

void ConvertDecimalDegreesToDegreesMinutesSeconds(double v, double& degrees, double& minutes,
                                                  double& seconds) {
    // trunc keeps the sign on the degrees and the fraction is made positive, so -48.5 gives
    // degrees -48, minutes 30 and seconds 0.
    degrees = std::trunc(v);
    double f = v - degrees;
    if (v < 0)
        f = -f;
    const double m = f * 60.0;
    minutes = std::trunc(m);
    seconds = (m - minutes) * 60.0;
}

double Degrees2SMS(double v) {
    double degrees = 0, minutes = 0, seconds = 0;
    ConvertDecimalDegreesToDegreesMinutesSeconds(v, degrees, minutes, seconds);
    // 48.5 degrees packs as 48*10000 + 30*100 + 0 = 483000.
    return degrees * 10000.0 + minutes * 100.0 + seconds;
}

double SMS2Radian(double v) {
    // 483015.5 splits as d = 48, m = 30, s = 15 and q = 0.5, giving 48.5 + 15.5/3600 degrees
    // before the change to radians.
    const double d = std::trunc(v / 10000.0);
    double r = v - d * 10000.0;
    const double m = std::trunc(r / 100.0);
    r = r - m * 100.0;
    const double s = std::trunc(r);
    const double q = r - s;
    return (d + m / 60.0 + s / 3600.0 + q / 3600.0) * Pi / 180.0;
}

// The integer part of a digit group taken from a decimal value: a product a few ulp below an integer
// (49.0029 - 49 gives 0.00289999...) counts as that integer, as its decimal digits say.
static double decimalDigits(double v) {
    const double nearest = std::round(v);
    return std::fabs(v - nearest) < 1e-8 ? nearest : std::trunc(v);
}

double SPMS2Radian(double v) {
    const double d = std::trunc(v);
    // 48.153012 gives d = 48, m = 15, s = 30 and q of about 0.12, which the sum divides by
    // 1000000.
    const double m = decimalDigits((v - d) * 100.0);
    const double s = decimalDigits((v - d - m / 100.0) * 10000.0);
    const double q = (v - d - m / 100.0 - s / 10000.0) * 10000.0;
    return (d + m / 100.0 + s / 10000.0 + q / 1000000.0) * Pi / 180.0;
}
