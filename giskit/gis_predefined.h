#pragma once
// The 22 P_ fields every vector layer carries, and the kit's list of predefined field names.
#include "giskit/gis_field.h"

#include <QString>
#include <QStringList>
#include <array>

struct TGIS_FieldDefinition {
    const char* Name;
    TGIS_FieldType FieldType;
    int32_t Width;
    int32_t Decimal;
};

// The P_ fields in the order in which every vector layer adds them.
extern const std::array<TGIS_FieldDefinition, 22> GIS_P_FIELDS;

// The 50 predefined field names separated by carriage return and line feed: "GIS_UID",
// "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH", the 22 P_ names, then the remaining GIS_ names.
const QString& GisPredefinedFieldNames();
// The same names as a list.
const QStringList& GisPredefinedFieldList();
// The kit's computed fields (the GIS_ names of the predefined list).
const QStringList& GisVirtualFieldList();

// The predefined-name test of a field look-up: the upper-cased name occurs anywhere in the text of
// the predefined list (so parts of names such as "KU" or "AREA" count too).
bool GisIsPredefinedFieldText(const QString& name);

// True when a query cannot be handed to a database but must be evaluated by the kit: one of its
// name tokens is a predefined field name, or it contains "db.".
bool GisQueryNeedsKitEvaluation(const QString& query);

class TGIS_LayerVector;
// The field names a legend dialog offers: the predefined names, then the layer's fields that are
// neither hidden nor deleted (by their new names).
QStringList GisLegendFieldNames(const TGIS_LayerVector& layer);
// The numeric field names a legend wizard offers for a layer.
QStringList GisLegendNumericFieldNames(const TGIS_LayerVector& layer);
