#pragma once
// A geocentric position in metres. The transformation also keeps plane S-JTSK coordinates and grid
// angles in these objects (X, Y and Z = 0).

class TEzEarthCoordinate {
public:
    double m_X_CoordinateInMeters = 0;
    double m_Y_CoordinateInMeters = 0;
    double m_Z_CoordinateInMeters = 0;

    TEzEarthCoordinate() = default;
    TEzEarthCoordinate(double x, double y, double z)
        : m_X_CoordinateInMeters(x), m_Y_CoordinateInMeters(y), m_Z_CoordinateInMeters(z) {}
    TEzEarthCoordinate(const TEzEarthCoordinate& source) = default;
    TEzEarthCoordinate& operator=(const TEzEarthCoordinate& source) = default;

    void Copy(const TEzEarthCoordinate& source) { *this = source; }
    void Get(double& x, double& y, double& z) const;
    double GetX() const { return m_X_CoordinateInMeters; }
    double GetY() const { return m_Y_CoordinateInMeters; }
    double GetZ() const { return m_Z_CoordinateInMeters; }

    void SetXYZ(double x, double y, double z);
    void SetX(double v) { m_X_CoordinateInMeters = v; }
    void SetY(double v) { m_Y_CoordinateInMeters = v; }
    void SetZ(double v) { m_Z_CoordinateInMeters = v; }

    // X and Y to their absolute values, or to minus them; Z is left alone.
    void SetPositive();
    void SetNegative();
};
