/*
 * Keeps a vector layer's shapes in chunked, fixed-size slots with uids given in storage order, and
 * its fields in a list with a case-insensitive name index backed by two look-up caches. Shape
 * reading may be deferred: readBackLater stores a reader that settleReadBack runs on the first
 * call that needs shapes, so the shape accessors settle it first. Loop filters live shapes by
 * extent, scope and topology. The import, merge and copy methods pass its result through AddShape,
 * count outcomes in ImportReport and poll busy events every hundred shapes. Deleting only flags a
 * shape or field, so positions stay stable.
 */
#include "giskit/gis_layer_vector.h"

#include "giskit/gis_big_memory.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_scope.h"
#include "giskit/gis_topology.h"
#include "giskit/gis_utils.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

TGIS_LayerVector::TGIS_LayerVector() {
    // The store links back to its layer so that shapes made in it can reach the layer.
    store_.layer = this;
    addSubType(TGIS_LayerSubType::InMemory);
    addSubType(TGIS_LayerSubType::Exportable);
    // Each layer starts with the predefined fields, saved and not binary, so their names are
    // already taken before any user field is added.
    for (const auto& f : GIS_P_FIELDS)
        AddFieldInternal(QString::fromLatin1(f.Name), f.FieldType, f.Width, f.Decimal, true, false);
    // The attribute and pattern lists are emptied and their counts set to 0 after the fields are
    // added.
    zoznamAtributov.clear();
    pocetAtributov = 0;
    zoznamVzorov.clear();
    pocetVzorov = 0;
}

// The loop ends only when followers_ becomes null, so each follow(nullptr) must take its follower
// off the list.
TGIS_LayerVector::~TGIS_LayerVector() {
    // Copies of its shapes made outside it have no layer from now on.
    while (followers_)
        followers_->follow(nullptr);
}

// ---- fields --------------------------------------------------------------------------------

size_t GisFieldNameHash::operator()(QStringView name) const noexcept {
    // FNV-1a over the case-folded code points.
    size_t h = 1469598103934665603ull;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        // ASCII takes the short path: only A-Z are changed (plus 32), so "ID" and "id" hash alike.
        if (c < 0x80) {
            // ASCII folds to lower case.
            h = (h ^ size_t(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
            continue;
        }
        // A valid surrogate pair is folded as one code point and both units are consumed. A lone
        // surrogate is folded as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
            ++i;
        }
        // Non-ASCII names are case-folded, so names that differ only in case land in one bucket,
        // as GisFieldNameEqual requires.
        h = (h ^ size_t(QChar::toCaseFolded(c))) * 1099511628211ull;
    }
    return h;
}

