#pragma once
// Moves a VGI object record to and from the P_ attributes of a shape, and copies free attributes
// into same-named fields. A non-empty prefix (layerTxt) addresses the attributes of a joined table;
// "GIS_AREA", "P_E" and "P_Q" never take it.
#include "giskit/gis_shape.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <vector>

namespace vgi {

// The "no data" record: the same as GetShapeData(objekt, 0).
void GetShapeData(TVastorObjektAtributy& objekt);
// The "no data" record: numbers -1 when typ is -1, else 0; Vyska 1.0; Farba black.
void GetShapeData(TVastorObjektAtributy& objekt, int32_t typ);
// Reads the shape's attributes into objekt, then splits a combined cadastral number of the parcel
// layers (Cislo >= 100000). A missing attribute or a value that does not convert raises
// std::runtime_error; the fields read before keep their new values.
void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& layer, const QString& layerTxt, bool all);

// The attributes GetShapeData reads, looked up once in a layer, so that reading the records of
// many of its shapes takes each value by its field index. The layer's fields must not change while
// it is in use.
class ShapeDataFields {
public:
    explicit ShapeDataFields(const TGIS_LayerVector& layer);
    const TGIS_LayerVector* layer() const { return layer_; }
    // The value GetField gives for the attribute in that place of GetShapeData's order.
    TGIS_Variant value(const TGIS_Shape& shape, int slot) const;

private:
    static constexpr int kMissing = -1; // no such field
    static constexpr int kNull = -2;    // a field that is not saved
    const TGIS_LayerVector* layer_;
    std::vector<int> index_;
};
// The same as GetShapeData(objekt, shape, QString(), true), by the looked-up fields when the shape
// belongs to their layer.
void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, const ShapeDataFields& fields);
// Writes objekt into the shape's attributes; P_AREA always takes the shape's own area. A failure
// raises EGIS_Exception naming the object's text.
void SetShapeData(TGIS_Shape& layer, const TVastorObjektAtributy& objekt, const QString& layerTxt, bool all);
// For the first pocetAtributov entries: the field layerTxt + NazovVGI, when the shape has it, gets
// the entry's Obsah; other entries and computed GIS_ fields are skipped. A value that field cannot
// take goes to the field layerTxt + NazovGIS when that is another field. A count above the list's
// length is cut to it.
void SetShapeData(TGIS_Shape& layer, const std::vector<TVastorAtribut>& zoznamAtributov,
                  int32_t pocetAtributov, const QString& layerTxt);

} // namespace vgi
