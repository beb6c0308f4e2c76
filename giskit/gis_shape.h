#pragma once
// Shapes of a vector layer: points, multipoints, arcs (lines) and polygons, each a list of parts of
// 3D points, with attribute values by field name, style parameters and a list of free attributes.
// Rings are kept exactly as they were built (closed or open). A layer's shape is a small handle:
// its values are a row of the layer's columns, its points in the layer's arena, its parameters
// and free attributes shared with the shapes that carry the same. A shape outside any layer keeps
// its values in a store of its own.
#include "giskit/gis_base.h"
#include "giskit/gis_field.h"
#include "giskit/gis_params.h"
#include "giskit/gis_shape_parts.h"
#include "giskit/gis_shape_store.h"
#include "giskit/gis_variant.h"
#include "giskit/gis_vastor_atribut.h"

#include <QString>
#include <memory>
#include <vector>

class TGIS_LayerVector;
class TGIS_Shape;

// A shape prepared for an export: the source shape itself, or a cut copy owned here.
struct TGIS_PreparedShape {
    TGIS_Shape* shape = nullptr;
    std::unique_ptr<TGIS_Shape> owned;
};

namespace gisdetail {
// The common cases of TGIS_LayerVector::convertForField stored straight into the column, one per
// kind of value; false for the others, which take the general conversion.
inline bool storeInt64(GisValueColumns& values, size_t row, size_t i, const TGIS_FieldInfo& f, int64_t v) {
    if (f.FieldType != TGIS_FieldType::Number && f.FieldType != TGIS_FieldType::Float)
        return false;
    if (f.FieldType == TGIS_FieldType::Number && f.Decimal == 0)
        values.setInt64(row, i, v);
    else
        values.setFloat(row, i, double(v));
    return true;
}
inline bool storeFloat(GisValueColumns& values, size_t row, size_t i, const TGIS_FieldInfo& f, double v) {
    const bool integral = f.FieldType == TGIS_FieldType::Number && f.Decimal == 0;
    if ((f.FieldType != TGIS_FieldType::Number && f.FieldType != TGIS_FieldType::Float) || integral)
        return false;
    values.setFloat(row, i, v);
    return true;
}
inline bool storeBool(GisValueColumns& values, size_t row, size_t i, const TGIS_FieldInfo& f, bool v) {
    if (f.FieldType != TGIS_FieldType::Boolean)
        return false;
    values.setBool(row, i, v);
    return true;
}
inline bool storeString(GisValueColumns& values, size_t row, size_t i, const TGIS_FieldInfo& f,
                        const QString& v) {
    if (f.FieldType != TGIS_FieldType::String)
        return false;
    values.setString(row, i, v);
    return true;
}
} // namespace gisdetail

class TGIS_Shape {
public:
    virtual ~TGIS_Shape();
    TGIS_Shape(const TGIS_Shape&) = delete;
    TGIS_Shape& operator=(const TGIS_Shape&) = delete;

    // A new shape of the given type, not in any layer.
    static std::unique_ptr<TGIS_Shape> CreateOfType(TGIS_ShapeType type,
                                                    TGIS_DimensionType dim = TGIS_DimensionType::XYZ);
    // A new shape that copies _source: geometry, type, dimension, flags, layer and style
    // parameters; uid -1, no attribute values of its own and no free attributes.
    static std::unique_ptr<TGIS_Shape> Create(const TGIS_Shape& _source);

    TGIS_ShapeType ShapeType() const { return TGIS_ShapeType(type_); }
    TGIS_DimensionType Dimension() const { return TGIS_DimensionType(dim_); }
    void setDimension(TGIS_DimensionType d) { dim_ = uint8_t(d); }
    int32_t Uid() const { return uid_; }
    // The layer whose fields the shape's values follow: its own, or for a copy made outside any
    // layer the layer of its source, until that layer ends.
    TGIS_LayerVector* Layer() const { return store_ ? store_->layer : nullptr; }

    bool IsDeleted() const { return deleted_; }
    void setDeleted(bool v) { deleted_ = v; }
    bool IsHidden() const { return hidden_; }
    void setHidden(bool v) { hidden_ = v; }
    bool IsSelected() const { return selected_; }
    void setSelected(bool v) { selected_ = v; }
    // All shapes of this kit are in memory and editable.
    TGIS_Shape* MakeEditable() { return this; }

