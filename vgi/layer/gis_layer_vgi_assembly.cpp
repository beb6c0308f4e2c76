// Object end: the layer mapping, the patterns, and in the second pass the object's shapes: one area
// or line shape from its parts, its texts, symbols, drawing-key symbols and the territory label.
#include "vgi/layer/gis_layer_vgi_reader.h"

#include "vgi/layer/gis_layer_vgi_records.h"
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_shape_data.h"
#include "vgi/model/vgi_text.h"

#include <QVarLengthArray>

namespace vgi::layer {

namespace {

// Only X and Y are compared, and exactly; points at one place but of different heights count as
// the same place.
bool samePlace(const TVastorLiniovyPrvok& a, const TVastorLiniovyPrvok& b) {
    return a.XYZ.X == b.XYZ.X && a.XYZ.Y == b.XYZ.Y;
}

// A shape the layer made is a TGIS_ShapePolygon exactly when its type is Polygon.
TGIS_ShapePolygon* asPolygon(TGIS_Shape* s) {
    return s->ShapeType() == TGIS_ShapeType::Polygon ? static_cast<TGIS_ShapePolygon*>(s) : nullptr;
}

} // namespace

// With typ 1 and neither parts nor texts, it returns before the layer mapping, and the object
// state is not reset. With typ 0 it maps the layer, registers the patterns and resets the object
// without making shapes. Any other typ also builds the shapes, texts, symbols, territory label and
// drawing-key symbols, then resets with true.
void VgiReader::vgiUkonciNacitanieObjektu(int32_t typ) {
    if (typ == 1 && S.pocetPolygonov < 1 && L.pocetTextov < 1)
        return;
    nastavhladiny();
    addLayerCheck(S.ObjektTemp.Hladina);
    addLayerCount(S.ObjektTemp.Hladina);
    // The row is looked up after nastavhladiny and the layer registration, for whatever layer
    // S.ObjektTemp.Hladina holds by then.
    const TVKMpopis& row = layerRowOf(S.ObjektTemp.Hladina);
    const QString& name = row.Nazov; // compared as upper case
    const bool polygon = equalsAsciiUpper(name, QLatin1StringView("POLYGON"));
    if (polygon) {
        // On a POLYGON layer, a text with an undefined anchor gets UpLeft; defined anchors stay.
        for (int32_t i = 0; i < L.pocetTextov; ++i) {
            if (S.zoznamText[size_t(i)].VztaznyBod == TGIS_LabelPosition::Undefined)
                S.zoznamText[size_t(i)].VztaznyBod = TGIS_LabelPosition::UpLeft;
        }
    }
    for (int32_t i = 0; i < L.pocetAtributov; ++i) {
        const TVastorAtribut& a = L.zoznamAtributov[size_t(i)];
        vzorPridaj(S.ObjektTemp.Hladina, a.NazovVGI, a.Obsah);
    }
    if (typ == 0) {
        // Only PouziPredoslyObjekt survives this reset; it is saved and written back around it.
        const bool keep = S.PouziPredoslyObjekt;
        S.resetObject(L, false);
        S.PouziPredoslyObjekt = keep;
        return;
    }
    vgiVytvorPolygony();

    const GisFileVgiLayersState& reg = gisFileVgiLayers();
    int32_t uid = -1;
    // Each text becomes its own shape and gets the object's attributes. When the object has no
    // texts and lies on one of the three layers, a single label is made from the object's Text at
    // its first point, anchored UpCenter.
    if (L.pocetTextov > 0) {
        for (int32_t i = 0; i < L.pocetTextov; ++i) {
            L.vgiPridajText(S.ObjektTemp, S.zoznamText[size_t(i)], false, uid);
            addEntityAtributes(uid);
            addLayerCount(S.ObjektTemp.Hladina);
        }
        L.pocetTextov = 0;
    } else if (const TVastorLiniovyPrvok* first = S.firstPoint();
               first && (S.ObjektTemp.Hladina == reg.getLayerTARCHYLINIE ||
                         S.ObjektTemp.Hladina == reg.getLayerTARCHYPLOCHY ||
                         S.ObjektTemp.Hladina == reg.getLayerHRCHS)) {
        S.TextTmp.X = first->XYZ.X;
        S.TextTmp.Y = first->XYZ.Y;
        S.TextTmp.Text = S.ObjektTemp.Text;
        S.TextTmp.VztaznyBod = TGIS_LabelPosition::UpCenter;
        L.vgiPridajText(S.ObjektTemp, S.TextTmp, false, uid);
        addEntityAtributes(uid);
        addLayerCount(S.ObjektTemp.Hladina);
    }

    // With NacitajZoznamBodov, every point of every part becomes a THM point, except on the
    // POLYGON, CIRCLE and ZNACKY layers.
    if (O.NacitajZoznamBodov && !polygon && !equalsAsciiUpper(name, QLatin1StringView("CIRCLE")) &&
        !equalsAsciiUpper(name, QLatin1StringView("ZNACKY"))) {
        for (int32_t k = 0; k < S.pocetPolygonov; ++k) {
            for (int32_t i = 0; i < S.partSize(k); ++i) {
                L.vgiPridajBodTHM(S.ObjektTemp, S.zoznamBodov[size_t(k)][size_t(i)], uid);
                addEntityAtributes(uid);
            }
        }
    }
    // Symbols are never made on a POLYGON layer, but the counter is cleared there only by the
    // reset at the end.
    if (L.pocetZnaciek > 0 && !polygon) {
        for (int32_t i = 0; i < L.pocetZnaciek; ++i) {
            L.vgiPridajZnacku(S.ObjektTemp, S.zoznamZnaciek[size_t(i)], uid);
            addEntityAtributes(uid);
            addLayerCount(S.ObjektTemp.Hladina);
        }
        L.pocetZnaciek = 0;
    }
    vgiVytvorHKU();
    kresliaceKluce();
    S.resetObject(L, true);
}

// It works in two steps. First each non-empty part is cut into index ranges, as rings when the row
// is closed (uzavretost) or as pieces otherwise. pieceParts_ is resized to hold the part number of
// each range; for example, 2 ranges from part 0 and 1 from part 1 give {0, 0, 1}. Then each range
// is added to the one object shape. For rings, only ranges of part 0 count as outer.
void VgiReader::vgiVytvorPolygony() {
    L.currShapeActive = false;
    objektShape_ = nullptr;
    pieceCount_ = 0;
    const TVKMpopis& row = layerRowOf(S.ObjektTemp.Hladina);
    const bool katuz = equalsAsciiUpper(row.Nazov, QLatin1StringView("KATUZ"));
    pieces_.clear();
    pieceParts_.clear();
    for (int32_t k = 0; k < S.pocetPolygonov; ++k) {
        const int32_t n = S.partSize(k);
        // An empty part yields no range, so the ranges and part numbers stay aligned.
        if (n == 0)
            continue;
        const TVastorLiniovyPrvok* p = S.zoznamBodov[size_t(k)].data();
        if (row.uzavretost)
            ringRanges(p, n, pieces_);
        else
            pieceRanges(p, n, pieces_);
        pieceParts_.resize(pieces_.size(), k);
    }
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const auto [od, dO] = pieces_[i];
        const int32_t k = pieceParts_[i];
        if (row.uzavretost)
            pridajRing(k, od, dO, k == 0, katuz);
        else
            pridajLiniuOdDo(k, od, dO, katuz);
    }
}

