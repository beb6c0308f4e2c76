#include "vgi/model/vgi_shape_data.h"

#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "vgi/model/vgi_layers.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vgi {

namespace {

QString generalMessage() {
    return GIS_RS_ERR_TXTFILESTRUCT + QStringLiteral(" databáza vgi súboru");
}

bool flagFromText(const TGIS_Variant& v) {
    // A Boolean reads as "1" or "0": no text needed.
    if (v.kind() == TGIS_Variant::Kind::Boolean)
        return v.toBool();
    const QString t = v.toString();
    return t == QLatin1String("Y") || t == QLatin1String("A") || t == QLatin1String("1");
}

// A parcel number of the parcel layers may hold the territory in its upper digits.
void splitCadastralNumber(TVastorObjektAtributy& objekt) {
    const GisFileVgiLayersState& reg = gisFileVgiLayers();
    const int32_t h = objekt.Hladina;
    if (h != reg.getLayerKLADPAR && h != reg.getLayerUOV && h != reg.getLayerRKN && h != reg.getLayerRUO)
        return;
    if (objekt.Cislo < 100000)
        return;
    const int64_t kataster = objekt.Cislo / 100000;
    objekt.Kataster = int32_t(std::clamp<int64_t>(kataster, 1, std::numeric_limits<int32_t>::max()));
    objekt.Cislo = objekt.Cislo % 100000;
}

} // namespace

void GetShapeData(TVastorObjektAtributy& objekt) {
    GetShapeData(objekt, 0);
}

void GetShapeData(TVastorObjektAtributy& objekt, int32_t typ) {
    resetObjektNoData(objekt, typ);
}

namespace {

// Positions of the P_ names in GIS_P_FIELDS.
struct PPositions {
    int KU, HLADINA, KOD, CISLO, CAST, DIEL, TEXT, TEMP, SYMBOL, TYPE, ANGLE, HEIGHT, WORK, AREA, Z, P1, P2,
        P3, P4, P5, E, Q;
};

int pPosition(const char* name) {
    for (size_t k = 0; k < GIS_P_FIELDS.size(); ++k)
        if (std::strcmp(GIS_P_FIELDS[k].Name, name) == 0)
            return int(k);
    throw std::logic_error(name);
}

const PPositions& pPositions() {
    static const PPositions p{
        pPosition("P_KU"),     pPosition("P_HLADINA"), pPosition("P_KOD"),   pPosition("P_CISLO"),
        pPosition("P_CAST"),   pPosition("P_DIEL"),    pPosition("P_TEXT"),  pPosition("P_TEMP"),
        pPosition("P_SYMBOL"), pPosition("P_TYPE"),    pPosition("P_ANGLE"), pPosition("P_HEIGHT"),
        pPosition("P_WORK"),   pPosition("P_AREA"),    pPosition("P_Z"),     pPosition("P_P1"),
        pPosition("P_P2"),     pPosition("P_P3"),      pPosition("P_P4"),    pPosition("P_P5"),
        pPosition("P_E"),      pPosition("P_Q")};
    return p;
}

// The P_ names in the order of GIS_P_FIELDS.
const std::array<QString, 22>& pNames() {
    static const std::array<QString, 22> names = [] {
        std::array<QString, 22> n;
        for (size_t k = 0; k < n.size(); ++k)
            n[k] = QString::fromLatin1(GIS_P_FIELDS[k].Name);
        return n;
    }();
    return names;
}

// Reads of the P_ attributes of one shape by name. Without a prefix the layer's indexes of its P_
// fields stand for the look-ups (same fields, same results) and values move without a variant where
// they can; with one, each name is joined and looked up. Own fields (P_E, P_Q) never take the prefix.
class PFields {
public:
    // index: the layer's P_ indexes (without a prefix, for a shape of a layer), else nullptr.
    PFields(const TGIS_Shape& shape, const QString& prefix, const std::array<int, 22>* index)
        : shape_(shape), prefix_(prefix), index_(index) {}
    TGIS_Variant get(int pos, const QString& name, bool noPrefix = false) const {
        return index_ ? shape_.GetFieldResolved(name, at(pos)) : shape_.GetField(full(name, noPrefix));
    }
    int32_t int32(int pos, const QString& name, bool noPrefix = false) const {
        return index_ ? shape_.GetFieldResolvedInt32(name, at(pos)) : get(pos, name, noPrefix).toInt32();
    }
    int64_t int64(int pos, const QString& name) const {
        return index_ ? shape_.GetFieldResolvedInt64(name, at(pos)) : get(pos, name).toInt64();
    }
    double real(int pos, const QString& name) const {
        return index_ ? shape_.GetFieldResolvedFloat(name, at(pos)) : get(pos, name).toFloat();
    }
    QString text(int pos, const QString& name, bool noPrefix = false) const {
        return index_ ? shape_.GetFieldResolvedString(name, at(pos)) : get(pos, name, noPrefix).toString();
    }

private:
    int at(int pos) const { return (*index_)[size_t(pos)]; }
    QString full(const QString& name, bool noPrefix) const {
        return noPrefix || prefix_.isEmpty() ? name : prefix_ + name;
    }

