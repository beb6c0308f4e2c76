// Object and attribute records of the VGI writer: the layer name of "&O", the main attribute by
// layer, free attributes, field records, the extra records of some layers.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_value_range.h"
#include "vgi/layer/gis_layer_vgi_writer.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_parcel.h"
#include "vgi/model/vgi_text.h"

#include <QStringBuilder>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

using namespace vgi;

namespace {

// Returns true as soon as h matches one of the listed layers under vgiIs. An empty list gives
// false.
bool isAny(int32_t h, std::initializer_list<int32_t> layers) {
    for (int32_t g : layers)
        if (vgiIs(h, g))
            return true;
    return false;
}

// The parameter is taken by value, so the replacement changes a copy and the caller's string stays
// as it was.
QString commasToPeriods(QString s) {
    return s.replace(QLatin1Char(','), QLatin1Char('.'));
}

// Narrows the 64-bit number, part and piece to the int32_t parameters of txtCisloParcelyVgi. Every
// caller in this file passes int64_t key fields through here.
QString parcel(int32_t k, int64_t c, int64_t a, int64_t d) {
    return txtCisloParcelyVgi(k, int32_t(c), int32_t(a), int32_t(d));
}

} // namespace

// A height that does not fit int64_t is reported through GisRaiseValueRange, with the layer path,
// the key UID and the label. Otherwise the value is truncated toward zero. Callers pass values
// already rounded up by ceil, so the cast keeps them whole.
int64_t VgiShapeWriter::contourHeight(double m) const {
    if (!gisFitsInt64(m))
        GisRaiseValueRange(L.Path(), key.UID, QStringLiteral("výška vrstevnice"), m);
    return int64_t(m);
}

// The branches are tested in order and the first match wins. For example, the DRP branch is also
// taken whenever L.FZapisAtributy == 1, whatever the layer, so it beats the price-map branches
// below it.
void VgiShapeWriter::findLayerName() {
    const int32_t h = key.Hladina;
    // Clearing first keeps a height from the previous shape out of non-contour objects, which read
    // layerAttr later in ZapisHlavickuaAtributy.
    layerAttr.clear();
    if (vgiIs(h, lay.getLayerVYSKY) || vgiIs(h, lay.getLayer3D)) {
        layerName = QStringLiteral("VRSTEV");
        // The height is the first vertex's Z rounded up. A shape with no vertex gives 0 and falls
        // back to key.Z. For example, Z = 312.2 gives 313 and layerAttr "313". A height of 0 or
        // below leaves layerAttr empty.
        double m =
            shape.GetNumParts() > 0 && shape.GetPartSize(0) > 0 ? std::ceil(shape.GetPoint3D(0, 0).Z) : 0;
        if (m == 0)
            m = std::ceil(key.Z);
        if (m > 0)
            layerAttr = QString::number(contourHeight(m));
    } else if (isAny(h, {lay.getLayerOBVOD, lay.getLayerOBVODKATUZ, lay.getLayerOBVODZUOB,
                         lay.getLayerOBVODHKU, lay.getLayerOBVODZEQ, lay.getLayerOBVODOKO,
                         lay.getLayerOBVODTRANSFORMOVANY, lay.getLayerOBVODGP})) {
        // Every boundary layer takes its name from key.Cislo, not from its own layer. Numbers 5
        // and 6 share one name, and any other number, including 0, gives "OBVOD".
        switch (key.Cislo) {
        case 1:
            layerName = QStringLiteral("KATUZZEQ");
            break;
        case 3:
            layerName = QStringLiteral("ZUOB");
            break;
        case 5:
        case 6:
            layerName = QStringLiteral("OBVODZEQ");
            break;
        case 8:
            layerName = QStringLiteral("OBVODTRN");
            break;
        case 9:
            layerName = QStringLiteral("OBVODOKO");
            break;
        default:
            layerName = QStringLiteral("OBVOD");
            break;
        }
    } else if (vgiIs(h, lay.getLayerDRP) || L.FZapisAtributy == 1) {
        layerName = layerRow(lay.getLayerDRP).Nazov;
    } else if (vgiIs(h, lay.getLayerCENOVAMAPA)) {
        layerName = layerRow(lay.getLayerCENOVAMAPA).Nazov;
    } else if (vgiIs(h, lay.getLayerMAPAHODNOTY)) {
        layerName = layerRow(lay.getLayerMAPAHODNOTY).Nazov;
    } else if (vgiIs(L.FObjektHladinaExport, lay.getLayerCENOVAMAPASRAFY)) {
        layerName = QStringLiteral("CX");
    } else if (h < 0 || h > lay.VKMDataDef_Size) {
        layerName = QStringLiteral("NEURCENY");
    } else {
        layerName = layerRowOf(h).Nazov;
    }
    // A table row with an empty name also ends up here, so a name is always set after this call.
    if (layerName.isEmpty())
        layerName = QStringLiteral("ZIADNY");
}

