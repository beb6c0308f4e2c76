// The reader's main loop and its record parsers: header, range, object, attribute, line and text
// records, and the storage of points, symbols and texts of the current object.
#include "vgi/layer/gis_layer_vgi_reader.h"

#include "giskit/gis_utils.h"
#include "vgi/layer/gis_layer_vgi_mapping_rules.h"
#include "vgi/layer/gis_layer_vgi_records.h"
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>

namespace vgi::layer {

namespace {

const QString kSeparators = QStringLiteral(" \t");

// The letter of a record line in upper case (none for a lone "&").
QChar recordLetter(FieldView line) {
    if (line.size() < 2)
        return QChar();
    const QChar c = line[1];
    if (c.unicode() < 0x80)
        return QLatin1Char(c.unicode() >= 'a' && c.unicode() <= 'z' ? char(c.unicode() - 32)
                                                                    : char(c.unicode()));
    return c.toUpper();
}

// The value of an item: the text after its first "=", empty without one.
template <typename View> View itemValue(View field) {
    const qsizetype e = indexOfChar(field, '=');
    return e < 0 ? View() : field.sliced(e + 1);
}

// The join of a line code, its letters a to z taken as upper case: L, R or C, or not drawn with an
// N before the letter.
template <typename View> TTypSpojenia joinOf(View code) {
    static constexpr struct {
        char16_t letter;
        TTypSpojenia drawn;
        TTypSpojenia notDrawn;
    } kJoins[] = {
        {u'L', TTypSpojenia::SpojeniePriame, TTypSpojenia::SpojeniePriameBezKresby},
        {u'R', TTypSpojenia::SpojenieKruznicovyObluk, TTypSpojenia::SpojenieKruznicovyOblukBezKresby},
        {u'C', TTypSpojenia::SpojenieInterpolovaneKrivkove, TTypSpojenia::SpojenieKrivkoveBezKresby},
    };
    const auto upper = [&](qsizetype i) {
        const char16_t c = code[i].unicode();
        return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c;
    };
    if (code.size() == 1 || (code.size() == 2 && upper(0) == u'N')) {
        const char16_t letter = upper(code.size() - 1);
        for (const auto& j : kJoins)
            if (j.letter == letter)
                return code.size() == 1 ? j.drawn : j.notDrawn;
    }
    return TTypSpojenia::SpojenieBezSpojenia;
}

// The field is "&L" with its letter in either case.
template <typename View> bool isLineRecordField(View field) {
    return field.size() == 2 && field[0] == QLatin1Char('&') &&
           (field[1] == QLatin1Char('L') || field[1] == QLatin1Char('l'));
}

// Fields in single quotes without them, as splitFields unquotes; false, with the views partly
// changed, when a quoted field holds a doubled quote (which no view can give as one).
bool unquoteViews(LineFields& fields) {
    for (FieldView& v : fields) {
        if (v.size() < 2 || v.front() != QLatin1Char('\'') || v.back() != QLatin1Char('\''))
            continue;
        v = v.sliced(1, v.size() - 2);
        for (qsizetype q = indexOfChar(v, '\''); q >= 0; q = indexOfChar(v, '\'', q + 1))
            if (q + 1 < v.size() && v[q + 1] == QLatin1Char('\''))
                return false;
    }
    return true;
}

// The field starts with "K" in either case (as QStringView::startsWith folds it).
bool startsWithK(QStringView field) {
    return field.startsWith(QLatin1Char('K'), Qt::CaseInsensitive);
}
bool startsWithK(QLatin1StringView field) {
    return !field.isEmpty() && (field.front() == QLatin1Char('K') || field.front() == QLatin1Char('k'));
}
bool startsWithK(FieldView field) {
    return field.visit([](auto v) { return startsWithK(v); });
}

// A field without the blanks QString::trimmed drops, as a view of it.
QStringView trimmedView(QStringView field) {
    return field.trimmed();
}
QLatin1StringView trimmedView(QLatin1StringView field) {
    // A field of printable ASCII at both ends stays as it is (the common case, without the call).
    if (!field.isEmpty()) {
        const auto front = uint8_t(field.front().toLatin1());
        const auto back = uint8_t(field.back().toLatin1());
        if (front > ' ' && front < 0x7f && back > ' ' && back < 0x7f)
            return field;
    }
    return field.trimmed();
}
FieldView trimmedView(FieldView field) {
    return field.visit([](auto v) { return FieldView(trimmedView(v)); });
}

// The view without the control characters and blanks at its ends, as trimControl trims.
template <typename View> View trimControlView(View v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && v[b].unicode() <= ' ')
        ++b;
    while (e > b && v[e - 1].unicode() <= ' ')
        --e;
    return v.sliced(b, e - b);
}

void assignLatin1(QString& to, QLatin1StringView text) {
    // A string of its own with room is refilled in place: no allocation.
    if (text.isEmpty() || !to.isDetached() || to.capacity() < text.size()) {
        to = QString(text);
        return;
    }
    to.resize(text.size());
    char16_t* d = reinterpret_cast<char16_t*>(to.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = char16_t(uint8_t(text.data()[i]));
}

bool isNotDrawnJoin(TTypSpojenia j) {
    return j == TTypSpojenia::SpojeniePriameBezKresby ||
           j == TTypSpojenia::SpojenieKruznicovyOblukBezKresby ||
           j == TTypSpojenia::SpojenieKrivkoveBezKresby;
}

} // namespace

size_t SymbolKeyHash::operator()(const SymbolKey& k) const noexcept {
    const size_t h1 = std::hash<double>{}(k.X);
    const size_t h2 = std::hash<double>{}(k.Y);
    return h1 ^ (h2 * 0x9E3779B97F4A7C15ull) ^ (size_t(uint32_t(k.S)) << 1);
}

void ReadState::resetParts() {
    pocetPolygonov = 0;
    aktualnyPolygon = -1;
    aktualnyPolygonPocet = 0;
    vnorenyPolygon = 0;
    std::fill(pocetPolygonovBody.begin(), pocetPolygonovBody.end(), 0);
    aktualnyPolygonBod = 0;
}

void ReadState::resetObject(TGIS_LayerVector& layer, bool clearPouziPredoslyObjekt) {
    resetParts();
    PolygonPocetBodov = 0;
    ++IndexParcelyCelkovy;
    IndexParcely = IndexParcelyCelkovy;
    layer.pocetAtributov = 0;
    layer.pocetTextov = 0;
    layer.pocetZnaciek = 0;
    znackyKluce.clear();
    // The shape slots belong to one object: a ring of the next object never joins this one.
    layer.currShapePolygon = nullptr;
    layer.currShapeLinesRead = nullptr;
    layer.currShapeActive = false;
    if (clearPouziPredoslyObjekt)
        PouziPredoslyObjekt = false;
}

VgiReader::VgiReader(TGIS_LayerVector& layer, ReadState& state, ReadOptions options, ReaderServices services,
                     QString path)
    : L(layer), S(state), O(options), svc(std::move(services)), path_(std::move(path)) {}

void VgiReader::fail(const QString& what) const {
    throw EGIS_Exception(what, path_, L.vgiLineNo);
}

const LineRead* VgiReader::nextLine(LineRoad road) {
    const bool structureOnly = road == LineRoad::Structure;
    // The reading of a layer's file takes plain lines as the stream's bytes.
    const bool plain = road != LineRoad::PointList && svc.readPlainLine;
    LineRead& r = line_;
    for (;;) {
        if (structureOnly && svc.skipLinesOutsideStructure)
            svc.skipLinesOutsideStructure();
        if (svc.eof())
            return nullptr;
        bool singleQuote = false;
        bool quotes = true;      // not known for a line read as a copy
        bool doubleQuote = true; // the same
        if (const QByteArrayView raw = plain ? svc.readPlainLine(singleQuote) : QByteArrayView();
            !raw.isNull()) {
            // ASCII bytes are their own characters.
            r.text = trimControlView(QLatin1StringView(raw.data(), raw.size()));
            quotes = singleQuote;
            doubleQuote = false;
        } else {
            if (svc.readLineInto) {
                quotes = svc.readLineInto(lineText_);
                lineText_ = trimControl(lineText_); // shares the storage when nothing is trimmed
            } else {
                lineText_ = trimControl(svc.readLine());
            }
            r.text = QStringView(lineText_);
            doubleQuote = quotes && lineText_.contains(QLatin1Char('"'));
        }
        if (r.text.isEmpty())
            continue;
        r.kind = r.text[0] == QLatin1Char('&') ? LineKind::Record : LineKind::Continuation;
        r.letter = r.kind == LineKind::Record ? recordLetter(r.text) : QChar();
        // The first pass needs the fields of attribute, object and end records only.
        if (structureOnly && r.letter != QLatin1Char('A') && r.letter != QLatin1Char('O') &&
            r.letter != QLatin1Char('K'))
            continue;
        if (!doubleQuote) {
            scanFieldViews(r.text, r.fields);
            if (!quotes || unquoteViews(r.fields))
                return &r;
        }
        // A double quote, or a doubled quote inside a quoted field: the tokenizer's fields.
        if (!r.text.isWide()) {
            lineText_ = r.text.toString();
            r.text = QStringView(lineText_);
        }
        if (!splitFields(lineText_, lineStrings_, true, &spareFields_)) {
            tkn_.Execute(lineText_, kSeparators, true);
            lineStrings_ = tkn_.Result;
        }
        if (lineStrings_.isEmpty())
            continue;
        assignViews(r.fields, lineStrings_);
        return &r;
    }
}

int32_t VgiReader::layerOf(FieldView nazov, int32_t& hladinaCisloParcely) {
    // The name of one of the last answers needs no string of its own.
    for (const LayerByNameMemo& m : lastLayerByName_) {
        if (m.valid && nazov.visit([&](auto v) { return m.nazov == v; })) {
            hladinaCisloParcely = m.layer.second;
            return m.layer.first;
        }
    }
    const QString name = nazov.toString();
    auto it = layerByName_.constFind(name);
    if (it == layerByName_.constEnd()) {
        int32_t cislo = 0;
        const int32_t hladina = UrciCisloHladiny(name, cislo);
        it = layerByName_.insert(name, {hladina, cislo});
    }
    lastLayerByName_[lastLayerByNameNext_] = LayerByNameMemo{name, *it, true};
    lastLayerByNameNext_ = (lastLayerByNameNext_ + 1) % lastLayerByName_.size();
    hladinaCisloParcely = it->second;
    return it->first;
}

int32_t VgiReader::layerOf(const QString& nazov, const QString& atribut) {
    const std::pair<QString, QString> key{nazov, atribut};
    auto it = layerByAttribute_.constFind(key);
    if (it == layerByAttribute_.constEnd())
        it = layerByAttribute_.insert(key, UrciCisloHladiny(nazov, atribut));
    return *it;
}

void VgiReader::read() {
    closedLayerKnown_ = false;
    layerByName_.clear();
    layerByAttribute_.clear();
    forgetLayerLookUps();
    S.PouziPredoslyObjekt = false;
    indexPatterns();
    // First pass: attributes, object numbers and the highest measured point; no geometry.
    try {
        L.vgiLineCount = 0;
        L.vgiLineNo = 0;
        S.maxID = -1;
        S.maxIDMER = -1;
        pass1Open_ = false;
        pass1Ends_.clear();
        pass1Pending_.active = false;
        while (const LineRead* r = nextLine(LineRoad::Structure))
            pass1Line(*r);
        // A last object that no "&K" ends is ended as one would, so its attributes get fields too.
        if (pass1Open_)
            endObjectPass1(LineFields());
        finishPass1Pending(true);
        svc.setData(0, QString());
    } catch (...) {
        // The state an error leaves is the one of ends made when they came.
        try {
            finishPass1Pending(true);
        } catch (...) {
        }
        std::throw_with_nested(EGIS_Exception(kChybnyObjekt, path_, L.vgiLineNo));
    }
    L.vgiLineCount = L.vgiLineNo;
    S.maxIDMER = std::max(S.maxID, S.maxIDMER);
    S.raiseMaxIDMER();
    S.KodovaStranka.clear();
    if (L.vgiLineCount == 0)
        return;
    // Second pass: every record, shapes at every object end.
    try {
        svc.rewind();
        L.vgiLineNo = 0;
        while (const LineRead* r = nextLine(LineRoad::Shapes))
            pass2Line(*r);
        S.spracujTextyaZnacky = 0;
        vgiUkonciNacitanieObjektu(1);
    } catch (...) {
        std::throw_with_nested(EGIS_Exception(kChybnyObjekt, path_, L.vgiLineNo));
    }
}

int32_t VgiReader::valIntOf(FieldView field) {
    if (int32_t v = 0; svc.valIntErrorCode && field.visit([&](auto f) { return leadingDigitsToInt(f, v); })) {
        *svc.valIntErrorCode = 0;
        return v;
    }
    return field.visit([&](auto f) {
        if constexpr (std::is_same_v<decltype(f), QStringView>) {
            return svc.valInt(f);
        } else {
            QVarLengthArray<char16_t, 32> wide(f.size());
            for (qsizetype i = 0; i < f.size(); ++i)
                wide[i] = char16_t(uint8_t(f.data()[i]));
            return svc.valInt(QStringView(wide.data(), wide.size()));
        }
    });
}

void VgiReader::pass1Line(const LineRead& r) {
    if (r.kind != LineKind::Record)
        return;
    if (r.letter == QLatin1Char('A')) {
        attributeRecord(r.fields);
        pass1Open_ = true;
    } else if (r.letter == QLatin1Char('K') || r.letter == QLatin1Char('O')) {
        endObjectPass1(r.fields);
        pass1Open_ = r.letter == QLatin1Char('O');
    }
}

void VgiReader::endObjectPass1(const LineFields& f) {
    endObjectPass1Now();
    if (f.size() >= 3) {
        S.ObjektCislo = valIntOf(f[2]);
        S.maxID = std::max(S.maxID, S.ObjektCislo);
    }
    if (f.size() >= 2) {
        S.ObjektHladinaMain = layerOf(f[1], S.ObjektHladinaCisloParcely);
        if (S.ObjektHladinaMain == 0 && equalsAsciiUpper(f[1], QLatin1StringView("ML2000")))
            S.ObjektHladinaMain = layerOf(QStringView(u"MLVKM"), S.ObjektHladinaCisloParcely);
    }
    // The highest measured-point number, whatever the order of the objects.
    if (S.ObjektTemp.Hladina == gisFileVgiLayers().getLayerKLADMER && S.ObjektTemp.Cislo > 0)
        S.maxIDMER =
            int32_t(std::max<int64_t>(S.maxIDMER, std::min<int64_t>(S.ObjektTemp.Cislo, INT32_MAX - 1)));
    S.resetObject(L, true);
}

namespace {

// The fields that the mapping does not set at its start hold the values of a reset object record
// (resetObjektNoData), so an end whose mapping resets the record leaves them as they stand.
bool restAsReset(const TVastorObjektAtributy& o) {
    static const TVastorObjektAtributy r = [] {
        TVastorObjektAtributy reset;
        resetObjektNoData(reset, 0);
        return reset;
    }();
    static_assert(sizeof(void*) != 8 || sizeof(TVastorObjektAtributy) == 184,
                  "a new field of the object record needs its test here");
    const auto same = [](double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    return o.TypObjektu == r.TypObjektu && same(o.Plocha, r.Plocha) && o.Temp == r.Temp &&
           o.Vnorenie == r.Vnorenie && o.Symbol == r.Symbol && o.Uhol == r.Uhol && same(o.Vyska, r.Vyska) &&
           o.Farba == r.Farba && same(o.Work, r.Work) && same(o.Hodnota, r.Hodnota) && same(o.Z, r.Z) &&
           o.P1 == r.P1 && o.P2 == r.P2 && o.P3 == r.P3 && o.P4 == r.P4 && o.P5 == r.P5 && o.E.isNull() &&
           o.Q == r.Q;
}

} // namespace

// In the first pass most objects repeat a few layers and attribute names. For such an object
// whose end the mapping makes in one plain way, the end's effects that outlive it are known from
// an earlier end of the same names: its layer's counts, the patterns of its attributes (with their
// values) and the last layer. The rest of the end (the object records' numbers and texts, read by
// the next end only in the ways pass1EndIsPlain rules out) is made only for the last of a run of
// such objects: its end waits until the next end shows whether it needs it.
void VgiReader::endObjectPass1Now() {
    const Pass1End* known = O.Tuning.knownPass1Ends ? knownPass1End() : nullptr;
    if (pass1Pending_.active)
        finishPass1Pending(known == nullptr);
    if (!known) {
        const int32_t pocet = L.pocetAtributov;
        vgiUkonciNacitanieObjektu(0);
        learnPass1End(pocet);
        return;
    }
    Pass1Pending& p = pass1Pending_;
    std::swap(L.zoznamAtributov, p.atributy);
    p.pocet = L.pocetAtributov;
    p.hladinaMain = S.ObjektHladinaMain;
    p.objektCislo = S.ObjektCislo;
    p.cisloParcely = S.ObjektHladinaCisloParcely;
    p.hladina = known->hladina;
    p.known = size_t(known - pass1Ends_.data());
    p.active = true;
    // The record's layer as the end leaves it, for the test after the end; the reset as the end's.
    S.ObjektTemp.Hladina = known->hladina;
    S.resetObject(L, false);
}

const VgiReader::Pass1End* VgiReader::knownPass1End() const {
    if (S.PouziPredoslyObjekt || !restAsReset(S.ObjektTemp))
        return nullptr;
    const int32_t n = L.pocetAtributov;
    for (const Pass1End& e : pass1Ends_) {
        if (e.hladinaMain != S.ObjektHladinaMain || e.names.size() != n)
            continue;
        int32_t i = 0;
        while (i < n && e.names[i] == L.zoznamAtributov[size_t(i)].NazovVGI)
            ++i;
        if (i == n)
            return &e;
    }
    return nullptr;
}

void VgiReader::finishPass1Pending(bool full) {
    Pass1Pending& p = pass1Pending_;
    if (!p.active)
        return;
    p.active = false;
    if (!full) {
        // The effects of the end that outlive it, in the end's order: each attribute widens the
        // pattern the known end found or made for it, as vzorPridaj does for a pattern it finds.
        addLayerCheck(p.hladina);
        addLayerCount(p.hladina);
        const std::vector<int32_t>& vzory = pass1Ends_[p.known].vzory;
        for (int32_t i = 0; i < p.pocet; ++i) {
            const QString& obsah = p.atributy[size_t(i)].Obsah;
            TVastorAtributyVzor& v = L.zoznamVzorov[size_t(vzory[size_t(i)])];
            v.Dlzka = std::max<int32_t>(v.Dlzka, int32_t(obsah.size()));
            if (v.Vzor.isEmpty())
                v.Vzor = obsah;
        }
        S.LayerLastHladina = p.hladina;
        return;
    }
    // The whole end, on the object's own attributes and layer; its object reset was made when
    // it was put off, so the running index counts it once.
    std::swap(L.zoznamAtributov, p.atributy);
    std::swap(L.pocetAtributov, p.pocet);
    std::swap(S.ObjektHladinaMain, p.hladinaMain);
    std::swap(S.ObjektCislo, p.objektCislo);
    std::swap(S.ObjektHladinaCisloParcely, p.cisloParcely);
    const int32_t index = S.IndexParcely;
    const int32_t indexAll = S.IndexParcelyCelkovy;
    vgiUkonciNacitanieObjektu(0);
    S.IndexParcely = index;
    S.IndexParcelyCelkovy = indexAll;
    std::swap(L.zoznamAtributov, p.atributy);
    std::swap(L.pocetAtributov, p.pocet);
    std::swap(S.ObjektHladinaMain, p.hladinaMain);
    std::swap(S.ObjektCislo, p.objektCislo);
    std::swap(S.ObjektHladinaCisloParcely, p.cisloParcely);
}

void VgiReader::learnPass1End(int32_t pocet) {
    if (!pass1EndIsPlain(pocet))
        return;
    Pass1End e;
    e.hladinaMain = S.ObjektHladinaMain;
    e.hladina = S.ObjektTemp.Hladina;
    if (vzorIndexed_ != L.pocetVzorov)
        indexPatterns();
    for (int32_t i = 0; i < pocet; ++i) {
        const QString& nazov = L.zoznamAtributov[size_t(i)].NazovVGI;
        // The pattern vzorPridaj found or made for the attribute in the end just made.
        const auto it = vzorByKey_.find(VzorKey{e.hladina, asciiUpper(nazov)});
        if (it == vzorByKey_.end())
            return;
        e.names.append(nazov);
        e.vzory.push_back(it->second);
    }
    constexpr size_t kKept = 8;
    if (pass1Ends_.size() < kKept) {
        pass1Ends_.push_back(std::move(e));
    } else {
        pass1Ends_[pass1EndsNext_] = std::move(e);
        pass1EndsNext_ = (pass1EndsNext_ + 1) % kKept;
    }
}

// After a whole end of pass 1: the end took the plain way of the mapping. No layer that the
// mapping or the object end names for a rule of its own (besides the previous object's layer
// tested for continuation lines) is the object's layer or its final layer, nor, with attributes,
// any attribute's layer, and no attribute name has a rule of its own. Such an end adds no
// attribute, raises no generated number, counts no piece, reads the previous record only through
// fields the mapping resets and sets the record's other fields only by a reset; its final layer
// follows from the names alone.
bool VgiReader::pass1EndIsPlain(int32_t pocet) const {
    const GisFileVgiLayersState& r = gisFileVgiLayers();
    // The measured-point test after the end names KLADMER, which has a rule of every end as well.
    const auto plain = [&](int32_t h) {
        const MappingRule rule = mappingRuleOf(r, h);
        return rule != MappingRule::AnyEnd && (pocet == 0 || rule != MappingRule::WithAttributes);
    };
    if (S.PouziPredoslyObjekt || !plain(S.ObjektHladinaMain) || !plain(S.ObjektTemp.Hladina))
        return false;
    for (int32_t i = 0; i < pocet; ++i) {
        const TVastorAtribut& a = L.zoznamAtributov[size_t(i)];
        if (!plain(a.Hladina) || a.NazovVGI.isEmpty())
            return false;
        if (mappingAttributeHasRule(a.NazovVGI))
            return false;
    }
    return true;
}

void VgiReader::pass2Line(const LineRead& r) {
    const LineFields& f = r.fields;
    if (r.kind != LineKind::Record) {
        vgiNacitajUdajeLinie(f);
        return;
    }
    switch (r.letter.unicode()) {
    case 'V': {
        TVastorHlavickaVykresu& h = S.Hlavicka;
        h = TVastorHlavickaVykresu{};
        h.MenoSuboru.clear();
        h.RedukciaY = -622500.0;
        h.RedukciaX = -1109000.0;
        if (f.size() > 1)
            h.MenoSuboru = f[1].toString();
        if (f.size() > 2)
            h.YX = f[2].toString();
        if (f.size() > 3)
            h.CM = f[3].toString();
        if (f.size() > 4)
            h.RedukciaY = kitCoordinate(f[4]);
        if (f.size() > 5)
            h.RedukciaX = kitCoordinate(f[5]);
        S.KatasterCislo = h.MenoSuboru.size() >= 8 ? asciiUpper(h.MenoSuboru.mid(2, 8)) : QString();
        break;
    }
    case 'R': {
        TVastorRozsahVykresu& g = S.Rozsah;
        g = TVastorRozsahVykresu{-1351000.0, -622500.0, -1109000.0, -622500.0, 2000, false};
        if (f.size() > 1)
            g.YMin = kitCoordinate(f[1]);
        if (f.size() > 2)
            g.XMin = kitCoordinate(f[2]);
        if (f.size() > 3)
            g.YMax = kitCoordinate(f[3]);
        if (f.size() > 4)
            g.XMax = kitCoordinate(f[4]);
        if (f.size() > 5)
            g.Mierka = valIntOf(f[5]);
        if (f.size() > 6)
            g.Redukcia = equalsAsciiUpper(f[6], QLatin1StringView("R"));
        break;
    }
    case 'B':
    case '*':
        break;
    case 'C':
        if (f.size() > 1)
            S.KodovaStranka = f[1].toString();
        break;
    case 'O':
        objectStart(f);
        break;
    case 'A':
        attributeRecord(f);
        break;
    case 'L':
        lineRecord(f);
        break;
    case 'T':
        textRecord(r.text, f);
        break;
    case 'K':
        S.spracujTextyaZnacky = 0;
        vgiUkonciNacitanieObjektu(1);
        break;
    default: // an unknown letter, or a lone "&"
        fail(kChybnyObjekt);
    }
}

void VgiReader::objectStart(const LineFields& f) {
    S.spracujTextyaZnacky = 0;
    S.firstLine = true;
    vgiUkonciNacitanieObjektu(1);
    S.resetParts();
    S.ObjektHladinaIndex = 0;
    GisFileVgiLayersState& reg = gisFileVgiLayers();
    if (f.size() > 1) {
        if (f.size() < 3)
            fail(QStringLiteral("objekt bez čísla, súbor %s, riadok %d"));
        // A plain line's name is looked up as its bytes (no string made for a remembered name).
        S.ObjektHladinaMain = layerOf(f[1], S.ObjektHladinaCisloParcely);
        S.ObjektHladinaIndex = valIntOf(f[2]);
        if (S.ObjektHladinaMain == 0) {
            const QString n = asciiUpper(f[1].toString());
            const auto is = [&](std::initializer_list<const char*> names) {
                for (const char* name : names)
                    if (n == QLatin1String(name))
                        return true;
                return false;
            };
            if (is({"ML2000"}))
                S.ObjektHladinaMain = layerOf(QStringLiteral("MLVKM"), QString());
            else if (is({"KLADPROJOP", "KLADPROJPO", "KLADPROJSP", "KLADPROJZL"}))
                S.ObjektHladinaMain = reg.getLayerVZFU;
            else if (is({"RPS1"}))
                S.ObjektHladinaMain = reg.getLayerRKN;
            else if (is({"RPS2", "RPS3", "RPS4", "RPS5"}))
                S.ObjektHladinaMain = reg.getLayerRUO;
            else if (is({"KLADRNS"}))
                S.ObjektHladinaMain = reg.getLayerKLADPROJP;
            else if (is({"TARCHY", "TARCHYLINIE"}))
                S.ObjektHladinaMain = reg.getLayerTARCHYLINIE;
            else if (is({"TARCHYPLOCHY"}))
                S.ObjektHladinaMain = reg.getLayerTARCHYPLOCHY;
            else if (is({"HODNOTA"}))
                S.ObjektHladinaMain = reg.getLayerMAPAHODNOTY;
            else if (is({"ZUOBZEQ"}))
                S.ObjektHladinaMain = reg.getLayerOBVODZEQ;
            else if (is({"KATUZZEQ"}))
                S.ObjektHladinaMain = reg.getLayerOBVOD;
            else if (is({"KATUZ"}))
                S.ObjektHladinaMain = reg.getLayerOBVODKATUZ;
            else
                S.ObjektHladinaMain = reg.getLayerOBJEKT;
        }
    }
    TVastorObjektAtributy& o = S.ObjektTemp;
    o.Index = S.ObjektIndex;
    o.Kataster = 1;
    o.Hladina = S.ObjektHladinaMain;
    o.Kod = 0;
    o.Cislo = S.ObjektHladinaIndex;
    o.Cast = 0;
    o.Diel = 0;
    o.Text.clear();
    if (S.ObjektKataster <= 0)
        S.ObjektKataster = 1;
    ++S.ObjektIndex;
    S.ObjektCislo = S.ObjektIndex;
    if (f.size() > 2)
        S.ObjektCislo = S.ObjektHladinaIndex; // the number of the same field, read above
    S.spracujTextyaZnacky = 0;
    S.spracujLinie = 0;
    S.hlavnypolygon = 0;
    S.resetObject(L, true);
    objektPoints_ = 0;
    closedLayerKnown_ = false;
}

bool VgiReader::closedLayer() {
    if (!closedLayerKnown_ || closedLayerOf_ != S.ObjektTemp.Hladina) {
        closedLayerOf_ = S.ObjektTemp.Hladina;
        closedLayer_ = layerRowOf(closedLayerOf_).uzavretost;
        closedLayerKnown_ = true;
    }
    return closedLayer_;
}

void VgiReader::attributeRecord(const LineFields& f) {
    if (f.size() < 2)
        return;
    // The common "NAME=value" alone, of one "=" and without a comma or a quote: its two sides
    // trimmed as attributeRecordOf trims them, built from the field.
    const FieldView first = f[1];
    qsizetype eq = -1;
    bool single = f.size() == 2;
    for (qsizetype i = 0; i < first.size() && single; ++i) {
        const char16_t c = first[i].unicode();
        if (c == u'=')
            single = eq < 0;
        if (c == u'=' && eq < 0)
            eq = i;
        else if (c == u',' || c == u'\'' || c == u'"')
            single = false;
    }
    if (single && eq >= 0) {
        first.visit([&](auto v) {
            if (const auto nazov = trimControlView(v.first(eq)); lastAttributeName_ != nazov)
                lastAttributeName_ = nazov.toString();
            const auto hodnota = trimControlView(v.sliced(eq + 1)).trimmed();
            // Without a comma the value is one attribute as it stands, whatever the name (a
            // decimal comma has nothing to replace): stored as vgiPridajAtributObjektu stores it,
            // in the entry's own string.
            if (vzorIndexed_ != L.pocetVzorov)
                indexPatterns();
            QString& obsah = nextAttribute(lastAttributeName_).Obsah;
            if constexpr (std::is_same_v<decltype(v), QLatin1StringView>)
                assignLatin1(obsah, hodnota);
            else
                obsah = hodnota.toString();
        });
        return;
    }
    QString rest;
    for (qsizetype i = 2; i < f.size(); ++i) {
        if (i > 2)
            rest += QLatin1Char(' ');
        f[i].visit([&](auto v) { rest += v; });
    }
    attributeRecordOf(first.toString(), rest.trimmed());
}

void VgiReader::attributeRecordOf(const QString& first, const QString& rest) {
    const qsizetype eq = first.indexOf(QLatin1Char('='));
    // The list form needs a "," outside double quotes (a quoted value keeps its commas).
    if (eq >= 0 && unquotedComma(first) >= 0) {
        vgiPridajAtributObjektu(first.left(eq), first.mid(eq + 1).trimmed());
        return;
    }
    // One "=" and no quote: the tokenizer's two fields are the two sides, trimmed.
    if (eq >= 0 && first.indexOf(QLatin1Char('='), eq + 1) < 0 &&
        std::none_of(first.cbegin(), first.cend(),
                     [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); })) {
        const QString hodnota = trimControl(first.mid(eq + 1));
        vgiPridajAtributObjektu(trimControl(first.left(eq)),
                                rest.isEmpty() ? hodnota.trimmed()
                                               : (hodnota + QLatin1Char(' ') + rest).trimmed());
        return;
    }
    eqTkn_.Execute(first, QStringLiteral("="), true);
    const QString nazov = eqTkn_.Count() > 0 ? eqTkn_.Result[0] : QString();
    const QString hodnota = eqTkn_.Count() > 1 ? eqTkn_.Result[1] : QString();
    const bool quoted = first.mid(eq + 1).contains(QLatin1Char('"'));
    vgiPridajAtributObjektu(nazov, (hodnota + QLatin1Char(' ') + rest).trimmed(), !quoted);
}

void VgiReader::lineRecord(const LineFields& f) {
    if (S.firstLine) {
        S.ObjektTemp.P5 = vgiNacitajUdajeLinieK(f);
        S.firstLine = false;
    }
    if (S.pocetPolygonov == 0) {
        ++S.spracujLinie;
        ++S.hlavnypolygon;
        ++S.aktualnyPolygon;
        S.aktualnyPolygonPocet = 0;
        S.pocetPolygonov = 1;
    }
    vgiNacitajUdajeLinie(f);
}

int32_t VgiReader::vgiNacitajUdajeLinieK(const LineFields& f) {
    for (const FieldView field : f) {
        if (startsWithK(field))
            return valIntOf(itemValue(field));
    }
    return 0;
}

void VgiReader::textRecord(FieldView line, const LineFields& f) {
    bool found = false;
    QString text = textOfTextRecord(line, found);
    if (!found)
        fail(QStringLiteral("text bez textu, súbor %s, riadok %d"));
    // Our writer writes '' for an empty text: such a record carries nothing and is no error.
    if (text.isEmpty())
        return;
    S.spracujTextyaZnacky = 1;
    S.PouziPredoslyObjekt = true;
    TVastorTextovyPrvok& t = S.TextTmp;
    if (f.size() > 1)
        t.X = kitCoordinate(f[1]);
    if (f.size() > 2)
        t.Y = kitCoordinate(f[2]);
    t.Text = std::move(text);
    t.VztaznyBod = TGIS_LabelPosition::UpLeft;
    t.Font = 1;
    t.Vyska = 0;
    t.UholStocenia = 0;
    // Items count in upper case only here (a lower-case h=2 is passed over).
    parseTextItems(f, t, false);
    appendText(t);
    S.spracujTextyaZnacky = 1;
}

void VgiReader::parseTextItems(const LineFields& f, TVastorTextovyPrvok& t, bool pointList) {
    const auto parseItem = [&](const FieldView item) {
        if (item.size() < 2 || item[1] != QLatin1Char('='))
            return;
        const auto v = item.sliced(2);
        switch (item[0].unicode()) {
        case 'E':
            if (!pointList)
                break;
            [[fallthrough]];
        case 'D':
            t.VztaznyBod = UrciVztaznyBodVGI(valIntOf(v));
            break;
        case 'F':
            t.Font = int16_t(valIntOf(v));
            break;
        case 'G':
            t.PovodBodu = int16_t(valIntOf(v));
            break;
        case 'H':
            t.Vyska = float(finiteNumber(v));
            break;
        case 'K':
            t.KresliaciKluc = int16_t(valIntOf(v));
            break;
        case 'U':
            t.UholStocenia = gonToDegrees(valIntOf(v));
            break;
        default:
            break;
        }
    };
    for (qsizetype i = 3; i < f.size(); ++i) {
        if (pointList) {
            const QString item = asciiUpper(f[i].toString());
            parseItem(QStringView(item));
        } else {
            parseItem(trimmedView(f[i]));
        }
    }
}

void VgiReader::appendText(const TVastorTextovyPrvok& text) {
    const size_t n = size_t(L.pocetTextov);
    if (n < S.zoznamText.size())
        S.zoznamText[n] = text;
    else
        S.zoznamText.push_back(text);
    ++L.pocetTextov;
}

void VgiReader::vgiNacitajUdajeLinie(const LineFields& f) {
    using View = FieldView;
    if (f.isEmpty())
        return;
    qsizetype start = 0;
    View code; // compared as upper case
    if (isLineRecordField(f[0])) {
        code = f.size() > 1 ? f[1] : View();
        start = 2;
    } else {
        // A continuation line that starts with an item ("K=5 ...") holds no point.
        if (f[0].size() >= 2 && f[0][1] == QLatin1Char('='))
            return;
        code = f.size() > 1 ? f[0] : View();
        start = 1;
    }
    if (code.isEmpty() || f.size() < start + 2)
        return;
    TVastorLiniovyPrvok& b = S.LiniovyPrvok;
    startPoint(b, f[start], f[start + 1]);
    parsePointItems(f, start + 2, b, false);
    b.TypSpojenia = joinOf(code);
    if (closedLayer()) {
        if (isNotDrawnJoin(b.TypSpojenia)) {
            if (S.vnorenyPolygon == 0) {
                S.vnorenyPolygon = 1;
                S.pocetPolygonov = 2;
            } else {
                S.vnorenyPolygon = 0;
            }
        }
        zapisBod(b, std::max(S.vnorenyPolygon, 0));
    } else {
        zapisBod(b, std::max(S.pocetPolygonov - 1, 0));
    }
}

void VgiReader::parsePointItems(const LineFields& f, qsizetype from, TVastorLiniovyPrvok& b, bool listTexts) {
    // Without items and a base number the point number is 0, as the general steps below give it.
    if (from >= f.size() && b.BazoveCislo >= 0) {
        b.CisloBodu = 0;
        return;
    }
    QString cislo;
    for (qsizetype i = from; i < f.size(); ++i) {
        const QString item = asciiUpper(f[i].toString());
        const QString v = itemValue(QStringView(item)).toString();
        switch (item.isEmpty() ? 0 : item[0].unicode()) {
        case 'B':
            b.BazoveCislo = svc.valInt64(v);
            break;
        case 'C':
            cislo = v;
            break;
        case 'D':
            b.VztaznyBod = UrciVztaznyBodVGI(valIntOf(QStringView(v)));
            break;
        case 'E':
            if (listTexts)
                b.E = v;
            break;
        case 'Q':
            if (listTexts)
                b.Q = v;
            break;
        case 'F':
            b.Font = valIntOf(QStringView(v));
            break;
        case 'G':
            b.PovodBodu = int16_t(valIntOf(QStringView(v)));
            break;
        case 'H':
            b.FontVyska = float(finiteNumber(v));
            break;
        case 'K':
            b.KresliaciKluc = int16_t(valIntOf(QStringView(v)));
            break;
        case 'M':
            b.MierkovyFaktor = float(finiteNumber(v));
            break;
        case 'S':
            b.SymbolNaBode = valIntOf(QStringView(v));
            break;
        case 'T':
            b.TriedaPresnosti = int16_t(valIntOf(QStringView(v)));
            break;
        case 'U':
            b.UholStocenia = gonToDegrees(valIntOf(QStringView(v)));
            break;
        case 'Z': {
            const double z = DotStrToFloat(_VyberCisloDesatinne(v));
            b.Vyska = float(z);
            b.XYZ.Z = z;
            break;
        }
        case 'I':
            // A free text of point lists; elsewhere a field like any other.
            if (listTexts) {
                b.I = v;
                break;
            }
            [[fallthrough]];
        default:
            b.XYZ.Z = DotStrToFloat(_VyberCisloDesatinne(item));
            break;
        }
    }
    const QString base = splitPointNumber(cislo);
    // Without a base part a non-negative number reads back as itself.
    if (!base.isEmpty() || b.BazoveCislo < 0)
        b.BazoveCislo = svc.valInt64(QString::number(b.BazoveCislo) + base);
    b.CisloBodu = valIntOf(QStringView(cislo).trimmed());
    if (b.BazoveCislo == 0 && b.CisloBodu != 0)
        b.BazoveCislo = S.LiniovyPrvokPosledny.BazoveCislo;
}

void VgiReader::zapisBod(const TVastorLiniovyPrvok& bod, int32_t k) {
    if (++objektPoints_ > kMaxPointsPerObject)
        fail(QStringLiteral("priveľa bodov objektu, súbor %s, riadok %d"));
    // The next point line reads only the base and the point number of the point before it.
    S.LiniovyPrvokPosledny.BazoveCislo = bod.BazoveCislo;
    S.LiniovyPrvokPosledny.CisloBodu = bod.CisloBodu;
    if (S.pocetPolygonovBody.size() < size_t(k) + 2) {
        S.pocetPolygonovBody.resize(size_t(k) + 8, 0);
        S.zoznamBodov.resize(size_t(k) + 8);
    }
    std::vector<TVastorLiniovyPrvok>& part = S.zoznamBodov[size_t(k)];
    const int32_t n = S.pocetPolygonovBody[size_t(k)]++;
    S.aktualnyPolygonPocet = n + 1;
    if (size_t(n) < part.size())
        copyPoint(part[size_t(n)], bod);
    else
        part.push_back(bod);
    TVastorLiniovyPrvok& stored = part[size_t(n)];
    stored.PoradoveCisloParcely = S.IndexParcely;
    stored.PoradoveCisloBodu = S.PoradoveCisloBodu;
    if (bod.SymbolNaBode > 0)
        pridajZnacku(stored);
}

void VgiReader::pridajZnacku(const TVastorLiniovyPrvok& bod) {
    // One symbol of a number at one place per object.
    if (!S.znackyKluce.insert(SymbolKey{bod.XYZ.X, bod.XYZ.Y, bod.SymbolNaBode}).second)
        return;
    const size_t n = size_t(L.pocetZnaciek);
    if (n < S.zoznamZnaciek.size())
        copyPoint(S.zoznamZnaciek[n], bod);
    else
        S.zoznamZnaciek.push_back(bod);
    ++L.pocetZnaciek;
}

// ---- attributes and patterns ----

void VgiReader::indexPatterns() {
    vzorByName_.clear();
    vzorByKey_.clear();
    lastVzorNameValid_ = false;
    lastVzorKeys_ = {};
    const int32_t n = std::min<int32_t>(L.pocetVzorov, int32_t(L.zoznamVzorov.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TVastorAtributyVzor& v = L.zoznamVzorov[size_t(i)];
        vzorByName_[v.NazovVGI] = i;
        vzorByKey_.try_emplace(VzorKey{v.Hladina, asciiUpper(v.NazovVGI)}, i);
    }
    vzorIndexed_ = n;
}

void VgiReader::vgiPridajAtributObjektu(const QString& nazov, const QString& obsah, bool listForm) {
    if (vzorIndexed_ != L.pocetVzorov)
        indexPatterns();
    // A value without a "," outside double quotes (or not taken as a list) is one attribute as it
    // stands, which splitAttribute gives too, unless the name takes a decimal comma.
    if ((!listForm || unquotedComma(obsah) < 0) && !takesDecimalComma(nazov)) {
        appendAttribute(nazov, obsah);
        return;
    }
    splitAttribute(nazov, obsah, listForm, pairs_);
    for (AttributePair& a : pairs_)
        appendAttribute(a.nazov, std::move(a.obsah));
}

void VgiReader::appendAttribute(const QString& nazov, QString obsah) {
    nextAttribute(nazov).Obsah = std::move(obsah);
}

TVastorAtribut& VgiReader::nextAttribute(const QString& nazov) {
    // The names taken before the list may grow (nazov may lie in it), then stored in place.
    QString vgi = nazov;
    const int32_t i = vzorOfName(nazov);
    QString gis = i >= 0 ? L.zoznamVzorov[size_t(i)].NazovGIS : vgi;
    const size_t n = size_t(L.pocetAtributov);
    if (n >= L.zoznamAtributov.size())
        L.zoznamAtributov.emplace_back();
    TVastorAtribut& entry = L.zoznamAtributov[n];
    entry.NazovVGI = std::move(vgi);
    entry.NazovGIS = std::move(gis);
    entry.ObsahI = 0;
    entry.ObsahF = 0;
    entry.Hladina = 0;
    entry.Vyber = false;
    ++L.pocetAtributov;
    return entry;
}

int32_t VgiReader::vzorOfName(const QString& nazov) {
    if (lastVzorNameValid_ && lastVzorName_ == nazov)
        return lastVzorOfName_;
    const auto it = vzorByName_.find(nazov);
    lastVzorName_ = nazov;
    lastVzorOfName_ = it == vzorByName_.end() ? -1 : it->second;
    lastVzorNameValid_ = true;
    return lastVzorOfName_;
}

QString VgiReader::vgiUrciAtributObjektu(const QString& nazov) const {
    const int32_t n = std::min<int32_t>(L.pocetAtributov, int32_t(L.zoznamAtributov.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TVastorAtribut& a = L.zoznamAtributov[size_t(i)];
        if (a.NazovVGI.compare(nazov, Qt::CaseInsensitive) == 0)
            return a.Obsah;
    }
    return {};
}

void VgiReader::vzorPridaj(int32_t hladina, const QString& nazov, const QString& obsah) {
    if (vzorIndexed_ != L.pocetVzorov)
        indexPatterns();
    int32_t found = -1;
    for (const VzorKeyMemo& m : lastVzorKeys_)
        if (m.index >= 0 && m.hladina == hladina && m.nazov == nazov) {
            found = m.index;
            break;
        }
    VzorKey key{hladina, QString()};
    if (found < 0) {
        key.nazov = asciiUpper(nazov);
        if (const auto it = vzorByKey_.find(key); it != vzorByKey_.end()) {
            found = it->second;
            lastVzorKeys_[lastVzorKeysNext_] = VzorKeyMemo{hladina, nazov, found};
            lastVzorKeysNext_ = (lastVzorKeysNext_ + 1) % lastVzorKeys_.size();
        }
    }
    if (found >= 0) {
        TVastorAtributyVzor& v = L.zoznamVzorov[size_t(found)];
        v.Dlzka = std::max<int32_t>(v.Dlzka, int32_t(obsah.size()));
        if (v.Vzor.isEmpty())
            v.Vzor = obsah;
        return;
    }
    if (L.zoznamVzorov.size() < size_t(L.pocetVzorov) + 1)
        L.zoznamVzorov.resize(size_t(L.pocetVzorov) + 16);
    TVastorAtributyVzor& v = L.zoznamVzorov[size_t(L.pocetVzorov)];
    v.Hladina = hladina;
    v.NazovVGI = nazov;
    v.NazovGIS = nazov;
    v.Dlzka = int32_t(obsah.size());
    v.Vzor = obsah;
    vzorByName_[nazov] = L.pocetVzorov;
    lastVzorNameValid_ = false;
    vzorByKey_.emplace(std::move(key), L.pocetVzorov);
    ++L.pocetVzorov;
    vzorIndexed_ = L.pocetVzorov;
}

} // namespace vgi::layer