    const TGIS_Shape& shape_;
    const QString& prefix_;
    const std::array<int, 22>* index_;
};

const QString& emptyPrefix() {
    static const QString empty;
    return empty;
}

// The reads of GetShapeData: from the shape's value store when all its P_ fields are plain slots
// there (the kinds the store's typed reads leave go through PFields), else through PFields.
class PReader {
public:
    PReader(const TGIS_Shape& shape, const QString& prefix)
        : f_(shape, prefix, prefix.isEmpty() && shape.Layer() ? &shape.Layer()->PFieldIndexes() : nullptr) {
        if (prefix.isEmpty() && shape.Layer()) {
            index_ = &shape.Layer()->PFieldIndexes();
            plain_ = shape.PlainValues(index_->data(), index_->size());
        }
    }
    // Without a prefix, for a shape of `layer` whose half of PlainValues is known (plainFields,
    // end).
    PReader(const TGIS_Shape& shape, const TGIS_LayerVector& layer, const std::array<int, 22>& index,
            bool plainFields, size_t end)
        : f_(shape, emptyPrefix(), &index), index_(&index),
          plain_(plainFields ? shape.PlainValuesBelow(layer, end) : GisValueRow()) {}

    int32_t int32(int pos, const QString& name, bool noPrefix = false) const {
        int32_t v = 0;
        if (plain_ && plain_.readInt32(slot(pos), v))
            return v;
        return f_.int32(pos, name, noPrefix);
    }
    int64_t int64(int pos, const QString& name) const {
        int64_t v = 0;
        if (plain_ && plain_.readInt64(slot(pos), v))
            return v;
        return f_.int64(pos, name);
    }
    double real(int pos, const QString& name) const {
        double v = 0;
        if (plain_ && plain_.readFloat(slot(pos), v))
            return v;
        return f_.real(pos, name);
    }
    QString text(int pos, const QString& name, bool noPrefix = false) const {
        QString v;
        if (plain_ && plain_.readString(slot(pos), v))
            return v;
        return f_.text(pos, name, noPrefix);
    }
    // text(pos, name).isEmpty(), without the text's characters where the store can tell.
    bool textEmpty(int pos, const QString& name) const {
        bool empty = false;
        if (plain_ && plain_.readStringEmpty(slot(pos), empty))
            return empty;
        return f_.text(pos, name).isEmpty();
    }
    bool flag(int pos, const QString& name) const {
        if (plain_) {
            const size_t i = slot(pos);
            int64_t v = 0;
            switch (plain_.kindAt(i)) {
            case TGIS_Variant::Kind::Null:
                return false; // reads as ""
            case TGIS_Variant::Kind::Boolean:
                return plain_.readInt64(i, v) && v != 0;
            default:
                break;
            }
        }
        return flagFromText(f_.get(pos, name));
    }

private:
    size_t slot(int pos) const { return size_t((*index_)[size_t(pos)]); }
    PFields f_;
    const std::array<int, 22>* index_ = nullptr;
    GisValueRow plain_;
};

} // namespace

