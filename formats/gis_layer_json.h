#pragma once
// GeoJSON layer as a holder of the export options (the file format itself is not built here); its
// minimum area is the root layer's.
#include "formats/gis_export_options.h"
#include "giskit/gis_layer_vector.h"

class TGIS_LayerJSON : public TGIS_LayerVector, public TGIS_FormatExportOptions {};
