/*
 * Implements shapes: points in parts_, ring geometry helpers in gisgeom, attribute values in a
 * GisShapeStore row, the computed GIS_ fields, a per-shape parameter section, a free attribute
 * list in EntityAtributes, and clipping through TGIS_Topology. Each geometry change calls
 * changed(), which tells the layer at once or, inside a Lock bracket, once at the last Unlock. A
 * field read goes from a name through the layer's FindField and readSlot to the store; the typed
 * getters try a direct column read first and fall back to that route. Writes try a typed store
 * into the column and fall back to the layer's convertForField.
 */
#include "giskit/gis_shape.h"

#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_topology.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// A layer holds one handle per shape.
static_assert(sizeof(TGIS_Shape) <= 64);

namespace gisgeom {

// Shoelace formula, with the closing edge implied by the modulo; the result is positive for
// counter-clockwise order in a y-up system. For the unit square (0,0),(1,0),(1,1),(0,1) the terms
// 0, 1, 1, 0 sum to 2, giving 1. Fewer than three points give 0.
double ringSignedArea(GisPartView ring) {
    const size_t n = ring.size();
    if (n < 3)
        return 0.0;
    // Relative to the first point, for precision with large national-grid coordinates.
    const double ox = ring[0].X;
    const double oy = ring[0].Y;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const TGIS_Point3D& a = ring[i];
        const TGIS_Point3D& b = ring[(i + 1) % n];
        sum += (a.X - ox) * (b.Y - oy) - (b.X - ox) * (a.Y - oy);
    }
    return sum / 2.0;
}

