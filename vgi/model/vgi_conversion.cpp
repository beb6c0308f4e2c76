#include "vgi/model/vgi_conversion.h"

#include "vgi/model/vgi_earth.h"

#include <cmath>

VgiConversionState vgiConversion;

namespace {

void freeWorkObjects() {
    vgiConversion.pInitialize = false;
    vgiConversion.pCart.reset();
    vgiConversion.pJTSK.reset();
    vgiConversion.pWGS.reset();
    vgiConversion.pPolar.reset();
}

// Common start of the four conversions: false when there is nothing to convert with.
bool ready() {
    if (!vgiConversion.pInitialize)
        WGSinitialize();
    return vgiConversion.pInitialize;
}

} // namespace

void vgiConversionModuleStart() {
    freeWorkObjects();
    vgiConversion.prepocetJTSK.reset();
    vgiConversion.pVysledok = false;
}

void vgiConversionModuleEnd() {}

TVastorTransformacia& vgiCreateTransformation() {
    if (!vgiConversion.prepocetJTSK)
        vgiConversion.prepocetJTSK = std::make_unique<TVastorTransformacia>();
    return *vgiConversion.prepocetJTSK;
}

void vgiInstallTransformation(std::unique_ptr<TVastorTransformacia> transformation) {
    freeWorkObjects();
    vgiConversion.prepocetJTSK = std::move(transformation);
}

void WGSinitialize() {
    // Without a shared transformation every conversion would silently return its input while the
    // exports claim to convert: create it here when nobody has.
    vgiCreateTransformation();
    vgiConversion.pCart = std::make_unique<TEzEarthCoordinate>();
    vgiConversion.pJTSK = std::make_unique<TEzEarthCoordinate>();
    vgiConversion.pWGS = std::make_unique<TEzEarthCoordinate>();
    vgiConversion.pPolar = std::make_unique<TPolarCoordinate>();
    vgiConversion.pVysledok = false;
    vgiConversion.pInitialize = true;
}

namespace {

// The S-JTSK side of JTSK2WGS and JTSK2RAD: transforms (|X|, |Y|) into pWGS and pPolar.
bool transformFromJtsk(double X, double Y) {
    VgiConversionState& s = vgiConversion;
    s.pJTSK->SetXYZ(std::fabs(X), std::fabs(Y), 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaJTSK2WGS(*s.pJTSK, *s.pWGS, *s.pPolar);
    return s.pVysledok;
}

// The result of WGS2JTSK and RAD2JTSK: absolute S-JTSK values when the point was converted.
void takeJtskResult(double& X, double& Y) {
    VgiConversionState& s = vgiConversion;
    if (s.pVysledok) {
        X = std::fabs(s.pJTSK->GetX());
        Y = std::fabs(s.pJTSK->GetY());
    }
}

} // namespace

void JTSK2WGS(double& X, double& Y) {
    if (!ready() || !transformFromJtsk(X, Y))
        return;
    X = std::fabs(vgiConversion.pWGS->GetX());
    Y = std::fabs(vgiConversion.pWGS->GetY());
}

void JTSK2RAD(double& X, double& Y) {
    if (!ready() || !transformFromJtsk(X, Y))
        return;
    X = std::fabs(vgiConversion.pPolar->GetUpDownAngleInDegrees());
    Y = std::fabs(vgiConversion.pPolar->GetLeftRightAngleInDegrees());
}

void WGS2JTSK(double& X, double& Y) {
    if (!ready())
        return;
    VgiConversionState& s = vgiConversion;
    s.pWGS->SetXYZ(X, Y, 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaWGS2JTSK(*s.pWGS, *s.pJTSK);
    takeJtskResult(X, Y);
}

void RAD2JTSK(double& X, double& Y) {
    if (!ready())
        return;
    VgiConversionState& s = vgiConversion;
    if (std::fabs(X) < 100 && std::fabs(Y) < 100)
        s.pPolar->SetAngles(SPMS2Radian(Y), SPMS2Radian(X), 0);
    else
        s.pPolar->SetAngles(SMS2Radian(X), SMS2Radian(Y), 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaWGS2JTSK(*s.pPolar, *s.pJTSK);
    takeJtskResult(X, Y);
}
