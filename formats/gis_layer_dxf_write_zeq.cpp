// The DXF export's cadastral forms: layer names of the entities, TEXT entities of labels and text
// objects, symbols and surveyed points as SHAPE entities, and circles.
#include "formats/gis_layer_dxf_writer.h"
#include "giskit/gis_utils.h"
#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_parcel.h"
#include "vgi/model/vgi_symbols.h"

namespace {

using P = TGIS_LabelPosition;

// The object's layer (Hladina mod 1000) is the layer of that number; number 0 names no layer.
bool onLayer(int32_t hladina, int32_t number) {
    // For example, Hladina 3012 with number 12 gives 3012 % 1000 = 12, so true; a negative Hladina
    // leaves a negative remainder in C++ and so never matches a positive number.
    return number > 0 && hladina % 1000 == number;
}

// True when the object's Hladina falls on any of the three project layers; write_text_zeq and
// write_znacka_zeq use it to pick fixed sizes and alignment for such objects.
bool onProjectLayer(int32_t hladina) {
    const auto& L = vgi::gisFileVgiLayers();
    return onLayer(hladina, L.getLayerKLADPROJP) || onLayer(hladina, L.getLayerKLADPROJC) ||
           onLayer(hladina, L.getLayerKLADPROJE);
}

// "0" and empty stand for "not given".
bool unset(const QString& s) {
    // Only the exact text "0" counts, so "0.0" or " 0" are taken as given values.
    return s.isEmpty() || s == QLatin1String("0");
}

QString dot(double v) {
    return DotFloatToStr(v);
}

// The set holding one label position (1 to 15); the empty set above 15.
TGIS_LabelPositions positionSet(int32_t code) {
    // Zero and negative codes also give the empty set, which get_positionsH turns into "2" and
    // get_positionsV into "0"; code 12 gives a set holding TGIS_LabelPosition(12) only.
    TGIS_LabelPositions s;
    if (code > 0 && code <= 15)
        s.insert(TGIS_LabelPosition(code));
    return s;
}

} // namespace

// Works on a copy: the degree sign, the plus-minus sign and the diameter sign become the DXF
// control codes %%D, %%P and %%C, and all other characters stay as they are.
QString TGIS_DxfWriter::fix_special_chars(const QString& text) {
    QString s = text;
    s.replace(QChar(0x00B0), QLatin1String("%%D"));
    s.replace(QChar(0x00B1), QLatin1String("%%P"));
    s.replace(QChar(0x2300), QLatin1String("%%C"));
    return s;
}

// The value goes under group 72. The tests run in a fixed order, so when the set holds several
// positions the first match wins: {UpLeft, UpCenter} gives "1" because UpCenter is tested first,
// and the empty set gives "2".
QString TGIS_DxfWriter::get_positionsH(TGIS_LabelPositions s) {
    if (s.contains(P::UpCenter))
        return QStringLiteral("1");
    if (s.contains(P::UpRight))
        return QStringLiteral("0");
    if (s.contains(P::UpLeft) || s.contains(P::MiddleLeft))
        return QStringLiteral("2");
    if (s.contains(P::MiddleCenter))
        return QStringLiteral("1");
    if (s.contains(P::MiddleRight))
        return QStringLiteral("0");
    if (s.contains(P::DownLeft))
        return QStringLiteral("2");
    if (s.contains(P::DownRight))
        return QStringLiteral("0");
    if (s.contains(P::DownCenter))
        return QStringLiteral("1");
    return QStringLiteral("2");
}

// The value goes under group 73. Rows are tested from top to bottom, so any Up position gives "1"
// even if the set also holds Middle or Down ones.
QString TGIS_DxfWriter::get_positionsV(TGIS_LabelPositions s) {
    if (s.contains(P::UpCenter) || s.contains(P::UpRight) || s.contains(P::UpLeft))
        return QStringLiteral("1");
    if (s.contains(P::MiddleLeft) || s.contains(P::MiddleCenter) || s.contains(P::MiddleRight))
        return QStringLiteral("0");
    if (s.contains(P::DownLeft) || s.contains(P::DownRight) || s.contains(P::DownCenter))
        return QStringLiteral("3");
    return QStringLiteral("0");
}

