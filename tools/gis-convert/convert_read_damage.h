#pragma once
// What gis-convert says of damaged values in an input: text in a number column of a shapefile's
// table, read as GDAL reads it (the number the text begins with, else 0), one warning each for
// the first few and the count in the summary.
#include "giskit/gis_layer_vector.h"

#include <QStringList>
#include <cstdint>

namespace gisconvert {

// The warnings for the input's damaged values (none for other formats).
QStringList damagedValueWarnings(const TGIS_LayerVector& input);
// How many values of the input were damaged.
int64_t damagedValueCount(const TGIS_LayerVector& input);
// The summary line's text for a count ("" for none).
QString damagedValueText(int64_t count);

} // namespace gisconvert
