#pragma once
// The four in-place conversions between S-JTSK and WGS-84 that the exporters call, over one shared
// transformation. Each takes two doubles by reference and overwrites them with the result, or leaves
// them as they were when the point was not converted (pVysledok then tells false).
#include "vgi/model/vgi_earth_coordinate.h"
#include "vgi/model/vgi_polar_coordinate.h"
#include "vgi/model/vgi_transformacia.h"

#include <memory>

// Module globals of the conversion entry points. No locks: conversions run on the exporting
// thread, one at a time.
struct VgiConversionState {
    std::unique_ptr<TVastorTransformacia> prepocetJTSK; // the shared transformation
    bool pInitialize = false;                           // the work objects exist
    // Work objects; they live as long as prepocetJTSK. pCart is created and not otherwise used.
    std::unique_ptr<TEzEarthCoordinate> pCart, pJTSK, pWGS;
    std::unique_ptr<TPolarCoordinate> pPolar;
    bool pVysledok = false; // result of the last conversion that reached the transformation
};

extern VgiConversionState vgiConversion;

// Module start: pInitialize false, prepocetJTSK empty, work objects freed. The VGI model's start
// calls it once per process; tests call it to begin from the start state.
void vgiConversionModuleStart();
// Module end: the transformation and its work objects live until the process ends.
void vgiConversionModuleEnd();

// Creates the shared transformation with the built-in grid when it does not exist yet, and returns it.
TVastorTransformacia& vgiCreateTransformation();
// Installs a transformation made by the host (or none); the work objects are made anew on next use.
void vgiInstallTransformation(std::unique_ptr<TVastorTransformacia> transformation);

// Creates the shared transformation when it is missing, then the work objects.
void WGSinitialize();

// S-JTSK (either sign) to WGS-84: X = latitude, Y = longitude, packed DDMMSS.sss, non-negative.
void JTSK2WGS(double& X, double& Y);
// S-JTSK (either sign) to WGS-84: X = latitude, Y = longitude in decimal degrees, non-negative.
void JTSK2RAD(double& X, double& Y);
// (X, Y, 0) as a geocentric WGS-84 point to absolute S-JTSK X, Y.
void WGS2JTSK(double& X, double& Y);
// WGS-84 angles to absolute S-JTSK X, Y: both below 100 in absolute value are Y = latitude and
// X = longitude read by SPMS2Radian; otherwise X = latitude and Y = longitude packed DDMMSS.sss.
void RAD2JTSK(double& X, double& Y);