bool GisFieldNameEqual::operator()(QStringView a, QStringView b) const noexcept {
    // ASCII names of equal length are compared here (ASCII folds only A-Z); anything else, where a
    // non-ASCII letter may fold to an ASCII one, takes Qt's comparison.
    if (a.size() == b.size()) {
        const char16_t* x = a.utf16();
        const char16_t* y = b.utf16();
        qsizetype i = 0;
        for (; i < a.size(); ++i) {
            const char16_t cx = x[i];
            const char16_t cy = y[i];
            // The first non-ASCII unit ends the short path and hands both names to Qt's
            // comparison.
            if (cx >= 0x80 || cy >= 0x80)
                break;
            // Units match when equal, or when they differ only in bit 0x20 and that bit makes a
            // letter. 'A' (0x41) and 'a' (0x61) match, but '@' (0x40) and '`' (0x60) do not,
            // because 0x60 is not in a..z.
            if (cx != cy && ((cx | 0x20) != (cy | 0x20) || (cx | 0x20) < 'a' || (cx | 0x20) > 'z'))
                return false;
        }
        if (i == a.size())
            return true;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

namespace {
// Hashes the address of a literal's characters, not its text: the pointer is shifted, multiplied,
// its high bits taken and masked. The mask is only valid because the table size is a power of two.
size_t literalSlot(const QChar* text, size_t mask) {
    return ((reinterpret_cast<uintptr_t>(text) >> 1) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}
} // namespace

void TGIS_LayerVector::rememberLiteral(const QString& name, int index) const {
    // Keeps the table at most half full, so every probe finds an empty slot and stops. Starting at
    // 64 and doubling keeps the size a power of two for the mask.
    if ((literalCount_ + 1) * 2 > literalIndex_.size()) {
        std::vector<LiteralSlot> old = std::move(literalIndex_);
        literalIndex_.assign(std::max<size_t>(64, old.size() * 2), LiteralSlot{});
        // The count is rebuilt from the slots that are moved, so it stays the number of filled
        // slots.
        literalCount_ = 0;
        for (const LiteralSlot& s : old)
            if (s.text) {
                const size_t mask = literalIndex_.size() - 1;
                size_t i = literalSlot(s.text, mask);
                while (literalIndex_[i].text)
                    i = (i + 1) & mask;
                literalIndex_[i] = s;
                ++literalCount_;
            }
    }
    const size_t mask = literalIndex_.size() - 1;
    size_t i = literalSlot(name.constData(), mask);
    // Linear probing stops at an empty slot or at the same address and length. A match overwrites
    // its index without raising the count.
    while (literalIndex_[i].text &&
           !(literalIndex_[i].text == name.constData() && literalIndex_[i].size == name.size()))
        i = (i + 1) & mask;
    if (!literalIndex_[i].text)
        ++literalCount_;
    literalIndex_[i] = LiteralSlot{name.constData(), name.size(), index};
}

int TGIS_LayerVector::FindField(const QString& name) const {
    // A literal (QStringLiteral) owns no allocated data: its characters stay where they are and as
    // they are, so their address and length stand for the name. The table probe is kept here, in a
    // function of its own without the general look-up, so that the common case costs little.
    const bool literal = !name.isEmpty() && !name.data_ptr().isMutable();
    if (literal && !literalIndex_.empty()) {
        const QChar* text = name.constData();
        const size_t mask = literalIndex_.size() - 1;
        // The probe ends at the first empty slot. The load limit in rememberLiteral makes sure one
        // exists.
        for (size_t i = literalSlot(text, mask);; i = (i + 1) & mask) {
            const LiteralSlot& slot = literalIndex_[i];
            if (!slot.text)
                break;
            if (slot.text == text && slot.size == name.size())
                return slot.index;
        }
    }
    // A literal that is not in the table yet is looked up by text here and then remembered.
    return findFieldByText(name, literal);
}

const std::array<int, 22>& TGIS_LayerVector::findPFieldIndexes() const {
    static_assert(std::tuple_size_v<decltype(GIS_P_FIELDS)> == 22);
    for (size_t k = 0; k < GIS_P_FIELDS.size(); ++k)
        pFieldIndex_[k] = FindField(QString::fromLatin1(GIS_P_FIELDS[k].Name));
    pFieldIndexValid_ = true;
    return pFieldIndex_;
}

int TGIS_LayerVector::findFieldByText(const QString& name, bool literal) const {
    // The same text (not only the same name without regard to case) gives the same field.
    const qsizetype n = name.size();
    // Only non-literal names that fit a RecentName buffer go through the ring. Longer names always
    // use the hash index.
    const bool recent = !literal && n <= qsizetype(RecentName{}.text.size());
    if (recent) {
        for (const RecentName& r : recentNames_)
            if (r.size == n && std::equal(r.text.begin(), r.text.begin() + n, name.utf16()))
                return r.index;
    }
    const auto it = fieldIndex_.find(QStringView(name));
    // A name that is not found is cached too, as -1, in either cache.
    const int index = it == fieldIndex_.end() ? -1 : it->second;
    if (literal) {
        rememberLiteral(name, index);
    } else if (recent) {
        // The ring overwrites its oldest entry: recentNext_ wraps to 0 after the last slot.
        RecentName& r = recentNames_[recentNext_];
        recentNext_ = (recentNext_ + 1) % recentNames_.size();
        r.size = n;
        std::copy(name.utf16(), name.utf16() + n, r.text.begin());
        r.index = index;
    }
    return index;
}

void TGIS_LayerVector::AddFieldInternal(const QString& name, TGIS_FieldType type, int32_t width,
                                        int32_t decimal, bool saved, bool binary) {
    // Case-insensitive through the index, so adding "NAME" when "Name" exists throws.
    if (FindField(name) >= 0)
        throw EGIS_Exception(GIS_RS_ERR_FIELDEXISTS, name);
    TGIS_FieldInfo f;
    f.Name = name;
    f.NewName = name;
    f.ExportName = name;
    f.FieldType = type;
    f.Width = width;
    f.Decimal = decimal;
    f.Saved = saved;
    f.Binary = binary;
    fields_.push_back(f);
    // The index maps the name to the field's position in fields_. Positions never move, because
    // deleting only flags a field.
    fieldIndex_.emplace(name, int(fields_.size() - 1));
    fieldsChanged();
}

void TGIS_LayerVector::AddField(const QString& name, TGIS_FieldType type, int32_t width, int32_t decimal) {
    AddFieldInternal(name, type, width, decimal, true, false);
    FIsModified = true;
}

void TGIS_LayerVector::DeleteField(const QString& name) {
    const int i = FindField(name);
    // A field that is already deleted is no longer in the index, so deleting it again throws too.
    if (i < 0)
        throw EGIS_Exception(GIS_RS_ERR_FIELDNOEXIST, name);
    // The slot stays in fields_ so the index values of later fields remain valid; only the name
    // leaves the index.
    fields_[size_t(i)].Deleted = true;
    fieldIndex_.erase(fields_[size_t(i)].NewName);
    fieldsChanged();
    FIsModified = true;
}

void TGIS_LayerVector::ImportStructure(const TGIS_LayerVector& _layer) {
    // Importing from itself would find every field already present, so it returns at once.
    if (&_layer == this)
        return;
    for (const TGIS_FieldInfo& f : _layer.fields_) {
        // Fields are matched by their current name (NewName). A name already taken here keeps this
        // layer's definition.
        if (f.Deleted || f.Temporary || FindField(f.NewName) >= 0)
            continue;
        // The copy is saved even when its source field was not, and it keeps only the Hidden flag
        // besides its type.
        AddFieldInternal(f.NewName, f.FieldType, f.Width, f.Decimal, true, f.Binary);
        fields_.back().Hidden = f.Hidden;
    }
}

void TGIS_LayerVector::PrepareExportFieldNames(int maxLength) {
    QStringList used;
    for (TGIS_FieldInfo& f : fields_) {
        if (f.Deleted)
            continue;
        // Names are made unique case-insensitively in field order. With maxLength 4, "Name" stays
        // "Name", and "Names" cuts to "Name", is taken, and becomes "Nam" plus "1", i.e. "Nam1".
        QString name = f.NewName.left(maxLength);
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n) {
            const QString suffix = QString::number(n);
            // The base is cut to leave room for the suffix, and a maxLength shorter than the
            // suffix gives the suffix alone.
            name = f.NewName.left(std::max(0, maxLength - int(suffix.size()))) + suffix;
        }
        used << name;
        f.ExportName = name;
    }
}

TGIS_Variant TGIS_LayerVector::convertForField(const TGIS_FieldInfo& field, const TGIS_Variant& value) {
    using K = TGIS_Variant::Kind;
    if (value.isUnassigned() || value.isNull())
        return TGIS_Variant::Null();
    switch (field.FieldType) {
    case TGIS_FieldType::String:
        return TGIS_Variant(value.toString());
    case TGIS_FieldType::Number:
    case TGIS_FieldType::Float: {
        // A blank or whitespace-only string means no value for numbers and dates, rather than
        // being converted to zero.
        if (value.kind() == K::String && value.toString().trimmed().isEmpty())
            return TGIS_Variant::Null();
        // Only Number with 0 decimals keeps an integer; Float and Number with decimals give a
        // float.
        if (field.FieldType == TGIS_FieldType::Number && field.Decimal == 0) {
            if (value.kind() == K::Integer)
                return value;
            return TGIS_Variant(value.toInt64());
        }
        return TGIS_Variant(value.toFloat());
    }
    case TGIS_FieldType::Boolean:
        return TGIS_Variant(value.toBool());
    case TGIS_FieldType::Date:
        if (value.kind() == K::String && value.toString().trimmed().isEmpty())
            return TGIS_Variant::Null();
        return TGIS_Variant(value.toDateTime());
    }
    // Reached only for a field type that no case above handles; the value is passed on unchanged.
    return value;
}

// ---- shapes --------------------------------------------------------------------------------

TGIS_Shape* TGIS_LayerVector::Handles::emplace(TGIS_ShapeType type, TGIS_DimensionType dim) {
    // Every shape kind must fit one slot size, so any kind can be built in any slot by placement
    // new.
    static_assert(sizeof(TGIS_ShapePoint) == sizeof(TGIS_Shape) &&
                  sizeof(TGIS_ShapeArc) == sizeof(TGIS_Shape) &&
                  sizeof(TGIS_ShapeMultiPoint) == sizeof(TGIS_Shape) &&
                  sizeof(TGIS_ShapePolygon) == sizeof(TGIS_Shape));
    // The first chunk holds First slots and each later chunk PerChunk. With no chunks room is 0,
    // so the first emplace allocates chunk 0.
    const size_t room = chunks_.empty() ? 0 : First + (chunks_.size() - 1) * PerChunk;
    if (size_ == room) {
        const size_t bytes = chunkBytes(chunks_.size());
        auto* memory = static_cast<std::byte*>(gisBigAllocate(bytes));
        try {
            chunks_.push_back(memory);
        } catch (...) {
            gisBigFree(memory, bytes);
            throw;
        }
    }
    void* at = (*this)[size_];
    TGIS_Shape* s = nullptr;
    switch (type) {
    case TGIS_ShapeType::Point:
        s = ::new (at) TGIS_ShapePoint(dim);
        break;
    case TGIS_ShapeType::MultiPoint:
        s = ::new (at) TGIS_ShapeMultiPoint(dim);
        break;
    case TGIS_ShapeType::Arc:
        s = ::new (at) TGIS_ShapeArc(dim);
        break;
    case TGIS_ShapeType::Polygon:
    // An unknown type is stored as a polygon.
    case TGIS_ShapeType::Unknown:
        s = ::new (at) TGIS_ShapePolygon(dim);
        break;
    }
    ++size_;
    return s;
}

void TGIS_LayerVector::Handles::clear() {
    // Shapes are destroyed in reverse order of creation before their chunks are freed, each chunk
    // with the size it was allocated with.
    for (size_t i = size_; i-- > 0;)
        (*this)[i]->~TGIS_Shape();
    for (size_t k = 0; k < chunks_.size(); ++k)
        gisBigFree(chunks_[k], chunkBytes(k));
    chunks_.clear();
    size_ = 0;
}

TGIS_Shape* TGIS_LayerVector::adoptShape(TGIS_ShapeType type, TGIS_DimensionType dim) {
    TGIS_Shape* s = shapes_.emplace(type, dim);
    s->store_ = &store_;
    // The first shape after a clear gets uid 1 and each later one the next number. Shapes are
    // never removed singly, so uid n stays at position n - 1, as GetShape expects.
    s->uid_ = ++lastUid_;
    extentValid_ = false;
    FIsModified = true;
    return s;
}

TGIS_Shape* TGIS_LayerVector::CreateShape(TGIS_ShapeType type, TGIS_DimensionType dim) {
    settleReadBack();
    // An unknown dimension means the layer's default. The type and the resolved dimension must
    // both be supported, or nothing is created.
    if (dim == TGIS_DimensionType::Unknown)
        dim = DefaultDimension;
    if (!SupportedShapes.count(type) || !SupportedDimensions.count(dim))
        return nullptr;
    return adoptShape(type, dim);
}

TGIS_Shape* TGIS_LayerVector::AddShape(const TGIS_Shape& _shape, bool _copy) {
    settleReadBack();
    // Only copying is done: with _copy false nothing is added and nullptr is returned.
    if (!_copy)
        return nullptr;
    if (!SupportedShapes.count(_shape.ShapeType()))
        return nullptr;
    TGIS_Shape* s = adoptShape(_shape.ShapeType(), _shape.Dimension());
    // The parts are copied into this layer's point store, so the new shape does not depend on the
    // source layer's store.
    s->parts_.assign(_shape.parts_, &store_.points);
    s->deleted_ = _shape.deleted_;
    s->hidden_ = _shape.hidden_;
    s->params_ = _shape.params_;
    // Field values are copied only from a shape that belongs to a layer; otherwise the new shape
    // keeps its default values.
    if (_shape.Layer())
        s->CopyFields(_shape);
    s->EntityAtributes = _shape.EntityAtributes;
    return s;
}

TGIS_Shape* TGIS_LayerVector::GetShape(int32_t uid) const {
    settleReadBack();
    // Uids are given in order from 1 as the shapes are stored: uid n is at position n - 1.
    if (uid < 1 || size_t(uid) > shapes_.size())
        return nullptr;
    // Deleted shapes are returned too; callers check IsDeleted.
    return shapes_[size_t(uid) - 1];
}

int TGIS_LayerVector::Items() const {
    settleReadBack();
    // Counts by walking every slot and skipping deleted ones, so the cost grows with every shape
    // ever added since the last clear.
    int n = 0;
    for (size_t i = 0; i < shapes_.size(); ++i)
        if (!shapes_[i]->deleted_)
            ++n;
    return n;
}

void TGIS_LayerVector::Delete(int32_t uid) {
    if (TGIS_Shape* s = GetShape(uid)) {
        // The shape keeps its slot and uid; only Items, Extent and Loop stop counting it.
        s->deleted_ = true;
        extentValid_ = false;
        FIsModified = true;
    }
}

void TGIS_LayerVector::DeselectAll() {
    settleReadBack();
    for (size_t i = 0; i < shapes_.size(); ++i)
        shapes_[i]->selected_ = false;
}

void TGIS_LayerVector::clearShapes() {
    // Dropping the pending reader keeps it from running later and filling the store again.
    pendingRead_ = nullptr;
    // Slots of the reader point into the store; they go with it.
    currShapePolygon = currShapePolygonCast = nullptr;
    currShapeText = currShapeZnacka = currShapeUsecka = currShapeBod = currShapeKruznica = nullptr;
    currShapeLinesRead = currShapeLinesLine = nullptr;
    shapes_.clear();
    store_.values.clear();
    store_.recentParams = {};
    store_.points.clear();
    // Uids restart at 1 after this, matching the emptied slot array.
    lastUid_ = 0;
    extentValid_ = false;
}

void TGIS_LayerVector::RevertAll() {
    clearShapes();
    FIsModified = false;
    // Re-reads the file only if the layer had been opened and the file still exists. opened_ is
    // cleared first because Open does nothing while it is set.
    if (!FPath.isEmpty() && QFileInfo::exists(FPath) && opened_) {
        opened_ = false;
        Open();
    }
}

void TGIS_LayerVector::readBackLater(std::function<void()> read) {
    clearShapes();
    // The shapes are read on first use. Marking the layer opened keeps Open from reading the file
    // a second time.
    pendingRead_ = std::move(read);
    opened_ = true;
}

void TGIS_LayerVector::settleReadBack() const {
    if (!pendingRead_)
        return;
    // The shapes are the layer's file: reading them is no change of the layer's own state.
    auto* self = const_cast<TGIS_LayerVector*>(this);
    // The reader is moved out and the member cleared before the call, so a call inside the reader
    // that settles again finds nothing pending and does not recurse.
    const std::function<void()> read = std::move(self->pendingRead_);
    self->pendingRead_ = nullptr;
    read();
    self->opened_ = true;
}

void TGIS_LayerVector::shapeChanged(TGIS_Shape*) {
    extentValid_ = false;
    FIsModified = true;
}

TGIS_Extent TGIS_LayerVector::Extent() const {
    settleReadBack();
    // The cached extent is rebuilt after adoptShape, Delete, shapeChanged or clearShapes. An empty
    // or fully deleted layer gives GisNoWorld.
    if (!extentValid_) {
        TGIS_Extent e = GisNoWorld();
        for (size_t i = 0; i < shapes_.size(); ++i)
            if (const TGIS_Shape* s = shapes_[i]; !s->deleted_)
                e = GisMaxExtent(e, s->Extent());
        extent_ = e;
        extentValid_ = true;
    }
    return extent_;
}

std::vector<TGIS_Shape*> TGIS_LayerVector::Loop(const TGIS_Extent& _extent, const QString& _scope,
                                                const TGIS_Shape* _shape, const QString& _de9im) const {
    settleReadBack();
    const TGIS_Scope layerScope(Scope);
    const TGIS_Scope callScope(_scope);
    std::vector<TGIS_Shape*> out;
    out.reserve(shapes_.size());
    for (size_t i = 0; i < shapes_.size(); ++i) {
        TGIS_Shape* s = shapes_[i];
        if (s->deleted_)
            continue;
        // The extent test comes first, so the scope and topology checks run only on shapes whose
        // extent overlaps _extent.
        if (!GisIsCommonExtent(s->Extent(), _extent))
            continue;
        if (!layerScope.matches(*s) || !callScope.matches(*s))
            continue;
        if (_shape) {
            // An empty _de9im asks only that the shapes intersect; otherwise Relate tests the
            // given pattern.
            const bool ok = _de9im.isEmpty() ? TGIS_Topology::Intersect(*s, *_shape)
                                             : TGIS_Topology::Relate(*s, *_shape, _de9im);
            if (!ok)
                continue;
        }
        out.push_back(s);
    }
    return out;
}

// ---- import and export ---------------------------------------------------------------------

TGIS_LayerVector::ExportItems TGIS_LayerVector::exportItems(TGIS_LayerVector& _layer,
                                                            const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                                            const QString& _scope, const TGIS_Shape* _shape,
                                                            const QString& _de9im, bool _truncated) {
    // The query extent is cut to the source's extent, while each shape is prepared against the
    // full _extent.
    const TGIS_Extent work = GisCommonExtent(_layer.Extent(), _extent);
    TGIS_ScopeGuard scope(_layer.Scope);
    // The source layer's own Scope is cleared, so only the call's _scope filters the shapes.
    scope.clear();
    ExportItems items;
    for (TGIS_Shape* src : _layer.Loop(work, _scope, _shape, _de9im)) {
        TGIS_PreparedShape p = src->PrepareExportShape(_extent, _truncated);
        // A shape that preparing removes or marks deleted is skipped, and so is one whose prepared
        // type differs from a requested type.
        if (!p.shape || p.shape->IsDeleted())
            continue;
        if (_type != TGIS_ShapeType::Unknown && p.shape->ShapeType() != _type)
            continue;
        items.emplace_back(src, std::move(p));
    }
    return items;
}

void TGIS_LayerVector::takeShapes(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                  const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                  bool _truncated, bool filter, bool prepare) {
    const int32_t lastUid = _layer->GetLastUid();
    int64_t counter = 0;
    ImportReport = {};
    for (TGIS_Shape* src : _layer->Loop(_extent, _scope, _shape, _de9im)) {
        TGIS_PreparedShape prepared;
        // Three ways to get the shape: prepared for export, cut to the extent (owned by prepared),
        // or the source shape used directly.
        if (prepare) {
            prepared = src->PrepareExportShape(_extent, _truncated);
        } else if (_truncated) {
            prepared.owned = src->GetIntersection(_extent);
            prepared.shape = prepared.owned.get();
        } else {
            prepared.shape = src;
        }
        TGIS_Shape* shp = prepared.shape;
        if (shp && !shp->IsDeleted() && (_type == TGIS_ShapeType::Unknown || shp->ShapeType() == _type)) {
            bool take = true;
            // Filtering drops arcs of length 0.01 or less and polygons whose area is at most
            // FMinimalnaVymera (0.5 by default). Other types always pass.
            if (filter) {
                if (shp->ShapeType() == TGIS_ShapeType::Arc)
                    take = shp->Length() > 0.01;
                else if (shp->ShapeType() == TGIS_ShapeType::Polygon)
                    take = shp->Area() > FMinimalnaVymera;
            }
            if (!take)
                ++ImportReport.SkippedFilter;
            else if (AddShape(*shp, true))
                ++ImportReport.Imported;
            else
                ImportReport.skipType(shp->ShapeType());
        }
        // counter counts every shape looped over, kept or not. The check fires at 1, 101, 201,
        // ..., so the first poll comes after the second shape, with the source uid against the
        // last uid as progress.
        if (counter % 100 == 1 && RaiseBusyEvent(this, src->Uid(), lastUid)) {
            ImportReport.Stopped = true;
            break;
        }
        ++counter;
    }
}

void TGIS_LayerVector::ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent,
                                     TGIS_ShapeType _type, const QString& _scope, const TGIS_Shape* _shape,
                                     const QString& _de9im, bool _truncated) {
    if (!_layer || _layer == this)
        return;
    // Import replaces: the layer is reverted and its shapes cleared before the source's fields and
    // shapes are taken.
    RevertAll();
    ImportStructure(*_layer);
    const TGIS_Extent work = GisCommonExtent(_layer->Extent(), _extent);
    _layer->RaiseBusyPrepare(_layer, GisFormatText(GIS_RS_BUSY_SAVE, Name));
    // A call with -1, -1 before and after marks the start and end of the import for the layer's
    // own busy event.
    RaiseBusyEvent(this, -1, -1);
    TGIS_ScopeGuard scope(_layer->Scope);
    scope.clear();
    try {
        takeShapes(_layer, work, _type, _scope, _shape, _de9im, _truncated, true, true);
    } catch (...) {
        scope.restore();
        RaiseBusyEvent(this, -1, -1);
        _layer->RaiseBusyRelease(_layer);
        throw;
    }
    scope.restore();
    RaiseBusyEvent(this, -1, -1);
    _layer->RaiseBusyRelease(_layer);
}

void TGIS_LayerVector::MergeLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent,
                                    TGIS_ShapeType _type, const QString& _scope, const TGIS_Shape* _shape,
                                    const QString& _de9im, bool _truncated) {
    if (!_layer || _layer == this)
        return;
    // Unlike import, the existing shapes are kept, no busy state is raised and shapes are not
    // filtered by length or area.
    ImportStructure(*_layer);
    TGIS_ScopeGuard scope(_layer->Scope);
    scope.clear();
    takeShapes(_layer, GisCommonExtent(_layer->Extent(), _extent), _type, _scope, _shape, _de9im, _truncated,
               false, true);
}

