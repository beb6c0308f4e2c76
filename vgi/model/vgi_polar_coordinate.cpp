/*
 * Reads out and writes all three fields of a geodetic position at once; both copy the values as
 * given, so the caller's unit stays.
 */
#include "vgi/model/vgi_polar_coordinate.h"

void TPolarCoordinate::Get(double& upDownAngle, double& leftRightAngle, double& distance) const {
    upDownAngle = m_UpDownAngleInDegrees;
    leftRightAngle = m_LeftRightAngleInDegrees;
    distance = m_DistanceFromSurfaceInMeters;
}

void TPolarCoordinate::SetAngles(double upDownAngle, double leftRightAngle, double distance) {
    m_UpDownAngleInDegrees = upDownAngle;
    m_LeftRightAngleInDegrees = leftRightAngle;
    m_DistanceFromSurfaceInMeters = distance;
}
