#pragma once
// GeoJSON layer as a holder of the export options (the file format itself is not built here); its
// minimum area is the root layer's.
#include "giskit/gis_layer_vector.h"

class TGIS_LayerJSON : public TGIS_LayerVector {
public:
    TGIS_LayerJSON();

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
