#pragma once
// A geodetic position: latitude, longitude and height above the ellipsoid. The angle fields carry
// whatever unit their last writer used (TEzEarth::Convert writes degrees and reads radians); no
// setter converts units.

class TPolarCoordinate {
public:
    double m_UpDownAngleInDegrees = 0;        // latitude
    double m_LeftRightAngleInDegrees = 0;     // longitude
    double m_DistanceFromSurfaceInMeters = 0; // height above the ellipsoid

    TPolarCoordinate() = default;
    TPolarCoordinate(const TPolarCoordinate& source) = default;
    TPolarCoordinate& operator=(const TPolarCoordinate& source) = default;

    void Copy(const TPolarCoordinate& source) { *this = source; }
    void Get(double& upDownAngle, double& leftRightAngle, double& distance) const;

    double GetUpDownAngleInDegrees() const { return m_UpDownAngleInDegrees; }
    double GetLeftRightAngleInDegrees() const { return m_LeftRightAngleInDegrees; }
    double GetDistanceFromSurfaceInMeters() const { return m_DistanceFromSurfaceInMeters; }

    void SetAngles(double upDownAngle, double leftRightAngle, double distance);
    void SetUpDownAngleInDegrees(double v) { m_UpDownAngleInDegrees = v; }
    void SetLeftRightAngleInDegrees(double v) { m_LeftRightAngleInDegrees = v; }
    void SetDistanceFromSurfaceInMeters(double v) { m_DistanceFromSurfaceInMeters = v; }
};
