/*
 * Builds the detail text, naming the shape only for a positive uid and giving the value with 17
 * significant digits, then throws EGIS_Exception.
 */
#include "giskit/gis_value_range.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"

void GisRaiseValueRange(const QString& path, int64_t uid, const QString& what, double value) {
    QString detail = uid > 0 ? QStringLiteral("tvar %1, ").arg(uid) : QString();
    detail += QStringLiteral("%1 %2 je mimo rozsahu formátu").arg(what, QString::number(value, 'g', 17));
    throw EGIS_Exception(GIS_RS_ERR_VALUEWRITE, path, 0, detail);
}
