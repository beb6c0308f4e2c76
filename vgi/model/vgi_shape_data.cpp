#include "vgi/model/vgi_shape_data.h"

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

void GetShapeData(TVastorObjektAtributy& objekt, const TGIS_Shape& layer, const QString& layerTxt, bool all) {
    const QString& p = layerTxt;
    // Names are literals (no allocation); the prefix is joined only when there is one.
    auto field = [&](const QString& name) { return layer.GetField(p.isEmpty() ? name : p + name); };
    try {
        objekt.Index = field(QStringLiteral("GIS_UID")).toInt32();
        layer.GetField(QStringLiteral("GIS_AREA")); // read and not used
        objekt.Kataster = field(QStringLiteral("P_KU")).toInt32();
        objekt.Hladina = field(QStringLiteral("P_HLADINA")).toInt32();
        objekt.Kod = field(QStringLiteral("P_KOD")).toInt32();
        objekt.Cislo = field(QStringLiteral("P_CISLO")).toInt64();
        objekt.Cast = field(QStringLiteral("P_CAST")).toInt64();
        objekt.Diel = field(QStringLiteral("P_DIEL")).toInt64();
        objekt.Text = field(QStringLiteral("P_TEXT")).toString();
        objekt.Temp = field(QStringLiteral("P_TEMP")).toInt32();
        const bool own = all && p.isEmpty();
        if (own)
            objekt.Z = field(QStringLiteral("P_Z")).toFloat();
        if (own) {
            objekt.Symbol = field(QStringLiteral("P_SYMBOL")).toInt32();
            objekt.TypObjektu = TTypObjektu(uint8_t(field(QStringLiteral("P_TYPE")).toInt32()));
            objekt.Uhol = field(QStringLiteral("P_ANGLE")).toInt32();
            objekt.Vyska = field(QStringLiteral("P_HEIGHT")).toFloat();
            objekt.Work = field(QStringLiteral("P_WORK")).toFloat();
        }
        if (all) {
            objekt.P1 = flagFromText(field(QStringLiteral("P_P1")));
            objekt.P2 = flagFromText(field(QStringLiteral("P_P2")));
            objekt.P3 = flagFromText(field(QStringLiteral("P_P3")));
            objekt.P4 = field(QStringLiteral("P_P4")).toInt32();
            objekt.P5 = field(QStringLiteral("P_P5")).toInt32();
        }
        objekt.E = layer.GetField(QStringLiteral("P_E")).toString();
        objekt.Q = layer.GetField(QStringLiteral("P_Q")).toInt32();
        objekt.Plocha = layer.Area();
        objekt.Hodnota = 0.0;
        objekt.Vnorenie = false;
    } catch (const std::exception&) {
        throw std::runtime_error(generalMessage().toStdString());
    }
    splitCadastralNumber(objekt);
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