namespace {

// textEmpty: instead of the text, only whether it is empty, and no area (objekt.Text and Plocha
// stay as they were).
void readShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& layer, const QString& p, const PReader& f,
                   bool all, bool* textEmpty = nullptr) {
    const PPositions& P = pPositions();
    const std::array<QString, 22>& N = pNames();
    try {
        if (p.isEmpty() && layer.Layer()) {
            // What GetField gives for the computed GIS_UID (GIS_AREA is read and not used).
            objekt.Index = layer.Uid();
        } else {
            objekt.Index =
                layer.GetField(p.isEmpty() ? QStringLiteral("GIS_UID") : p + QStringLiteral("GIS_UID"))
                    .toInt32();
            layer.GetField(QStringLiteral("GIS_AREA")); // read and not used
        }
        objekt.Kataster = f.int32(P.KU, N[size_t(P.KU)]);
        objekt.Hladina = f.int32(P.HLADINA, N[size_t(P.HLADINA)]);
        objekt.Kod = f.int32(P.KOD, N[size_t(P.KOD)]);
        objekt.Cislo = f.int64(P.CISLO, N[size_t(P.CISLO)]);
        objekt.Cast = f.int64(P.CAST, N[size_t(P.CAST)]);
        objekt.Diel = f.int64(P.DIEL, N[size_t(P.DIEL)]);
        if (textEmpty)
            *textEmpty = f.textEmpty(P.TEXT, N[size_t(P.TEXT)]);
        else
            objekt.Text = f.text(P.TEXT, N[size_t(P.TEXT)]);
        objekt.Temp = f.int32(P.TEMP, N[size_t(P.TEMP)]);
        const bool own = all && p.isEmpty();
        if (own)
            objekt.Z = f.real(P.Z, N[size_t(P.Z)]);
        if (own) {
            objekt.Symbol = f.int32(P.SYMBOL, N[size_t(P.SYMBOL)]);
            objekt.TypObjektu = TTypObjektu(uint8_t(f.int32(P.TYPE, N[size_t(P.TYPE)])));
            objekt.Uhol = f.int32(P.ANGLE, N[size_t(P.ANGLE)]);
            objekt.Vyska = f.real(P.HEIGHT, N[size_t(P.HEIGHT)]);
            objekt.Work = f.real(P.WORK, N[size_t(P.WORK)]);
        }
        if (all) {
            objekt.P1 = f.flag(P.P1, N[size_t(P.P1)]);
            objekt.P2 = f.flag(P.P2, N[size_t(P.P2)]);
            objekt.P3 = f.flag(P.P3, N[size_t(P.P3)]);
            objekt.P4 = f.int32(P.P4, N[size_t(P.P4)]);
            objekt.P5 = f.int32(P.P5, N[size_t(P.P5)]);
        }
        objekt.E = f.text(P.E, N[size_t(P.E)], true);
        objekt.Q = f.int32(P.Q, N[size_t(P.Q)], true);
        if (!textEmpty)
            objekt.Plocha = layer.Area();
        objekt.Hodnota = 0.0;
        objekt.Vnorenie = false;
    } catch (const std::exception&) {
        throw std::runtime_error(generalMessage().toStdString());
    }
    splitCadastralNumber(objekt);
}

} // namespace

void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& layer, const QString& layerTxt, bool all) {
    readShapeData(objekt, layer, layerTxt, PReader(layer, layerTxt), all);
}

ShapeDataReader::ShapeDataReader(const TGIS_LayerVector& layer)
    : layer_(layer), index_(layer.PFieldIndexes()) {
    plain_ = TGIS_Shape::PlainFields(layer, index_.data(), index_.size(), end_);
}

void ShapeDataReader::read(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, bool all) const {
    // A shape of another layer takes the general way.
    if (shape.Layer() != &layer_) {
        GetShapeData(objekt, shape, QString(), all);
        return;
    }
    readShapeData(objekt, shape, emptyPrefix(), PReader(shape, layer_, index_, plain_, end_), all);
}

void ShapeDataReader::readKey(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, bool& textEmpty) const {
    if (shape.Layer() != &layer_) {
        GetShapeData(objekt, shape, QString(), true);
        textEmpty = objekt.Text.isEmpty();
        return;
    }
    readShapeData(objekt, shape, emptyPrefix(), PReader(shape, layer_, index_, plain_, end_), true,
                  &textEmpty);
}

