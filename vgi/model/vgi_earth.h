#pragma once
// Earth model on an ellipsoid: geocentric <-> geodetic conversion, and the angle routines that
// read and write angles packed as degrees, minutes and seconds in one number (DDDMMSS.sss).
#include "vgi/model/vgi_earth_coordinate.h"
#include "vgi/model/vgi_polar_coordinate.h"

#include <cmath>

enum class ELLIPSOIDS {
    Unknown,
    Perfect_Sphere,
    Airy,
    Austrailian_National,
    Bessell_1841,
    Bessel_1841_Nambia,
    Clarke_1866,
    Clarke_1880,
    Everest,
    Fischer_1960_Mercury,
    Fischer_1968,
    GRS_1967,
    GRS_1980,
    Helmert_1906,
    Hough,
    International,
    Krassovsky,
    Modified_Airy,
    Modified_Everest,
    Modified_Fischer_1960,
    South_American_1969,
    Topex_Poseidon_Pathfinder_ITRF,
    WGS_60,
    WGS_66,
    WGS_72,
    WGS_84,
    Custom,
};

class TEzEarth {
public:
    double m_PolarRadiusInMeters = 0;
    double m_EquatorialRadiusInMeters = 0;
    double m_Flattening = 0;
    double m_EccentricitySquared = 0;
    ELLIPSOIDS m_EllipsoidID = ELLIPSOIDS::Unknown;

    TEzEarth() = default;
    explicit TEzEarth(ELLIPSOIDS ellipsoid) { SetEllipsoid(ellipsoid); }

    // The published constants of the named ellipsoid. Unknown and Custom get a = 0 (a custom
    // model sets SetRadii itself).
    void SetEllipsoid(ELLIPSOIDS ellipsoid);
    void SetRadii(double equatorialRadius, double flattening);

    // Geocentric to geodetic: the latitude and longitude are written in degrees, the height in metres.
    // A point whose iteration does not settle gives (0, 0, 0).
    void Convert(const TEzEarthCoordinate& cartesian, TPolarCoordinate& polar) const;
    // Geodetic to geocentric: the latitude and longitude are read as radians.
    void Convert(const TPolarCoordinate& polar, TEzEarthCoordinate& cartesian) const;
};

inline constexpr double Pi = 3.141592653589793;

inline double AbsoluteValue(double v) {
    return std::fabs(v);
}
inline double ArcTangent(double v) {
    return std::atan(v);
}
inline double ArcTangentOfYOverX(double y, double x) {
    return std::atan2(y, x);
} // -pi..pi
inline double Cosine(double v) {
    return std::cos(v);
}
inline double Sine(double v) {
    return std::sin(v);
}
inline double SquareRoot(double v) {
    return std::sqrt(v);
}
inline double ConvertRadiansToDegrees(double r) {
    return r * 180.0 / Pi;
}

void ConvertDecimalDegreesToDegreesMinutesSeconds(double v, double& degrees, double& minutes,
                                                  double& seconds);
// Decimal degrees to DDDMMSS.sss; for a negative angle only the degrees carry the sign.
double Degrees2SMS(double v);
// DDDMMSS.sss to radians.
double SMS2Radian(double v);
// DDD.dddd... to radians: the first four decimals are fractions of a degree, the rest is divided by
// a further 100 (48.153012 reads as 48.15300012 degrees).
double SPMS2Radian(double v);
