#pragma once
// The VGI/VKM settings of gis-convert: layer options by their names (--vgi NAME=VALUE; the reader's
// go to the input layer, the writer's to the output layer), the drawing scale, the project
// description and the decimal separator of the written numbers.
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
// The writer's options on the output layer.
void applyVgiOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer);
// The reader's options on the input layer.
void applyVgiReaderOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer);
// The message for the first option that neither road of the command reads (VGI/VKM input read,
// VGI/VKM output written), else "".
QString checkVgiOptionRoads(const VgiOutputOptions& o, bool vgiInput, bool vgiOutput);
// The --vgi line of --help: which options the reader takes, the rest being the writer's.
QString vgiOptionHelp();
// The objects the VGI writer left out by their kind, added to the summary's skipped items and to
// the count of shapes left out.
void addVgiWriteCounts(const TGIS_LayerVGI::VgiWriteReport& r, QStringList& skipped, int64_t& leftOut);
// The summary's "merged:" text for the shapes the parcel-number split put into another object
// ("" for none).
QString vgiMergedText(int64_t merged);
// The warning for a VGI/VKM input that looks like UTF-8 read in a single-byte code page, else "".
QString vgiReadWarning(const TGIS_LayerVector& layer);

} // namespace gisconvert