// Returns 1 inside, 0 on the boundary, and -1 outside or for an empty ring. It casts a ray towards
// +X and counts crossings, first checking whether each edge holds p.
int pointInRing(const TGIS_Point3D& p, GisPartView ring) {
    const size_t n = ring.size();
    if (n == 0)
        return -1;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TGIS_Point3D& a = ring[i];
        const TGIS_Point3D& b = ring[j];
        // On the segment a-b?
        const double cross = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
        // The cross-product tolerance grows with the edge's size, and the bounding-box test keeps
        // points that lie on the edge's line but beyond its ends from counting as on the edge.
        if (std::abs(cross) <= 1e-12 * (std::abs(b.X - a.X) + std::abs(b.Y - a.Y) + 1.0) &&
            p.X >= std::min(a.X, b.X) && p.X <= std::max(a.X, b.X) && p.Y >= std::min(a.Y, b.Y) &&
            p.Y <= std::max(a.Y, b.Y))
            return 0;
        // An edge counts only when its ends lie on opposite sides of p.Y with one strictly above.
        // So horizontal edges never count, a vertex shared by two edges is counted once, and the
        // division below never sees a.Y equal to b.Y.
        if ((a.Y > p.Y) != (b.Y > p.Y)) {
            const double x = a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            if (p.X < x)
                inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

namespace {

// Is ring i inside ring j? Decided by the first vertex of i that is not on j's boundary; rings that
// lie wholly on each other's boundary count by area, the earlier ring holding the later one.
template <class Rings>
bool ringInside(const Rings& rings, const std::vector<double>& areas, size_t i, size_t j) {
    for (const TGIS_Point3D& p : rings[i]) {
        const int r = pointInRing(p, rings[j]);
        if (r != 0)
            return r > 0;
    }
    // Reached only when every point of i lies on j's boundary, as with two identical rings. The
    // larger ring holds the smaller, and on equal areas the lower index holds the higher, so
    // exactly one of two identical rings sits inside the other.
    return areas[j] > areas[i] || (areas[j] == areas[i] && j < i);
}

// depth[i] counts the rings that contain ring i, and the extent test is a cheap filter before the
// point tests. Rings under three points keep depth 0 and contain nothing. Every pair is tested, so
// the cost grows with the square of the ring count.
template <class Rings> std::vector<int> depthsOf(const Rings& rings) {
    const size_t n = rings.size();
    std::vector<double> areas(n);
    std::vector<TGIS_Extent> ext(n, GisNoWorld());
    for (size_t i = 0; i < n; ++i) {
        areas[i] = std::abs(ringSignedArea(rings[i]));
        for (const auto& p : rings[i])
            ext[i] = GisMaxExtent(ext[i], TGIS_Extent{p.X, p.Y, p.X, p.Y});
    }
    std::vector<int> depth(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (rings[i].size() < 3)
            continue;
        for (size_t j = 0; j < n; ++j) {
            if (i == j || rings[j].size() < 3 || !GisContainExtent(ext[j], ext[i]))
                continue;
            if (ringInside(rings, areas, i, j))
                ++depth[i];
        }
    }
    return depth;
}

} // namespace

// Both overloads run the one template, one for plain vectors and one for a shape's parts.
std::vector<int> ringDepths(const std::vector<std::vector<TGIS_Point3D>>& rings) {
    return depthsOf(rings);
}

std::vector<int> ringDepths(const TGIS_ShapeParts& rings) {
    return depthsOf(rings);
}

} // namespace gisgeom

TGIS_Shape::TGIS_Shape(TGIS_ShapeType type, TGIS_DimensionType dim)
    : type_(uint8_t(type)), dim_(uint8_t(dim)) {}

// store_ may be a store this shape only points at; it is deleted only when valueStore created it
// for this shape.
TGIS_Shape::~TGIS_Shape() {
    if (ownsStore_)
        delete store_;
}

// Creates a private store on first need for a shape that has none.
GisShapeStore& TGIS_Shape::valueStore() {
    if (!store_) {
        store_ = new GisShapeStore;
        ownsStore_ = true;
    }
    return *store_;
}

void TGIS_Shape::followLayer(TGIS_LayerVector* layer) {
    // Detaching a shape that has no store does nothing; otherwise the store, created if missing,
    // follows the layer.
    if (!layer && !store_)
        return;
    valueStore().follow(layer);
}

std::unique_ptr<TGIS_Shape> TGIS_Shape::CreateOfType(TGIS_ShapeType type, TGIS_DimensionType dim) {
    switch (type) {
    case TGIS_ShapeType::Point:
        return std::make_unique<TGIS_ShapePoint>(dim);
    case TGIS_ShapeType::MultiPoint:
        return std::make_unique<TGIS_ShapeMultiPoint>(dim);
    case TGIS_ShapeType::Arc:
        return std::make_unique<TGIS_ShapeArc>(dim);
    case TGIS_ShapeType::Polygon:
        return std::make_unique<TGIS_ShapePolygon>(dim);
    case TGIS_ShapeType::Unknown:
        break;
    }
    return nullptr;
}

// Copies geometry, flags, layer and parameters, but gives the copy uid -1. Field values and
// EntityAtributes are not copied here; GetIntersection adds them afterwards.
std::unique_ptr<TGIS_Shape> TGIS_Shape::Create(const TGIS_Shape& _source) {
    std::unique_ptr<TGIS_Shape> s = CreateOfType(_source.ShapeType(), _source.Dimension());
    s->parts_.assign(_source.parts_, nullptr);
    s->deleted_ = _source.deleted_;
    s->hidden_ = _source.hidden_;
    s->followLayer(_source.Layer());
    s->params_ = _source.params_;
    s->uid_ = -1;
    return s;
}

// Inside a Lock bracket only a flag is set; outside one, the layer is told at once.
void TGIS_Shape::changed() {
    if (lockCount_ > 0)
        changedInLock_ = true;
    else if (TGIS_LayerVector* layer = Layer())
        layer->shapeChanged(this);
}

void TGIS_Shape::Lock(TGIS_Lock) {
    ++lockCount_;
}

// Only the outermost Unlock acts, and an Unlock with no Lock leaves the count at 0. Lock, Lock,
// AddPoint, Unlock leaves the count at 1 with nothing reported; the second Unlock brings it to 0
// and calls changed() once.
void TGIS_Shape::Unlock() {
    if (lockCount_ > 0)
        --lockCount_;
    if (lockCount_ > 0)
        return;
    // A bracket that changed nothing keeps the layer's extent; the layer is marked modified either
    // way.
    if (changedInLock_) {
        changedInLock_ = false;
        changed();
    } else if (TGIS_LayerVector* layer = Layer()) {
        layer->FIsModified = true;
    }
}

void TGIS_Shape::checkPart(int32_t part) const {
    if (part < 0 || part >= int32_t(parts_.size()))
        throw EGIS_Exception(QStringLiteral("neplatná časť tvaru %d"), {}, part);
}

void TGIS_Shape::AddPart() {
    // A Point shape reserves room for one point, and other types reserve room for eight.
    parts_.addPart(nullptr, 0, ShapeType() == TGIS_ShapeType::Point ? 1 : 8, arena());
    changed();
}

void TGIS_Shape::AddPoint(const TGIS_Point& p) {
    AddPoint3D(TGIS_Point3D{p.X, p.Y, 0, 0});
}

void TGIS_Shape::AddPoint3D(const TGIS_Point3D& p) {
    // Lines and rings take several points: one allocation for the first eight.
    parts_.append(&p, 1, ShapeType() == TGIS_ShapeType::Point ? 1 : 8, arena());
    changed();
}

void TGIS_Shape::AddPoints3D(const TGIS_Point3D* points, size_t count) {
    // An empty batch returns without calling changed(); otherwise room for exactly count points is
    // reserved.
    if (count == 0)
        return;
    parts_.append(points, count, count, arena());
    changed();
}

void TGIS_Shape::AddPartPoints3D(const TGIS_Point3D* points, size_t count) {
    parts_.addPart(points, count, count, arena());
    changed();
}

void TGIS_Shape::insertPoint(int32_t _part, int32_t _pos, const TGIS_Point3D& _ptg) {
    checkPart(_part);
    const int32_t size = int32_t(parts_[size_t(_part)].size());
    // The position is clamped to the part: -5 gives 0, and 100 on a four-point part gives 4, which
    // appends the point.
    parts_.insert(size_t(_part), size_t(std::clamp<int32_t>(_pos, 0, size)), _ptg, arena());
    changed();
}

void TGIS_Shape::insertPointZEQ(int32_t _part, int32_t _pos, const TGIS_Point& _ptg) {
    insertPoint(_part, _pos, TGIS_Point3D{_ptg.X, _ptg.Y, 0, 0});
}

void TGIS_Shape::Reset() {
    parts_.clear();
    changed();
}

void TGIS_Shape::CopyGeometry(const TGIS_Shape& source) {
    parts_.assign(source.parts_, arena());
    changed();
}

// Within one layer, values are copied by index, deleted fields included, without conversion.
// Across layers, each live target field takes the source field of the same NewName, found by the
// source layer's FindField, and is written through SetField so the value is converted for the
// target. If either shape has no layer, nothing is copied.
void TGIS_Shape::CopyFields(const TGIS_Shape& source) {
    TGIS_LayerVector* layer = Layer();
    const TGIS_LayerVector* from = source.Layer();
    if (!layer || !from)
        return;
    if (from == layer) {
        for (int i = 0; i < layer->Fields(); ++i)
            setFieldValue(i, source.fieldValue(i));
        return;
    }
    for (int i = 0; i < layer->Fields(); ++i) {
        const TGIS_FieldInfo& f = layer->FieldInfo(i);
        if (f.Deleted)
            continue;
        const int j = from->FindField(f.NewName);
        if (j < 0)
            continue;
        SetField(f.NewName, source.fieldValue(j));
    }
}

int32_t TGIS_Shape::GetPartSize(int32_t part) const {
    checkPart(part);
    return int32_t(parts_[size_t(part)].size());
}

int32_t TGIS_Shape::GetNumPoints() const {
    return int32_t(parts_.pointCount());
}

TGIS_Point3D TGIS_Shape::GetPoint3D(int32_t part, int32_t index) const {
    checkPart(part);
    const TGIS_ShapeParts::Part pts = parts_[size_t(part)];
    if (index < 0 || index >= int32_t(pts.size()))
        throw EGIS_Exception(QStringLiteral("neplatný bod tvaru %d"), {}, index);
    return pts[size_t(index)];
}

TGIS_Point TGIS_Shape::GetPoint(int32_t part, int32_t index) const {
    const TGIS_Point3D p = GetPoint3D(part, index);
    return TGIS_Point{p.X, p.Y};
}

TGIS_Extent TGIS_Shape::Extent() const {
    // An empty shape returns GisNoWorld() unchanged.
    TGIS_Extent e = GisNoWorld();
    for (const auto& part : parts_)
        for (const auto& p : part)
            e = GisMaxExtent(e, TGIS_Extent{p.X, p.Y, p.X, p.Y});
    return e;
}

// Only polygons have area. With several rings, rings of even depth add and rings of odd depth
// subtract. An outer ring of 100 with a hole of 20 gives depths 0 and 1 and an area of 80, and an
// island of 5 inside the hole, at depth 2, brings it to 85.
double TGIS_Shape::Area() const {
    if (ShapeType() != TGIS_ShapeType::Polygon || parts_.empty())
        return 0.0;
    if (parts_.size() == 1)
        return std::abs(gisgeom::ringSignedArea(parts_[0]));
    const std::vector<int> depth = gisgeom::ringDepths(parts_);
    double sum = 0.0;
    for (size_t i = 0; i < parts_.size(); ++i) {
        const double a = std::abs(gisgeom::ringSignedArea(parts_[i]));
        sum += (depth[i] % 2 == 0) ? a : -a;
    }
    return std::abs(sum);
}

// Each polygon ring of more than two points is closed from its last point to its first; arcs are
// not closed.
double TGIS_Shape::Length() const {
    double len = 0.0;
    for (const auto& part : parts_) {
        for (size_t i = 1; i < part.size(); ++i)
            len += std::hypot(part[i].X - part[i - 1].X, part[i].Y - part[i - 1].Y);
        if (ShapeType() == TGIS_ShapeType::Polygon && part.size() > 2) {
            const auto& a = part.back();
            const auto& b = part.front();
            len += std::hypot(b.X - a.X, b.Y - a.Y);
        }
    }
    return len;
}

TGIS_Point TGIS_Shape::Centroid() const {
    // An empty shape gives (0,0), and a point gives its first point. Other types use
    // TGIS_Topology::Centroid and, if that fails, the mean of all points, where n is not zero
    // because GetNumPoints was checked above.
    if (parts_.empty() || GetNumPoints() == 0)
        return TGIS_Point{0, 0};
    if (ShapeType() == TGIS_ShapeType::Point)
        return GetPoint(0, 0);
    TGIS_Point c;
    if (TGIS_Topology::Centroid(*this, c))
        return c;
    // Fall back to the mean of the points.
    double sx = 0, sy = 0;
    int n = 0;
    for (const auto& part : parts_)
        for (const auto& p : part) {
            sx += p.X;
            sy += p.Y;
            ++n;
        }
    return TGIS_Point{sx / n, sy / n};
}

// Sums shoelace terms over consecutive point pairs of every part, relative to the first accepted
// point of the whole shape, and skips any pair with a point whose X or Y exceeds 1e30. No edge
// from a part's last point back to its first is added, so a part gives its full area only when it
// repeats its first point at its end. otocenie is set when the signed sum is negative.
double TGIS_Shape::AreaZEQ(bool& otocenie) const {
    double sum = 0.0;
    bool originSet = false;
    TGIS_Point3D origin;
    for (const auto& part : parts_) {
        for (size_t k = 0; k + 1 < part.size(); ++k) {
            const TGIS_Point3D& a = part[k];
            if (a.X > 1e30 || a.Y > 1e30)
                continue;
            if (!originSet) {
                origin = a;
                originSet = true;
            }
            const TGIS_Point3D& b = part[k + 1];
            if (b.X > 1e30 || b.Y > 1e30)
                continue;
            const double ax = a.X - origin.X, ay = a.Y - origin.Y;
            const double bx = b.X - origin.X, by = b.Y - origin.Y;
            sum += (ax * by - ay * bx) / 2.0;
        }
    }
    otocenie = sum < 0;
    return std::abs(sum);
}

// ---- attributes ----------------------------------------------------------------------------

TGIS_Variant TGIS_Shape::fieldValue(int index) const {
    // A negative index, or a shape without a store, reads as Null.
    if (index < 0 || !store_)
        return TGIS_Variant::Null();
    return store_->values.get(row(), size_t(index));
}

// Stores the value as given, without converting it for the field, creates the store if needed, and
// marks the layer modified.
void TGIS_Shape::setFieldValue(int index, const TGIS_Variant& value) {
    if (index < 0)
        return;
    valueStore().values.set(row(), size_t(index), value);
    if (TGIS_LayerVector* layer = Layer())
        layer->FIsModified = true;
}

namespace {

// Matches the upper-cased name against the computed fields. found stays true for these and for the
// other names of GisVirtualFieldList, and turns false only for other GIS_ names, which the caller
// then looks up among the layer's fields. GIS_NOW reads the clock on every call.
TGIS_Variant computedField(const TGIS_Shape& s, const QString& upper, bool& found) {
    found = true;
    if (upper == QLatin1String("GIS_UID"))
        return TGIS_Variant(int64_t(s.Uid()));
    if (upper == QLatin1String("GIS_SELECTED"))
        return TGIS_Variant(s.IsSelected());
    if (upper == QLatin1String("GIS_AREA"))
        return TGIS_Variant(s.Area());
    if (upper == QLatin1String("GIS_LENGTH"))
        return TGIS_Variant(s.Length());
    if (upper == QLatin1String("GIS_NOW"))
        return TGIS_Variant(QDateTime::currentDateTime());
    if (upper == QLatin1String("GIS_NUM_PARTS"))
        return TGIS_Variant(int64_t(s.GetNumParts()));
    if (upper == QLatin1String("GIS_NUM_POINTS"))
        return TGIS_Variant(int64_t(s.GetNumPoints()));
    if (upper == QLatin1String("GIS_SHAPE_TYPE")) {
        switch (s.ShapeType()) {
        case TGIS_ShapeType::Point:
            return TGIS_Variant(QStringLiteral("POINT"));
        case TGIS_ShapeType::MultiPoint:
            return TGIS_Variant(QStringLiteral("MULTIPOINT"));
        case TGIS_ShapeType::Arc:
            return TGIS_Variant(QStringLiteral("ARC"));
        case TGIS_ShapeType::Polygon:
            return TGIS_Variant(QStringLiteral("POLYGON"));
        case TGIS_ShapeType::Unknown:
            break;
        }
        return TGIS_Variant(QStringLiteral("UNKNOWN"));
    }
    if (upper == QLatin1String("GIS_CENTROID_X") || upper == QLatin1String("GIS_CENTROID_Y")) {
        const TGIS_Point c = s.Centroid();
        return TGIS_Variant(upper.endsWith(QLatin1Char('X')) ? c.X : c.Y);
    }
    // The extent and the Z and M ranges are gathered for every name that reaches this point; a
    // shape without points gives Null for all of them.
    const bool hasPoints = s.GetNumPoints() > 0;
    const TGIS_Extent e = s.Extent();
    double zmin = 0, zmax = 0, mmin = 0, mmax = 0;
    if (hasPoints) {
        zmin = mmin = 1e308;
        zmax = mmax = -1e308;
        for (const auto& part : s.Parts())
            for (const auto& p : part) {
                zmin = std::min(zmin, p.Z);
                zmax = std::max(zmax, p.Z);
                mmin = std::min(mmin, p.M);
                mmax = std::max(mmax, p.M);
            }
    }
    auto value = [&](double v) { return hasPoints ? TGIS_Variant(v) : TGIS_Variant::Null(); };
    // Gives the Z of the first point of the first part, or 0.0 if that part is empty while later
    // parts have points.
    if (upper == QLatin1String("GIS_COORD_Z"))
        return hasPoints ? TGIS_Variant(s.Parts().front().empty() ? 0.0 : s.Parts().front().front().Z)
                         : TGIS_Variant::Null();
    if (upper == QLatin1String("GIS_COORD_M"))
        return hasPoints ? TGIS_Variant(s.Parts().front().empty() ? 0.0 : s.Parts().front().front().M)
                         : TGIS_Variant::Null();
    if (upper == QLatin1String("GIS_MIN_X"))
        return value(e.XMin);
    if (upper == QLatin1String("GIS_MIN_Y"))
        return value(e.YMin);
    if (upper == QLatin1String("GIS_MAX_X"))
        return value(e.XMax);
    if (upper == QLatin1String("GIS_MAX_Y"))
        return value(e.YMax);
    if (upper == QLatin1String("GIS_MIN_Z"))
        return value(zmin);
    if (upper == QLatin1String("GIS_MAX_Z"))
        return value(zmax);
    if (upper == QLatin1String("GIS_MIN_M"))
        return value(mmin);
    if (upper == QLatin1String("GIS_MAX_M"))
        return value(mmax);
    if (upper == QLatin1String("GIS_CENTER_X"))
        return value((e.XMin + e.XMax) / 2);
    if (upper == QLatin1String("GIS_CENTER_Y"))
        return value((e.YMin + e.YMax) / 2);
    if (upper == QLatin1String("GIS_CENTER_Z"))
        return value((zmin + zmax) / 2);
    if (upper == QLatin1String("GIS_CENTER_M"))
        return value((mmin + mmax) / 2);
    if (GisVirtualFieldList().contains(upper))
        return TGIS_Variant::Null(); // aggregation and viewer fields: no viewer here
    found = false;
    return {};
}

} // namespace

namespace {

// Only ASCII lower-case letters make it false, so a name already in upper case is used without the
// copy that toUpper makes.
bool isUpperAscii(const QString& name) {
    for (QChar c : name)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            return false;
    return true;
}

// The stored name and the name callers see are one text (the field was not renamed).
bool sameStoredText(const TGIS_FieldInfo& f) {
    // Compares the buffers, not the characters: it is true only while NewName shares Name's text,
    // for example after being assigned from it unchanged. Two equal texts held in separate buffers
    // give false, which only sends callers down the slower resolving path.
    return f.Name.constData() == f.NewName.constData() && f.Name.size() == f.NewName.size();
}

// Dispatches on the value's kind to the typed gisdetail store, and Null or Unassigned clears the
// cell. A Date value, or a false result from a typed store, returns false so the caller converts
// the value through the layer.
bool storeConverted(GisValueColumns& values, size_t row, size_t i, const TGIS_FieldInfo& f,
                    const TGIS_Variant& value) {
    using K = TGIS_Variant::Kind;
    switch (value.kind()) {
    case K::Unassigned:
    case K::Null:
        values.setNull(row, i);
        return true;
    case K::Integer:
        return gisdetail::storeInt64(values, row, i, f, value.toInt64());
    case K::Float:
        return gisdetail::storeFloat(values, row, i, f, value.toFloat());
    case K::Boolean:
        return gisdetail::storeBool(values, row, i, f, value.toBool());
    case K::String:
        return gisdetail::storeString(values, row, i, f, value.toString());
    case K::Date:
        break;
    }
    return false;
}

} // namespace

// OR with 0x20 lower-cases ASCII letters, so GIS_, gis_ and gIs_ all pass, while the underscore
// must match exactly; names under four characters fail.
bool gisStartsWithGisPrefix(const QString& name) {
    // Decided without a call into Qt when the first four characters are ASCII (other characters
    // may fold to these letters, so they take Qt's way).
    if (name.size() < 4)
        return false;
    const QChar* c = name.constData();
    if (c[0].unicode() < 0x80 && c[1].unicode() < 0x80 && c[2].unicode() < 0x80 && c[3].unicode() < 0x80)
        return (c[0].unicode() | 0x20) == 'g' && (c[1].unicode() | 0x20) == 'i' &&
               (c[2].unicode() | 0x20) == 's' && c[3].unicode() == '_';
    return name.startsWith(QLatin1String("GIS_"), Qt::CaseInsensitive);
}

// GIS_ names try the computed fields first, so a layer field named GIS_AREA is shadowed, while a
// GIS_ name that is not computed still reaches the layer's fields. Other names go straight to
// FindField and readSlot. The second and third parameters are ignored, and a shape without a layer
// throws.
TGIS_Variant TGIS_Shape::GetFieldEx(const QString& name, int, bool) const {
    const TGIS_LayerVector* layer = Layer();
    if (!layer)
        throw EGIS_Exception(GIS_RS_ERR_SHAPENOLAYER);
    if (gisStartsWithGisPrefix(name)) {
        const QString upper = isUpperAscii(name) ? name : name.toUpper();
        bool found = false;
        TGIS_Variant v = computedField(*this, upper, found);
        if (found)
            return v;
    }
    return GetFieldResolved(name, layer->FindField(name));
}

// Returns a field index, or ReadUid, ReadUnassigned or ReadNull. An unknown name reads as
// Unassigned, except ORIG_ID in any case, which reads the shape's uid; an unsaved field reads as
// Null.
int TGIS_Shape::readSlot(const QString& name, int idx) const {
    const TGIS_LayerVector* layer = Layer();
    if (!layer)
        throw EGIS_Exception(GIS_RS_ERR_SHAPENOLAYER);
    if (idx < 0)
        return name.compare(QLatin1String("ORIG_ID"), Qt::CaseInsensitive) == 0 ? ReadUid : ReadUnassigned;
    const TGIS_FieldInfo& f = layer->FieldInfo(idx);
    if (!f.Saved)
        return ReadNull;
    // Predefined names are asked for as the caller gave them, others under the stored name; the
    // look-up ignores case, so both reach the same field unless the field was renamed.
    if (!sameStoredText(f) && f.Name != f.NewName && f.Name.compare(f.NewName, Qt::CaseInsensitive) != 0 &&
        !GisIsPredefinedFieldText(name))
        idx = layer->FindField(f.Name);
    return idx < 0 ? ReadNull : idx;
}

TGIS_Variant TGIS_Shape::GetFieldResolved(const QString& name, int idx) const {
    switch (const int slot = readSlot(name, idx)) {
    case ReadUid:
        return TGIS_Variant(int64_t(uid_));
    case ReadUnassigned:
        return {};
    case ReadNull:
        return TGIS_Variant::Null();
    default:
        return fieldValue(slot);
    }
}

TGIS_Variant::Kind TGIS_Shape::GetFieldResolvedKind(const QString& name, int idx) const {
    switch (const int slot = readSlot(name, idx)) {
    case ReadUid:
        return TGIS_Variant::Kind::Integer;
    case ReadUnassigned:
        return TGIS_Variant::Kind::Unassigned;
    case ReadNull:
        return TGIS_Variant::Kind::Null;
    default:
        return store_->values.kindAt(row(), size_t(slot));
    }
}

// Returns an index only for a saved field whose NewName still shares Name's text; -1 sends the
// caller to the resolving path.
int TGIS_Shape::plainSlot(int idx) const {
    const TGIS_LayerVector* layer = Layer();
    if (!layer || idx < 0 || idx >= layer->Fields())
        return -1;
    const TGIS_FieldInfo& f = layer->FieldInfo(idx);
    return f.Saved && sameStoredText(f) ? idx : -1;
}

GisValueRow TGIS_Shape::PlainValues(const int* indexes, size_t count) const {
    size_t end = 0;
    const TGIS_LayerVector* layer = Layer();
    if (!layer || !PlainFields(*layer, indexes, count, end))
        return {};
    return PlainValuesBelow(*layer, end);
}

// Succeeds only when every index is a saved, unrenamed field, and sets end one past the largest
// index, so {2, 0, 5} gives 6. A layer with no fields fails even for an empty list.
bool TGIS_Shape::PlainFields(const TGIS_LayerVector& layer, const int* indexes, size_t count, size_t& end) {
    // plainSlot for each index, in one loop over the layer's field list.
    end = 0;
    const size_t fieldCount = size_t(layer.Fields());
    if (fieldCount == 0)
        return false;
    const TGIS_FieldInfo* fields = &layer.FieldInfo(0);
    for (size_t k = 0; k < count; ++k) {
        const size_t idx = size_t(indexes[k]); // a negative index is beyond every count
        if (idx >= fieldCount)
            return false;
        const TGIS_FieldInfo& f = fields[idx];
        if (!f.Saved || !sameStoredText(f))
            return false;
        end = std::max(end, idx + 1);
    }
    return true;
}

GisValueRow TGIS_Shape::PlainValuesBelow(const TGIS_LayerVector& layer, size_t) const {
    // Returns a row view only when the layer given is this shape's layer; the end argument is not
    // used.
    return Layer() == &layer ? GisValueRow(&store_->values, row()) : GisValueRow();
}

// The direct column read is tried only for a plain slot. When the slot is not plain, or read
// declines, the value goes through GetFieldResolved and convert instead.
template <class T, class Read, class Convert>
T TGIS_Shape::getResolvedWith(const QString& name, int idx, Read read, Convert convert) const {
    T v{};
    const int slot = plainSlot(idx);
    if (slot >= 0 && read(store_->values, row(), size_t(slot), v))
        return v;
    return convert(GetFieldResolved(name, idx));
}

int32_t TGIS_Shape::GetFieldResolvedInt32(const QString& name, int idx) const {
    return getResolvedWith<int32_t>(
        name, idx,
        [](const GisValueColumns& values, size_t row, size_t i, int32_t& out) {
            return values.readInt32(row, i, out);
        },
        [](const TGIS_Variant& v) { return v.toInt32(); });
}

int64_t TGIS_Shape::GetFieldResolvedInt64(const QString& name, int idx) const {
    return getResolvedWith<int64_t>(
        name, idx,
        [](const GisValueColumns& values, size_t row, size_t i, int64_t& out) {
            return values.readInt64(row, i, out);
        },
        [](const TGIS_Variant& v) { return v.toInt64(); });
}

double TGIS_Shape::GetFieldResolvedFloat(const QString& name, int idx) const {
    return getResolvedWith<double>(
        name, idx,
        [](const GisValueColumns& values, size_t row, size_t i, double& out) {
            return values.readFloat(row, i, out);
        },
        [](const TGIS_Variant& v) { return v.toFloat(); });
}

QString TGIS_Shape::GetFieldResolvedString(const QString& name, int idx) const {
    return getResolvedWith<QString>(
        name, idx,
        [](const GisValueColumns& values, size_t row, size_t i, QString& out) {
            return values.readString(row, i, out);
        },
        [](const TGIS_Variant& v) { return v.toString(); });
}

TGIS_Variant TGIS_Shape::GetField(const QString& name) const {
    return GetFieldEx(name, 0, true);
}

// Unlike GetField, no computed names are handled: a GIS_ name is written to a layer field of that
// name or, when none exists, throws through SetFieldResolved.
void TGIS_Shape::SetField(const QString& name, const TGIS_Variant& value) {
    const TGIS_LayerVector* layer = Layer();
    if (!layer)
        throw EGIS_Exception(GIS_RS_ERR_SHAPENOLAYER);
    SetFieldResolved(name, layer->FindField(name), value);
}

void TGIS_Shape::SetFieldResolved(const QString& name, int idx, const TGIS_Variant& value) {
    TGIS_LayerVector* layer = Layer();
    if (!layer)
        throw EGIS_Exception(GIS_RS_ERR_SHAPENOLAYER);
    if (idx < 0)
        throw EGIS_Exception(GIS_RS_ERR_FIELDNOEXIST, name);
    const TGIS_FieldInfo& f = layer->FieldInfo(idx);
    // A typed store marks the layer modified and ends here; otherwise the layer converts the value
    // for the field and setFieldValue stores the result.
    if (storeConverted(store_->values, row(), size_t(idx), f, value)) {
        layer->FIsModified = true;
        return;
    }
    setFieldValue(idx, TGIS_LayerVector::convertForField(f, value));
}

template <class T, class Store>
void TGIS_Shape::setResolvedWith(const QString& name, int idx, const T& value, Store store) {
    TGIS_LayerVector* layer = Layer();
    // The typed store is tried only for an index inside the field list. Any other index, or a
    // store that declines, takes the Variant route, which throws for a negative index.
    if (layer && idx >= 0 && idx < layer->Fields() &&
        store(store_->values, row(), size_t(idx), layer->FieldInfo(idx), value)) {
        layer->FIsModified = true;
        return;
    }
    SetFieldResolved(name, idx, TGIS_Variant(value));
}

void TGIS_Shape::SetFieldResolvedInt64(const QString& name, int idx, int64_t value) {
    setResolvedWith(name, idx, value, [](auto&&... a) { return gisdetail::storeInt64(a...); });
}

void TGIS_Shape::SetFieldResolvedFloat(const QString& name, int idx, double value) {
    setResolvedWith(name, idx, value, [](auto&&... a) { return gisdetail::storeFloat(a...); });
}

void TGIS_Shape::SetFieldResolvedBool(const QString& name, int idx, bool value) {
    setResolvedWith(name, idx, value, [](auto&&... a) { return gisdetail::storeBool(a...); });
}

void TGIS_Shape::SetFieldResolvedString(const QString& name, int idx, const QString& value) {
    setResolvedWith(name, idx, value, [](auto&&... a) { return gisdetail::storeString(a...); });
}

TGIS_ShapeFieldWriter::TGIS_ShapeFieldWriter(TGIS_Shape& shape) : shape_(shape) {
    // Caches the column store, row, field list and field count of the shape's layer; with no layer
    // or no fields, they are left as they were.
    if (TGIS_LayerVector* layer = shape.Layer(); layer && layer->Fields() > 0) {
        values_ = &shape.store_->values;
        row_ = shape.row();
        fields_ = &layer->FieldInfo(0);
        slots_ = size_t(layer->Fields());
        modified_ = &layer->FIsModified;
    }
}

TGIS_ParamsSection& TGIS_Shape::Params() {
    // The first non-const access gives the shape its own section, copied from the layer's section
    // or from defaults; later calls return params_.write().
    if (!params_) {
        const TGIS_LayerVector* layer = Layer();
        params_ = GisShared<TGIS_ParamsSection>(layer ? layer->Params : TGIS_ParamsSection{});
    }
    return params_.write();
}

const TGIS_ParamsSection& TGIS_Shape::Params() const {
    // Returns the shape's own section, else its layer's, else one static default section.
    static const TGIS_ParamsSection defaults;
    if (params_)
        return *params_;
    const TGIS_LayerVector* layer = Layer();
    return layer ? layer->Params : defaults;
}

void TGIS_Shape::settleParams() {
    // A shape with a shared store reuses an equal section from the store's recent list, so equal
    // sections on many shapes share one object. Otherwise the section takes slot nextRecent, which
    // wraps: with four slots, sections go to 0, 1, 2 and 3, and the fifth replaces slot 0. Shapes
    // without a section, without a store or with a private store are left alone.
    if (!params_ || !store_ || ownsStore_)
        return;
    for (const GisShared<TGIS_ParamsSection>& recent : store_->recentParams)
        if (recent && *recent == *params_) {
            params_ = recent;
            return;
        }
    store_->recentParams[store_->nextRecent] = params_;
    store_->nextRecent = uint8_t((store_->nextRecent + 1) % store_->recentParams.size());
}

// ---- free attributes -----------------------------------------------------------------------

void TGIS_Shape::AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota) {
    AddAtribut(Nazov, NazovKokes, Hodnota, true);
}

