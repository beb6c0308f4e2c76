#pragma once
// The DXF output settings of gis-convert: the DXF layer's options by their names (--dxf NAME=VALUE),
// the coordinate decimals of drawings in WGS-84 angles, and what the DXF reader left out of an input.
#include "formats/gis_layer_dxf.h"
#include "tools/gis-convert/convert_formats.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace gisconvert {

struct DxfOutputOptions {
    std::vector<std::pair<QString, double>> options; // the option's name as listed, its value
};

// Reads the items of --dxf; returns the message of the first bad one (an unknown option name, one
// that a switch of its own sets, a value that is not a number of the option's kind), else "".
QString parseDxfOutputOptions(const QStringList& items, DxfOutputOptions& result);
// The options on the output layer.
void applyDxfOptions(const DxfOutputOptions& o, TGIS_LayerDXF& layer);

// Decimals of DXF coordinates in degrees that keep centimetres (1e-8 degrees is about a millimetre).
constexpr int32_t kDxfWgsPrecision = 8;
// DXF output converted to WGS-84 angles (--wgs 1 or 2) without --precision gets kDxfWgsPrecision;
// returns the warning that says so, else "".
QString dxfWgsPrecision(ExportOptions& options);

// What the DXF reader's block limits left out of an input, as items of the summary's "skipped"
// list (none for other layers).
QStringList dxfReadSkipped(const TGIS_LayerVector& input);

} // namespace gisconvert