// When the first vertex's rounded-up Z is positive, it replaces key.Cislo. The height text is then
// built from Cislo and Cast % 100, and its numeric value goes to zDefault. Worked examples with
// Cislo 250: Cast 0 gives "250", Cast 112 gives "250.12", Cast 5 gives "250.05", and Cast 100
// gives "250.00".
void VgiShapeWriter::continuedContourHeight() {
    if (shape.GetNumParts() > 0 && shape.GetPartSize(0) > 0) {
        const double m = std::ceil(shape.GetPoint3D(0, 0).Z);
        if (m > 0)
            key.Cislo = contourHeight(m);
    }
    QString t;
    if (key.Cast == 0)
        t = QString::number(key.Cislo);
    else if (key.Cast % 100 > 9)
        t = QStringLiteral("%1.%2").arg(key.Cislo).arg(key.Cast % 100);
    else
        t = QStringLiteral("%1.0%2").arg(key.Cislo).arg(key.Cast % 100);
    zDefault = zeqStrToFloat(t);
}

namespace {

// Null or unassigned variants become the integer 0, so numeric reads of a missing field yield 0
// rather than an empty variant.
TGIS_Variant valueOrZero(TGIS_Variant v) {
    if (v.isNull() || v.kind() == TGIS_Variant::Kind::Unassigned)
        return TGIS_Variant(int64_t(0));
    return v;
}

// A missing value gives an empty string. Floats have the period from toString replaced by
// vgiDecimalSeparator(). Other kinds are returned exactly as toString gives them.
QString textOf(const TGIS_Variant& v) {
    if (v.isNull() || v.kind() == TGIS_Variant::Kind::Unassigned)
        return {};
    if (v.kind() == TGIS_Variant::Kind::Float) {
        QString s = v.toString();
        return s.replace(QLatin1Char('.'), vgiDecimalSeparator());
    }
    return v.toString();
}

} // namespace

TGIS_Variant VgiShapeWriter::fieldValue(const QString& name) const {
    return valueOrZero(shape.GetField(name));
}

// Does a linear search of GIS_P_FIELDS with an exact, case-sensitive match. An unknown name throws
// std::logic_error carrying that name. Callers keep the result in function statics, so each name
// is searched only once.
int vgiPFieldPosition(const char* name) {
    for (size_t k = 0; k < GIS_P_FIELDS.size(); ++k)
        if (std::strcmp(GIS_P_FIELDS[k].Name, name) == 0)
            return int(k);
    throw std::logic_error(name);
}

namespace {

// toUpper leaves the name as it is (no lower-case letter, nothing beyond ASCII).
bool upperAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 128 || (c.unicode() >= 'a' && c.unicode() <= 'z'))
            return false;
    return true;
}

} // namespace

// One list exists per thread. It is created on the first call, and the reference lets all callers
// on that thread share and change it.
QStringList& VgiShapeWriter::objectNames() {
    thread_local QStringList names;
    return names;
}