void TGIS_Shape::AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota,
                            bool nastav) {
    // The key is NazovKokes, or Nazov when that is empty, and an empty key or empty Hodnota is
    // ignored. An entry whose NazovVGI matches the key without regard to case gets the new Obsah
    // and Vyber, written back with set because the loop reads copies; otherwise a new entry is
    // appended.
    const QString key = NazovKokes.isEmpty() ? Nazov : NazovKokes;
    if (key.isEmpty() || Hodnota.isEmpty())
        return;
    const QString upperKey = key.toUpper();
    size_t i = 0;
    for (TVastorAtribut a : EntityAtributes) {
        if (a.NazovVGI.toUpper() == upperKey) {
            a.Obsah = Hodnota;
            a.Vyber = nastav;
            EntityAtributes.set(i, a);
            return;
        }
        ++i;
    }
    EntityAtributes.push_back(TVastorAtribut{key, Nazov, Hodnota, 0, 0.0, 0, nastav});
}

void TGIS_Shape::AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota,
                            int32_t Hladina, bool Pridaj) {
    // Here the match is case-sensitive and also needs an equal Hladina; with Pridaj true, no match
    // is sought and a new entry is always appended.
    const QString key = NazovKokes.isEmpty() ? Nazov : NazovKokes;
    if (key.isEmpty() || Hodnota.isEmpty())
        return;
    if (!Pridaj) {
        size_t i = 0;
        for (TVastorAtribut a : EntityAtributes) {
            if (a.NazovVGI == key && a.Hladina == Hladina) {
                a.Obsah = Hodnota;
                EntityAtributes.set(i, a);
                return;
            }
            ++i;
        }
    }
    EntityAtributes.push_back(TVastorAtribut{key, Nazov, Hodnota, 0, 0.0, Hladina, true});
}