    // Editing bracket; the last Unlock refreshes the extent and marks the layer modified.
    void Lock(TGIS_Lock level);
    void Unlock();
    bool IsLocked() const { return lockCount_ > 0; }

    void AddPart();
    void AddPoint(const TGIS_Point& p);
    void AddPoint3D(const TGIS_Point3D& p);
    // AddPoint3D for each of the count points in order, with one allocation for them.
    void AddPoints3D(const TGIS_Point3D* points, size_t count);
    // AddPart followed by AddPoints3D(points, count), the new part made with its points at once.
    void AddPartPoints3D(const TGIS_Point3D* points, size_t count);
    // Inserts a point at _pos of part _part (the kit's point insertion, made public).
    void insertPointZEQ(int32_t _part, int32_t _pos, const TGIS_Point& _ptg);
    void Reset();
    void CopyGeometry(const TGIS_Shape& source);
    // Copies the attribute values of source into the same-named fields of this shape's layer.
    void CopyFields(const TGIS_Shape& source);

    int32_t GetNumParts() const { return int32_t(parts_.size()); }
    int32_t GetPartSize(int32_t part) const;
    int32_t GetNumPoints() const;
    TGIS_Point GetPoint(int32_t part, int32_t index) const;
    TGIS_Point3D GetPoint3D(int32_t part, int32_t index) const;
    const TGIS_ShapeParts& Parts() const { return parts_; }

    TGIS_Extent Extent() const;
    // Planar area: polygons count each ring by its nesting depth (even adds, odd subtracts); other
    // shapes have area 0.
    double Area() const;
    // The same planar area; the name the ring-ordering code of the exporters uses.
    double Area2() const { return Area(); }
    // Sum of the segment lengths of all parts; a polygon ring that does not repeat its first point
    // is closed for the measure.
    double Length() const;
    TGIS_Point Centroid() const;
    // Shoelace sum over the consecutive points of every part with one origin for the whole shape and
    // no closing segment; points above 1e30 are left out. otocenie tells a negative (clockwise)
    // sum. The result is the absolute value.
    double AreaZEQ(bool& otocenie) const;

    // Attribute access by field name without regard to case, with the computed GIS_ fields.
    TGIS_Variant GetField(const QString& name) const;
    TGIS_Variant GetFieldEx(const QString& name, int cursor = 0, bool rule = true) const;
    void SetField(const QString& name, const TGIS_Variant& value);
    // GetField and SetField for a name that is not a computed GIS_ name and that the caller has
    // already looked up: index is what Layer()->FindField(name) gives (-1 when missing). The same
    // results and errors as by name, without the look-up.
    TGIS_Variant GetFieldResolved(const QString& name, int index) const;
    // GetFieldResolved(name, index).kind() (with its errors), without making the value.
    TGIS_Variant::Kind GetFieldResolvedKind(const QString& name, int index) const;
    void SetFieldResolved(const QString& name, int index, const TGIS_Variant& value);
    // GetFieldResolved(name, index).toInt32(), toInt64(), toFloat() and toString(): the same
    // values and errors, without a variant when the stored value converts plainly.
    int32_t GetFieldResolvedInt32(const QString& name, int index) const;
    int64_t GetFieldResolvedInt64(const QString& name, int index) const;
    double GetFieldResolvedFloat(const QString& name, int index) const;
    QString GetFieldResolvedString(const QString& name, int index) const;
    // SetFieldResolved(name, index, TGIS_Variant(value)) without the variant where it can.
    void SetFieldResolvedInt64(const QString& name, int index, int64_t value);
    void SetFieldResolvedFloat(const QString& name, int index, double value);
    void SetFieldResolvedBool(const QString& name, int index, bool value);
    void SetFieldResolvedString(const QString& name, int index, const QString& value);
    // The shape's row of values when GetFieldResolved reads every field index of `indexes` as
    // stored there (each a saved, unrenamed field), else an empty row. For readers of many fields
    // by index: the row's typed reads, GetFieldResolved for what they leave.
    GisValueRow PlainValues(const int* indexes, size_t count) const;
    // PlainValues in two halves, for readers of many shapes of one layer: the layer's (every index
    // a saved, unrenamed field of it; end one past the largest index), once while its fields stay
    // as they are, and each shape's (its values follow layer).
    static bool PlainFields(const TGIS_LayerVector& layer, const int* indexes, size_t count, size_t& end);
    GisValueRow PlainValuesBelow(const TGIS_LayerVector& layer, size_t end) const;
    // Raw access by field index of the layer.
    TGIS_Variant fieldValue(int index) const;
    void setFieldValue(int index, const TGIS_Variant& value);