void VgiReader::fillShape(TGIS_Shape& shape) {
    SetShapeData(shape, S.ObjektTemp, QString(), true);
    // Object data first, then the attributes in use (pocetAtributov of them), both written onto
    // the shape.
    SetShapeData(shape, L.zoznamAtributov, L.pocetAtributov, QString());
}

void VgiReader::addEntityAtributes(int32_t uid) {
    // A negative uid means no shape was made for the text or symbol; a uid the layer cannot
    // resolve is skipped as well.
    if (uid < 0)
        return;
    TGIS_Shape* shape = L.GetShape(uid);
    if (!shape)
        return;
    shape->EntityAtributes.assignShared(L.zoznamAtributov.begin(),
                                        L.zoznamAtributov.begin() + L.pocetAtributov, objectAtributes_,
                                        atributNames_);
}

void VgiReader::pridajRing(int32_t k, int32_t od, int32_t dO, bool outer, bool katuz) {
    const auto& p = S.zoznamBodov[size_t(k)];
    // A ring counts as closed when its last point lies at the place of its first.
    const bool closed = samePlace(p[size_t(dO)], p[size_t(od)]);
    // A hole of an object whose outer part made no shape starts the object's polygon itself.
    if (outer || objektShape_ == nullptr) {
        // Only the first ring of the object, or one arriving with no shape yet, creates the shape:
        // an Arc for an unclosed KATUZ ring, a Polygon otherwise. Later outer rings become further
        // parts of the same shape.
        if (pieceCount_ == 0 || objektShape_ == nullptr) {
            const TGIS_ShapeType type = katuz && !closed ? TGIS_ShapeType::Arc : TGIS_ShapeType::Polygon;
            objektShape_ = L.CreateShape(type);
            // When no shape can be created, the ring is dropped without counting it.
            if (!objektShape_)
                return;
            L.currShapePolygon = asPolygon(objektShape_);
        }
        ++pieceCount_;
        // A hole that opened the shape is treated as outer, so it carries the attributes.
        outer = true;
    }
    // On KATUZ, the first point is appended again only to closed outer rings; on other layers,
    // only to unclosed rings, which closes them.
    addPiece(p, od, dO, katuz ? (outer && closed) : !closed, outer);
}

