/*
 * Copies the three stored values out and in, and forces X and Y to one sign; no method checks or
 * converts units.
 */
#include "vgi/model/vgi_earth_coordinate.h"

#include <cmath>

void TEzEarthCoordinate::Get(double& x, double& y, double& z) const {
    x = m_X_CoordinateInMeters;
    y = m_Y_CoordinateInMeters;
    z = m_Z_CoordinateInMeters;
}

void TEzEarthCoordinate::SetXYZ(double x, double y, double z) {
    m_X_CoordinateInMeters = x;
    m_Y_CoordinateInMeters = y;
    m_Z_CoordinateInMeters = z;
}

void TEzEarthCoordinate::SetPositive() {
    m_X_CoordinateInMeters = std::fabs(m_X_CoordinateInMeters);
    m_Y_CoordinateInMeters = std::fabs(m_Y_CoordinateInMeters);
}

void TEzEarthCoordinate::SetNegative() {
    // Negating the absolute value means a value already negative stays negative: 5 and -5 both
    // become -5.
    m_X_CoordinateInMeters = -std::fabs(m_X_CoordinateInMeters);
    m_Y_CoordinateInMeters = -std::fabs(m_Y_CoordinateInMeters);
}