void TGIS_LayerVector::CopyLayer(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                 const QString& _scope, bool _truncated) {
    if (!_layer || _layer == this)
        return;
    const int32_t lastUid = _layer->GetLastUid();
    // The source is made busy only when it has a viewer. The release in finish is made either way,
    // and RaiseBusyRelease does nothing without a viewer.
    if (_layer->Viewer) {
        _layer->RaiseBusyPrepare(_layer, GisFormatText(GIS_RS_BUSY_DATA_LOAD, Name));
        RaiseBusyEvent(this, -1, -1);
    }
    TGIS_ScopeGuard scope(_layer->Scope);
    auto finish = [&]() {
        scope.restore();
        _layer->RaiseBusyRelease(_layer);
        RaiseBusyEvent(this, -1, -1);
    };
    try {
        ImportStructure(*_layer);
        PrepareExportFieldNames(32);
        // The source's Scope is cleared only when both layers name the same file (case-insensitive
        // absolute path); otherwise it filters the copy along with _scope.
        if (!FPath.isEmpty() &&
            GetPathAbsolute().compare(_layer->GetPathAbsolute(), Qt::CaseInsensitive) == 0)
            scope.clear();
        int64_t counter = 0;
        ImportReport = {};
        for (TGIS_Shape* src : _layer->Loop(_extent, _scope)) {
            std::unique_ptr<TGIS_Shape> cut;
            TGIS_Shape* shp = src;
            // Copying does not prepare shapes for export: a shape is used as it is or cut to the
            // extent.
            if (_truncated) {
                cut = src->GetIntersection(_extent);
                shp = cut.get();
            }
            if (shp && !shp->IsDeleted() && (_type == TGIS_ShapeType::Unknown || shp->ShapeType() == _type)) {
                if (AddShape(*shp, true))
                    ++ImportReport.Imported;
                else
                    ImportReport.skipType(shp->ShapeType());
            }
            if (counter % 100 == 1) {
                // Both are asked before the answers are combined, so the layer's own event is
                // still told the progress when the source's viewer asks to stop.
                const bool stop1 = _layer->RaiseBusyShake(_layer, src->Uid(), lastUid);
                const bool stop2 = RaiseBusyEvent(this, src->Uid(), lastUid);
                if (stop1 || stop2) {
                    ImportReport.Stopped = true;
                    break;
                }
            }
            ++counter;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TGIS_LayerVector::ExportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent,
                                     TGIS_ShapeType _type, const QString& _scope, const TGIS_Shape* _shape,
                                     const QString& _de9im, bool _truncated) {
    // The target imports from this layer, so the target's own shapes are replaced, not added to.
    if (_layer)
        _layer->ImportLayerEx(this, _extent, _type, _scope, _shape, _de9im, _truncated);
}

void TGIS_LayerVector::SaveData() {
    // Only the modified flag is cleared here; no file is written.
    FIsModified = false;
}

void TGIS_LayerVector::Build(const QString& _path, const TGIS_Extent&, TGIS_ShapeType _type,
                             TGIS_DimensionType _dim) {
    // The extent argument is not used. The layer starts empty and is marked opened, so a later
    // Open does not read from _path.
    clearShapes();
    setPath(_path);
    DefaultShapeType = _type;
    if (_dim != TGIS_DimensionType::Unknown)
        DefaultDimension = _dim;
    opened_ = true;
}