namespace {

// The values SetShapeData stores, in its order, each with its position in GIS_P_FIELDS.
template <class Store>
void forEachStoredValue(const TVastorObjektAtributy& objekt, double area, bool all, Store&& store) {
    const PPositions& P = pPositions();
    store(P.KU, objekt.Kataster);
    store(P.HLADINA, objekt.Hladina);
    store(P.KOD, objekt.Kod);
    store(P.CISLO, objekt.Cislo);
    store(P.CAST, objekt.Cast);
    store(P.DIEL, objekt.Diel);
    store(P.TEXT, objekt.Text);
    store(P.TEMP, objekt.Temp);
    store(P.Z, objekt.Z);
    store(P.AREA, area);
    if (all) {
        store(P.SYMBOL, objekt.Symbol);
        store(P.TYPE, int32_t(objekt.TypObjektu));
        store(P.ANGLE, objekt.Uhol);
        store(P.HEIGHT, objekt.Vyska);
        store(P.WORK, objekt.Work);
        store(P.P1, objekt.P1);
        store(P.P2, objekt.P2);
        store(P.P3, objekt.P3);
        store(P.P4, objekt.P4);
        store(P.P5, objekt.P5);
    }
    store(P.E, objekt.E);
    store(P.Q, objekt.Q);
}

// Without a prefix each value goes straight to the field the layer's P_ indexes name; the places
// set in skipped are left out (tested only when Skipping, the common path goes without).
template <bool Skipping>
void storeByIndex(TGIS_Shape& shape, const TVastorObjektAtributy& objekt, bool all, uint32_t skipped) {
    const std::array<QString, 22>& names = pNames();
    const std::array<int, 22>& at = shape.Layer()->PFieldIndexes();
    const double area = shape.Area();
    TGIS_ShapeFieldWriter w(shape);
    forEachStoredValue(objekt, area, all, [&](int pos, const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (Skipping)
            if ((skipped >> pos) & 1u)
                return;
        const QString& name = names[size_t(pos)];
        const int idx = at[size_t(pos)];
        if constexpr (std::is_same_v<T, bool>)
            w.flag(name, idx, v);
        else if constexpr (std::is_floating_point_v<T>)
            w.real(name, idx, v);
        else if constexpr (std::is_integral_v<T>)
            w.int64(name, idx, v);
        else
            w.text(name, idx, v);
    });
}

EGIS_Exception shapeDataError(const TVastorObjektAtributy& objekt) {
    return EGIS_Exception(GIS_RS_ERR_TXTFILESTRUCT, QStringLiteral("databáza vgi súboru : ") + objekt.Text,
                          0);
}

} // namespace

void SetShapeDataBefore(TGIS_Shape& shape, const TVastorObjektAtributy& objekt, uint32_t storedNext) {
    if (!shape.Layer()) {
        SetShapeData(shape, objekt, QString(), true);
        return;
    }
    try {
        storeByIndex<true>(shape, objekt, true, storedNext);
    } catch (const std::exception&) {
        throw shapeDataError(objekt);
    }
}

void SetShapeData(TGIS_Shape& layer, const TVastorObjektAtributy& objekt, const QString& layerTxt, bool all) {
    const QString& p = layerTxt;
    try {
        if (p.isEmpty() && layer.Layer()) {
            storeByIndex<false>(layer, objekt, all, 0);
            return;
        }
        const std::array<QString, 22>& names = pNames();
        if (!p.isEmpty())
            layer.SetField(p + QStringLiteral("GIS_UID"), TGIS_Variant(objekt.Index));
        const PPositions& P = pPositions();
        forEachStoredValue(objekt, layer.Area(), all, [&](int pos, const auto& v) {
            using T = std::decay_t<decltype(v)>;
            const QString& name = names[size_t(pos)];
            // Own fields (P_E, P_Q) never take the prefix.
            const QString full = p.isEmpty() || pos == P.E || pos == P.Q ? name : p + name;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
                layer.SetField(full, TGIS_Variant(int64_t(v)));
            else
                layer.SetField(full, TGIS_Variant(v));
        });
    } catch (const std::exception&) {
        throw shapeDataError(objekt);
    }
}

void SetShapeData(TGIS_Shape& layer, const std::vector<TVastorAtribut>& zoznamAtributov,
                  int32_t pocetAtributov, const QString& layerTxt) {
    const size_t count = size_t(std::clamp<int64_t>(pocetAtributov, 0, int64_t(zoznamAtributov.size())));
    try {
        QString joined;
        for (size_t i = 0; i < count; ++i) {
            const TVastorAtribut& a = zoznamAtributov[i];
            // Computed fields take nothing from a file.
            if (gisStartsWithGisPrefix(a.NazovVGI))
                continue;
            if (!layerTxt.isEmpty())
                joined = layerTxt + a.NazovVGI;
            const QString& name = layerTxt.isEmpty() ? a.NazovVGI : joined;
            // The name (no computed one) is looked up once for the test and the store. A shape
            // outside a layer fails the read.
            const int index = layer.Layer() ? layer.Layer()->FindField(name) : -1;
            if (layer.GetFieldResolvedKind(name, index) == TGIS_Variant::Kind::Unassigned)
                continue;
            try {
                layer.SetFieldResolvedString(name, index, a.Obsah);
            } catch (const std::exception&) {
                // A value the same-named field cannot take (text in a number field) goes to the
                // text field that the attribute's pattern made; without one the error stands.
                const QString own = layerTxt + a.NazovGIS;
                if (a.NazovGIS.compare(a.NazovVGI, Qt::CaseInsensitive) == 0 ||
                    layer.GetField(own).isUnassigned())
                    throw;
                layer.SetField(own, TGIS_Variant(a.Obsah));
            }
        }
    } catch (const std::exception&) {
        throw std::runtime_error(generalMessage().toStdString());
    }
}

} // namespace vgi
