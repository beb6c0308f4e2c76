#include "tools/gis-convert/convert_formats.h"

#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_kml.h"
#include "formats/gis_wgs_konverzia.h"
#include "giskit/gis_resource.h"
#include "vgi/layer/gis_layer_vgi.h"

#include <QFileInfo>

namespace gisconvert {

namespace {

// The kit's generic export: the target's import writes its file (the SHP layer writes complete
// temporary files and puts them in place).
void importIntoTarget(TGIS_LayerVector& target, TGIS_LayerVector& source, TGIS_ShapeType type) {
    target.ImportLayerEx(&source, GisWholeWorld(), type, QString(), nullptr, QString(), false);
}

// VGI and VKM: the VGI layer's own export (sorted objects, the file replaced when complete).
void writeVgi(TGIS_LayerVector& target, TGIS_LayerVector& source, TGIS_ShapeType type) {
    auto* vgiLayer = dynamic_cast<TGIS_LayerVGI*>(&target);
    if (!vgiLayer)
        throw EGIS_Exception(GIS_RS_ERR_LAYERBADFORMAT, target.Path());
    vgiLayer->ImportLayer(&source, GisWholeWorld(), type, QString(), false);
    // Nothing of the source made an object: the file is written empty (its header and "&K"), as
    // every other format writes an empty file, so that the name holds this conversion's result.
    if (!vgiLayer->ImportReport.Stopped && !vgiLayer->ImportReport.Written) {
        const TGIS_ImportReport report = vgiLayer->ImportReport;
        const TGIS_LayerVGI::VgiWriteReport written = vgiLayer->WriteReport;
        vgiLayer->ImportLayer(vgiLayer, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        const bool stopped = vgiLayer->ImportReport.Stopped, replaced = vgiLayer->ImportReport.Written;
        vgiLayer->ImportReport = report;
        vgiLayer->ImportReport.Stopped = stopped;
        vgiLayer->ImportReport.Written = replaced;
        vgiLayer->WriteReport = written;
    }
}

// The conversion code of the VGI layer's written points.
void vgiOptions(TGIS_LayerVector& target, const ExportOptions& options) {
    if (options.wgsKonverzia)
        dynamic_cast<TGIS_LayerVGI&>(target).setWGSkonverzia(*options.wgsKonverzia);
}

// KML files are WGS-84: the conversion code and the attribute filter of the KML layer.
void kmlOptions(TGIS_LayerVector& target, const ExportOptions& options) {
    auto& kml = dynamic_cast<TGIS_LayerKML&>(target);
    if (options.wgsKonverzia)
        kml.setWGSkonverzia(*options.wgsKonverzia);
    if (options.exportAll)
        kml.setExportAll(*options.exportAll);
}

// DXF drawings: conversion code, coordinate decimals and the extended data of the DXF layer.
void dxfOptions(TGIS_LayerVector& target, const ExportOptions& options) {
    auto& dxf = dynamic_cast<TGIS_LayerDXF&>(target);
    if (options.wgsKonverzia)
        dxf.setWGSkonverzia(*options.wgsKonverzia);
    if (options.precision)
        dxf.setPresnost(*options.precision);
    if (options.ade)
        dxf.setForceExportAde(*options.ade);
}

std::vector<ConvertFormat>& table() {
    // VGI and VKM targets are written through TGIS_LayerVGI::ImportLayer (writeVgi).
    static std::vector<ConvertFormat> rows = {
        {QStringLiteral(".SHP"), false, true, importIntoTarget, {}, {}, {}},
        {QStringLiteral(".KML"),
         false,
         false,
         importIntoTarget,
         kmlOptions,
         int32_t(TWGSkonverzia::JTSK2RAD),
         {}},
        {QStringLiteral(".VGI"), true, false, writeVgi, vgiOptions, {}, {}},
        {QStringLiteral(".VKM"), true, false, writeVgi, vgiOptions, {}, {}},
        {QStringLiteral(".DXF"),
         true,
         false,
         importIntoTarget,
         dxfOptions,
         {},
         QStringLiteral("DXF coordinates are written negated, so the WGS-84 angles come out negative")},
    };
    return rows;
}

} // namespace

const ConvertFormat* convertFormatFor(const QString& path) {
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toUpper();
    for (const ConvertFormat& f : table())
        if (f.extension == ext)
            return &f;
    return nullptr;
}

void setFormatWriter(const QString& extension, FormatWriter writer) {
    for (ConvertFormat& f : table())
        if (f.extension.compare(extension, Qt::CaseInsensitive) == 0) {
            f.write = std::move(writer);
            return;
        }
    table().push_back(ConvertFormat{extension.toUpper(), false, false, std::move(writer), {}, {}, {}});
}

} // namespace gisconvert
