#include "vgi/model/vgi_shape_data.h"

#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "vgi/model/vgi_layers.h"

#include <limits>
#include <stdexcept>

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

// The values GetShapeData reads, in the order it reads them.
enum Slot : uint8_t {
    sUid,
    sArea,
    sKu,
    sHladina,
    sKod,
    sCislo,
    sCast,
    sDiel,
    sText,
    sTemp,
    sZ,
    sSymbol,
    sType,
    sAngle,
    sHeight,
    sWork,
    sP1,
    sP2,
    sP3,
    sP4,
    sP5,
    sE,
    sQ,
    sSlots
};

const QString& slotName(Slot s) {
    static const QString names[sSlots] = {
        QStringLiteral("GIS_UID"),   QStringLiteral("GIS_AREA"), QStringLiteral("P_KU"),
        QStringLiteral("P_HLADINA"), QStringLiteral("P_KOD"),    QStringLiteral("P_CISLO"),
        QStringLiteral("P_CAST"),    QStringLiteral("P_DIEL"),   QStringLiteral("P_TEXT"),
        QStringLiteral("P_TEMP"),    QStringLiteral("P_Z"),      QStringLiteral("P_SYMBOL"),
        QStringLiteral("P_TYPE"),    QStringLiteral("P_ANGLE"),  QStringLiteral("P_HEIGHT"),
        QStringLiteral("P_WORK"),    QStringLiteral("P_P1"),     QStringLiteral("P_P2"),
        QStringLiteral("P_P3"),      QStringLiteral("P_P4"),     QStringLiteral("P_P5"),
        QStringLiteral("P_E"),       QStringLiteral("P_Q")};
    return names[s];
}

// Fills objekt from field(slot) (the attributes that take the prefix) and plain(slot) (GIS_AREA, P_E
// and P_Q, which never take it).
template <typename Field, typename Plain>
void readShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, bool own, bool all, Field field,
                   Plain plain) {
    try {
        objekt.Index = field(sUid).toInt32();
        plain(sArea); // read and not used
        objekt.Kataster = field(sKu).toInt32();
        objekt.Hladina = field(sHladina).toInt32();
        objekt.Kod = field(sKod).toInt32();
        objekt.Cislo = field(sCislo).toInt64();
        objekt.Cast = field(sCast).toInt64();
        objekt.Diel = field(sDiel).toInt64();
        objekt.Text = field(sText).toString();
        objekt.Temp = field(sTemp).toInt32();
        if (own)
            objekt.Z = field(sZ).toFloat();
        if (own) {
            objekt.Symbol = field(sSymbol).toInt32();
            objekt.TypObjektu = TTypObjektu(uint8_t(field(sType).toInt32()));
            objekt.Uhol = field(sAngle).toInt32();
            objekt.Vyska = field(sHeight).toFloat();
            objekt.Work = field(sWork).toFloat();
        }
        if (all) {
            objekt.P1 = flagFromText(field(sP1));
            objekt.P2 = flagFromText(field(sP2));
            objekt.P3 = flagFromText(field(sP3));
            objekt.P4 = field(sP4).toInt32();
            objekt.P5 = field(sP5).toInt32();
        }
        objekt.E = plain(sE).toString();
        objekt.Q = plain(sQ).toInt32();
        objekt.Plocha = shape.Area();
        objekt.Hodnota = 0.0;
        objekt.Vnorenie = false;
    } catch (const std::exception&) {
        throw std::runtime_error(generalMessage().toStdString());
    }
    splitCadastralNumber(objekt);
}

} // namespace

void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& layer, const QString& layerTxt, bool all) {
    const QString& p = layerTxt;
    // Names are literals (no allocation); the prefix is joined only when there is one.
    auto field = [&](Slot s) { return layer.GetField(p.isEmpty() ? slotName(s) : p + slotName(s)); };
    auto plain = [&](Slot s) { return layer.GetField(slotName(s)); };
    readShapeData(objekt, layer, all && p.isEmpty(), all, field, plain);
}

ShapeDataFields::ShapeDataFields(const TGIS_LayerVector& layer) : layer_(&layer) {
    // What TGIS_Shape::GetField finds for each name in this layer.
    index_.resize(sSlots);
    for (int s = sKu; s < sSlots; ++s) {
        const QString& name = slotName(Slot(s));
        int idx = layer.FindField(name);
        if (idx >= 0) {
            const TGIS_FieldInfo& f = layer.FieldInfo(idx);
            if (!f.Saved) {
                idx = kNull;
            } else if (f.Name != f.NewName && f.Name.compare(f.NewName, Qt::CaseInsensitive) != 0 &&
                       !GisIsPredefinedFieldText(name)) {
                idx = layer.FindField(f.Name);
                if (idx < 0)
                    idx = kNull; // fieldValue(-1) is null
            }
        } else {
            idx = kMissing;
        }
        index_[size_t(s)] = idx;
    }
}

