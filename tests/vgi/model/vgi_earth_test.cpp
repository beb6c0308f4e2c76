/*
 * Checks the packed angle helpers, the sign and copy behaviour of the coordinate types, and
 * TEzEarth's conversion between geocentric X, Y, Z and geodetic latitude, longitude and height.
 * Exact cases come first, then a 100000-point round trip over a fixed box, then a two-way
 * comparison with PROJ's cct that is skipped when cct is missing.
 */
#include "vgi/model/vgi_earth.h"
#include "vgi_transformacia_proj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double degree = Pi / 180.0;

// The packed value is degrees * 10000 + minutes * 100 + seconds, with the sign only on the
// degrees: -17.1234 splits into -17°, 7', 24.24", giving -170000 + 700 + 24.24 = -169275.76.
TEST(VgiEarthAngles, Degrees2SMSPacksDegreesMinutesSeconds) {
    struct Case {
        double degrees;
        double packed;
    } const cases[] = {
        {48.5, 483000}, {17.1234, 170724.24},       {-17.1234, -169275.76}, // sign on the degrees only
        {0.0, 0.0},     {49.0029463, 490010.60668}, {19.3591615, 192132.9814},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Degrees2SMS(c.degrees), c.packed, 1e-6) << c.degrees;

    double d = 0, m = 0, s = 0;
    ConvertDecimalDegreesToDegreesMinutesSeconds(-17.1234, d, m, s);
    EXPECT_EQ(d, -17);
    EXPECT_EQ(m, 7);
    // Minutes and seconds stay positive here too, matching the packed form above.
    EXPECT_NEAR(s, 24.24, 1e-9);
}

TEST(VgiEarthAngles, SMS2RadianReadsPackedAngles) {
    // 0.8464846872172498 is 48.5 * Pi / 180.
    EXPECT_DOUBLE_EQ(SMS2Radian(483000), 0.8464846872172498);
    EXPECT_DOUBLE_EQ(SMS2Radian(-483000), -48.5 * degree);
    EXPECT_NEAR(SMS2Radian(483015.5), (48 + 30 / 60.0 + 15.5 / 3600.0) * degree, 1e-15);
    EXPECT_NEAR(SMS2Radian(Degrees2SMS(19.3591615)), 19.3591615 * degree, 1e-14);
}

// From the cases, the first four decimals stay and the digits after them move two places lower:
// 48.153012 becomes 48.15300012, while 49.0029 has nothing past the fourth decimal and is
// unchanged.
TEST(VgiEarthAngles, SPMS2RadianKeepsItsDocumentedRule) {
    struct Case {
        double value;
        double degrees;
    } const cases[] = {
        {48.5, 48.5}, {48.153012, 48.15300012}, {19.3591615, 19.359100615}, {49.0029, 49.0029}};
    for (const Case& c : cases)
        EXPECT_NEAR(SPMS2Radian(c.value), c.degrees * degree, 1e-14) << c.value;
}

