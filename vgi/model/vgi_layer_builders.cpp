// The VGI object builders and SetData of the kit's vector layer. They live with the VGI model
// because they read the layer table and write the P_ attributes through the model's shape data.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "platform/core/code_page.h"
#include "platform/core/format_settings.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_shape_data.h"
#include "vgi/model/vgi_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum class ColourFrom : uint8_t { Symbol, Text };

struct PointStyle {
    TGIS_Color colour;
    int32_t markerSize = 0;
    QString labelField;
    double labelRotate = 0;
    TGIS_LabelPositions labelPosition;
};

// The element's colour, or the layer table's when it has none.
TGIS_Color colourOf(TGIS_Color own, int32_t hladina, ColourFrom from) {
    if (!own.isNone())
        return own;
    const vgi::TVKMpopis& row = vgi::layerRowOf(hladina);
    return from == ColourFrom::Text ? row.textFarba : row.znackaFarba;
}

// -(degrees in radians), computed in single precision as the format's files were made.
double labelRotation(int16_t degrees) {
    const float radians = float(double(float(degrees)) * 0.017453292519943295);
    return -double(radians);
}

// A height beyond the integers (a damaged file's, or one past the single precision it is read in,
// which makes it infinite) stands at the nearest end of them.
int32_t roundUp(double v) {
    const double up = std::ceil(v);
    if (std::isnan(up))
        return 0;
    return int32_t(std::clamp(up, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

TGIS_Point3D kitPoint(double x, double y, double z) {
    return TGIS_Point3D{-std::abs(x), -std::abs(y), -std::abs(z), 0};
}

// The P_ fields the builders write, by their place in GIS_P_FIELDS; the layer keeps where each
// one is, so a value goes straight to its slot. The name is for the error of a missing field.
struct PField {
    size_t place;
    QString name;
};
const PField P_TEXT{6, QStringLiteral("P_TEXT")};
const PField P_SYMBOL{8, QStringLiteral("P_SYMBOL")};
const PField P_TYPE{9, QStringLiteral("P_TYPE")};
const PField P_ANGLE{10, QStringLiteral("P_ANGLE")};
const PField P_HEIGHT{11, QStringLiteral("P_HEIGHT")};
const PField P_P4{18, QStringLiteral("P_P4")};
const PField P_P5{19, QStringLiteral("P_P5")};

// The places of the P_ fields a builder's own values set (bit n for place n), found by running
// them without storing anything.
class PPlaces {
public:
    explicit PPlaces(TGIS_Shape& s) : shape_(s) {}
    TGIS_Shape& shape() { return shape_; }
    void setNumber(const PField& f, double) { add(f); }
    void setInt(const PField& f, int64_t) { add(f); }
    void setText(const PField& f, const QString&) { add(f); }
    uint32_t places() const { return places_; }

private:
    void add(const PField& f) { places_ |= 1u << f.place; }
    TGIS_Shape& shape_;
    uint32_t places_ = 0;
};

// The stores of a builder's own P_ values into one shape.
class PValues {
public:
    explicit PValues(TGIS_Shape& s) : shape_(s), w_(s), at_(s.Layer()->PFieldIndexes()) {}
    TGIS_Shape& shape() { return shape_; }
    void setNumber(const PField& f, double v) { w_.real(f.name, indexOf(f), v); }
    void setInt(const PField& f, int64_t v) { w_.int64(f.name, indexOf(f), v); }
    void setText(const PField& f, const QString& v) { w_.text(f.name, indexOf(f), v); }

private:
    int indexOf(const PField& f) const {
        Q_ASSERT(f.name == QLatin1String(GIS_P_FIELDS[f.place].Name));
        return at_[f.place];
    }
    TGIS_Shape& shape_;
    TGIS_ShapeFieldWriter w_;
    const std::array<int, 22>& at_;
};

// The common part of the point builders: a point shape with its style, the object's P_ fields
// (those own sets left out) and then own (the builder's P_ values), then the layer's current
// attributes. Any failure becomes the
// kit's text-file error with the layer's path and line.
template <typename OwnValues>
void buildPoint(TGIS_LayerVector& layer, TGIS_Shape*& slot, const TVastorObjektAtributy& objekt,
                const TGIS_Point3D& point, const PointStyle& style, OwnValues own, int32_t& _uid) {
    try {
        slot = layer.CreateShape(TGIS_ShapeType::Point);
        TGIS_Shape* shape = slot;
        if (!shape)
            return;
        shape->Lock(TGIS_Lock::Projection);
        shape->setHidden(false);
        TGIS_ParamsSection& p = shape->Params();
        p.Marker.Color = style.colour;
        p.Labels.Color = style.colour;
        p.Labels.Font.Color = style.colour;
        p.Marker.Size = style.markerSize;
        p.Labels.Alignment = TGIS_LabelAlignment::Center;
        p.Labels.Field = style.labelField;
        p.Labels.Rotate = style.labelRotate;
        p.Labels.Position = style.labelPosition;
        shape->AddPartPoints3D(&point, 1);
        PPlaces places(*shape);
        own(places);
        vgi::SetShapeDataBefore(*shape, objekt, places.places());
        PValues values(*shape);
        own(values);
        vgi::SetShapeData(*shape, layer.zoznamAtributov, layer.pocetAtributov, QString());
        shape->settleParams();
        shape->Unlock();
        _uid = shape->Uid();
    } catch (const std::exception&) {
        throw EGIS_Exception(GIS_RS_ERR_TXTFILESTRUCT, layer.Path(), layer.vgiLineNo);
    }
}

// The P_ values of a point and a THM point.
auto pointValues(const TVastorLiniovyPrvok& bod, const PointStyle& style) {
    return [&bod, &style](auto& s) {
        s.setInt(P_TYPE, int(TTypObjektu::TypObjektuBod));
        s.setText(P_TEXT, bod.E);
        s.setInt(P_SYMBOL, bod.SymbolNaBode);
        s.setNumber(P_ANGLE, style.labelRotate);
        s.setNumber(P_HEIGHT, style.markerSize);
    };
}

PointStyle pointStyle(const TVastorLiniovyPrvok& bod, TGIS_Color colour, const char* field) {
    return PointStyle{colour, roundUp(bod.FontVyska), QString::fromLatin1(field),
                      labelRotation(bod.UholStocenia), TGIS_LabelPositions{TGIS_LabelPosition::MiddleRight}};
}

} // namespace

// The text as the label stores it: formatting codes removed; when the layer's input and output
// code pages differ, the text's bytes in the ANSI code page are re-encoded from CodePage into
// OutCodePage (the kit reads them back in the ANSI code page). Equal code pages keep the text as
// it was decoded, so no letter outside the ANSI code page is lost.
static QString labelText(const TGIS_LayerVector& layer, const QString& text) {
    const QString parsed = vgi::_parse_text(text);
    if (layer.CodePage() == layer.OutCodePage())
        return parsed;
    const int ansi = zeq::formatSettings().ansiCodePage;
    const QByteArray bytes = zeq::CodePage::encode(parsed, ansi);
    const QByteArray out =
        zeq::CodePage::encode(zeq::CodePage::decode(bytes, layer.CodePage()), layer.OutCodePage());
    return zeq::CodePage::decode(out, ansi);
}

void TGIS_LayerVector::vgiPridajBod(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod,
                                    int32_t& _uid) {
    _uid = -1;
    const PointStyle style = pointStyle(bod, colourOf(bod.Farba, objekt.Hladina, ColourFrom::Symbol), "BOD");
    buildPoint(*this, currShapeBod, objekt, kitPoint(bod.XYZ.X, bod.XYZ.Y, bod.XYZ.Z), style,
               pointValues(bod, style), _uid);
}

void TGIS_LayerVector::vgiPridajBodTHM(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod,
                                       int32_t& _uid) {
    _uid = -1;
    const PointStyle style = pointStyle(bod, vgi::layerRowOf(objekt.Hladina).znackaFarba, "THM");
    buildPoint(*this, currShapeBod, objekt, kitPoint(bod.XYZ.X, bod.XYZ.Y, bod.XYZ.Z), style,
               pointValues(bod, style), _uid);
}

void TGIS_LayerVector::vgiPridajKruznicu(const TVastorObjektAtributy& objekt, const TVastorLiniovyPrvok& bod,
                                         int32_t& _uid) {
    _uid = -1;
    PointStyle style = pointStyle(bod, colourOf(bod.Farba, objekt.Hladina, ColourFrom::Symbol), "CIRCLE");
    style.labelRotate = 0;
    buildPoint(
        *this, currShapeKruznica, objekt, kitPoint(bod.XYZ.X, bod.XYZ.Y, bod.XYZ.Z), style,
        [&style](auto& s) {
            s.setInt(P_TYPE, int(TTypObjektu::TypObjektuKruznica));
            s.setText(P_TEXT, QString());
            s.setInt(P_SYMBOL, 0);
            s.setNumber(P_ANGLE, 0);
            s.setNumber(P_HEIGHT, style.markerSize);
        },
        _uid);
}

void TGIS_LayerVector::vgiPridajText(const TVastorObjektAtributy& objekt, const TVastorTextovyPrvok& text,
                                     bool /*vypis*/, int32_t& _uid) {
    _uid = -1;
    const PointStyle style{colourOf(text.Farba, objekt.Hladina, ColourFrom::Text), roundUp(text.Vyska),
                           QStringLiteral("{P_TEXT}"), labelRotation(text.UholStocenia),
                           TGIS_LabelPositions{text.VztaznyBod}};
    const QString label = labelText(*this, text.Text);
    buildPoint(
        *this, currShapeText, objekt, kitPoint(text.X, text.Y, 0), style,
        [&](auto& s) {
            s.shape().Params().Labels.Height = style.markerSize;
            s.setInt(P_TYPE, int(TTypObjektu::TypObjektuText));
            s.setText(P_TEXT, label);
            s.setInt(P_ANGLE, text.UholStocenia);
            s.setNumber(P_HEIGHT, style.markerSize);
            s.setInt(P_P4, text.PovodBodu);
            s.setInt(P_P5, int(text.VztaznyBod));
        },
        _uid);
}

void TGIS_LayerVector::vgiPridajZnacku(const TVastorObjektAtributy& objekt, TVastorLiniovyPrvok& symbol,
                                       int32_t& _uid) {
    _uid = -1;
    if (symbol.Stav < 0)
        return;
    // The symbol counts as built whether the kit made a shape or not, so it is not tried twice.
    struct MarkUsed {
        TVastorLiniovyPrvok& s;
        ~MarkUsed() { s.Stav = -1; }
    } markUsed{symbol};
    const PointStyle style{colourOf(symbol.Farba, objekt.Hladina, ColourFrom::Symbol),
                           roundUp(symbol.FontVyska), QStringLiteral("SYMBOL"),
                           labelRotation(symbol.UholStocenia), TGIS_LabelPositions{symbol.VztaznyBod}};
    buildPoint(
        *this, currShapeZnacka, objekt, kitPoint(symbol.XYZ.X, symbol.XYZ.Y, symbol.XYZ.Z), style,
        [&symbol](auto& s) {
            s.setInt(P_TYPE, int(TTypObjektu::TypObjektuZnacka));
            s.setText(P_TEXT, symbol.E);
            s.setInt(P_SYMBOL, symbol.SymbolNaBode);
            s.setNumber(P_HEIGHT, symbol.FontVyska);
        },
        _uid);
}

void TGIS_LayerVector::vgiPridajUsecku(const TVastorObjektAtributy& objekt, const TGIS_Point& P1,
                                       const TGIS_Point& P2, int32_t& _uid) {
    _uid = -1;
    try {
        currShapeUsecka = CreateShape(TGIS_ShapeType::Arc);
        TGIS_Shape* shape = currShapeUsecka;
        if (!shape)
            return;
        shape->Lock(TGIS_Lock::Projection);
        shape->AddPart();
        shape->AddPoint3D(kitPoint(P1.X, P1.Y, 0));
        shape->AddPoint3D(kitPoint(P2.X, P2.Y, 0));
        shape->setHidden(false);
        // A segment has no colour of its own.
        const TGIS_Color c = vgi::layerRowOf(objekt.Hladina).znackaFarba;
        TGIS_ParamsSection& p = shape->Params();
        p.Marker.Color = c;
        p.Labels.Color = c;
        p.Labels.Font.Color = c;
        vgi::SetShapeData(*shape, objekt, QString(), true);
        shape->settleParams();
        _uid = shape->Uid();
        shape->Unlock();
    } catch (const std::exception&) {
        throw EGIS_Exception(GIS_RS_ERR_TXTFILESTRUCT, Path(), vgiLineNo);
    }
}

void TGIS_LayerVector::SetData(int32_t /*hladina*/, const QString& layerTxt) {
    const int32_t count = std::clamp<int32_t>(pocetVzorov, 0, int32_t(zoznamVzorov.size()));
    for (int32_t i = 0; i < count; ++i) {
        TVastorAtributyVzor& vzor = zoznamVzorov[size_t(i)];
        if (FindField(layerTxt + vzor.NazovGIS) >= 0) {
            vzor.NazovGIS = vzor.NazovVGI;
            for (int j = 1; FindField(layerTxt + vzor.NazovGIS) >= 0; ++j)
                vzor.NazovGIS = vzor.NazovVGI + QLatin1Char('_') + QString::number(j);
        }
        AddField(layerTxt + vzor.NazovGIS, TGIS_FieldType::String, std::clamp<int32_t>(vzor.Dlzka, 1, 255),
                 0);
    }
}