void TGIS_Shape::AddAtribut(const QString& Nazov, const QString& NazovKokes, const QString& Hodnota,
                            int64_t Hladina, int64_t valueI, double valueF) {
    const QString key = NazovKokes.isEmpty() ? Nazov : NazovKokes;
    if (key.isEmpty() || Hodnota.isEmpty())
        return;
    // A matching entry adds valueF to ObsahF, and takes valueI only while its ObsahI is still 0.
    // valueI and Hladina are cut to their low 32 bits through unsigned casts, so 4294967301 is
    // stored as 5. The list is rebuilt as a vector and assigned back whole.
    std::vector<TVastorAtribut> list(EntityAtributes.begin(), EntityAtributes.end());
    bool matched = false;
    for (TVastorAtribut& a : list) {
        if (a.NazovVGI == key && int64_t(a.Hladina) == Hladina) {
            a.ObsahF += valueF;
            if (a.ObsahI == 0)
                a.ObsahI = int32_t(uint32_t(uint64_t(valueI)));
            matched = true;
            break;
        }
    }
    if (!matched)
        list.push_back(TVastorAtribut{key, Nazov, Hodnota, int32_t(uint32_t(uint64_t(valueI))), valueF,
                                      int32_t(uint32_t(uint64_t(Hladina))), true});
    // One exchange pass: entries of other names move back, and among the key's entries the larger
    // sum comes first.
    const size_t n = list.size();
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (list[i].NazovVGI != key || list[j].ObsahF > list[i].ObsahF)
                std::swap(list[i], list[j]);
    EntityAtributes.assign(list.begin(), list.end());
}

