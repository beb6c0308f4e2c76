/*
 * Builds the kit's predefined field names from three tables and answers questions about them. The
 * tables are the leading GIS_ names, the 22 P_ field definitions and the trailing GIS_ names. The
 * full list holds all three and the virtual list only the GIS_ names. Each list and the joined
 * text are built once, on first use, as function-local statics. The query scan and the two legend
 * builders read these lists, and the legend builders add a layer's own visible fields after them.
 */
#include "giskit/gis_predefined.h"

#include "giskit/gis_layer_vector.h"

// The order here is the order PFieldIndexes reports, and the element count must stay 22 to match
// that array; moving an entry changes which slot holds which field's index.
const std::array<TGIS_FieldDefinition, 22> GIS_P_FIELDS = {{
    {"P_KU", TGIS_FieldType::Number, 6, 0},     {"P_HLADINA", TGIS_FieldType::Number, 5, 0},
    {"P_KOD", TGIS_FieldType::Number, 5, 0},    {"P_CISLO", TGIS_FieldType::Number, 12, 0},
    {"P_CAST", TGIS_FieldType::Number, 12, 0},  {"P_DIEL", TGIS_FieldType::Number, 12, 0},
    {"P_TEXT", TGIS_FieldType::String, 32, 0},  {"P_TEMP", TGIS_FieldType::Number, 12, 0},
    {"P_SYMBOL", TGIS_FieldType::Number, 5, 0}, {"P_TYPE", TGIS_FieldType::Number, 5, 0},
    {"P_ANGLE", TGIS_FieldType::Number, 12, 4}, {"P_HEIGHT", TGIS_FieldType::Number, 12, 4},
    {"P_WORK", TGIS_FieldType::Number, 12, 4},  {"P_AREA", TGIS_FieldType::Number, 12, 4},
    {"P_Z", TGIS_FieldType::Number, 12, 4},     {"P_P1", TGIS_FieldType::Boolean, 1, 1},
    {"P_P2", TGIS_FieldType::Boolean, 1, 1},    {"P_P3", TGIS_FieldType::Boolean, 1, 1},
    {"P_P4", TGIS_FieldType::Number, 12, 0},    {"P_P5", TGIS_FieldType::Number, 12, 0},
    {"P_E", TGIS_FieldType::String, 32, 0},     {"P_Q", TGIS_FieldType::Number, 12, 0},
}};

namespace {

const char* const kLeading[] = {"GIS_UID", "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH"};
const char* const kTrailing[] = {"GIS_COORD_Z",
                                 "GIS_COORD_M",
                                 "GIS_NOW",
                                 "GIS_MIN_X",
                                 "GIS_MIN_Y",
                                 "GIS_MIN_Z",
                                 "GIS_MIN_M",
                                 "GIS_MAX_X",
                                 "GIS_MAX_Y",
                                 "GIS_MAX_Z",
                                 "GIS_MAX_M",
                                 "GIS_CENTER_X",
                                 "GIS_CENTER_Y",
                                 "GIS_CENTER_Z",
                                 "GIS_CENTER_M",
                                 "GIS_CENTROID_X",
                                 "GIS_CENTROID_Y",
                                 "GIS_NUM_PARTS",
                                 "GIS_NUM_POINTS",
                                 "GIS_AGGREGATED_COUNT",
                                 "GIS_AGGREGATED_VALUE",
                                 "GIS_SHAPE_TYPE",
                                 "GIS_VIEWER_SCALE",
                                 "GIS_VIEWER_LEVEL"};

// The full list puts the 4 leading names at 0-3, the 22 P_ names at 4-25 and the 24 trailing names
// at 26-49.
QStringList buildList() {
    QStringList l;
    for (const char* n : kLeading)
        l << QString::fromLatin1(n);
    for (const auto& f : GIS_P_FIELDS)
        l << QString::fromLatin1(f.Name);
    for (const char* n : kTrailing)
        l << QString::fromLatin1(n);
    return l;
}

QStringList buildVirtual() {
    QStringList l;
    for (const char* n : kLeading)
        l << QString::fromLatin1(n);
    for (const char* n : kTrailing)
        l << QString::fromLatin1(n);
    return l;
}

} // namespace

const QStringList& GisPredefinedFieldList() {
    static const QStringList list = buildList();
    return list;
}

const QStringList& GisVirtualFieldList() {
    static const QStringList list = buildVirtual();
    return list;
}

const QString& GisPredefinedFieldNames() {
    // Names are separated by "\r\n" so that one contains call can test a name against the whole
    // list.
    static const QString text = GisPredefinedFieldList().join(QStringLiteral("\r\n"));
    return text;
}