    // Style parameters of this shape (a copy of its layer's on first use; a copy of its own when it
    // shared them).
    TGIS_ParamsSection& Params();
    const TGIS_ParamsSection& Params() const;
    bool HasOwnParams() const { return bool(params_); }
    // Its own parameters become one object with those the layer's shape settled last, when the two
    // are equal: the texts and symbols of a read mostly carry one style. For a builder that is done
    // with the parameters (a reference Params() gave must not be used to change them afterwards).
    void settleParams();

    // Free attributes, shared with the shapes they were copied from or to.
    TGIS_AtributList EntityAtributes;
    void AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota);
    void AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota, bool nastav);
    void AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota, int32_t Hladina,
                    bool Pridaj);
    void AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota, int64_t Hladina,
                    int64_t valueI, double valueF);
    QString GetAtribut(const QString& Nazov) const;
    QString GetAtribut(int32_t Hladina) const;
    int32_t GetAtributIndex(const QString& Nazov) const;
    void DeleteAtributy() { EntityAtributes.clear(); }

    // The shape as an export writes it: itself, or its part inside _extent when _truncated
    // (a copy with the same attribute values); none when nothing of it lies inside.
    TGIS_PreparedShape PrepareExportShape(const TGIS_Extent& _extent, bool _truncated);
    // The part of the shape inside the extent as a new shape with the same attribute values, or
    // none.
    std::unique_ptr<TGIS_Shape> GetIntersection(const TGIS_Extent& extent) const;
    // True when the two shapes have a point in common.
    bool Intersect(const TGIS_Shape& other) const;
    // This shape less other, or none when nothing remains.
    std::unique_ptr<TGIS_Shape> Difference(const TGIS_Shape& other) const;

protected:
    TGIS_Shape(TGIS_ShapeType type, TGIS_DimensionType dim);
    void insertPoint(int32_t _part, int32_t _pos, const TGIS_Point3D& _ptg);

private:
    friend class TGIS_LayerVector;
    friend class TGIS_ShapeFieldWriter;
    void changed();
    void checkPart(int32_t part) const;
    // The arena new point blocks come from: the layer's, or none (the heap) outside any layer.
    GisPointArena* arena() const { return ownsStore_ || !store_ ? nullptr : &store_->points; }
    // The store the shape's values go to, made (following no layer) when the shape has none.
    GisShapeStore& valueStore();
    // For a shape outside any layer: its values follow the fields of layer from now on.
    void followLayer(TGIS_LayerVector* layer);
    // Where GetFieldResolved takes its value: a field of the row, or one of the Read codes.
    enum : int { ReadUnassigned = -1, ReadNull = -2, ReadUid = -3 };
    int readSlot(const QString& name, int index) const;
    // The field GetFieldResolved reads as it is stored (a saved, unrenamed field), or -1 when it
    // takes the general way.
    int plainSlot(int index) const;
    // A typed GetFieldResolved: read takes the value from its column when it converts plainly, else
    // convert reads the variant.
    template <class T, class Read, class Convert>
    T getResolvedWith(const QString& name, int index, Read read, Convert convert) const;
    // A typed SetFieldResolved: store puts the value straight into its column when it can, else the
    // variant takes the general way.
    template <class T, class Store>
    void setResolvedWith(const QString& name, int index, const T& value, Store store);

    // The row of the store's values: a layer's shape stands at its uid less one (uids count the
    // layer's shapes from 1), a shape with a store of its own at 0.
    size_t row() const { return ownsStore_ || !store_ ? 0 : size_t(uid_ - 1); }

    // The small members first, side by side, the type, dimension and flags in bits: every shape of
    // a layer is in memory, and this way a handle takes 64 bytes.
    uint8_t type_ : 4; // a TGIS_ShapeType
    uint8_t dim_ : 4;  // a TGIS_DimensionType
    bool deleted_ : 1 = false;
    bool hidden_ : 1 = false;
    bool selected_ : 1 = false;
    bool changedInLock_ : 1 = false; // geometry changed since the first Lock
    bool ownsStore_ : 1 = false;     // a shape outside any layer with values of its own
    uint16_t lockCount_ = 0;
    int32_t uid_ = -1;
    GisShapeStore* store_ = nullptr;
    TGIS_ShapeParts parts_;
    GisShared<TGIS_ParamsSection> params_;
};