void VgiReader::addPiece(const std::vector<TVastorLiniovyPrvok>& p, int32_t od, int32_t dO, bool closeAgain,
                         bool withAttributes) {
    TGIS_Shape& shape = *objektShape_;
    shape.Lock(TGIS_Lock::Projection);
    QVarLengthArray<TGIS_Point3D, 64> points;
    points.append(p[size_t(od)].XYZ);
    // Consecutive points at the same place are collapsed; for example A, A, B, B, C adds A, B, C.
    for (int32_t j = od + 1; j <= dO; ++j) {
        if (!samePlace(p[size_t(j)], p[size_t(j - 1)]))
            points.append(p[size_t(j)].XYZ);
    }
    if (closeAgain)
        points.append(p[size_t(od)].XYZ);
    // The range goes in as one part of the shape. The layer count is raised for every piece, not
    // once per object.
    shape.AddPartPoints3D(points.constData(), size_t(points.size()));
    if (withAttributes) {
        fillShape(shape);
        shape.EntityAtributes.assignShared(L.zoznamAtributov.begin(),
                                           L.zoznamAtributov.begin() + L.pocetAtributov, objectAtributes_,
                                           atributNames_);
    }
    shape.Unlock();
    addLayerCount(S.ObjektTemp.Hladina);
}

// Every piece of the object goes into one shape, made by the first piece: a Polygon for a closed
// KATUZ piece, an Arc otherwise. Each piece sets the attributes again.
void VgiReader::pridajLiniuOdDo(int32_t k, int32_t od, int32_t dO, bool katuz) {
    const auto& p = S.zoznamBodov[size_t(k)];
    const bool closed = samePlace(p[size_t(dO)], p[size_t(od)]);
    if (pieceCount_ == 0 || objektShape_ == nullptr) {
        objektShape_ = L.CreateShape(katuz && closed ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc);
        if (!objektShape_)
            return;
        L.currShapePolygon = asPolygon(objektShape_);
    }
    ++pieceCount_;
    addPiece(p, od, dO, katuz && closed, true);
}