QString TGIS_Shape::GetAtribut(const QString& Nazov) const {
    // Uses an exact, case-sensitive match; the first entry wins, and a missing name gives an empty
    // text.
    if (Nazov.isEmpty())
        return {};
    for (const auto& a : EntityAtributes)
        if (a.NazovVGI == Nazov)
            return a.Obsah;
    return {};
}

QString TGIS_Shape::GetAtribut(int32_t Hladina) const {
    // A negative or missing Hladina gives the text 0 rather than an empty one.
    if (Hladina < 0)
        return QStringLiteral("0");
    for (const auto& a : EntityAtributes)
        if (a.Hladina == Hladina)
            return a.Obsah;
    return QStringLiteral("0");
}

int32_t TGIS_Shape::GetAtributIndex(const QString& Nazov) const {
    if (Nazov.isEmpty())
        return -1;
    int32_t i = 0;
    for (const TVastorAtribut& a : EntityAtributes) {
        if (a.NazovVGI == Nazov)
            return i;
        ++i;
    }
    return -1;
}

// ---- export preparation and topology -------------------------------------------------------

std::unique_ptr<TGIS_Shape> TGIS_Shape::GetIntersection(const TGIS_Extent& extent) const {
    // No overlap gives null. A shape wholly inside the extent is copied whole with Create;
    // otherwise TGIS_Topology clips it, and the layer, dimension, flags and parameters are copied
    // onto the result. Both ways keep the source's uid, field values and EntityAtributes, unlike
    // Create alone, which sets uid -1.
    const TGIS_Extent own = Extent();
    if (!GisIsCommonExtent(own, extent))
        return nullptr;
    std::unique_ptr<TGIS_Shape> result;
    if (GisContainExtent(extent, own)) {
        result = Create(*this);
    } else {
        result = TGIS_Topology::ClipToExtent(*this, extent);
        if (!result)
            return nullptr;
        result->followLayer(Layer());
        result->dim_ = dim_;
        result->deleted_ = deleted_;
        result->hidden_ = hidden_;
        result->params_ = params_;
    }
    result->uid_ = uid_;
    if (store_)
        result->valueStore().values.copyRow(result->row(), store_->values, row());
    result->EntityAtributes = EntityAtributes;
    return result;
}

TGIS_PreparedShape TGIS_Shape::PrepareExportShape(const TGIS_Extent& _extent, bool _truncated) {
    TGIS_PreparedShape r;
    // Without truncation, or when the shape lies inside the extent, the shape itself is returned
    // and nothing is owned. Otherwise the result owns the clipped copy, and shape is null when the
    // shape falls outside the extent.
    if (!_truncated || GisContainExtent(_extent, Extent())) {
        r.shape = this;
        return r;
    }
    r.owned = GetIntersection(_extent);
    r.shape = r.owned.get();
    return r;
}

bool TGIS_Shape::Intersect(const TGIS_Shape& other) const {
    return TGIS_Topology::Intersect(*this, other);
}

std::unique_ptr<TGIS_Shape> TGIS_Shape::Difference(const TGIS_Shape& other) const {
    std::unique_ptr<TGIS_Shape> r = TGIS_Topology::Difference(*this, other);
    // The result follows this shape's layer and dimension; flags, parameters and field values are
    // not copied.
    if (r) {
        r->followLayer(Layer());
        r->dim_ = dim_;
    }
    return r;
}
