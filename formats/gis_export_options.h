#pragma once
// The export options that the GML, JSON and KML layers share: all attributes or only the text-like
// ones, shape sorting, and the coordinate conversion code (codes in gis_wgs_konverzia.h).
#include <cstdint>

struct TGIS_FormatExportOptions {
    bool FExportAll = true;
    bool FSortShapes = false;
    int32_t FWGSkonverzia = 0;

    bool ExportAll() const { return FExportAll; }
    void setExportAll(bool v) { FExportAll = v; }
    bool SortShapes() const { return FSortShapes; }
    void setSortShapes(bool v) { FSortShapes = v; }
    int32_t WGSkonverzia() const { return FWGSkonverzia; }
    void setWGSkonverzia(int32_t v) { FWGSkonverzia = v; }
};