// SetNegative and SetPositive change the sign of X and Y; Z keeps its value in both directions.
TEST(VgiEarthCoordinate, SignHelpersLeaveZAlone) {
    TEzEarthCoordinate p(300000, -1200000, 5);
    p.SetNegative();
    EXPECT_EQ(p.GetX(), -300000);
    EXPECT_EQ(p.GetY(), -1200000);
    EXPECT_EQ(p.GetZ(), 5);
    p.SetPositive();
    EXPECT_EQ(p.GetX(), 300000);
    EXPECT_EQ(p.GetY(), 1200000);
    EXPECT_EQ(p.GetZ(), 5);

    TPolarCoordinate polar;
    polar.SetAngles(1, 2, 3);
    TPolarCoordinate copy(polar);
    double a = 0, b = 0, c = 0;
    copy.Get(a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
}

TEST(VgiEarth, Wgs84Constants) {
    const TEzEarth earth(ELLIPSOIDS::WGS_84);
    EXPECT_EQ(earth.m_EquatorialRadiusInMeters, 6378137.0);
    // The polar radius is a * (1 - f), and the eccentricity squared is f * (2 - f).
    EXPECT_DOUBLE_EQ(earth.m_Flattening, 1 / 298.257223563);
    EXPECT_NEAR(earth.m_PolarRadiusInMeters, 6356752.314245, 1e-6);
    EXPECT_NEAR(earth.m_EccentricitySquared, 0.00669437999014, 1e-14);
    EXPECT_EQ(earth.m_EllipsoidID, ELLIPSOIDS::WGS_84);
    EXPECT_EQ(TEzEarth(ELLIPSOIDS::Bessell_1841).m_EquatorialRadiusInMeters, 6377397.155);
}

TEST(VgiEarth, EquatorAndOrigin) {
    const TEzEarth earth(ELLIPSOIDS::WGS_84);
    TPolarCoordinate polar;
    earth.Convert(TEzEarthCoordinate(4000000, 3000000, 0), polar); // Z = 0 converges at once
    EXPECT_EQ(polar.GetUpDownAngleInDegrees(), 0);
    EXPECT_DOUBLE_EQ(polar.GetLeftRightAngleInDegrees(), std::atan2(3000000, 4000000) / degree);
    // With Z = 0 the height is the horizontal distance minus the equatorial radius: hypot(4e6,
    // 3e6) = 5e6, so the height is 5000000 - 6378137.
    EXPECT_NEAR(polar.GetDistanceFromSurfaceInMeters(), 5000000 - 6378137.0, 1e-6);

    TEzEarthCoordinate cart(1, 2, 3);
    // A default TPolarCoordinate lies at zero latitude, longitude and height, so it maps to (a, 0,
    // 0).
    earth.Convert(TPolarCoordinate(), cart);
    EXPECT_EQ(cart.GetX(), 6378137.0);
    EXPECT_EQ(cart.GetY(), 0);
    EXPECT_EQ(cart.GetZ(), 0);
}

// This point's iteration ends in a one-ulp cycle; it used to come out as (0, 0, 0).
TEST(VgiEarth, OneUlpCycleCountsAsConverged) {
    const TEzEarth earth(ELLIPSOIDS::WGS_84);
    TPolarCoordinate polar;
    earth.Convert(TEzEarthCoordinate(4035002.561113498, 1546121.9866827398, 4675634.3776871795), polar);
    EXPECT_NEAR(polar.GetUpDownAngleInDegrees(), 47.4485905173, 1e-9);
    EXPECT_NEAR(polar.GetLeftRightAngleInDegrees(), 20.9657057734, 1e-9);
    EXPECT_NEAR(polar.GetDistanceFromSurfaceInMeters(), 0, 1e-3);

    // No point over Slovakia may fall back to (0, 0, 0); the round trip returns to the start.
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> lat(47.0, 50.5), lon(16.0, 23.5), h(-100.0, 3000.0);
    for (int k = 0; k < 100000; ++k) {
        TPolarCoordinate start;
        start.SetAngles(lat(random) * degree, lon(random) * degree, h(random));
        TEzEarthCoordinate cart;
        earth.Convert(start, cart);
        earth.Convert(cart, polar);
        // start was filled in radians, so its getter is divided by degree to compare with
        // Convert's output, which is read in degrees.
        ASSERT_NEAR(polar.GetUpDownAngleInDegrees(), start.GetUpDownAngleInDegrees() / degree, 1e-10) << k;
        ASSERT_NEAR(polar.GetLeftRightAngleInDegrees(), start.GetLeftRightAngleInDegrees() / degree, 1e-10);
        ASSERT_NEAR(polar.GetDistanceFromSurfaceInMeters(), start.GetDistanceFromSurfaceInMeters(), 1e-6);
    }
}

// Convert in both directions against PROJ's geocentric conversion on the WGS-84 ellipsoid.
TEST(VgiEarth, ConvertAgreesWithCct) {
    const QString cct = findTool("cct");
    if (cct.isEmpty())
        GTEST_SKIP() << "cct (proj-bin) is not installed";
    struct Case {
        double lat, lon, h;
    } const cases[] = {
        {48.5, 17.1234, 0},
        {49.0029463, 19.3591615, -0.26},
        {47.4706513, 16.5582, 150},
        {49.9355841, 23.13, 2650},
        {0, 0, 0},
        {-33.9, 151.2, 45},
        {89.5, -120, 10},
        {-70, 45, 3000},
        {45, 90, -50},
        {10, 200 - 360.0, 1e4},
    };
    QByteArray geodetic, geocentric;
    const TEzEarth earth(ELLIPSOIDS::WGS_84);
    std::vector<TEzEarthCoordinate> ours;
    for (const Case& c : cases) {
        // cct reads longitude, latitude, height and time; 17 significant digits carry each double
        // through text unchanged.
        geodetic += QByteArray::number(c.lon, 'g', 17) + ' ' + QByteArray::number(c.lat, 'g', 17) + ' ' +
                    QByteArray::number(c.h, 'g', 17) + " 0\n";
        TPolarCoordinate p;
        p.SetAngles(c.lat * degree, c.lon * degree, c.h);
        TEzEarthCoordinate cart;
        earth.Convert(p, cart);
        ours.push_back(cart);
    }
    // -d 6 prints millimetre-level digits, which is enough for the 1e-3 m tolerance below.
    const auto forward = runNumbers(cct, {"-d", "6", "+proj=cart", "+ellps=WGS84"}, geodetic);
    ASSERT_TRUE(forward && forward->size() == std::size(cases));
    for (size_t k = 0; k < ours.size(); ++k) {
        EXPECT_NEAR(ours[k].GetX(), (*forward)[k][0], 1e-3) << k;
        EXPECT_NEAR(ours[k].GetY(), (*forward)[k][1], 1e-3) << k;
        EXPECT_NEAR(ours[k].GetZ(), (*forward)[k][2], 1e-3) << k;
        // PROJ's own forward output becomes the inverse input, so that both sides start from the
        // same geocentric values.
        geocentric += QByteArray::number((*forward)[k][0], 'f', 6) + ' ' +
                      QByteArray::number((*forward)[k][1], 'f', 6) + ' ' +
                      QByteArray::number((*forward)[k][2], 'f', 6) + " 0\n";
    }
    const auto inverse = runNumbers(cct, {"-I", "-d", "12", "+proj=cart", "+ellps=WGS84"}, geocentric);
    ASSERT_TRUE(inverse && inverse->size() == std::size(cases));
    for (size_t k = 0; k < ours.size(); ++k) {
        TPolarCoordinate polar;
        // The forward values are used instead of ours, matching the input that cct -I received.
        earth.Convert(TEzEarthCoordinate((*forward)[k][0], (*forward)[k][1], (*forward)[k][2]), polar);
        // cct's output order is longitude, latitude, height, so column 1 is the latitude.
        EXPECT_NEAR(polar.GetUpDownAngleInDegrees(), (*inverse)[k][1], 1e-10) << k;
        EXPECT_NEAR(polar.GetLeftRightAngleInDegrees(), (*inverse)[k][0], 1e-10) << k;
        EXPECT_NEAR(polar.GetDistanceFromSurfaceInMeters(), (*inverse)[k][2], 1e-3) << k;
    }
}

} // namespace
