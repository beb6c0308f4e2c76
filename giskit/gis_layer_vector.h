#pragma once
// The in-memory vector layer: fields, shapes by uid, spatial and attribute selection, imports from
// other layers. Every vector layer carries the 22 P_ fields from its creation; format layers derive
// from it and read or write their files in setUp, SaveData, Build and ImportLayerEx.
#include "giskit/gis_field.h"
#include "giskit/gis_layer.h"
#include "giskit/gis_shape.h"
#include "giskit/gis_shape_store.h"
#include "giskit/gis_vastor_records.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// What the last import into a layer (the export of another layer into it) took and left out, so
// that no shape or character goes missing without a word.
struct TGIS_ImportReport {
    int64_t Imported = 0;
    // By TGIS_ShapeType: shapes of a type the target cannot hold.
    std::array<int64_t, 5> SkippedType{};
    // Lines that are practically points and polygons not above the minimum area.
    int64_t SkippedFilter = 0;
    // Characters of texts and field names that the target's code page cannot encode ("?" instead).
    qsizetype UnencodableChars = 0;
    // Points that the coordinate conversion asked for could not convert (outside the
    // transformation grid); they were written with their own values.
    int64_t UnconvertedPoints = 0;
    // A busy event asked to stop.
    bool Stopped = false;
    // What the export wrote stands under the output's name (its new file or set in place, or the
    // records appended); false when it left the name as it was.
    bool Written = false;

    int64_t skippedTypes() const {
        int64_t n = 0;
        for (int64_t v : SkippedType)
            n += v;
        return n;
    }
    void skipType(TGIS_ShapeType t) { ++SkippedType[size_t(t)]; }
};

// Hash and equality of field names without regard to case (by case folding), for look-ups that
// neither scan the fields nor build an upper-case copy of the name.
struct GisFieldNameHash {
    using is_transparent = void;
    size_t operator()(QStringView name) const noexcept;
};
struct GisFieldNameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept;
};

class TGIS_LayerVector : public TGIS_Layer {
public:
    TGIS_LayerVector();
    ~TGIS_LayerVector() override;

    // ---- fields ----
    int Fields() const { return int(fields_.size()); }
    const TGIS_FieldInfo& FieldInfo(int index) const { return fields_.at(size_t(index)); }
    TGIS_FieldInfo& FieldInfo(int index) { return fields_.at(size_t(index)); }
    // Index of the field (not deleted) of this name, compared without regard to case, or -1. The
    // names are indexed: change a field's NewName or Deleted only through the layer's routines.
    int FindField(const QString& name) const;
    // What FindField gives for each of the 22 P_ fields, in the order of GIS_P_FIELDS; kept until
    // the fields change, for code that moves all of them at once.
    const std::array<int, 22>& PFieldIndexes() const {
        return pFieldIndexValid_ ? pFieldIndex_ : findPFieldIndexes();
    }
    // Adds a field; a field of that name that exists already raises EGIS_Exception.
    void AddField(const QString& name, TGIS_FieldType type, int32_t width, int32_t decimal);
    // Adds a field as the kit does internally: saved or not, plain or blob.
    void AddFieldInternal(const QString& name, TGIS_FieldType type, int32_t width, int32_t decimal,
                          bool saved = true, bool binary = false);
    void DeleteField(const QString& name);
    // Takes over the fields of another layer: every field of _layer that this layer lacks is added
    // with its kind, width and decimals.
    void ImportStructure(const TGIS_LayerVector& _layer);
    // Export names of at most maxLength characters, unique without regard to case.
    void PrepareExportFieldNames(int maxLength);
    // Converts a value to what a field of this kind stores (raises EGIS_Exception when it cannot).
    static TGIS_Variant convertForField(const TGIS_FieldInfo& field, const TGIS_Variant& value);

    // ---- shapes ----
    std::set<TGIS_ShapeType> SupportedShapes{TGIS_ShapeType::Point, TGIS_ShapeType::MultiPoint,
                                             TGIS_ShapeType::Arc, TGIS_ShapeType::Polygon};
    std::set<TGIS_DimensionType> SupportedDimensions{TGIS_DimensionType::XY, TGIS_DimensionType::XYZ,
                                                     TGIS_DimensionType::XYM, TGIS_DimensionType::XYZM};
    TGIS_ShapeType DefaultShapeType = TGIS_ShapeType::Unknown;
    TGIS_DimensionType DefaultDimension = TGIS_DimensionType::XYZ;

