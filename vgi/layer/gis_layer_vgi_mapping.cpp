// The layer mapping at object end: the object's final layer, numbers and texts from its &O layer
// and its attributes, with the derived attributes of some layers. The rules run in the order of
// their steps; each step is marked.
#include "vgi/layer/gis_layer_vgi_reader.h"

#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/layer/gis_layer_vgi_mapping_rules.h"

#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_parcel.h"
#include "vgi/model/vgi_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vgi::layer {

// The boundary layers' fields, set alike by the rule of the object's layer and by the rule of an
// attribute's layer; the two roads differ only where a column says so.
enum class BoundaryCast { Keep, P5, Id, IdByObjectLayer };
// One row of kBoundaryRules; boundaryRuleOf picks the first matching row and applyBoundaryRule
// writes the record from it, on the road of the object's layer (byAttribute false) or of one
// attribute's layer (byAttribute true).
struct BoundaryRule {
    // Pointer to the MappingLayers field of the boundary layer: rows are matched by comparing a
    // layer id with r.*layer, and a matched row moves the record onto that same layer.
    int32_t MappingLayers::*layer;
    // The Cislo the record gets; on the object road OBVODZEQ turns it into 6 when the PU parcel
    // number's number part is "2".
    int32_t cislo;
    // How Cast is set: Keep leaves it, P5 copies the record's P5, Id reads the id of castId, and
    // IdByObjectLayer reads it only on the object road.
    BoundaryCast cast;
    const char* castId; // the attribute whose id is Cast
    const char* text;   // the attribute whose trimmed value is Text, or nullptr
    // Read only when text is set and its trimmed value comes out empty; GP falls back to OKO this
    // way.
    const char* textElse;
    const char* p4;        // the attribute whose id is P4, or nullptr
    bool byAttributeTest;  // the attribute road tests the attribute's layer, else the object's
    bool byAttributeTakes; // the attribute road makes the row's layer the attributes' layer
};

