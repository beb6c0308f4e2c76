#pragma once
// The export options that the GML, JSON and KML layers share: all attributes or only the text-like
// ones, shape sorting, and the coordinate conversion code (codes in gis_wgs_konverzia.h).
#include "giskit/gis_options.h"

#include <cstdint>

// property, field, type, default
// clang-format off
#define GIS_EXPORT_OPTIONS(X) \
    X(ExportAll,    FExportAll,    bool,    true)  \
    X(SortShapes,   FSortShapes,   bool,    false) \
    X(WGSkonverzia, FWGSkonverzia, int32_t, 0)
// clang-format on

struct TGIS_FormatExportOptions {
    GIS_EXPORT_OPTIONS(GIS_OPTION_FIELD)
    GIS_EXPORT_OPTIONS(GIS_OPTION_ACCESSORS)
};
