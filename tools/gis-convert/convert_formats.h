#pragma once
// What gis-convert knows of each format beyond the registry: whether it needs the VGI layer table
// and how a layer of it is written. A format is added with one row here (and its registration in
// its library's module start); formats the registry knows but this table does not are read only.
#include "giskit/gis_layer_vector.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace gisconvert {

// Writes source into target (a layer the registry made for the target path, not opened), only
// shapes of type (any when Unknown); fills target.ImportReport; raises EGIS_Exception.
using FormatWriter =
    std::function<void(TGIS_LayerVector& target, TGIS_LayerVector& source, TGIS_ShapeType type)>;

// Export options of the command line; unset ones leave the layer's own defaults.
struct ExportOptions {
    std::optional<int32_t> wgsKonverzia; // --wgs CODE
    std::optional<bool> exportAll;       // --export-all, --no-export-all
};

// Puts the export options on a target layer of the format.
using FormatOptions = std::function<void(TGIS_LayerVector& target, const ExportOptions& options)>;

struct ConvertFormat {
    QString extension; // with its dot, upper case (".SHP")
    // Reading or writing needs the complete VGI layer table.
    bool needsLayerTable = false;
    // The file holds one shape type: a mixed source goes into one file per type.
    bool oneShapeType = false;
    // None: the format is not written by gis-convert.
    FormatWriter write;
    // None: the format takes no export options.
    FormatOptions options;
    // The conversion code used when --wgs is not given (said on the error stream); none: the layer's.
    std::optional<int32_t> defaultWgsKonverzia;
};

// The table row for the path's extension, or none.
const ConvertFormat* convertFormatFor(const QString& path);
// Sets the writer of a format (a module that brings a writer calls this at start).
void setFormatWriter(const QString& extension, FormatWriter writer);

} // namespace gisconvert