    // A new shape of the layer with the next uid; none when the layer does not support the type or
    // dimension.
    TGIS_Shape* CreateShape(TGIS_ShapeType type, TGIS_DimensionType dim = TGIS_DimensionType::Unknown);
    // Adds a shape: with _copy a copy of it with its attribute values (by field name) and free
    // attributes gets the next uid; otherwise none is made and the shape is not taken over
    // (this kit owns only shapes it creates).
    TGIS_Shape* AddShape(const TGIS_Shape& _shape, bool _copy = true);
    TGIS_Shape* GetShape(int32_t uid) const;
    int32_t GetLastUid() const { return lastUid_; }
    // Number of shapes that are not deleted.
    int Items() const;
    void Delete(int32_t uid);
    void DeselectAll();
    // Discards pending changes: a layer with a file reads it again, an in-memory layer is emptied.
    virtual void RevertAll();
    // Removes every shape (the fields stay).
    void clearShapes();
    // Bytes the layer holds for its shapes' points (for tests and benchmarks).
    size_t pointArenaBytes() const { return store_.points.capacity(); }

    // The shapes (not deleted) that touch _extent, satisfy this layer's Scope and _scope and, when
    // _shape is given, relate to it by the DE-9IM pattern _de9im ("" means intersects). The list is a
    // snapshot: shapes added during the walk are not in it.
    std::vector<TGIS_Shape*> Loop(const TGIS_Extent& _extent = GisWholeWorld(), const QString& _scope = {},
                                  const TGIS_Shape* _shape = nullptr, const QString& _de9im = {}) const;
    QString Scope;

    TGIS_Extent Extent() const override;

    // ---- import and export ----
    // Takes over the shapes of _layer that lie in _extent, satisfy _scope and the relation, are of
    // _type (any when Unknown), cut to _extent when _truncated. Lines not longer than 0.01 and
    // polygons not larger than MinimalnaVymera are left out.
    virtual void ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                               const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                               bool _truncated);
    void ImportLayer(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                     const QString& _scope, bool _truncated) {
        ImportLayerEx(_layer, _extent, _type, _scope, nullptr, QString(), _truncated);
    }
    // Filled by ImportLayerEx, MergeLayerEx and CopyLayer (and the format layers' imports).
    TGIS_ImportReport ImportReport;
    // Adds the matching shapes of _layer without discarding this layer's changes.
    virtual void MergeLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                              const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                              bool _truncated);
    // Copies the shapes of _layer into this layer without the import's filters.
    virtual void CopyLayer(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                           const QString& _scope, bool _truncated);
    // Exports this layer into _layer (the target's import).
    virtual void ExportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                               const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                               bool _truncated);
    // Writes the layer to its file (an in-memory layer has none).
    virtual void SaveData();
    // Prepares a new, empty layer for path, extent and shape type.
    virtual void Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                       TGIS_DimensionType _dim = TGIS_DimensionType::XYZ);

    // ---- working fields of the VGI reader ----
    int32_t vgiLineNo = 0;
    int32_t vgiLineCount = 0;
    std::vector<TVastorAtribut> zoznamAtributov;
    std::vector<TVastorAtributyVzor> zoznamVzorov;
    TGIS_ShapePolygon* currShapePolygon = nullptr;
    TGIS_ShapePolygon* currShapePolygonCast = nullptr;
    TGIS_Shape* currShapeText = nullptr;
    TGIS_Shape* currShapeZnacka = nullptr;
    TGIS_Shape* currShapeUsecka = nullptr;
    TGIS_Shape* currShapeBod = nullptr;
    TGIS_Shape* currShapeKruznica = nullptr;
    TGIS_Shape* currShapeLinesRead = nullptr;
    TGIS_Shape* currShapeLinesLine = nullptr;
    bool currShapeActive = false;
    int32_t pocetPolygonovychBodov = 0;
    int32_t pocetAtributov = 0;
    int32_t pocetTextov = 0;
    int32_t pocetVzorov = 0;
    int32_t pocetZnaciek = 0;
    int32_t FHladina = 0;
    int32_t FHladinaCast = 0;
    QString FHladinaBase;

    // ---- VGI object builders ----
    // Each builds one shape of this layer from one VGI element, with its style parameters and P_
    // values; _uid is the new shape's uid or -1 when the layer made none. A failure raises
    // EGIS_Exception naming the layer's path and vgiLineNo. The bodies live with the VGI model
    // (vgi/model/vgi_layer_builders.cpp): a program that calls them links that library.
    void vgiPridajBod(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod, int32_t& _uid);
    void vgiPridajBodTHM(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod, int32_t& _uid);
    void vgiPridajKruznicu(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod,
                           int32_t& _uid);
    // vypis has no effect.
    void vgiPridajText(const TVastorObjektAtributy& objekt, const TVastorTextovyPrvok& text, bool vypis,
                       int32_t& _uid);
    // Nothing for a symbol whose Stav is negative; afterwards its Stav is -1, made or not.
    void vgiPridajZnacku(const TVastorObjektAtributy& objekt, TVastorLiniovyPrvok& symbol, int32_t& _uid);
    void vgiPridajUsecku(const TVastorObjektAtributy& objekt, const TGIS_Point& P1, const TGIS_Point& P2,
                         int32_t& _uid);
    // One String field layerTxt + NazovGIS per valid pattern; a name in use gets "_1", "_2", ...
    // after NazovVGI, kept in the pattern. hladina is not consulted.
    void SetData(int32_t hladina, const QString& layerTxt);

    // Called by a shape of this layer after an edit.
    void shapeChanged(TGIS_Shape* shape);

