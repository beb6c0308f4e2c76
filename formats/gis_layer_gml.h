#pragma once
// GML layer as a holder of the export options (the file format itself is not built here): its own
// minimum area beside the root layer's, export of all attributes, sorting and the coordinate
// conversion code.
#include "formats/gis_export_options.h"
#include "giskit/gis_layer_vector.h"

class TGIS_LayerGML : public TGIS_LayerVector, public TGIS_FormatExportOptions {
public:
    // The GML layer's own option; the vector import filter reads the root layer's field.
    double FMinimalnaVymera = 0.5;

    double MinimalnaVymera() const { return FMinimalnaVymera; }
    void setMinimalnaVymera(double v) { FMinimalnaVymera = v; }
};
