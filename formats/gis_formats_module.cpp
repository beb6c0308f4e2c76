/*
 * Registers the shapefile, KML and DXF layer types with the kit's registry. Each one gets a
 * factory lambda, its extension, and read, write, create and merge operations. startCount makes
 * starts nest: only the first moduleStart registers, and moduleEnd only counts down, never below
 * zero.
 */
#include "formats/gis_formats_module.h"

#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_kml.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_registry.h"

namespace giskit::formats {

namespace {
int startCount = 0;
}

void moduleStart() {
    if (startCount++ > 0)
        return;
    RegisterLayer(
        QStringLiteral("ESRI-SHP"), QStringLiteral("ESRI Shapefile"),
        [] { return std::make_unique<TGIS_LayerSHP>(); }, QStringLiteral(".SHP"),
        TGIS_RegisteredLayerType::Vector, TGIS_RegisteredFormatType::Local,
        TGIS_OperationRead | TGIS_OperationWrite | TGIS_OperationCreate | TGIS_OperationMerge, true);
    RegisterLayer(
        QStringLiteral("KML"), QStringLiteral("Keyhole Markup Language (KML)"),
        [] { return std::make_unique<TGIS_LayerKML>(); }, QStringLiteral(".KML"),
        TGIS_RegisteredLayerType::Vector, TGIS_RegisteredFormatType::Local,
        TGIS_OperationRead | TGIS_OperationWrite | TGIS_OperationCreate | TGIS_OperationMerge, true);
    // The shared ADE event is emptied before DXF is registered, so new DXF layers start with no
    // event until one is assigned.
    commonADE = nullptr;
    RegisterLayer(
        QStringLiteral("DK-DXF"), QStringLiteral("AutoCAD DXF"),
        [] { return std::make_unique<TGIS_LayerDXF>(); }, QStringLiteral(".DXF"),
        TGIS_RegisteredLayerType::Vector, TGIS_RegisteredFormatType::Local,
        TGIS_OperationRead | TGIS_OperationWrite | TGIS_OperationCreate | TGIS_OperationMerge, true);
}

void moduleEnd() {
    if (startCount == 0 || --startCount > 0)
        return;
}

} // namespace giskit::formats
