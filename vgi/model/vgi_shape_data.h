#pragma once
// Moves a VGI object record to and from the P_ attributes of a shape, and copies free attributes
// into same-named fields. A non-empty prefix (layerTxt) addresses the attributes of a joined table;
// "GIS_AREA", "P_E" and "P_Q" never take it.
#include "giskit/gis_shape.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <array>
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
// GetShapeData(objekt, shape, QString(), all) for many shapes of one layer: the layer's half of the
// check of its P_ fields is done once, here. Make a new one after anything that may change the
// layer's fields.
class ShapeDataReader {
public:
    explicit ShapeDataReader(const TGIS_LayerVector& layer);
    void read(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, bool all) const;
    // read(objekt, shape, true) for a sort key: the same fields and failures, but of P_TEXT only
    // whether it is empty (textEmpty) and no area; objekt.Text and Plocha may stay as they were.
    void readKey(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, bool& textEmpty) const;

private:
    const TGIS_LayerVector& layer_;
    const std::array<int, 22>& index_;
    bool plain_ = false;
    size_t end_ = 0;
};
// Writes objekt into the shape's attributes; P_AREA always takes the shape's own area. A failure
// raises EGIS_Exception naming the object's text.
void SetShapeData(TGIS_Shape& layer, const TVastorObjektAtributy& objekt, const QString& layerTxt, bool all);
// SetShapeData(shape, objekt, QString(), true) for a caller that stores the P_ fields of the places
// set in storedNext (bit n for place n of GIS_P_FIELDS) itself right after: those stores, which
// would be overwritten, are left out; the others are made in the same order.
void SetShapeDataBefore(TGIS_Shape& shape, const TVastorObjektAtributy& objekt, uint32_t storedNext);
// For the first pocetAtributov entries: the field layerTxt + NazovVGI, when the shape has it, gets
// the entry's Obsah; other entries and computed GIS_ fields are skipped. A value that field cannot
// take goes to the field layerTxt + NazovGIS when that is another field. A count above the list's
// length is cut to it.
void SetShapeData(TGIS_Shape& layer, const std::vector<TVastorAtribut>& zoznamAtributov,
                  int32_t pocetAtributov, const QString& layerTxt);

} // namespace vgi
