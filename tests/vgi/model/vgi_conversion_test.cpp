/*
 * Checks the conversions between JTSK and WGS coordinates through the shared vgiConversion state.
 * The first conversion creates the transformation and later ones reuse it;
 * vgiConversionModuleStart drops it, and a host can install its own. It then checks worked
 * examples, RAD2JTSK's reading of its two inputs, and points that cannot be converted, which keep
 * their values and leave pVysledok false. The fixture resets the state before and after each test,
 * so no test sees another's transformation.
 */
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_earth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double degree = Pi / 180.0;

class VgiConversion : public ::testing::Test {
protected:
    void SetUp() override { vgiConversionModuleStart(); }
    void TearDown() override { vgiConversionModuleStart(); }
};

TEST_F(VgiConversion, FirstConversionCreatesTheSharedTransformation) {
    // Before any conversion, nothing is initialized and no transformation exists.
    EXPECT_FALSE(vgiConversion.pInitialize);
    EXPECT_EQ(vgiConversion.prepocetJTSK, nullptr);
    double x = 400000.5, y = 1200000.5;
    JTSK2WGS(x, y);
    ASSERT_NE(vgiConversion.prepocetJTSK, nullptr);
    EXPECT_TRUE(vgiConversion.pInitialize);
    EXPECT_TRUE(vgiConversion.pVysledok);
    EXPECT_NE(vgiConversion.pCart, nullptr);
    const TVastorTransformacia* first = vgiConversion.prepocetJTSK.get();
    // A second conversion reuses the first one's transformation.
    JTSK2RAD(x = 400000.5, y = 1200000.5);
    EXPECT_EQ(vgiConversion.prepocetJTSK.get(), first);

    // The reset drops the transformation and the polar helper.
    vgiConversionModuleStart();
    EXPECT_FALSE(vgiConversion.pInitialize);
    EXPECT_EQ(vgiConversion.prepocetJTSK, nullptr);
    EXPECT_EQ(vgiConversion.pPolar, nullptr);
}

TEST_F(VgiConversion, HostCanInstallItsOwnTransformation) {
    TVastorTransformacia& created = vgiCreateTransformation();
    // A second call returns the same object; installing replaces it, and conversions then use the
    // installed one.
    EXPECT_EQ(&vgiCreateTransformation(), &created);
    auto own = std::make_unique<TVastorTransformacia>();
    const TVastorTransformacia* ownPtr = own.get();
    vgiInstallTransformation(std::move(own));
    double x = 300000, y = 1250000;
    JTSK2RAD(x, y);
    EXPECT_EQ(vgiConversion.prepocetJTSK.get(), ownPtr);
    EXPECT_TRUE(vgiConversion.pVysledok);
}

// Both signs give the published packed angles and decimal degrees, within 0.05 m.
TEST_F(VgiConversion, WorkedExamples) {
    // Negative inputs give the same results as positive ones.
    for (double sign : {-1.0, 1.0}) {
        double x = sign * 400000.5, y = sign * 1200000.5;
        JTSK2WGS(x, y);
        EXPECT_TRUE(vgiConversion.pVysledok);
        EXPECT_NEAR(x, 490010.6067, 0.0016); // 0.05 m in seconds of latitude
        EXPECT_NEAR(y, 192132.9814, 0.0025); // and of longitude
        x = sign * 400000.5, y = sign * 1200000.5;
        JTSK2RAD(x, y);
        // The tolerance is 0.05 m divided by about 111200 m per degree of latitude and 73000 m per
        // degree of longitude at this latitude.
        EXPECT_NEAR(x, 49.0029463, 0.05 / 111200);
        EXPECT_NEAR(y, 19.3591615, 0.05 / 73000);
    }
}

TEST_F(VgiConversion, RAD2JTSKChoosesItsReadingByMagnitude) {
    struct Case {
        double x, y;
        bool packed;
        bool found;
    } const cases[] = {
        {490010.61, 192132.98, true, true}, // X latitude, Y longitude, packed
        {19.3591, 49.0029, false, true},    // Y latitude, X longitude, decimal
        {99.99, 49.0, false, false},        // both below 100: decimal, latitude 49, longitude 99.99
        {50, 150, true, false},             // |Y| not below 100: both packed
        {-19.3591, -49.0029, false, false}, // read as a southern, western position
    };
    for (const Case& c : cases) {
        double x = c.x, y = c.y;
        RAD2JTSK(x, y);
        EXPECT_EQ(vgiConversion.pVysledok, c.found) << c.x << " " << c.y;
        TPolarCoordinate polar;
        // The expected point follows the same path: packed input as latitude X and longitude Y,
        // decimal input with the two swapped. If the transformation fails, the expected point
        // stays (X, Y, 0), the input itself.
        if (c.packed)
            polar.SetAngles(SMS2Radian(c.x), SMS2Radian(c.y), 0);
        else
            polar.SetAngles(SPMS2Radian(c.y), SPMS2Radian(c.x), 0);
        TVastorTransformacia t;
        TEzEarthCoordinate expected(c.x, c.y, 0);
        if (t.TransformaciaWGS2JTSK(polar, expected))
            expected.SetPositive();
        // Exact equality, since the expected value goes through the same transformation and
        // SetPositive.
        EXPECT_EQ(x, expected.GetX()) << c.x << " " << c.y;
        EXPECT_EQ(y, expected.GetY()) << c.x << " " << c.y;
    }
    double x = 490010.61, y = 192132.98; // the worked example, rounded to 0.01"
    RAD2JTSK(x, y);
    // Rounding the seconds to 0.01 allows half a metre either way.
    EXPECT_NEAR(x, 400000.5, 0.5);
    EXPECT_NEAR(y, 1200000.5, 0.5);
}

TEST_F(VgiConversion, UnconvertedPointsKeepTheirValues) {
    double x = 400000.5, y = 1200000.5;
    JTSK2WGS(x, y);
    ASSERT_TRUE(vgiConversion.pVysledok);
    for (auto convert : {&JTSK2WGS, &JTSK2RAD}) {
        // This point lies outside the grid: both functions fail and leave it as it was.
        x = 700000, y = 1200000;
        convert(x, y);
        EXPECT_FALSE(vgiConversion.pVysledok);
        EXPECT_EQ(x, 700000);
        EXPECT_EQ(y, 1200000);
    }
    x = 510000, y = 190000; // packed, north of the grid
    RAD2JTSK(x, y);
    EXPECT_FALSE(vgiConversion.pVysledok);
    EXPECT_EQ(x, 510000);

    // WGS2JTSK reads (X, Y, 0) as a geocentric point: always on the equator, never converted.
    const TEzEarth earth(ELLIPSOIDS::WGS_84);
    TPolarCoordinate slovakia;
    slovakia.SetAngles(49 * degree, 19.36 * degree, 0);
    TEzEarthCoordinate geocentric;
    earth.Convert(slovakia, geocentric);
    const double gx = geocentric.GetX(), gy = geocentric.GetY();
    x = gx, y = gy;
    WGS2JTSK(x, y);
    EXPECT_FALSE(vgiConversion.pVysledok);
    EXPECT_EQ(x, gx);
    EXPECT_EQ(y, gy);
    x = 49.0, y = 19.36;
    WGS2JTSK(x, y);
    EXPECT_FALSE(vgiConversion.pVysledok);
    EXPECT_EQ(x, 49.0);
}

} // namespace