namespace {

// Forwards to the layer's static helper so the rules of this namespace can call it unqualified;
// with Ind 0 it gives the trailing digit run, "12/3" gives "3", and a text ending in a non-digit
// gives "0".
QString txtVyberCisloOdzadu(const QString& Data, int Ind) {
    return TGIS_LayerVGI::txtVyberCisloOdzadu(Data, Ind);
}

// Forwards to the layer's static helper: the leading run of characters that are not blanks, digits
// or one of ",-./:_".
QString txtVyberTextAZ(const QString& Data) {
    return TGIS_LayerVGI::txtVyberTextAZ(Data);
}

// The digits of a decimal part as ten-thousandths, rounded to four places with halves to even
// (a carry gives 10000).
int64_t tenThousandths(QStringView digits) {
    // The first four digits, padded with zeros on the right: "25" builds 2, 25, 250, 2500.
    int64_t part = 0;
    for (qsizetype i = 0; i < 4; ++i)
        part = part * 10 + (i < digits.size() ? digits[i].unicode() - '0' : 0);
    // With four digits or fewer the value is exact and needs no rounding.
    if (digits.size() <= 4)
        return part;
    const int next = digits[4].unicode() - '0';
    // Any nonzero digit after the fifth puts the dropped rest strictly above one half.
    const bool beyondHalf = std::any_of(digits.begin() + 5, digits.end(), [](QChar c) { return c != u'0'; });
    // Above half rounds up, exactly half rounds to the even neighbour: "12345" stays 1234, "12355"
    // becomes 1236, and "99995" carries to 10000.
    if (next > 5 || (next == 5 && (beyondHalf || part % 2 == 1)))
        ++part;
    return part;
}

// A price number in ten-thousandths, in 64 bits: the leading digits are the whole number; a "."
// or "," after them begins the decimal part, read to four places ("1,25" is 12500, "1,2500" and
// the writer's "1.2500" as well, "1" is 10000). A text whose leading number has no decimal part
// but that ends in other digits takes those as its four-digit part ("12/3" is 120003).
int64_t pair(const QString& t) {
    // The product is taken in 64 bits, so 10000 times any 32-bit leading number fits.
    const int64_t whole = 10000 * int64_t(zeqStrToInt(_txtVyberCisloPrve(t)));
    // Where the leading digits (and the blanks among them) end.
    qsizetype k = 0;
    // k stops at the first character that is neither a digit nor a blank, so "1,25" stops at the
    // comma with k 1.
    while (k < t.size() && (CharIsDigit(t[k]) || t[k] == u' '))
        ++k;
    // A decimal part needs "," or "." followed by a digit; for "1,25" the digits "25" give 2500
    // and the result is 10000 + 2500 = 12500, while "1," with nothing after falls to the cases
    // below.
    if (k + 1 < t.size() && (t[k] == u',' || t[k] == u'.') && CharIsDigit(t[k + 1])) {
        qsizetype e = k + 1;
        while (e < t.size() && CharIsDigit(t[e]))
            ++e;
        return whole + tenThousandths(QStringView(t).mid(k + 1, e - k - 1));
    }
    // The whole text is digits and blanks: no fraction, so "1" is 10000.
    if (k == t.size())
        return whole;
    // Only the last four digits of the trailing run count: "12/3" is 120000 + 3, and "12/34567"
    // adds 4567.
    return whole + zeqStrToInt(txtVyberCisloOdzadu(t, 0)) % 10000;
}

// The first decimal number of t, always read with ".", times factor rounded up; a result beyond
// 64 bits is an error of the file.
int64_t ceilScaled(const QString& t, double factor) {
    bool ok = false;
    const double x = vgiVyberCisloFloat(t).toDouble(&ok);
    if (!ok)
        throw EGIS_Exception(QStringLiteral("neplatné číslo %s"), t);
    // Rounded up after scaling: "1.25" by 10000 is 12500, "1.23456" by 10000 is 12345.6 and
    // becomes 12346.
    const double v = std::ceil(factor * x);
    // The bound stays just under the int64 limit so the cast below is defined; the negated test
    // also rejects NaN, which fails both comparisons.
    if (!(v >= -9.2e18 && v <= 9.2e18))
        throw EGIS_Exception(QStringLiteral("číslo mimo rozsah %s"), t);
    return int64_t(v);
}

// std::nearbyint follows the current floating-point rounding mode; in the default to-nearest mode
// halves go to the even neighbour, 2.5 to 2 and 3.5 to 4.
int64_t roundHalfEven(double v) {
    return int64_t(std::nearbyint(v));
}

// A copy row: an attribute whose VGI name equals from, case-insensitively, has its content added
// to the object under the name to.
struct CopyRule {
    const char* from;
    const char* to;
};

// The copy rows of the layers whose mapping is only copies (from → to, tested per attribute in
// this order).
const CopyRule kKladmerZmeny[] = {{"IDNDP", "IDNDP"}, {"PARCIS", "PARCIS"}, {"DRPKN", "DRPKN"},
                                  {"PKKKN", "PKKKN"}, {"IDMER", "IDMER"},   {"DRZEQ", "DRZEQ"},
                                  {"SVZEQ", "SVZEQ"}, {"SYMBOL", "ZNACKA"}, {"TEXT", "TEXT"}};
// IDH appears twice, so one IDH attribute yields both P_TEXT and P_IDH, in row order.
const CopyRule kCenovaMapa[] = {{"IDH", "P_TEXT"},      {"IDH", "P_IDH"},       {"IDHMAIN", "P_IDHMAIN"},
                                {"JHP", "P_JHP"},       {"JHT", "P_JHT"},       {"DP", "P_DRP"},
                                {"BPEJ", "P_BONITA"},   {"JHPZP", "P_JHPZP"},   {"JHTZP", "P_JHTZP"},
                                {"JHPSK", "P_JHPSK"},   {"JHTSK", "P_JHTSK"},   {"JHPCM", "P_JHPCM"},
                                {"JHTCM", "P_JHTCM"},   {"JHPLDZ", "P_JHPLDZ"}, {"JHTLDZ", "P_JHTLDZ"},
                                {"JHPLDF", "P_JHPLDF"}, {"JHTLDF", "P_JHTLDF"}, {"CENA", "P_CENA"}};
const CopyRule kMapaHodnoty[] = {{"IDH", "P_TEXT"}, {"JHP", "P_JHP"}, {"JHT", "P_JHT"}};
// One LD attribute yields both P_TEXT and JPRL.
const CopyRule kJprl[] = {{"LD", "P_TEXT"}, {"LD", "JPRL"}};
const CopyRule kKladProj[] = {{"DRP", "DRP"}, {"PKK", "PKK"}, {"KPF", "KPF"}, {"OSR", "OSR"},
                              {"SPN", "SPN"}, {"SZO", "SZO"}, {"UMP", "UMP"}};
// Used only by the KLADMER branch, which handles IDMER and its generated fallback itself, so IDMER
// is not among these rows.
const CopyRule kKladmer[] = {{"DRZEQ", "DRZEQ"}, {"SVZEQ", "SVZEQ"},   {"PVZEQ", "PVZEQ"}, {"ZO", "ZO"},
                             {"SUHP", "SUHP"},   {"SYMBOL", "ZNACKA"}, {"TEXT", "TEXT"}};

// Whether h is one of the eight ML layers; such layers take their numbers from the ML text and
// never from a boundary row's obvodCislo.
bool isMl(const MappingLayers& r, int32_t h) {
    return h == r.getLayerMLLPIS || h == r.getLayerML2000 || h == r.getLayerML5000 || h == r.getLayerMLMRU ||
           h == r.getLayerMLSMO || h == r.getLayerMLUO || h == r.getLayerMLVIEW || h == r.getLayerMLVKM;
}

// The name in ASCII upper case is word.
bool isWord(const QString& name, const char* word) {
    return equalsAsciiUpper(name, QLatin1StringView(word));
}

// Only ASCII '0' to '9' count here, unlike CharIsDigit.
bool startsWithDigit(const QString& s) {
    return !s.isEmpty() && s[0].unicode() >= '0' && s[0].unicode() <= '9';
}

// In the order the rules are tested. OBVOD's attribute rule is its own.
const BoundaryRule kBoundaryRules[] = {
    {&MappingLayers::getLayerOBVOD, 1, BoundaryCast::Keep, nullptr, nullptr, nullptr, nullptr, false, false},
    {&MappingLayers::getLayerOBVODKATUZ, 2, BoundaryCast::P5, nullptr, "HKU", nullptr, "KU", true, true},
    {&MappingLayers::getLayerOBVODZUOB, 3, BoundaryCast::Id, "ZUOB", "OBEC", nullptr, "ZUOB", true, true},
    {&MappingLayers::getLayerOBVODHKU, 4, BoundaryCast::IdByObjectLayer, "KU", "HKU", nullptr, "KU", true,
     true},
    {&MappingLayers::getLayerOBVODZEQ, 5, BoundaryCast::Keep, nullptr, "ZEQ", nullptr, nullptr, false, true},
    {&MappingLayers::getLayerOBVODOKO, 9, BoundaryCast::Keep, nullptr, "OKO", nullptr, nullptr, false, true},
    {&MappingLayers::getLayerOBVODTRANSFORMOVANY, 7, BoundaryCast::Keep, nullptr, nullptr, nullptr, nullptr,
     false, false},
    {&MappingLayers::getLayerOBVODGP, 10, BoundaryCast::Keep, nullptr, "GP", "OKO", nullptr, false, false},
};

} // namespace

