#pragma once
// Start of the S-JTSK/WGS-84 transformation's module state: clears its initialised flag and drops
// its shared transformation object. The transformation provides this function; the weak default in
// vgi_conversion_start.cpp does nothing so that the model builds and starts without it.
void vgiConversionModuleStart();