void VgiReader::vgiVytvorHKU() {
    const TVastorLiniovyPrvok* first = S.firstPoint();
    // Only an object on the OBVODKATUZ layer with parts and a first point gets the label, and only
    // when its trimmed HKU attribute is non-empty.
    if (S.pocetPolygonov < 1 || !first || S.ObjektTemp.Hladina != gisFileVgiLayers().getLayerOBVODKATUZ)
        return;
    const QString hku = vgiUrciAtributObjektu(QStringLiteral("HKU")).trimmed();
    if (hku.isEmpty())
        return;
    const TVKMpopis& row = layerRowOf(S.ObjektTemp.Hladina);
    TVastorTextovyPrvok t;
    t.X = first->XYZ.X;
    t.Y = first->XYZ.Y;
    t.Text = hku;
    t.KresliaciKluc = int16_t(row.vgiK);
    // A vgiD from 0 to Flow is taken as the anchor; any other value gives Undefined.
    t.VztaznyBod = row.vgiD >= 0 && row.vgiD <= int32_t(TGIS_LabelPosition::Flow)
                       ? TGIS_LabelPosition(row.vgiD)
                       : TGIS_LabelPosition::Undefined;
    t.Font = int16_t(row.vgiF);
    t.Vyska = float(row.vgiH);
    t.UholStocenia = 0;
    t.PovodBodu = 0;
    t.Farba = row.polygonFarba;
    int32_t uid = -1;
    L.vgiPridajText(S.ObjektTemp, t, false, uid);
    addEntityAtributes(uid);
}

// Parts of two points or fewer are skipped. For each segment from point i-1 to i,
// urciKresliaciKluc decides from the first point's key and origin whether a symbol is made, which
// one, its centre stred and its rotation otoc.
void VgiReader::kresliaceKluce() {
    const TVKMpopis& row = layerRowOf(S.ObjektTemp.Hladina);
    for (int32_t k = 0; k < S.pocetPolygonov; ++k) {
        const int32_t n = S.partSize(k);
        if (n <= 2)
            continue;
        const auto& p = S.zoznamBodov[size_t(k)];
        for (int32_t i = 1; i < n; ++i) {
            const TVastorLiniovyPrvok& a = p[size_t(i - 1)];
            bool vytvor = false;
            int32_t znak = 0;
            int32_t otoc = 0;
            TGIS_Point3D stred;
            urciKresliaciKluc(a.XYZ, p[size_t(i)].XYZ, vytvor, znak, a.KresliaciKluc, a.PovodBodu, stred,
                              otoc);
            if (!vytvor)
                continue;
            // ZnackaTmp is reused for every symbol, so each field is set anew here rather than
            // left from the previous one.
            TVastorLiniovyPrvok& z = S.ZnackaTmp;
            z.TypSpojenia = TTypSpojenia::SpojenieBezSpojenia;
            z.XYZ = stred;
            z.BazoveCislo = a.BazoveCislo;
            z.CisloBodu = a.CisloBodu;
            z.PovodBodu = a.PovodBodu;
            z.KresliaciKluc = a.KresliaciKluc;
            z.MierkovyFaktor = a.MierkovyFaktor;
            z.SymbolNaBode = znak;
            // Every drawing-key symbol gets accuracy class 3 and zero height, parcel number and
            // point number.
            z.TriedaPresnosti = 3;
            z.UholStocenia = int16_t(otoc);
            z.PoradoveCisloParcely = 0;
            z.PoradoveCisloBodu = 0;
            z.Vyska = 0;
            z.Font = row.vgiF;
            z.FontVyska = float(row.vgiH);
            z.VztaznyBod = UrciVztaznyBodVGI(row.vgiD);
            z.Stav = 0;
            int32_t uid = -1;
            L.vgiPridajZnacku(S.ObjektTemp, z, uid);
            addEntityAtributes(uid);
            addLayerCount(S.ObjektTemp.Hladina);
        }
    }
}

} // namespace vgi::layer