// The test is a case-sensitive substring search of the upper-cased name in the joined text. Any
// piece of a listed name is accepted as well; "gis_min" matches because it occurs inside
// GIS_MIN_X.
bool GisIsPredefinedFieldText(const QString& name) {
    return GisPredefinedFieldNames().contains(name.toUpper(), Qt::CaseSensitive);
}

// Any "db." in the query, even inside quotes, sends it to the kit. Otherwise the query needs the
// kit only when an unquoted name token equals a predefined name, ignoring case. For "P_KU > 5" the
// token P_KU is flushed at the space and matches, while "NAME = 'P_KU'" returns false because the
// quoted text is skipped.
bool GisQueryNeedsKitEvaluation(const QString& query) {
    if (query.contains(QLatin1String("db."), Qt::CaseInsensitive))
        return true;
    // Name tokens: runs of letters, digits and "_" that do not stand inside a quoted literal.
    const QStringList& names = GisPredefinedFieldList();
    QString token;
    QChar quote;
    // flush always empties the token, whether it matched or not, so the next name starts clean.
    auto flush = [&]() {
        const bool hit = !token.isEmpty() && names.contains(token, Qt::CaseInsensitive);
        token.clear();
        return hit;
    };
    for (QChar c : query) {
        // Inside a quote only the same quote character closes it, so a " inside '...' is plain
        // text; an unclosed quote swallows the rest of the query.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A token directly before a quote, as in P_KU'x', is checked before the quoted part
        // begins.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            if (flush())
                return true;
            quote = c;
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            token += c;
        else if (flush())
            return true;
    }
    // A name at the very end of the query has no delimiter after it, so it is checked here.
    return flush();
}

// Starts from all 50 predefined names, then adds the NewName of each layer field that is neither
// hidden nor deleted.
QStringList GisLegendFieldNames(const TGIS_LayerVector& layer) {
    QStringList l = GisPredefinedFieldList();
    for (int i = 0; i < layer.Fields(); ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        if (!f.Hidden && !f.Deleted)
            l << f.NewName;
    }
    return l;
}

// Only polygon layers get GIS_AREA; polygons and arcs get GIS_LENGTH, and other default types get
// neither.
QStringList GisLegendNumericFieldNames(const TGIS_LayerVector& layer) {
    QStringList l;
    const TGIS_ShapeType t = layer.DefaultShapeType;
    if (t == TGIS_ShapeType::Polygon)
        l << QStringLiteral("GIS_AREA") << QStringLiteral("GIS_LENGTH");
    else if (t == TGIS_ShapeType::Arc)
        l << QStringLiteral("GIS_LENGTH");
    // Every dimension other than XY counts here, XYM included, so an XYM layer also gets the Z
    // names.
    const bool is3D = layer.DefaultDimension == TGIS_DimensionType::XYZ ||
                      layer.DefaultDimension == TGIS_DimensionType::XYZM ||
                      layer.DefaultDimension == TGIS_DimensionType::XYM;
    if (is3D)
        l << QStringLiteral("GIS_COORD_Z") << QStringLiteral("GIS_COORD_M");
    l << QStringLiteral("GIS_MIN_X") << QStringLiteral("GIS_MIN_Y");
    if (is3D)
        l << QStringLiteral("GIS_MIN_Z") << QStringLiteral("GIS_MIN_M");
    l << QStringLiteral("GIS_MAX_X") << QStringLiteral("GIS_MAX_Y");
    if (is3D)
        l << QStringLiteral("GIS_MAX_Z") << QStringLiteral("GIS_MAX_M");
    l << QStringLiteral("GIS_CENTER_X") << QStringLiteral("GIS_CENTER_Y");
    if (is3D)
        l << QStringLiteral("GIS_CENTER_Z") << QStringLiteral("GIS_CENTER_M");
    l << QStringLiteral("GIS_CENTROID_X") << QStringLiteral("GIS_CENTROID_Y")
      << QStringLiteral("GIS_NUM_PARTS") << QStringLiteral("GIS_NUM_POINTS")
      << QStringLiteral("GIS_AGGREGATED_COUNT") << QStringLiteral("GIS_AGGREGATED_VALUE");
    // Only visible, undeleted Number and Float fields are offered as numeric.
    for (int i = 0; i < layer.Fields(); ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        if (!f.Hidden && !f.Deleted &&
            (f.FieldType == TGIS_FieldType::Number || f.FieldType == TGIS_FieldType::Float))
            l << f.NewName;
    }
    return l;
}