protected:
    // The shapes of _layer a file export writes (in _extent, satisfying _scope and the relation, of
    // _type unless Unknown, not deleted), each prepared (cut when _truncated) beside its source.
    // _layer's own Scope is set aside during the walk.
    using ExportItems = std::vector<std::pair<TGIS_Shape*, TGIS_PreparedShape>>;
    static ExportItems exportItems(TGIS_LayerVector& _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                   const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                   bool _truncated);
    // A new shape of the layer under the next uid, of a type and dimension a reader found (not
    // checked against SupportedShapes).
    TGIS_Shape* adoptShape(TGIS_ShapeType type, TGIS_DimensionType dim);
    // After an export the layer stands for the file it wrote: read is run (on an emptied layer) at
    // the first use of the shapes or the extent, so a caller that drops the layer reads nothing. The
    // layer counts as opened from now on.
    void readBackLater(std::function<void()> read);
    // Runs a pending read-back now.
    void settleReadBack() const;
    // Copies the selected shapes; the common walk of ImportLayerEx, MergeLayerEx and CopyLayer.
    void takeShapes(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                    const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im, bool _truncated,
                    bool filter, bool prepare);

    std::vector<TGIS_FieldInfo> fields_;

private:
    // NewName of every field that is not deleted -> its index.
    std::unordered_map<QString, int, GisFieldNameHash, GisFieldNameEqual> fieldIndex_;
    // Names given as string literals (text fixed for the program's life) -> the index found for
    // them, so the readers' and writers' constant names are not hashed by their text each time.
    // Emptied whenever a field is added or deleted.
    // An open-addressing table by the literal's address (a power of two of slots, at most half
    // full): cheaper than hashing the text or a general map.
    struct LiteralSlot {
        const QChar* text = nullptr;
        qsizetype size = 0;
        int index = -1;
    };
    mutable std::vector<LiteralSlot> literalIndex_;
    mutable size_t literalCount_ = 0;
    // The look-up by the name's text (FindField's path for names not in the literal table).
    int findFieldByText(const QString& name, bool literal) const;
    void rememberLiteral(const QString& name, int index) const;
    // The last few short names looked up by their text and what they gave: readers ask for the
    // same attributes' fields for every object, each time in a new string of the same text. The
    // characters are copied, so no caller's string stays shared.
    struct RecentName {
        qsizetype size = -1; // -1: empty slot
        std::array<char16_t, 24> text{};
        int index = -1;
    };
    mutable std::array<RecentName, 4> recentNames_{};
    mutable size_t recentNext_ = 0;
    void fieldsChanged() {
        literalIndex_.clear();
        literalCount_ = 0;
        pFieldIndexValid_ = false;
        recentNames_.fill(RecentName{});
    }
    const std::array<int, 22>& findPFieldIndexes() const;
    mutable std::array<int, 22> pFieldIndex_{};
    mutable bool pFieldIndexValid_ = false;
    friend struct GisShapeStore;
    // What the shapes keep together; declared before them, so that it ends after them.
    GisShapeStore store_;
    // The stores of shapes outside the layer whose values follow its fields (see GisShapeStore).
    GisShapeStore* followers_ = nullptr;
    // The shapes themselves, by uid: handles made in place in chunks, so that none moves and a
    // read takes no allocation per shape. The first chunk is small, the others 2 MB.
    class Handles {
    public:
        Handles() = default;
        Handles(const Handles&) = delete;
        Handles& operator=(const Handles&) = delete;
        ~Handles() { clear(); }
        size_t size() const { return size_; }
        TGIS_Shape* operator[](size_t i) const {
            if (i < First)
                return reinterpret_cast<TGIS_Shape*>(chunks_[0] + i * sizeof(TGIS_Shape));
            i -= First;
            return reinterpret_cast<TGIS_Shape*>(chunks_[1 + i / PerChunk] +
                                                 (i % PerChunk) * sizeof(TGIS_Shape));
        }
        // A new shape of the type at the end.
        TGIS_Shape* emplace(TGIS_ShapeType type, TGIS_DimensionType dim);
        void clear();

    private:
        static constexpr size_t First = 256;
        static constexpr size_t PerChunk = (size_t(2) << 20) / sizeof(TGIS_Shape);
        static size_t chunkBytes(size_t chunk) {
            return (chunk == 0 ? First : PerChunk) * sizeof(TGIS_Shape);
        }
        std::vector<std::byte*> chunks_;
        size_t size_ = 0;
    };
    Handles shapes_;
    int32_t lastUid_ = 0;
    mutable bool extentValid_ = false;
    mutable TGIS_Extent extent_;
    std::function<void()> pendingRead_;
};