// Stores of values by field index into one shape, each the same as the typed SetFieldResolved call
// of its kind (the same stores and errors), with the shape's layer, field list and value slots read
// once: for code that stores many values in a row. The layer's fields must not change while a
// writer is in use.
class TGIS_ShapeFieldWriter {
public:
    explicit TGIS_ShapeFieldWriter(TGIS_Shape& shape);
    void int64(const QString& name, int index, int64_t v) {
        put(name, index, v, gisdetail::storeInt64, &TGIS_Shape::SetFieldResolvedInt64);
    }
    void real(const QString& name, int index, double v) {
        put(name, index, v, gisdetail::storeFloat, &TGIS_Shape::SetFieldResolvedFloat);
    }
    void flag(const QString& name, int index, bool v) {
        put(name, index, v, gisdetail::storeBool, &TGIS_Shape::SetFieldResolvedBool);
    }
    void text(const QString& name, int index, const QString& v) {
        put(name, index, v, gisdetail::storeString, &TGIS_Shape::SetFieldResolvedString);
    }

private:
    // v straight into its slot by store when the field takes it so, else by the shape's call.
    template <class V, class Store, class Call>
    void put(const QString& name, int index, const V& v, Store store, Call call) {
        if (const TGIS_FieldInfo* f = direct(index); f && store(*values_, row_, size_t(index), *f, v))
            *modified_ = true;
        else
            (shape_.*call)(name, index, v);
    }
    // The field the typed calls store into straight away, or null.
    const TGIS_FieldInfo* direct(int index) const {
        return size_t(index) < slots_ ? fields_ + index : nullptr; // a negative index is beyond
    }
    TGIS_Shape& shape_;
    GisValueColumns* values_ = nullptr;
    size_t row_ = 0;
    const TGIS_FieldInfo* fields_ = nullptr;
    size_t slots_ = 0;
    bool* modified_ = nullptr;
};

class TGIS_ShapePoint : public TGIS_Shape {
public:
    explicit TGIS_ShapePoint(TGIS_DimensionType dim = TGIS_DimensionType::XYZ)
        : TGIS_Shape(TGIS_ShapeType::Point, dim) {}
};

class TGIS_ShapeMultiPoint : public TGIS_Shape {
public:
    explicit TGIS_ShapeMultiPoint(TGIS_DimensionType dim = TGIS_DimensionType::XYZ)
        : TGIS_Shape(TGIS_ShapeType::MultiPoint, dim) {}
};

class TGIS_ShapeArc : public TGIS_Shape {
public:
    explicit TGIS_ShapeArc(TGIS_DimensionType dim = TGIS_DimensionType::XYZ)
        : TGIS_Shape(TGIS_ShapeType::Arc, dim) {}
};

class TGIS_ShapePolygon : public TGIS_Shape {
public:
    explicit TGIS_ShapePolygon(TGIS_DimensionType dim = TGIS_DimensionType::XYZ)
        : TGIS_Shape(TGIS_ShapeType::Polygon, dim) {}
};

// name.startsWith("GIS_", Qt::CaseInsensitive): the prefix of the computed field names.
bool gisStartsWithGisPrefix(const QString& name);

// Geometry helpers shared by the shape measures and the exporters.
namespace gisgeom {
// Signed shoelace area of a ring, closed implicitly.
double ringSignedArea(GisPartView ring);
// Even-odd point-in-ring test; -1 outside, 0 on the boundary, 1 inside.
int pointInRing(const TGIS_Point3D& p, GisPartView ring);
// For every ring, the number of other rings that contain it.
std::vector<int> ringDepths(const std::vector<std::vector<TGIS_Point3D>>& rings);
std::vector<int> ringDepths(const TGIS_ShapeParts& rings);
} // namespace gisgeom