void TGIS_DxfWriter::write_layer(int32_t vnorenie) {
    // Group 8 comes before the layer name and is written ahead of both branches, so every path
    // below only adds the name.
    line("  8");
    // Each call names the layer anew, so that with the export counters on every POLYLINE and VERTEX
    // takes the next number. The name of a call is a function of the shape, the nesting and the two
    // counters only: a call that finds the counters where the last call of the shape with that
    // nesting found them gives that call's name and leaves the counters as it left them.
    vgi::GisFileVgiState& st = vgi::gisFileVgi();
    // Only nestings 0 and 1 have a slot in layerNames_; any other nesting is named afresh on every
    // call.
    if (vnorenie != 0 && vnorenie != 1) {
        value(layerName(vnorenie));
        return;
    }
    LayerNameCall& last = layerNames_[vnorenie];
    // The name is remade when nothing is cached for this nesting or when the counters have moved
    // since the cached call. Example: the last call found (5, 2) and left (6, 2); a call that
    // again finds (5, 2) writes the cached name and sets the counters to (6, 2).
    if (!last.known || last.poradoveBefore != st.LayerCommonPoradoveCislo ||
        last.maxDielBefore != st.MaxCisloDielu) {
        // The counters are recorded before layerName and again after it, because making the name
        // may advance them; the first pair detects a repeat and the second pair replays its
        // effect.
        last.poradoveBefore = st.LayerCommonPoradoveCislo;
        last.maxDielBefore = st.MaxCisloDielu;
        last.name = layerName(vnorenie);
        last.poradoveAfter = st.LayerCommonPoradoveCislo;
        last.maxDielAfter = st.MaxCisloDielu;
        last.known = true;
    } else {
        // Replays what the cached call did to the counters, so the numbering goes on as if
        // layerName had run.
        st.LayerCommonPoradoveCislo = last.poradoveAfter;
        st.MaxCisloDielu = last.maxDielAfter;
    }
    value(last.name);
}