// Writes "&A name=value" only once per name within an object. The duplicate check compares
// upper-case names, so "Drp" after "DRP" is dropped. Because the first call for a name wins,
// callers write the main attribute before the free attributes.
void VgiShapeWriter::attributeLine(const QString& name, const QString& value, bool keepCommas) {
    const QString upper = upperAscii(name) ? name : name.toUpper();
    if (writtenNames.contains(upper))
        return;
    writtenNames << upper;
    // In the ASCII case, bytes are built directly and keepCommas goes to emitBytes. In the other
    // case, unless keepCommas is set, commas are turned into periods across the whole line, the
    // name included.
    if (QtPrivate::isAscii(QStringView(name)) && QtPrivate::isAscii(QStringView(value))) {
        const auto write = [&](auto& out) {
            out.clear();
            out += "&A ";
            appendAscii(out, name);
            out += '=';
            appendAscii(out, value);
            emitBytes(out.data(), out.size(), keepCommas);
        };
        // Records short enough for VgiLineBuffer::kTexts use a stack buffer. Longer ones reuse a
        // per-thread std::string, which the lambda clears before each use.
        if (size_t(name.size() + value.size()) <= VgiLineBuffer::kTexts) {
            VgiLineBuffer line;
            write(line);
        } else {
            thread_local std::string bytes;
            write(bytes);
        }
        return;
    }
    const QString line = QStringLiteral("&A ") % name % QLatin1Char('=') % value;
    emitLine(keepCommas ? line : commasToPeriods(line));
}

TGIS_Variant VgiShapeWriter::pField(int position) const {
    // The names are built once from GIS_P_FIELDS, in the same order, so a position from
    // vgiPFieldPosition indexes both this vector and the layer's PFieldIndexes.
    static const std::vector<QString> names = [] {
        std::vector<QString> r;
        for (const auto& f : GIS_P_FIELDS)
            r.push_back(QString::fromLatin1(f.Name));
        return r;
    }();
    // There is no range check here, so position must come from vgiPFieldPosition.
    const QString& name = names[size_t(position)];
    const TGIS_LayerVector* layer = shape.Layer();
    if (!layer)
        return shape.GetField(name);
    // The layer's index of its P_ fields stands for the look-up by name (same field, same value).
    return shape.GetFieldResolved(name, layer->PFieldIndexes()[size_t(position)]);
}

TGIS_Variant VgiShapeWriter::pFieldValue(int position) const {
    return valueOrZero(pField(position));
}

QString VgiShapeWriter::pFieldText(int position) const {
    return textOf(pField(position));
}

// Without a layer, this returns an empty row and leaves slot unchanged. With a layer, slot is set
// to the field's index in the layer, and PlainValues is asked for that single index.
GisValueRow VgiShapeWriter::pFieldSlot(int position, size_t& slot) const {
    const TGIS_LayerVector* layer = shape.Layer();
    if (!layer)
        return {};
    const int index = layer->PFieldIndexes()[size_t(position)];
    slot = size_t(index);
    return shape.PlainValues(&index, 1);
}

// Tries the plain value row first. If there is no layer, or readString fails, it falls back to the
// variant text from textOf.
QString VgiShapeWriter::pFieldString(int position) const {
    size_t i = 0;
    if (const GisValueRow values = pFieldSlot(position, i)) {
        QString s;
        if (values.readString(i, s)) // a text or nothing
            return s;
    }
    return pFieldText(position);
}

// The fallback reads the variant, where a missing field yields 0 through valueOrZero.
int32_t VgiShapeWriter::pFieldInt32(int position) const {
    size_t i = 0;
    int32_t v = 0;
    if (const GisValueRow values = pFieldSlot(position, i); values && values.readInt32(i, v))
        return v;
    return pFieldValue(position).toInt32();
}

QString VgiShapeWriter::fieldText(const QString& name) const {
    return textOf(shape.GetField(name));
}

