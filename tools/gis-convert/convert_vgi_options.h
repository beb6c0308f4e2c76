#pragma once
// The VGI/VKM output settings of gis-convert: layer options by their names (--vgi NAME=VALUE), the
// drawing scale, the project description and the decimal separator of the written numbers.
#include "vgi/layer/gis_layer_vgi.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace gisconvert {

struct VgiOutputOptions {
    std::vector<std::pair<QString, double>> options; // the option's name as listed, its value
    std::optional<int> scale;
    std::optional<QString> description;
    std::optional<QChar> decimalSeparator;
};

// Reads the items of --vgi, --scale, --description and --decimal-separator; returns the message of
// the first bad one (an unknown option name, a value that is not a number), else "".
QString parseVgiOutputOptions(const QStringList& items, const QString& scale, bool scaleSet,
                              const QString& description, bool descriptionSet, const QString& separator,
                              bool separatorSet, VgiOutputOptions& result);
// The settings of the process that the VGI writer reads (scale, description, separator).
void applyVgiSettings(const VgiOutputOptions& o);
// The layer options on the output layer.
void applyVgiOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer);

} // namespace gisconvert
