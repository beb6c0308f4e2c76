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

void JTSK2WGS(double& X, double& Y) {
    if (!ready())
        return;
    VgiConversionState& s = vgiConversion;
    s.pJTSK->SetXYZ(std::fabs(X), std::fabs(Y), 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaJTSK2WGS(*s.pJTSK, *s.pWGS, *s.pPolar);
    if (s.pVysledok) {
        X = std::fabs(s.pWGS->GetX());
        Y = std::fabs(s.pWGS->GetY());
    }
}

void JTSK2RAD(double& X, double& Y) {
    if (!ready())
        return;
    VgiConversionState& s = vgiConversion;
    s.pJTSK->SetXYZ(std::fabs(X), std::fabs(Y), 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaJTSK2WGS(*s.pJTSK, *s.pWGS, *s.pPolar);
    if (s.pVysledok) {
        X = std::fabs(s.pPolar->GetUpDownAngleInDegrees());
        Y = std::fabs(s.pPolar->GetLeftRightAngleInDegrees());
    }
}

void WGS2JTSK(double& X, double& Y) {
    if (!ready())
        return;
    VgiConversionState& s = vgiConversion;
    s.pWGS->SetXYZ(X, Y, 0);
    s.pVysledok = s.prepocetJTSK->TransformaciaWGS2JTSK(*s.pWGS, *s.pJTSK);
    if (s.pVysledok) {
        X = std::fabs(s.pJTSK->GetX());
        Y = std::fabs(s.pJTSK->GetY());
    }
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
    if (s.pVysledok) {
        X = std::fabs(s.pJTSK->GetX());
        Y = std::fabs(s.pJTSK->GetY());
    }
}