// Each call raises L.shpUID, so every object gets the next number. It then writes the "&O" line,
// the main attribute, the free attributes, the field records, the layer-specific extras and
// finally the B and C attributes. Because attributeLine keeps only the first record of each name,
// this order decides which value wins.
void VgiShapeWriter::ZapisHlavickuaAtributy() {
    GisFileVgiState& g = gisFileVgi();
    ++L.shpUID;
    if (layerName.isEmpty() && key.Hladina > 0)
        layerName = layerRowOf(key.Hladina).Nazov;
    // The chained arg would also fill a placeholder inside the layer name: only such a name takes it.
    if (!layerName.isEmpty() && !layerName.contains(QLatin1Char('%')) &&
        QtPrivate::isAscii(QStringView(layerName))) {
        const auto write = [&](auto& out) {
            out.clear();
            out += "&O ";
            appendAscii(out, layerName);
            out += ' ';
            char digits[24];
            // The to_chars call writes the decimal digits of shpUID. Twenty-four characters hold
            // any int64_t, including its sign.
            out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, L.shpUID).ptr - digits));
            emitBytes(out.data(), out.size(), false);
        };
        if (size_t(layerName.size()) <= VgiLineBuffer::kTexts) {
            VgiLineBuffer line;
            write(line);
        } else {
            thread_local std::string bytes;
            write(bytes);
        }
    } else {
        // An empty name is written as "CHYBA". For example, layer "VRSTEV" with UID 17 gives "&O
        // VRSTEV 17". Commas anywhere in the line become periods.
        const QString oLine =
            layerName.isEmpty() ? QStringLiteral("&O CHYBA ") % QString::number(L.shpUID)
            : layerName.contains(QLatin1Char('%'))
                ? QStringLiteral("&O %1 %2").arg(layerName).arg(L.shpUID)
                : QStringLiteral("&O ") % layerName % QLatin1Char(' ') % QString::number(L.shpUID);
        emitLine(commasToPeriods(oLine));
    }
    // Clearing here restarts the duplicate-name check for the new object.
    writtenNames.clear();

    // If FCisloDieluExport is set and key.Diel is 0, the shared file counter is raised and its new
    // value is used. For example, MaxCisloDielu 41 gives piece 42 and leaves 42 for the next
    // object. This happens even in branches that do not use piece.
    int64_t piece = key.Diel;
    if (L.FCisloDieluExport && key.Diel == 0)
        piece = ++g.MaxCisloDielu;

    // nameA starts as the layer row's attribute name. The branches below set the value and may
    // rename or clear it.
    QString nameA = layerRowOf(key.Hladina).Atribut, nameB, nameC, valA, valB, valC;
    const int32_t h = key.Hladina;
    const int32_t k = key.Kod;
    auto field = [this](const char* n) { return fieldText(QLatin1String(n)); };
    // Sets the main attribute from field fa. When b is not null, it also sets the B attribute from
    // field fb.
    auto bpej = [&](const char* a, const char* fa, const char* b, const char* fb) {
        nameA = QLatin1String(a);
        valA = field(fa);
        if (b) {
            nameB = QLatin1String(b);
            valB = field(fb);
        }
    };
    std::vector<QString> puLine;

    if (isAny(h, {lay.getLayerOBVODKATUZ, lay.getLayerOBVODZUOB, lay.getLayerOBVODHKU, lay.getLayerOBVODOKO,
                  lay.getLayerOBVODTRANSFORMOVANY, lay.getLayerOBVODGP})) {
        valA = parcel(k, key.Cislo, 0, piece);
    } else if (vgiIs(h, lay.getLayerOBVOD)) {
        nameA.clear();
    } else if (vgiIs(h, lay.getLayerOBVODZEQ)) {
        nameA.clear();
        // The PU value is 1 for Cislo 5, 2 for Cislo 6 and 3 for any other number. nameA is
        // cleared, so no main attribute follows.
        attributeLine(QStringLiteral("PU"), key.Cislo == 5   ? QStringLiteral("1")
                                            : key.Cislo == 6 ? QStringLiteral("2")
                                                             : QStringLiteral("3"));
    } else if (isAny(h, {lay.getLayerRKN, lay.getLayerRUO, lay.getLayerUOV, lay.getLayerKLADPAR,
                         lay.getLayerHRPAR, lay.getLayerZAPPARKNLINIE, lay.getLayerZAPPARKPLINIE,
                         lay.getLayerZAPPARKPPLOCHY, lay.getLayerZAPPARKCLINIE, lay.getLayerZAPPARKELINIE,
                         lay.getLayerGP})) {
        valA = txtCisloParcelyVgi(k, int32_t(key.Cislo), key.Cast);
    } else if (isAny(h, {lay.getLayerKLADPROJP, lay.getLayerKLADPROJC, lay.getLayerKLADPROJE})) {
        valA = parcel(k, key.Cislo, key.Cast, key.Diel);
        if (objekt.P4 > 0) {
            nameB = QStringLiteral("PKK");
            valB = QString::number(objekt.P4);
        }
        if (objekt.P5 > 0) {
            nameC = QStringLiteral("DRP");
            valC = QString::number(objekt.P5);
        }
    } else if (isAny(h, {lay.getLayerKLADNFU, lay.getLayerPROJEKTOVEBLOKYZUNP, lay.getLayerPROJEKTOVEBLOKYRPS,
                         lay.getLayerBLOKYVSHPOZ, lay.getLayerHRCHS, lay.getLayerKLADRNS, lay.getLayerHONOUS,
                         lay.getLayerSUVYPO, lay.getLayerPSVZO})) {
        valA = parcel(k, key.Cislo, key.Cast, key.Diel);
    } else if (isAny(h, {lay.getLayerPROJEKCNECELKY, lay.getLayerPROJEKCNECELKYDELENIEA,
                         lay.getLayerPROJEKCNECELKYDELENIEB, lay.getLayerPROJEKCNECELKYDELENIEC,
                         lay.getLayerPROJEKCNECELKYDELENIEDRP})) {
        // A positive code of 1000 or less is folded into the piece as k * 1000 + Diel % 1000. For
        // example, k 12 and Diel 3045 give 12045. Above 1000, the piece is k * 10000 + Diel %
        // 10000, so k 1500 and Diel 7 give 15000007.
        if (k < 1)
            valA = parcel(k, key.Cislo, key.Cast, key.Diel);
        else if (k <= 1000)
            valA = parcel(0, key.Cislo, key.Cast, int64_t(k) * 1000 + key.Diel % 1000);
        else
            valA = parcel(0, key.Cislo, key.Cast, int64_t(k) * 10000 + key.Diel % 10000);
    } else if (vgiIs(h, lay.getLayerJPRL)) {
        // The trimmed P_TEXT is used when present. Otherwise the value is built from Cislo, Cast
        // and Diel.
        valA = field("P_TEXT").trimmed();
        if (valA.isEmpty())
            valA = txtCisloParcelyVgiLD(int32_t(key.Cislo), key.Cast, int32_t(key.Diel));
    } else if (vgiIs(h, lay.getLayerPORASTY)) {
        valA = parcel(k, key.Cislo, key.Cast, piece);
    } else if (vgiIs(h, lay.getLayerBPEJ)) {
        valA = parcel(k, key.Cislo, 0, 0);
    } else if (vgiIs(h, lay.getLayerBPEJhlbka)) {
        bpej("H", "BJ_H", "POPIS", "BJT_H");
    } else if (vgiIs(h, lay.getLayerBPEJskelet)) {
        bpej("K", "BJ_H", "POPIS", "BJT_K");
    } else if (vgiIs(h, lay.getLayerBPEJzrnitost)) {
        bpej("Z", "BJ_Z", "POPIS", "BJT_Z");
    } else if (vgiIs(h, lay.getLayerBPEJsvahovitost)) {
        bpej("S", "BJ_S", "POPIS", "BJT_SVAH");
    } else if (vgiIs(h, lay.getLayerBPEJexpozicia)) {
        bpej("E", "BJ_E", "POPIS", "BJT_E");
    } else if (vgiIs(h, lay.getLayerBPEJHPJ)) {
        bpej("HPJ", "BJ_HPJ", "POPIS", "BJT_HPJ");
    } else if (vgiIs(h, lay.getLayerBPEJregion)) {
        bpej("T", "BJ_T", "POPIS", "BJT_R");
    } else if (vgiIs(h, lay.getLayerBPEJTPK)) {
        bpej("TPK", "BJ_TPK", "BH", "BJ_TPKPOZ");
        nameC = QStringLiteral("POPIS");
    } else if (vgiIs(h, lay.getLayerBPEJSKOP)) {
        bpej("SKOP", "BJ_SKOP", nullptr, nullptr);
    } else if (vgiIs(h, lay.getLayerBPEJSKLON)) {
        bpej("EH", "BJ_EH", "POPIS", "BJT_SKLN");
    } else if (vgiIs(h, lay.getLayerBPEJEV)) {
        bpej("EV", "BJ_EV", "POPIS", "BJ_EVPOZ");
    } else if (vgiIs(h, lay.getLayerUZIVATELIA)) {
        bpej("IDHNU", "OSCISLO", "NAZUZ", "SUBJEKT_NA");
    } else if (vgiIs(h, lay.getLayerSPOLOCNE)) {
        nameA = QStringLiteral("SPN");
        valA = QString::number(key.Cislo);
    } else if (vgiIs(h, lay.getLayerLV)) {
        // The counter-based piece from above is used only when g.MaxCisloDieluExport is set.
        valA = parcel(k, key.Cislo, 0, g.MaxCisloDieluExport ? piece : key.Diel);
    } else if (vgiIs(h, lay.getLayerDRP) || L.FZapisAtributy == 1) {
        nameA = layerRowOf(h).Atribut;
        // This rewrites the member key itself, so later steps see layer DRP, the number taken from
        // the DRP attribute and part 0. That includes the field and extra checks below.
        if (L.FZapisAtributy == 1) {
            key.Hladina = lay.getLayerDRP;
            key.Cislo =
                zeqStrToInt64(TGIS_LayerVGI::vgiVyberCislo(shape.GetAtribut(QStringLiteral("DRP"))), 0);
            key.Cast = 0;
        }
        const int64_t c = key.Cislo;
        // Numbers 2 to 11, 13 and 14 take the counter-based piece. Others, such as 12, keep
        // key.Diel.
        const bool generated = (c >= 2 && c <= 11) || c == 13 || c == 14;
        valA = parcel(k, c, key.Cast, generated ? piece : key.Diel);
    } else if (isAny(h, {lay.getLayerCENOVAMAPA, lay.getLayerMAPAHODNOTY, lay.getLayerZNALECKYPOSUDOK})) {
        valA = field("PC_PODAM2");
        valB = field("PC_PORSTM2");
        // If PC_PODAM2 is empty or a zero written with up to four decimals, both values are
        // replaced. JHP and JHT come from Cislo and Cast divided by 10000, with four decimals. For
        // example, Cislo 125000 gives 12.5000.
        static const QStringList zeros{QStringLiteral(""),      QStringLiteral("0"),
                                       QStringLiteral("0.0"),   QStringLiteral("0.00"),
                                       QStringLiteral("0.000"), QStringLiteral("0.0000")};
        if (zeros.contains(valA)) {
            nameA = QStringLiteral("JHP");
            valA = vgiFixed(double(key.Cislo) / 10000, 4, vgiDecimalSeparator());
            nameB = QStringLiteral("JHT");
            valB = vgiFixed(double(key.Cast) / 10000, 4, vgiDecimalSeparator());
        }
    } else if (vgiIs(L.FObjektHladinaExport, lay.getLayerCENOVAMAPASRAFY)) {
        nameA = QStringLiteral("CX");
        valA = QStringLiteral("%1.%2").arg(objekt.P4).arg(objekt.P5);
        nameB.clear();
        valB.clear();
    } else if (vgiIs(h, lay.getLayerVYSKY)) {
        // The height set by findLayerName comes first. Otherwise the text is built from Cislo and
        // Cast % 100, as in continuedContourHeight.
        if (!layerAttr.isEmpty())
            valA = layerAttr;
        else if (key.Cast == 0)
            valA = QString::number(key.Cislo);
        else if (key.Cast % 100 > 9)
            valA = QStringLiteral("%1.%2").arg(key.Cislo).arg(key.Cast % 100);
        else
            valA = QStringLiteral("%1.0%2").arg(key.Cislo).arg(key.Cast % 100);
        zDefault = zeqStrToFloat(valA);
    } else if (vgiIs(h, lay.getLayerHRANA)) {
        valA = shape.Uid() > 0 ? QString::number(shape.Uid()) : QStringLiteral("1");
    } else if (isAny(h, {lay.getLayerKLADMER, lay.getLayerKLADMERZMENY})) {
        valA = QString::number(key.Cislo);
    } else {
        valA = parcel(k, key.Cislo, key.Cast, key.Diel);
    }

    // A plain "0" counts as no value. The main attribute is then written with an empty value,
    // while B and C are skipped further down.
    for (QString* v : {&valA, &valB, &valC})
        if (*v == QLatin1String("0"))
            v->clear();
    if (vgiIs(key.Hladina, lay.getLayer3D) && !vgiIs(key.Hladina, lay.getLayerVYSKY) && heightMode)
        valA.clear();
    // When there is no main attribute name and the writer is holding lines, an empty placeholder
    // keeps the held lines in step.
    if (!nameA.isEmpty())
        attributeLine(nameA, valA);
    else if (holding)
        held.push_back(QString()); // the empty main attribute line of height mode

    auto attr = [this](const QString& n, const QString& v) { attributeLine(n, v); };
    // Free attributes: the ones a reader recorded (the main attribute among them), or a host added.
    if (!heightMode)
        for (const TVastorAtribut& a : shape.EntityAtributes)
            attr(a.NazovVGI, a.Obsah);
    const int32_t hk = key.Hladina;
    // Every field that is not deleted is written under its new name, if it has one. Names starting
    // with "DXF_" are skipped. The value is looked up by the original name, and commas are kept.
    if (L.FForceExportAde && !vgiIs(hk, lay.getLayerRKN) && !vgiIs(hk, lay.getLayerRUO)) {
        for (int i = 0; i < L.Fields(); ++i) {
            const TGIS_FieldInfo& f = L.FieldInfo(i);
            const QString n = f.NewName.isEmpty() ? f.Name : f.NewName;
            if (f.Deleted || n.startsWith(QLatin1String("DXF_")))
                continue;
            attributeLine(n, fieldText(f.Name), true);
        }
    }
    // The RKN, RUO and JPRL extras need L.FExportWork. The measurement and project layers always
    // write theirs.
    if (vgiIs(hk, lay.getLayerRKN) && L.FExportWork) {
        attr(QStringLiteral("CPA"), parcel(0, key.Cislo, key.Cast, key.Diel));
        attr(QStringLiteral("PPA"), QStringLiteral("1"));
    } else if (vgiIs(hk, lay.getLayerRUO) && L.FExportWork) {
        attr(QStringLiteral("CPA"), parcel(key.Kod, key.Cislo, key.Cast, key.Diel));
        attr(QStringLiteral("PPA"), QStringLiteral("2"));
    } else if (vgiIs(hk, lay.getLayerJPRL) && L.FExportWork) {
        attr(QStringLiteral("IDLD"), parcel(key.Kod, key.Cislo, key.Cast, key.Diel));
    } else if (vgiIs(hk, lay.getLayerKLADMER)) {
        attr(QStringLiteral("DRZEQ"), field("DRZEQ"));
        attr(QStringLiteral("SVZEQ"), field("SVZEQ"));
        attr(QStringLiteral("PVZEQ"), field("PVZEQ"));
        attr(QStringLiteral("ZO"), field("ZO"));
        attr(QStringLiteral("SUH"), field("SUHP"));
    } else if (vgiIs(hk, lay.getLayerKLADMERZMENY)) {
        int32_t pk = 0;
        int64_t pc = 0, pa = 0, pd = 0;
        // The PARCIS text is parsed into its parts and written again from number and part only, so
        // its code and piece are left out.
        zeqCisloParcelyUrci(field("PARCIS"), pk, pc, pa, pd);
        attr(QStringLiteral("PARCIS"), txtCisloParcelyVgi(0, int32_t(pc), int32_t(pa)));
        attr(QStringLiteral("DRPKN"), field("DRPKN"));
        attr(QStringLiteral("IDMER"), field("IDMER"));
        attr(QStringLiteral("DRZEQ"), field("DRZEQ"));
    } else if (vgiIs(hk, lay.getLayerSUVYPO)) {
        attr(QStringLiteral("IDSVP"), field("IDSVP"));
        attr(QStringLiteral("DRZEQ"), field("DRZEQ"));
        attr(QStringLiteral("SVZEQ"), field("SVZEQ"));
        attr(QStringLiteral("PVZEQ"), field("PVZEQ"));
    } else if (isAny(hk, {lay.getLayerKLADPROJP, lay.getLayerKLADPROJC, lay.getLayerKLADPROJE})) {
        attr(QStringLiteral("DRP"), field("DRP"));
        attr(QStringLiteral("PKK"), field("PKK"));
        attr(QStringLiteral("LPF"), field("KPF"));
        attr(QStringLiteral("OSR"), field("OSR"));
        attr(QStringLiteral("SPN"), field("SPN"));
        attr(QStringLiteral("SZO"), field("SZO"));
        attr(QStringLiteral("UMP"), field("UMP"));
    }
    // B and C come last and need both a name and a value. A name already written is dropped. For
    // example, on project layers the DRP and PKK extras above take the place of the B and C
    // records.
    if (!nameB.isEmpty() && !valB.isEmpty())
        attr(nameB, valB);
    if (!nameC.isEmpty() && !valC.isEmpty())
        attr(nameC, valC);
}