TGIS_Variant ShapeDataFields::value(const TGIS_Shape& shape, int slot) const {
    switch (slot) {
    case sUid:
        return TGIS_Variant(int64_t(shape.Uid()));
    case sArea:
        return TGIS_Variant(shape.Area());
    default:
        break;
    }
    const int idx = index_[size_t(slot)];
    if (idx == kMissing)
        return {};
    if (idx == kNull)
        return TGIS_Variant::Null();
    return shape.fieldValue(idx);
}

void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& shape, const ShapeDataFields& fields) {
    if (shape.Layer() != fields.layer()) {
        GetShapeData(objekt, shape, QString(), true);
        return;
    }
    auto field = [&](Slot s) { return fields.value(shape, s); };
    readShapeData(objekt, shape, true, true, field, field);
}

void SetShapeData(TGIS_Shape& layer, const TVastorObjektAtributy& objekt, const QString& layerTxt, bool all) {
    const QString& p = layerTxt;
    auto set = [&](const QString& name, const TGIS_Variant& v) {
        layer.SetField(p.isEmpty() ? name : p + name, v);
    };
    try {
        if (!p.isEmpty())
            set(QStringLiteral("GIS_UID"), TGIS_Variant(objekt.Index));
        set(QStringLiteral("P_KU"), TGIS_Variant(objekt.Kataster));
        set(QStringLiteral("P_HLADINA"), TGIS_Variant(objekt.Hladina));
        set(QStringLiteral("P_KOD"), TGIS_Variant(objekt.Kod));
        set(QStringLiteral("P_CISLO"), TGIS_Variant(objekt.Cislo));
        set(QStringLiteral("P_CAST"), TGIS_Variant(objekt.Cast));
        set(QStringLiteral("P_DIEL"), TGIS_Variant(objekt.Diel));
        set(QStringLiteral("P_TEXT"), TGIS_Variant(objekt.Text));
        set(QStringLiteral("P_TEMP"), TGIS_Variant(objekt.Temp));
        set(QStringLiteral("P_Z"), TGIS_Variant(objekt.Z));
        set(QStringLiteral("P_AREA"), TGIS_Variant(layer.Area()));
        if (all) {
            set(QStringLiteral("P_SYMBOL"), TGIS_Variant(objekt.Symbol));
            set(QStringLiteral("P_TYPE"), TGIS_Variant(int32_t(objekt.TypObjektu)));
            set(QStringLiteral("P_ANGLE"), TGIS_Variant(objekt.Uhol));
            set(QStringLiteral("P_HEIGHT"), TGIS_Variant(objekt.Vyska));
            set(QStringLiteral("P_WORK"), TGIS_Variant(objekt.Work));
            set(QStringLiteral("P_P1"), TGIS_Variant(objekt.P1));
            set(QStringLiteral("P_P2"), TGIS_Variant(objekt.P2));
            set(QStringLiteral("P_P3"), TGIS_Variant(objekt.P3));
            set(QStringLiteral("P_P4"), TGIS_Variant(objekt.P4));
            set(QStringLiteral("P_P5"), TGIS_Variant(objekt.P5));
        }
        layer.SetField(QStringLiteral("P_E"), TGIS_Variant(objekt.E));
        layer.SetField(QStringLiteral("P_Q"), TGIS_Variant(objekt.Q));
    } catch (const std::exception&) {
        throw EGIS_Exception(GIS_RS_ERR_TXTFILESTRUCT, QStringLiteral("databáza vgi súboru : ") + objekt.Text,
                             0);
    }
}

void SetShapeData(TGIS_Shape& layer, const std::vector<TVastorAtribut>& zoznamAtributov,
                  int32_t pocetAtributov, const QString& layerTxt) {
    const size_t count = size_t(std::clamp<int64_t>(pocetAtributov, 0, int64_t(zoznamAtributov.size())));
    try {
        for (size_t i = 0; i < count; ++i) {
            const TVastorAtribut& a = zoznamAtributov[i];
            // Computed fields take nothing from a file.
            if (a.NazovVGI.startsWith(QLatin1String("GIS_"), Qt::CaseInsensitive))
                continue;
            const QString name = layerTxt + a.NazovVGI;
            if (layer.GetField(name).isUnassigned())
                continue;
            try {
                layer.SetField(name, TGIS_Variant(a.Obsah));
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
