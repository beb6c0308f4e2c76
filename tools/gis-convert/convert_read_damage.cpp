/*
 * Reports the values a shapefile reader counted as damaged. Each kept sample gives a warning
 * naming the table file, record, field, text and the value read, and one more line gives the count
 * beyond the samples. The total feeds the summary. An input of any other layer class gives no
 * warnings and a count of 0.
 */
#include "tools/gis-convert/convert_read_damage.h"

#include "formats/gis_layer_shp.h"

#include <QFileInfo>

namespace gisconvert {

namespace {

// The table beside the shapefile, named as the input was.
QString tablePath(const QString& shp) {
    const QString suffix = QFileInfo(shp).suffix();
    // Keeps the input's base and its dot and replaces only the suffix, so "roads.SHP" gives
    // "roads.dbf".
    return shp.left(shp.size() - suffix.size()) + QStringLiteral("dbf");
}

} // namespace

QStringList damagedValueWarnings(const TGIS_LayerVector& input) {
    QStringList warnings;
    const auto* shp = dynamic_cast<const TGIS_LayerSHP*>(&input);
    if (!shp)
        return warnings;
    const QString table = tablePath(input.Path());
    for (const TGIS_LayerSHP::DamagedValue& d : shp->DamagedSamples)
        warnings << QStringLiteral("%1: record %2, field %3: \"%4\" is no number; read as %5")
                        .arg(table)
                        .arg(d.Record)
                        .arg(d.Field, d.Text, d.Read.toString());
    // DamagedValues counts every damaged value, while DamagedSamples keeps only some of them. For
    // example, 12 counted with 5 samples gives 5 warnings and "7 more".
    if (shp->DamagedValues > qsizetype(shp->DamagedSamples.size()))
        warnings << QStringLiteral("%1: %2 more values that are no number")
                        .arg(table)
                        .arg(shp->DamagedValues - qsizetype(shp->DamagedSamples.size()));
    return warnings;
}

int64_t damagedValueCount(const TGIS_LayerVector& input) {
    const auto* shp = dynamic_cast<const TGIS_LayerSHP*>(&input);
    return shp ? shp->DamagedValues : 0;
}

QString damagedValueText(int64_t count) {
    if (count == 0)
        return {};
    return QStringLiteral("%1 (text in a number column, read as the number it begins with, else 0)")
        .arg(count);
}

} // namespace gisconvert
