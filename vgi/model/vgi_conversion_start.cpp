#include "vgi/model/vgi_conversion_start.h"

// Stand-in until the transformation module defines its own start; its definition replaces this.
__attribute__((weak)) void vgiConversionModuleStart() {}