QString TGIS_DxfWriter::layerName(int32_t vnorenie) {
    const auto& L = vgi::gisFileVgiLayers();
    // This changes objekt_ for the writers that follow: the object moves to the SPM layer, and a
    // text starting with "KN" in either case gets "SM" instead, e.g. "kn12" becomes "SM12".
    if (layer_.FForceSPM && onLayer(objekt_.Hladina, L.getLayerKLADPAR)) {
        objekt_.Hladina = L.getLayerSPM;
        QString& t = objekt_.Text;
        if (t.size() >= 2 && t[0].toUpper() == QLatin1Char('K') && t[1].toUpper() == QLatin1Char('N')) {
            t[0] = QLatin1Char('S');
            t[1] = QLatin1Char('M');
        }
    }
    if (!layer_.FForceExportTextLayer)
        return vgi::gisLayerName(objekt_, 1, vnorenie);

    // tv marks nesting above 0: idh 7, Cislo 12, Cast 3 give "CXV-7-12-3" at nesting 1 and
    // "CX-7-12-3" at nesting 0.
    const QString tv = vnorenie > 0 ? QStringLiteral("V") : QString();
    const auto cx = [&](int64_t a, int64_t b, int64_t c) {
        return QStringLiteral("CX%1-%2-%3-%4").arg(tv).arg(a).arg(b).arg(c);
    };
    // The layer is checked first because the shape may have none; without a P_IDH field idh is 0.
    const int64_t idh = shape_->Layer() && shape_->Layer()->FindField(QStringLiteral("P_IDH")) >= 0
                            ? shape_->GetField(QStringLiteral("P_IDH")).toInt64()
                            : 0;
    QString name = objekt_.Text;
    // With no positive FForceExportLayer the object's Hladina picks the form. CENOVAMAPASRAFY is
    // compared with the whole Hladina, not modulo 1000, and only when it is positive. A positive
    // FForceExportLayer picks the form whatever the Hladina, and any other value keeps the text.
    if (layer_.FForceExportLayer <= 0) {
        if (onLayer(objekt_.Hladina, L.getLayerCENOVAMAPA)) {
            name = cx(idh, objekt_.Cislo, objekt_.Cast);
        } else if (L.getLayerCENOVAMAPASRAFY > 0 && objekt_.Hladina == L.getLayerCENOVAMAPASRAFY) {
            name = cx(objekt_.P4, objekt_.P5, objekt_.Index);
        } else if (onLayer(objekt_.Hladina, L.getLayerMUSES)) {
            name = fieldText(QStringLiteral("USES"));
            if (name.isEmpty())
                name = vgi::gisLayerName(objekt_, 1, vnorenie);
        }
    } else if (layer_.FForceExportLayer == L.getLayerCENOVAMAPA) {
        name = cx(idh, objekt_.Cislo, objekt_.Cast);
    } else if (layer_.FForceExportLayer == L.getLayerCENOVAMAPASRAFY) {
        name = cx(objekt_.P4, objekt_.P5, objekt_.Index);
    }
    // Keeps only characters that vgi::CharIsAlpha or CharIsAlphaNum accept, plus '-' and '_'; when
    // none remain the name falls back to gisLayerName.
    QString kept;
    for (const QChar c : name)
        if (vgi::CharIsAlpha(c) || vgi::CharIsAlphaNum(c) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            kept += c;
    return kept.isEmpty() ? vgi::gisLayerName(objekt_, 1, vnorenie) : kept;
}

void TGIS_DxfWriter::write_text(bool custom) {
    const auto& L = vgi::gisFileVgiLayers();
    // A custom label reads the field that the shape's label parameters name; otherwise the text
    // comes from DXF_LABEL.
    const QString text =
        custom ? fieldText(shape_->Params().Labels.Field) : fieldText(QStringLiteral("DXF_LABEL"));
    QString height = fieldText(QStringLiteral("DXF_LABEL_HEIGHT"));
    if (unset(height))
        height = QStringLiteral("0.5");
    QString angle = fieldText(QStringLiteral("DXF_LABEL_ANGLE"));
    // An angle of "0" is already the default, so only an empty value is replaced here.
    if (angle.isEmpty())
        angle = QStringLiteral("0");
    QString h, v;
    if (onLayer(objekt_.Hladina, L.getLayerKLADMERZMENY)) {
        h = QStringLiteral("1");
        v = QStringLiteral("2");
    } else {
        // A nonzero P5 replaces the parameters' position set with its single position; P5 above 15
        // gives the empty set and so "2" and "0".
        const TGIS_LabelPositions s =
            objekt_.P5 != 0 ? positionSet(objekt_.P5) : shape_->Params().Labels.Position;
        h = get_positionsH(s);
        v = get_positionsV(s);
    }
    TGIS_Point3D p = anchor(custom);
    line("0");
    line("TEXT");
    line("1");
    value(fix_special_chars(text));
    line("40");
    value(height);
    line("50");
    value(angle);
    line("72");
    value(h);
    line("73");
    value(v);
    line("  7");
    line("STANDARD");
    // The point is converted after the header groups and before any coordinate, so both the 10 and
    // 11 groups carry the converted point.
    KonverziaWGS(p);
    // Each code's second character picks the coordinate: " 10"[1] is '1', which gives X, '2' gives
    // Y and anything else gives Z.
    for (const char* c : {" 10", " 20", " 30"}) {
        line(c);
        number(c[1] == '1' ? p.X : c[1] == '2' ? p.Y : p.Z);
    }
    // The alignment groups 11/21/31 are written only when the justification is not 0/0; they
    // repeat the first point.
    if (h != QLatin1String("0") || v != QLatin1String("0"))
        for (const char* c : {" 11", " 21", " 31"}) {
            line(c);
            number(c[1] == '1' ? p.X : c[1] == '2' ? p.Y : p.Z);
        }
}

// The text goes out as objekt_.Text stands, with no %% substitution and no label field.
void TGIS_DxfWriter::write_text_zeq(bool custom) {
    const auto& L = vgi::gisFileVgiLayers();
    const vgi::TVKMpopis& row = vgi::layerRowOf(objekt_.Hladina);
    TGIS_Point3D p = anchor(custom);
    // Converted once; xyz writes that same point under whichever group codes it is given.
    KonverziaWGS(p);
    const auto xyz = [&](const char* x, const char* y, const char* z) {
        line(x);
        number(p.X);
        line(y);
        number(p.Y);
        line(z);
        number(p.Z);
    };
    line("0");
    line("TEXT");
    line("1");
    value(objekt_.Text);

    // Size for project objects: P_P4 "1" skips P_HEIGHT. An unset value falls to DXF_LABEL_HEIGHT,
    // a "0" there becomes twice vgiH, and anything still unset becomes "1.00". Example: P_HEIGHT
    // "0", DXF_LABEL_HEIGHT "0", vgiH 1.25 give dot(2.5).
    if (onProjectLayer(objekt_.Hladina) && !layer_.FForceVytycenie) {
        const QString t = fieldText(QStringLiteral("P_P4"));
        QString size = t == QLatin1String("1") ? QString() : fieldText(QStringLiteral("P_HEIGHT"));
        if (unset(size))
            size = fieldText(QStringLiteral("DXF_LABEL_HEIGHT"));
        if (size == QLatin1String("0"))
            size = dot(2 * row.vgiH);
        if (unset(size))
            size = QStringLiteral("1.00");
        line("40");
        value(size);
        line("50");
        number(objekt_.Uhol);
        // Horizontal justification is always 1 here; vertical is 8 when P_P4 is "1", else 3. The
        // point is written under 11 before group 73 and under 10 after it.
        line("72");
        line("1");
        xyz(" 11", " 21", " 31");
        line("73");
        line(t == QLatin1String("1") ? "8" : "3");
        xyz(" 10", " 20", " 30");
        return;
    }

    QString height = onLayer(objekt_.Hladina, L.getLayerOMERNE) ? dot(objekt_.Vyska) : dot(row.vgiH);
    if (unset(height))
        height = QStringLiteral("1.00");
    QString h, v;
    if (onLayer(objekt_.Hladina, L.getLayerKLADMERZMENY)) {
        h = QStringLiteral("1");
        v = QStringLiteral("2");
    } else if (objekt_.P5 != 0) {
        h = QString::number(objekt_.P5 / 10);
        v = QString::number(objekt_.P5 % 10);
    } else {
        h = get_positionsH(shape_->Params().Labels.Position);
        v = get_positionsV(shape_->Params().Labels.Position);
    }
    line("40");
    value(height);
    line("50");
    number(objekt_.Uhol);
    line("72");
    value(h);
    xyz(" 11", " 21", " 31");
    line("73");
    value(v);
    xyz(" 10", " 20", " 30");
}

void TGIS_DxfWriter::write_znacka_zeq(bool custom) {
    const vgi::TVKMpopis& row = vgi::layerRowOf(objekt_.Hladina);
    int32_t drp = 0;
    QString popis, shapeName;
    if (!vgi::ZnackaExistuje(objekt_.Symbol, drp, popis, shapeName))
        shapeName = QStringLiteral("1-BODTHM");
    QString size;
    if (onProjectLayer(objekt_.Hladina)) {
        size = QStringLiteral("0.01");
    } else {
        // Each step scales by 1/100: vgiH 1.5 gives dot(0.015). When that is unset, Vyska/100 is
        // tried, then "0.01".
        size = dot(row.vgiH / 100);
        if (unset(size))
            size = dot(objekt_.Vyska / 100);
        if (unset(size))
            size = QStringLiteral("0.01");
    }
    line("  0");
    line("SHAPE");
    line("  2");
    value(shapeName);
    line("40");
    value(size);
    line("50");
    number(objekt_.Uhol);
    // anchor gives the first vertex, or the centroid when custom; point applies the layer's
    // conversion.
    point(anchor(custom));
}

void TGIS_DxfWriter::write_thm_zeq(bool custom) {
    // Always the 1-BODTHM shape, sized from the layer row's vgiH and not divided by 100 as in
    // write_znacka_zeq.
    QString size = dot(vgi::layerRowOf(objekt_.Hladina).vgiH);
    if (unset(size))
        size = QStringLiteral("1.00");
    line("  0");
    line("SHAPE");
    line("  2");
    line("1-BODTHM");
    line("40");
    value(size);
    line("50");
    number(objekt_.Uhol);
    point(anchor(custom));
}

void TGIS_DxfWriter::write_circle_zeq() {
    TGIS_Point3D c = shape_->GetPoint3D(0, 0);
    // Net shift of Y is -3.7 (4.0 down, 0.3 up), made in source units before point converts the
    // centre.
    c.Y -= 4.0;
    c.Y += 0.3;
    line("  0");
    line("CIRCLE");
    point(c);
    line(" 40");
    // The radius is twice the layer row's vgiH; it is not converted.
    number(2 * vgi::layerRowOf(objekt_.Hladina).vgiH);
}
