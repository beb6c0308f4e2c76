/*
 * Both constructors give the GML and JSON layers identical starting export settings:
 * FMinimalnaVymera 0.5, FExportAll true, FSortShapes false, and zero for the other three fields.
 */
#include "giskit/formats/gis_layer_gml.h"
#include "giskit/formats/gis_layer_json.h"

TGIS_LayerGML::TGIS_LayerGML() {
    FMinimalnaVymera = 0.5;
    TGIS_Layer::FForceExportVyber = 0;
    FExportAll = true;
    FSortShapes = false;
    FWGSkonverzia = 0;
    TGIS_Layer::FOutCodePage = 0;
}

TGIS_LayerJSON::TGIS_LayerJSON() {
    TGIS_Layer::FMinimalnaVymera = 0.5;
    TGIS_Layer::FForceExportVyber = 0;
    FExportAll = true;
    FSortShapes = false;
    FWGSkonverzia = 0;
    TGIS_Layer::FOutCodePage = 0;
}
