#pragma once
// GML layer as a holder of the export options (the file format itself is not built here): its own
// minimum area beside the root layer's, export of all attributes, sorting and the coordinate
// conversion code.
#include "giskit/gis_layer_vector.h"

class TGIS_LayerGML : public TGIS_LayerVector {
public:
    TGIS_LayerGML();

    // The GML layer's own option; the vector import filter reads the root layer's field.
    double FMinimalnaVymera = 0.5;
    bool FExportAll = true;
    bool FSortShapes = false;
    int32_t FWGSkonverzia = 0;

    double MinimalnaVymera() const { return FMinimalnaVymera; }
    void setMinimalnaVymera(double v) { FMinimalnaVymera = v; }
    bool ExportAll() const { return FExportAll; }
    void setExportAll(bool v) { FExportAll = v; }
    bool SortShapes() const { return FSortShapes; }
    void setSortShapes(bool v) { FSortShapes = v; }
    int32_t WGSkonverzia() const { return FWGSkonverzia; }
    void setWGSkonverzia(int32_t v) { FWGSkonverzia = v; }
};