// Each layer named in the VGI_MAPPING_LAYERS list is copied from the register into a plain value,
// so the rules read a snapshot instead of calling into the register.
MappingLayers mappingLayers(const GisFileVgiLayersState& reg) {
    MappingLayers m;
// The second column of the list (the rule) is not used in this expansion.
#define VGI_MAPPING_LAYER_COPY(name, when) m.getLayer##name = reg.getLayer##name;
    VGI_MAPPING_LAYERS(VGI_MAPPING_LAYER_COPY)
#undef VGI_MAPPING_LAYER_COPY
    return m;
}

// Every list entry whose layer equals hladina is tested, and the largest MappingRule among them
// wins; with no match the result is None.
MappingRule mappingRuleOf(const GisFileVgiLayersState& reg, int32_t hladina) {
    MappingRule strongest = MappingRule::None;
#define VGI_MAPPING_LAYER_RULE(name, when)                                                                   \
    if (reg.getLayer##name == hladina && MappingRule::when > strongest)                                      \
        strongest = MappingRule::when;
    VGI_MAPPING_LAYERS(VGI_MAPPING_LAYER_RULE)
#undef VGI_MAPPING_LAYER_RULE
    return strongest;
}

// The names array follows the VGI_MAPPING_ATTRIBUTES list in order, so indexing by size_t(a) holds
// only while MappingAttribute's enumerators follow that list from zero.
bool isMappingAttribute(const QString& name, MappingAttribute a) {
    static const char* const names[] = {
#define VGI_MAPPING_ATTRIBUTE_NAME(name) #name,
        VGI_MAPPING_ATTRIBUTES(VGI_MAPPING_ATTRIBUTE_NAME)
#undef VGI_MAPPING_ATTRIBUTE_NAME
    };
    return equalsAsciiUpper(name, QLatin1StringView(names[size_t(a)]));
}

// True as soon as nazov matches any attribute of the list; no match gives false.
bool mappingAttributeHasRule(const QString& nazov) {
#define VGI_MAPPING_ATTRIBUTE_TEST(word)                                                                     \
    if (isMappingAttribute(nazov, MappingAttribute::word))                                                   \
        return true;
    VGI_MAPPING_ATTRIBUTES(VGI_MAPPING_ATTRIBUTE_TEST)
#undef VGI_MAPPING_ATTRIBUTE_TEST
    return false;
}

// Rows are tested in table order and the first match wins; the result points into the static
// table, so it stays valid after the call.
const BoundaryRule* VgiReader::boundaryRuleOf(const MappingLayers& r, int32_t attributeLayer,
                                              bool byAttribute) const {
    for (const BoundaryRule& b : kBoundaryRules) {
        // OBVOD's attribute road is handled by apply itself, so that row is skipped here.
        if (byAttribute && b.layer == &MappingLayers::getLayerOBVOD)
            continue;
        // On the attribute road a row with byAttributeTest compares the attribute's layer, every
        // other row the object's current layer; the object road never reads attributeLayer, so
        // callers pass 0.
        const int32_t tested = byAttribute && b.byAttributeTest ? attributeLayer : S.ObjektTemp.Hladina;
        if (tested == r.*b.layer)
            return &b;
    }
    return nullptr;
}

// Moves the record onto the row's layer and sets its numbers and text; the layer is set first
// because nextPiece counts objects of the record's current layer.
void VgiReader::applyBoundaryRule(const MappingLayers& r, const BoundaryRule& b, bool byAttribute) {
    TVastorObjektAtributy& o = S.ObjektTemp;
    o.Hladina = r.*b.layer;
    o.Cislo = b.cislo;
    // Only on the object road: a PU attribute whose parcel number has the number part "2" turns
    // OBVODZEQ's Cislo from 5 into 6.
    if (!byAttribute && b.layer == &MappingLayers::getLayerOBVODZEQ) {
        QString kod, cislo, cast, diel, castTxt;
        _txtCisloParcelyUrci(trimmedAttr(QStringLiteral("PU")), kod, cislo, cast, diel, castTxt);
        if (cislo == QLatin1String("2"))
            o.Cislo = 6;
    }
    if (b.cast == BoundaryCast::P5)
        o.Cast = o.P5;
    else if (b.cast == BoundaryCast::Id || (b.cast == BoundaryCast::IdByObjectLayer && !byAttribute))
        o.Cast = cisloID(QLatin1String(b.castId));
    // Diel is the object's ordinal on the new layer: with 3 objects already counted there it
    // becomes 4.
    o.Diel = nextPiece();
    if (b.text) {
        o.Text = trimmedAttr(QLatin1String(b.text));
        if (o.Text.isEmpty() && b.textElse)
            o.Text = trimmedAttr(QLatin1String(b.textElse));
    }
    // P4 is set only for rows naming p4, and then to 0 when the attribute is missing or blank.
    if (b.p4)
        o.P4 = cisloID(QLatin1String(b.p4));
}

// A missing or blank attribute gives 0 without calling zeqStrToInt.
int32_t VgiReader::cisloID(const QString& nazov) const {
    const QString t = vgiUrciAtributObjektu(nazov).trimmed();
    return t.isEmpty() ? 0 : zeqStrToInt(t);
}

QString VgiReader::trimmedAttr(const QString& nazov) const {
    return _TextTrim(vgiUrciAtributObjektu(nazov));
}

// Depends on the record's layer at the time of the call, so it is called only after Hladina has
// its final value for that step.
int32_t VgiReader::nextPiece() const {
    return layerCount(S.ObjektTemp.Hladina) + 1;
}

// Maps the finished object in steps: parcel continuation, record start, rules of the object's
// layer, then either the rules for objects without attributes or mapByAttributes, and last the
// memory for the next object.
void VgiReader::nastavhladiny() {
    // One snapshot of the layer ids serves all steps.
    const MappingLayers r = mappingLayers(gisFileVgiLayers());
    TVastorObjektAtributy& o = S.ObjektTemp;
    const auto id = [this](const char* n) { return cisloID(QLatin1String(n)); };
    const auto trim = [this](const char* n) { return trimmedAttr(QLatin1String(n)); };
    const auto attr = [this](const char* n) { return vgiUrciAtributObjektu(QLatin1String(n)); };
    // A scan visits the attributes present when it starts; each rule tests every attribute.
    const auto copyRows = [this](auto& rules) {
        const int32_t n = L.pocetAtributov;
        for (int32_t i = 0; i < n; ++i) {
            for (const CopyRule& rule : rules) {
                // For each attribute every row is tested, so one attribute can feed several
                // targets, in row order.
                if (L.zoznamAtributov[size_t(i)].NazovVGI.compare(QLatin1String(rule.from),
                                                                  Qt::CaseInsensitive) == 0)
                    vgiPridajAtributObjektu(QLatin1String(rule.to),
                                            QString(L.zoznamAtributov[size_t(i)].Obsah));
            }
        }
    };
    // Scan for an id attribute; copies TEXT to POPIS; appends a generated id when none is positive.
    const auto idScan = [&](const char* idName) {
        // Each attribute named idName overwrites hasId, so the last such attribute decides whether
        // an id is generated.
        bool hasId = false;
        const int32_t n = L.pocetAtributov;
        for (int32_t i = 0; i < n; ++i) {
            const TVastorAtribut& a = L.zoznamAtributov[size_t(i)];
            if (a.NazovVGI.compare(QLatin1String(idName), Qt::CaseInsensitive) == 0)
                hasId = zeqStrToInt(a.Obsah) > 0;
            if (a.NazovVGI.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0)
                vgiPridajAtributObjektu(QStringLiteral("POPIS"), QString(a.Obsah));
        }
        if (!hasId) {
            // The counter is raised before it is read, so the generated id is the new maximum.
            S.raiseMaxIDMER();
            vgiPridajAtributObjektu(QLatin1String(idName), QString::number(S.maxIDMER));
        }
    };

    // Step 1: continuation lines of a parcel.
    const int32_t hm = S.ObjektHladinaMain;
    // A line of one of the ZAPPARK layers that follows a KLADPAR or HRPAR object continues that
    // parcel and reuses the previous record.
    if ((hm == r.getLayerZAPPARKNLINIE || hm == r.getLayerZAPPARKPLINIE || hm == r.getLayerZAPPARKPPLOCHY ||
         hm == r.getLayerZAPPARKCLINIE || hm == r.getLayerZAPPARKELINIE) &&
        (S.LayerLastHladina == r.getLayerKLADPAR || S.LayerLastHladina == r.getLayerHRPAR))
        S.PouziPredoslyObjekt = true;

    // Step 2: start of the record.
    if (S.PouziPredoslyObjekt) {
        // A reused record keeps every field ObjektTemp already holds except its layer.
        o.Hladina = hm;
    } else {
        // A fresh record: its own index, Kataster 1, no code, zero numbers and no text.
        o.Index = S.ObjektIndex;
        o.Kataster = 1;
        o.Hladina = hm;
        o.Kod = 0;
        o.Cislo = o.Cast = o.Diel = 0;
        o.Text.clear();
    }

    // Step 3: rules by the object's layer.
    const int32_t h = o.Hladina;
    // On the object road every row, OBVOD included, is tested against the layer just set from
    // ObjektHladinaMain.
    if (const BoundaryRule* b = boundaryRuleOf(r, 0, false)) {
        applyBoundaryRule(r, *b, false);
    } else if (h == r.getLayerUOV) {
        // An object on UOV with texts but no attributes takes its first text as the UO attribute.
        if (L.pocetAtributov == 0 && L.pocetTextov > 0)
            vgiPridajAtributObjektu(QStringLiteral("UO"), QString(S.zoznamText[0].Text));
    } else if (h == r.getLayerTARCHYPLOCHY || h == r.getLayerTARCHYLINIE) {
        o.Kataster = 1;
        o.Kod = 0;
        // VB as number when it is 1 or more, else OBJECTID: VB "12" gives 12, VB "0" gives the
        // OBJECTID.
        o.Cislo = zeqStrToInt(attr("VB")) >= 1 ? zeqStrToInt(attr("VB")) : id("OBJECTID");
        o.Cast = o.Diel = 0;
        o.Text = trim("VB");
        o.Work = id("OBJECTID");
    } else if (h == r.getLayerMUSES) {
        idScan("IDMU");
    } else if (h == r.getLayerSUVYPO) {
        o.P4 = id("DRZEQ");
        o.P5 = id("SVZEQ");
        idScan("IDSVP");
    } else if (h == r.getLayerVZFU) {
        // The six ids below are read after NastavObjekt has run on the record.
        NastavObjekt(o);
        const int32_t ids[6] = {id("IDKOMU"), id("IDEROZ"), id("IDVODO"),
                                id("IDEKOL"), id("IDVZO"),  id("IDPCEL")};
        int64_t sum = 0;
        for (int32_t v : ids)
            sum += v;
        // When the six ids sum to zero the id counter is raised though no id is appended here.
        if (sum == 0)
            S.raiseMaxIDMER();
        o.P4 = id("DRP");
        // zo and vrstva run parallel to ids: index i names the kind of the i-th id.
        static const char* const zo[6] = {"SZO", "SZO", "SZO", "SZO", "VZO", ""};
        static const char* const vrstva[6] = {"SZO_KOMU", "SZO_EROZ", "SZO_VODO",
                                              "SZO_EKOL", "VZO",      "PROJCEL"};
        // The first positive id in list order decides: IDKOMU 0 and IDEROZ 7 give Cislo 7, ZO
        // "SZO" and VRSTA "SZO_EROZ"; IDPCEL deciding gives an empty ZO and VRSTA "PROJCEL".
        int deciding = -1;
        for (int i = 0; i < 6 && deciding < 0; ++i)
            if (ids[i] >= 1)
                deciding = i;
        o.Kataster = 1;
        o.Kod = 0;
        o.Hladina = r.getLayerVZFU;
        o.Diel = 0;
        o.Text = trim("OZNAC");
        o.Work = id("OBJECTID");
        if (deciding >= 0) {
            o.Cislo = ids[deciding];
            o.Cast = 0;
            vgiPridajAtributObjektu(QStringLiteral("ZO"), QLatin1String(zo[deciding]));
            vgiPridajAtributObjektu(QStringLiteral("VRSTA"), QLatin1String(vrstva[deciding]));
        } else {
            // With no positive id the OBJECTID becomes Cast and the object's VYMERA is copied.
            o.Cislo = 0;
            o.Cast = id("OBJECTID");
            vgiPridajAtributObjektu(QStringLiteral("VYMERA"), attr("VYMERA"));
        }
    } else if (h == r.getLayerPSVZO) {
        // projcel starts from the IDPROJ id; the scan replaces it with each positive IDPROJ found,
        // and the last IDPROJ attribute decides hasId.
        int32_t projcel = id("IDPROJ");
        o.P4 = id("DRP");
        o.P5 = id("PKK");
        bool hasId = false;
        const int32_t n = L.pocetAtributov;
        for (int32_t i = 0; i < n; ++i) {
            const TVastorAtribut& a = L.zoznamAtributov[size_t(i)];
            if (a.NazovVGI.compare(QLatin1String("IDPROJ"), Qt::CaseInsensitive) == 0) {
                const int32_t v = zeqStrToInt(a.Obsah);
                hasId = v > 0;
                if (v > 0)
                    projcel = v;
            }
            // Every OZNAC attribute is copied to VRSTVA.
            if (a.NazovVGI.compare(QLatin1String("OZNAC"), Qt::CaseInsensitive) == 0)
                vgiPridajAtributObjektu(QStringLiteral("VRSTVA"), QString(a.Obsah));
        }
        if (!hasId) {
            S.raiseMaxIDMER();
            projcel = S.maxIDMER;
            vgiPridajAtributObjektu(QStringLiteral("IDPROJ"), QString::number(S.maxIDMER));
        }
        o.Kataster = 1;
        o.Kod = 0;
        o.Hladina = r.getLayerPSVZO;
        o.Cislo = projcel;
        o.Cast = o.Diel = 0;
        o.Text = trim("OZNAC");
        o.Work = id("OBJECTID");
        vgiPridajAtributObjektu(QStringLiteral("VYMERA"), attr("VYMERA"));
    } else if (h == r.getLayerKLADMER) {
        // Unlike idScan, any IDMER attribute counts here, even one with zero or empty content.
        bool hasId = false;
        const int32_t n = L.pocetAtributov;
        for (int32_t i = 0; i < n; ++i) {
            const QString name = L.zoznamAtributov[size_t(i)].NazovVGI;
            if (name.compare(QLatin1String("IDMER"), Qt::CaseInsensitive) == 0) {
                hasId = true;
                vgiPridajAtributObjektu(QStringLiteral("IDMER"), QString(L.zoznamAtributov[size_t(i)].Obsah));
            }
            for (const CopyRule& rule : kKladmer) {
                if (name.compare(QLatin1String(rule.from), Qt::CaseInsensitive) == 0)
                    vgiPridajAtributObjektu(QLatin1String(rule.to),
                                            QString(L.zoznamAtributov[size_t(i)].Obsah));
            }
        }
        if (!hasId) {
            S.raiseMaxIDMER();
            vgiPridajAtributObjektu(QStringLiteral("IDMER"), QString::number(S.maxIDMER));
        }
    } else if (h == r.getLayerKLADMERZMENY) {
        // The layers below only copy attributes by their tables.
        copyRows(kKladmerZmeny);
    } else if (h == r.getLayerCENOVAMAPA) {
        copyRows(kCenovaMapa);
    } else if (h == r.getLayerMAPAHODNOTY) {
        copyRows(kMapaHodnoty);
    } else if (h == r.getLayerJPRL) {
        copyRows(kJprl);
    } else if (h == r.getLayerKLADPROJP || h == r.getLayerKLADPROJC || h == r.getLayerKLADPROJE ||
               h == r.getLayerMLVKM) {
        copyRows(kKladProj);
    }

    // No attributes: step 4 below; with attributes the layer is derived from them in
    // mapByAttributes.
    if (L.pocetAtributov < 1) {
        // Step 4: objects without attributes.
        if (o.Hladina == r.getLayerKLADMER) {
            const int32_t v = svc.valInt(attr("IDMER"));
            // A nonzero IDMER becomes Cislo; otherwise a Cislo already set stays, and a zero one
            // takes the object's index on its layer.
            if (v != 0)
                o.Cislo = v;
            else if (o.Cislo == 0)
                o.Cislo = S.ObjektHladinaIndex;
        } else if ((o.Hladina == r.getLayerZAPMER || o.Hladina == r.getLayerLINMER) && o.Cislo == 0 &&
                   S.ObjektLast.Cislo > 0 &&
                   (S.ObjektLast.Hladina == r.getLayerKLADMER || S.ObjektLast.Hladina == r.getLayerZAPMER ||
                    S.ObjektLast.Hladina == r.getLayerLINMER)) {
            // A ZAPMER or LINMER object with no number after a measured object with a positive
            // number inherits that whole record, keeping only its own layer.
            const int32_t layer = o.Hladina;
            o = S.ObjektLast;
            o.Hladina = layer;
        }
    } else {
        mapByAttributes();
    }

    // Step 8: the record is remembered for the next object.
    if (!S.PouziPredoslyObjekt)
        S.ObjektLast = o;
    // Recorded even for a reused record, since step 1 of the next object tests it.
    S.LayerLastHladina = o.Hladina;
    o.Kataster = 1;
}

// Gives each attribute a layer, maps the record from the first attribute that has one (and from
// more for a few layers), then sets numbers by the final layer (step 6) and by the attributes'
// layer (step 7).
void VgiReader::mapByAttributes() {
    const MappingLayers r = mappingLayers(gisFileVgiLayers());
    TVastorObjektAtributy& o = S.ObjektTemp;
    const auto attr = [this](const char* n) { return vgiUrciAtributObjektu(QLatin1String(n)); };
    // Objects of a file ask for the same few (layer, attribute) pairs again and again.
    const auto lookup = [&](const QString& name) {
        const QString& nazov = layerRowOf(o.Hladina).Nazov;
        for (const LayerByAttributeMemo& m : lastLayerByAttribute_)
            if (m.valid && m.atribut == name && m.nazov == nazov)
                return m.hladina;
        // A zero result means the attribute gives no layer; the memo keeps zeros as well.
        const int32_t hladina = layerOf(nazov, name);
        // The attribute's text copied: a field string of the reader may be reused in place.
        lastLayerByAttribute_[lastLayerByAttributeNext_] =
            LayerByAttributeMemo{nazov, QString(name.constData(), name.size()), hladina, true};
        // A miss overwrites the next slot in turn, the slot written longest ago.
        lastLayerByAttributeNext_ = (lastLayerByAttributeNext_ + 1) % lastLayerByAttribute_.size();
        return hladina;
    };

    // Step 5: the layer from the attributes, in up to two passes.
    int32_t tmpHladina = 0;
    // True until the first attribute with a positive layer is mapped; after that only OBVOD,
    // OBVODZUOB, or CENOVAMAPA while fewer than two prices are counted map further attributes.
    bool nastavSet = true;
    int32_t nastavCount = 0;
    const auto apply = [&](int32_t i) {
        // An attribute without a positive layer maps nothing.
        if (tmpHladina <= 0)
            return;
        L.zoznamAtributov[size_t(i)].Hladina = tmpHladina;
        // Later attributes only have their layer stamped; e.g. JHP and JHT on CENOVAMAPA both map
        // because each raises nastavCount.
        if (!(nastavSet || tmpHladina == r.getLayerOBVOD || tmpHladina == r.getLayerOBVODZUOB ||
              (tmpHladina == r.getLayerCENOVAMAPA && nastavCount < 2)))
            return;
        const QString content = L.zoznamAtributov[size_t(i)].Obsah;
        const QString N = L.zoznamAtributov[size_t(i)].NazovVGI;
        const int32_t T = tmpHladina;
        // The layer row's processing type picks the branch: 0 and 1 parcel numbers or text, 2
        // texts and prices, 3 JPRL ids.
        const int32_t typ = layerRow(T).typSpracovania;
        if (!content.isEmpty()) {
            // Content beginning with an ASCII digit is a number: ML layers parse it with mode 4,
            // OBVOD takes the fixed "1/0/1" and keeps the content as text, boundary rows go
            // through the attribute road, and any other layer parses with mode 0.
            if ((typ == 0 || typ == 1) && startsWithDigit(content)) {
                if (T == r.getLayerMLUO || T == r.getLayerMLVKM || T == r.getLayerMLMRU) {
                    entUrciCisloParcely(content, 4, o);
                } else if (T == r.getLayerOBVOD) {
                    entUrciCisloParcely(QStringLiteral("1/0/1"), 0, o);
                    o.Text = content;
                } else if (const BoundaryRule* b = boundaryRuleOf(r, T, true)) {
                    applyBoundaryRule(r, *b, true);
                    // tmpHladina becomes the row's layer, which then becomes the record's layer
                    // below and steers step 7.
                    if (b->byAttributeTakes)
                        tmpHladina = r.*b->layer;
                } else {
                    entUrciCisloParcely(content, 0, o);
                }
            } else if (typ == 0 || typ == 1) {
                // Content without a leading digit: TARCHY layers fall back to the object's number
                // and take VB as text, LINIE and HRCHS parse only DON, other layers take the
                // content as text.
                if (T == r.getLayerTARCHYLINIE || T == r.getLayerTARCHYPLOCHY) {
                    if (o.Cislo == 0)
                        o.Cislo = S.ObjektCislo;
                    if (isWord(N, "VB"))
                        o.Text = content;
                } else if (T == r.getLayerLINIE || T == r.getLayerHRCHS) {
                    if (isWord(N, "DON")) {
                        entUrciCisloParcely(content, 0, o);
                        o.Hladina = r.getLayerHRCHS;
                        o.Text = content;
                    }
                } else {
                    o.Text = content;
                }
            } else if (typ == 2) {
                if (T != r.getLayerCENOVAMAPA) {
                    o.Text = content;
                } else if (N == QLatin1String("JHP")) {
                    // JHP fills Cislo in ten-thousandths only while it is still zero ("1.25" gives
                    // 12500) and goes before the text: with Text "3" it becomes "1.25/3".
                    if (o.Cislo == 0)
                        o.Cislo = ceilScaled(content, 10000);
                    o.Text = o.Text.isEmpty() ? content : content + QLatin1Char('/') + o.Text;
                    ++nastavCount;
                } else if (N == QLatin1String("JHT")) {
                    // JHT fills Cast in thousandths only while it is still zero and goes after the
                    // text.
                    if (o.Cast == 0)
                        o.Cast = ceilScaled(content, 1000);
                    o.Text = o.Text.isEmpty() ? content : o.Text + QLatin1Char('/') + content;
                    ++nastavCount;
                }
            } else if (typ == 3) {
                // Outside JPRL type 3 content is both text and a mode-3 parcel number.
                if (T != r.getLayerJPRL) {
                    o.Text = content;
                    entUrciCisloParcely(content, 3, o);
                } else if (o.Q == 0) {
                    if (N == QLatin1String("IDJPRL")) {
                        o.Text = content;
                        o.Q = 1;
                    } else if (N == QLatin1String("IDLD")) {
                        o.Q = 2;
                        entCisloParcelyLDUrci(content, o.Cislo, o.Cast, o.Diel);
                        // The IDLD text is rebuilt from the three numbers just parsed, with code
                        // 0.
                        o.Text = txtCisloParcelyVgi(0, int32_t(o.Cislo), int32_t(o.Cast), int32_t(o.Diel));
                    } else if (N == QLatin1String("LD")) {
                        o.Text = content;
                        o.Q = 3;
                    }
                }
            }
        }
        // The record's layer follows the attribute even when its content is empty.
        o.Hladina = tmpHladina;
        const TVKMpopis& row = layerRow(tmpHladina);
        // Boundary layers number from the row's obvodCislo, thousands to Cislo and the rest to
        // Cast: 12034 gives Cislo 12 and Cast 34; only when Cislo is still zero or the layer is
        // OBVOD, and never on ML layers.
        if (row.obvod && (o.Cislo == 0 || tmpHladina == r.getLayerOBVOD) && !isMl(r, tmpHladina)) {
            o.Cislo = row.obvodCislo / 1000;
            o.Cast = row.obvodCislo % 1000;
        }
        nastavSet = false;
    };

    // First pass: each attribute gets its layer and is mapped at once; tmpHladina ends with the
    // last attribute's layer.
    int32_t n = L.pocetAtributov;
    for (int32_t i = 0; i < n; ++i) {
        const QString N = L.zoznamAtributov[size_t(i)].NazovVGI;
        // An empty name is looked up under the main object's layer name.
        if (N.isEmpty()) {
            tmpHladina = layerOf(layerRowOf(S.ObjektHladinaMain).Nazov, N);
        } else if (isMappingAttribute(N, MappingAttribute::CPA)) {
            tmpHladina = lookup(QStringLiteral("CPA"));
            if (tmpHladina == 0 && S.ObjektHladinaMain == r.getLayerRKN)
                tmpHladina = lookup(QStringLiteral("PARCIS"));
            if (tmpHladina == 0 && S.ObjektHladinaMain == r.getLayerRUO)
                tmpHladina = lookup(QStringLiteral("UO"));
        } else if (isMappingAttribute(N, MappingAttribute::ZEQ) && o.Hladina == r.getLayerOBVODZUOB) {
            tmpHladina = r.getLayerOBVODZUOB;
            o.Cislo = 6;
            o.Cast = 0;
            o.Diel = o.Index;
        } else if (isMappingAttribute(N, MappingAttribute::DON)) {
            tmpHladina = r.getLayerHRCHS;
        } else {
            tmpHladina = lookup(N);
        }
        L.zoznamAtributov[size_t(i)].Hladina = tmpHladina;
        apply(i);
    }
    // Runs only when the last attribute gave no positive layer; tmpHladina now carries over, each
    // test runs only while it is zero, so once one attribute yields a layer every later one is
    // stamped with it.
    if (tmpHladina <= 0) {
        n = L.pocetAtributov;
        for (int32_t i = 0; i < n; ++i) {
            const QString N = L.zoznamAtributov[size_t(i)].NazovVGI;
            if (tmpHladina == 0)
                tmpHladina = lookup(N);
            if (tmpHladina == 0 && S.ObjektHladinaMain == r.getLayerRKN &&
                isMappingAttribute(N, MappingAttribute::CPA))
                tmpHladina = lookup(QStringLiteral("PARCIS"));
            if (tmpHladina == 0 && S.ObjektHladinaMain == r.getLayerRUO &&
                isMappingAttribute(N, MappingAttribute::CPA))
                tmpHladina = lookup(QStringLiteral("UO"));
            if (tmpHladina == 0 && isMappingAttribute(N, MappingAttribute::VB))
                tmpHladina = r.getLayerTARCHYLINIE;
            if (tmpHladina == 0 && isMappingAttribute(N, MappingAttribute::HCU))
                tmpHladina = r.getLayerHRCHS;
            // ML keeps the record's own positive layer, else takes MLVKM.
            if (tmpHladina == 0 && isMappingAttribute(N, MappingAttribute::ML))
                tmpHladina = o.Hladina > 0 ? o.Hladina : r.getLayerMLVKM;
            if (tmpHladina == 0)
                tmpHladina = lookup(N);
            L.zoznamAtributov[size_t(i)].Hladina = tmpHladina;
            apply(i);
        }
    }

    // Step 6: numbers by the final layer.
    const int32_t h = o.Hladina;
    // These boundary layers take their ordinal on the final layer as Diel.
    if (h == r.getLayerOBVODZEQ || h == r.getLayerOBVODOKO || h == r.getLayerOBVODTRANSFORMOVANY)
        o.Diel = nextPiece();
    // JPRL numbers by precedence: IDJPRL (with Kod 1), then IDLD, then LD with a leading digit,
    // then any other LD, and otherwise the ordinal on the layer.
    if (h == r.getLayerJPRL) {
        const QString idjprl = attr("IDJPRL");
        const QString idld = attr("IDLD");
        const QString ld = attr("LD");
        o.Hladina = r.getLayerJPRL;
        if (!idjprl.isEmpty()) {
            o.Cislo = zeqStrToInt(idjprl);
            o.Kod = 1;
            o.Text = idjprl;
        } else if (!idld.isEmpty()) {
            entCisloParcelyLDUrci(idld, o.Cislo, o.Cast, o.Diel);
            o.Text = idld;
        } else if (!ld.isEmpty() && startsWithDigit(ld)) {
            QString ci, ca, di;
            entJPRLrozdel(ld, ci, ca, di);
            o.Cislo = zeqStrToInt(ci);
            // The part letter maps a to 1 through z to 26, "b" to 2; the test compares whole
            // strings, so "ba" also passes and takes 2 from its first letter; anything else gives
            // 0.
            if (ca == QLatin1String("0") || ca == QLatin1String(" ") || ca == QLatin1String("_"))
                o.Cast = 0;
            else if (ca >= QLatin1String("a") && ca <= QLatin1String("z"))
                o.Cast = ca[0].unicode() - 96;
            else
                o.Cast = 0;
            o.Diel = zeqStrToInt(di);
            o.Text = ld;
        } else if (!ld.isEmpty()) {
            // An LD without leading digit: Cislo 1000000, Cast from the code of its leading
            // letters, Diel from its trailing digits.
            o.Cislo = 1000000;
            o.Cast = entUrciJPRLdrpKod(txtVyberTextAZ(ld));
            o.Diel = zeqStrToInt(txtVyberCisloOdzadu(ld, 0));
            o.Text = ld;
        } else {
            o.Diel = nextPiece();
        }
    }
    if (h == r.getLayerCENOVAMAPA) {
        // Prices in ten-thousandths: JCOP plus JCLP and JCTP first; when both are zero JHP and
        // JHT; when those are zero too, CENA alone goes to jhp.
        int64_t jhp = pair(attr("JCOP")) + pair(attr("JCLP"));
        int64_t jht = pair(attr("JCTP"));
        const int64_t cen = pair(attr("CENA"));
        if (jhp + jht == 0) {
            jhp = pair(attr("JHP"));
            jht = pair(attr("JHT"));
            if (jhp + jht == 0)
                jhp = cen;
        } else if (cen != jhp + jht) {
            // When the pair does not add up to CENA, CENA is split by jhp's share and jht takes
            // the rest, so the sum is exact: 30000 and 10000 with CENA 60000 give 45000 and 15000;
            // without a positive jht all of CENA goes to jhp.
            if (jht > 0) {
                const int64_t t = roundHalfEven(double(jhp) * double(cen) / double(jhp + jht));
                jhp = t;
                jht = cen - t;
            } else {
                jhp = cen;
            }
        }
        o.Cislo = jhp;
        o.Cast = jht;
        // Diel from the IDH number, falling back to the object's index, then to its number.
        o.Diel = zeqStrToInt(_VyberCisloDesatinne(attr("IDH")));
        if (o.Diel == 0)
            o.Diel = S.ObjektIndex;
        if (o.Diel == 0)
            o.Diel = S.ObjektCislo;
    } else if (O.HladinaExport != 0 && O.HladinaExport == r.getLayerCENOVAMAPASRAFY) {
        // An unset option (0) never stands for the hatch layer.
        o.Cislo = o.P4;
        o.Cast = o.P5;
        o.Diel = S.ObjektIndex;
    } else if (h == r.getLayerMAPAHODNOTY || h == r.getLayerZNALECKYPOSUDOK) {
        QString jhp = attr("JHP");
        QString jht = attr("JHT");
        if (h == r.getLayerZNALECKYPOSUDOK) {
            // The trailing-digit part counts with exactly four digits.
            const auto pair4 = [](const QString& t) {
                // The trailing digits cut or padded to exactly four: "12/3" gives 120000 + 3000,
                // where pair gives 120003.
                const QString part = txtVyberCisloOdzadu(t, 0).left(4).leftJustified(4, QLatin1Char('0'));
                return 10000 * int64_t(zeqStrToInt(_txtVyberCisloPrve(t))) + zeqStrToInt(part);
            };
            o.Cislo = pair4(jhp);
            o.Cast = pair4(jht);
        } else {
            o.Cislo = pair(jhp);
            o.Cast = pair(jht);
        }
        // Diel from the IDH number, else the ordinal on the layer.
        o.Diel = zeqStrToInt(_VyberCisloDesatinne(attr("IDH")));
        if (o.Diel == 0)
            o.Diel = nextPiece();
    }

    // Step 7: by the layer the attributes gave.
    const TVastorLiniovyPrvok* first = S.firstPoint();
    // Step 7 goes by tmpHladina, the last attribute's layer, not by the record's layer; TARCHY
    // layers take VB as text and the first point's drawing key as Diel when polygons exist.
    if (tmpHladina == r.getLayerTARCHYLINIE || tmpHladina == r.getLayerTARCHYPLOCHY) {
        if (!attr("VB").isEmpty())
            o.Text = attr("VB");
        if (o.Cislo == 0)
            o.Cislo = S.ObjektCislo;
        if (S.pocetPolygonov > 0 && first)
            o.Diel = first->KresliaciKluc;
    } else if (tmpHladina == r.getLayerHRCHS) {
        const QString don = attr("DON");
        if (!don.isEmpty()) {
            // DON is parsed with mode 5 and moves the record onto HRCHS.
            entUrciCisloParcely(don, 5, o);
            o.Hladina = r.getLayerHRCHS;
            o.Text = don;
        }
    } else if (isMl(r, tmpHladina)) {
        const QString ml = attr("ML");
        if (!ml.isEmpty()) {
            // Parsing into a scratch record takes only Cislo, Cast and Diel from the ML text and
            // leaves every other field of the record as it was.
            TVastorObjektAtributy scratch;
            entUrciCisloParcely(ml, 4, scratch);
            o.Hladina = tmpHladina;
            o.Cislo = scratch.Cislo;
            o.Cast = scratch.Cast;
            o.Diel = scratch.Diel;
            o.Text = ml;
        }
    } else if (tmpHladina == r.getLayerLINIE) {
        const QString hcu = attr("HCU");
        if (!hcu.isEmpty()) {
            // An HCU on LINIE moves the record onto HRCHS, numbered 1 / the object's number / the
            // first point's drawing key or 0.
            o.Hladina = r.getLayerHRCHS;
            o.Cislo = 1;
            o.Cast = S.ObjektCislo;
            o.Diel = first ? first->KresliaciKluc : 0;
            o.Text = hcu;
        }
    }
}

} // namespace vgi::layer
