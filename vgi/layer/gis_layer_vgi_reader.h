#pragma once
// The VGI/VKM reader: two passes over a stream (structure, then shapes), the record parsers, the
// object assembly and the layer mapping at each object end, and the point-list reader. It works on
// a vector layer and one ReadState; the owning layer supplies line reading and integer conversion
// (with its messages) through ReaderServices. Every error of a pass leaves read() as
// EGIS_Exception "chybný objekt, súbor %s, riadok %d" with the original error nested inside.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_stream.h"
#include "giskit/gis_tokenizer.h"
#include "vgi/layer/gis_layer_vgi_read_state.h"
#include "vgi/layer/gis_layer_vgi_records.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <unordered_map>

namespace vgi::layer {

struct BoundaryRule;
struct MappingLayers;

inline const QString kChybnyObjekt = QStringLiteral("chybný objekt, súbor %s, riadok %d");

// Points one object may hold; more is an error of the file.
inline constexpr int32_t kMaxPointsPerObject = 4'000'000;

// Switches of the reader's fast roads, for the tests and benchmarks that compare each with its plain
// road over the same input; nothing else changes them.
struct ReaderTuning {
    // Plain lines are taken as the stream's bytes (vgiReadPlainLine); false decodes every line.
    bool plainLines = true;
    // The first pass puts off object ends it knows from an earlier end of the same names; false
    // makes every end as it comes.
    bool knownPass1Ends = true;
    // The reader reads whole numbers that fit itself, as vgiValInt reads them; false sends every
    // one through vgiValInt.
    bool readerDigits = true;
};

struct ReadOptions {
    bool NacitajZoznamBodov = false; // every vertex also becomes a point shape
    int32_t HladinaExport = 0;       // FObjektHladinaExport
    ReaderTuning Tuning;
};

struct ReaderServices {
    std::function<QString()> readLine;          // next cleaned line, counted in vgiLineNo
    std::function<bool(QString&)> readLineInto; // the same into a string (when set); true: it holds a quote
    std::function<void()> skipLinesOutsideStructure;      // skips the lines the first pass ignores (when set)
    std::function<bool()> eof;                            // the input is at its end
    std::function<void()> rewind;                         // back to the first line
    std::function<int32_t(QStringView)> valInt;           // vgiValInt
    std::function<int64_t(QStringView)> valInt64;         // vgiValInt64
    std::function<void(int32_t, const QString&)> setData; // SetData of the vector layer
    // The next line's bytes when it is plain ASCII without a double quote and the quote cleaning
    // changes nothing (when set): counted as read, valid until the next read, with whether it
    // holds a single quote; a null view, with nothing read, sends the line the general road.
    std::function<QByteArrayView(bool& singleQuote)> readPlainLine;
    // valInt's error code (when set): a number whose leading digits fit is then read by the
    // reader itself, the code set to 0 as valInt sets it; the others still go through valInt.
    int32_t* valIntErrorCode = nullptr;
};

// What the reader read of one line: a record (starting with "&") or a continuation line, the
// record's letter, the whole line trimmed, and its fields. Each field is a view of the line's bytes
// for a plain ASCII line and of the decoded characters otherwise; both stay valid until the next
// line is read.
enum class LineKind : uint8_t { Continuation, Record };
struct LineRead {
    LineKind kind = LineKind::Continuation;
    QChar letter; // of a record, in upper case (none for a lone "&")
    FieldView text;
    LineFields fields;
};

// The roads of the reading: the first pass (attribute, object and end records only), the second
// pass, a point-list file (every line decoded).
enum class LineRoad : uint8_t { Structure, Shapes, PointList };

class VgiReader {
public:
    VgiReader(TGIS_LayerVector& layer, ReadState& state, ReadOptions options, ReaderServices services,
              QString path);

    // Both passes over the input (6.104).
    void read();
    // The point lists of a point-list file (6.108); errors pass through unchanged.
    void readPointList();

    // Record handlers; fields are the fields of the line as the tokenizer splits it (viewsOf turns
    // the tokenizer's result into them).
    void pass1Line(const LineRead& r);
    void pass2Line(const LineRead& r);
    void objectStart(const LineFields& f);
    void attributeRecord(const LineFields& f);
    void lineRecord(const LineFields& f);
    void textRecord(FieldView line, const LineFields& f);
    void vgiNacitajUdajeLinie(const LineFields& f);
    int32_t vgiNacitajUdajeLinieK(const LineFields& f);
    void vgiNacitajUdajeLinieTHM(const LineFields& f, bool zbpp, bool ozeq);
    void vgiNacitajUdajeLinieTEXT(FieldView line, const LineFields& f, bool zbpp);
    void vgiPridajAtributObjektu(const QString& nazov, const QString& obsah, bool listForm = true);
    QString vgiUrciAtributObjektu(const QString& nazov) const;
    void vzorPridaj(int32_t hladina, const QString& nazov, const QString& obsah);
    void vgiUkonciNacitanieObjektu(int32_t typ);
    // The layer mapping at object end (gis_layer_vgi_mapping.cpp).
    void nastavhladiny();

private:
    [[noreturn]] void fail(const QString& what) const;
    // The next line that holds a field on the road, or none at the end of the input. On the roads
    // of a layer's file a plain line that readPlainLine gives is read as its bytes; every other
    // line is decoded. The result lives until the next call.
    const LineRead* nextLine(LineRoad road);
    void endObjectPass1(const LineFields& f);
    // attributeRecord on the record's first field and the rest of its fields joined by blanks.
    void attributeRecordOf(const QString& first, const QString& rest);
    // vgiValInt of a field.
    int32_t valIntOf(FieldView field);
    // The items of a point from field from on, then its point number; listTexts keeps E, I and Q
    // (point lists) where a layer's reader passes E and Q over and reads I as a height.
    void parsePointItems(const LineFields& f, qsizetype from, TVastorLiniovyPrvok& b, bool listTexts);
    void zapisBod(const TVastorLiniovyPrvok& bod, int32_t part);
    // The closed flag of the object's layer row, looked up once per object and layer number
    // (forgotten at every object start and reading, so a new layer table is seen).
    bool closedLayer();
    int32_t closedLayerOf_ = 0;
    bool closedLayer_ = false;
    bool closedLayerKnown_ = false;
    // The items of a text record from field 3 on, each a letter, "=" and a value: upper case
    // only in a layer's file, either case and E as D in point lists.
    void parseTextItems(const LineFields& f, TVastorTextovyPrvok& t, bool pointList);
    void pridajZnacku(const TVastorLiniovyPrvok& bod);
    void appendText(const TVastorTextovyPrvok& text);

    // Object assembly (gis_layer_vgi_assembly.cpp).
    void vgiVytvorPolygony();
    void pridajRing(int32_t k, int32_t od, int32_t dO, bool outer, bool katuz);
    void pridajLiniuOdDo(int32_t k, int32_t od, int32_t dO, bool katuz);
    // One part of the object's shape: points od to dO of p without repeated places, the first
    // point once more when closeAgain, the object's attributes when withAttributes.
    void addPiece(const std::vector<TVastorLiniovyPrvok>& p, int32_t od, int32_t dO, bool closeAgain,
                  bool withAttributes);
    void fillShape(TGIS_Shape& shape);
    void addEntityAtributes(int32_t uid);
    void vgiVytvorHKU();
    void kresliaceKluce();

    // Mapping helpers (gis_layer_vgi_mapping.cpp).
    int32_t cisloID(const QString& nazov) const;
    QString trimmedAttr(const QString& nazov) const;
    void mapByAttributes();
    int32_t nextPiece() const;
    // The boundary rule for the object's layer, or with byAttribute for an attribute's layer.
    const BoundaryRule* boundaryRuleOf(const MappingLayers& r, int32_t attributeLayer,
                                       bool byAttribute) const;
    void applyBoundaryRule(const MappingLayers& r, const BoundaryRule& b, bool byAttribute);
    // UrciCisloHladiny of the layer table, each name (and attribute) looked up once per reading:
    // the table does not change while a file is read.
    // A remembered name needs no new string.
    int32_t layerOf(FieldView nazov, int32_t& hladinaCisloParcely);
    int32_t layerOf(const QString& nazov, const QString& atribut);

    TGIS_LayerVector& L;
    ReadState& S;
    ReadOptions O;
    ReaderServices svc;
    QString path_;
    TGIS_Tokenizer tkn_;
    LineRead line_;
    QString lineText_;                                        // the last decoded line
    QStringList lineStrings_;                                 // its fields, when the tokenizer split them
    QHash<QString, std::pair<int32_t, int32_t>> layerByName_; // name -> layer, parcel-number layer
    QHash<std::pair<QString, QString>, int32_t> layerByAttribute_; // (name, attribute) -> layer
    // The mapping's last layerOf(name, attribute) answers (objects of one layer name the same few
    // attributes); emptied with layerByAttribute_. QHash's seeded string hash costs far more
    // than comparing a few short texts.
    struct LayerByAttributeMemo {
        QString nazov;
        QString atribut;
        int32_t hladina = 0;
        bool valid = false;
    };
    std::array<LayerByAttributeMemo, 8> lastLayerByAttribute_;
    size_t lastLayerByAttributeNext_ = 0;
    // The last two names layerOf(name) answered (a file's objects name few layers, mostly the
    // one before), each text copied so no field string stays shared; emptied with layerByName_.
    struct LayerByNameMemo {
        QString nazov;
        std::pair<int32_t, int32_t> layer;
        bool valid = false;
    };
    std::array<LayerByNameMemo, 2> lastLayerByName_;
    size_t lastLayerByNameNext_ = 0;
    void forgetLayerLookUps() {
        lastLayerByAttribute_ = {};
        lastLayerByName_ = {};
    }
    QStringList spareFields_;          // strings splitFields keeps for the fields of the next lines
    std::vector<AttributePair> pairs_; // the attributes of the last record
    TGIS_Tokenizer eqTkn_;
    int32_t pieceCount_ = 0;
    TGIS_Shape* objektShape_ = nullptr; // the object's area or line shape while it is built
    // The pieces of the object: first and last point, and the part of each.
    PointRanges pieces_;
    std::vector<int32_t> pieceParts_;
    // The free attributes the object's last shape got, for its next shapes to share.
    TGIS_AtributList objectAtributes_;
    // The names of every object's free attributes, each list of names kept once.
    TGIS_AtributList::NameTable atributNames_;
    int32_t objektPoints_ = 0;
    bool pass1Open_ = false; // pass 1: an object started or got attributes since the last end
    // ---- pass 1: object ends put off (gis_layer_vgi_read.cpp) ----
    // The layer the end of an object of a layer and attribute names gave, for ends whose effects
    // that outlive them (layer counts, patterns, the last layer) depend on nothing else.
    struct Pass1End {
        int32_t hladinaMain = 0;
        QStringList names;
        int32_t hladina = 0;
        std::vector<int32_t> vzory; // each attribute's pattern
    };
    std::vector<Pass1End> pass1Ends_;
    size_t pass1EndsNext_ = 0;
    // The object whose end waits for the next end: its attributes and what its end reads.
    struct Pass1Pending {
        bool active = false;
        std::vector<TVastorAtribut> atributy;
        int32_t pocet = 0;
        int32_t hladinaMain = 0;
        int32_t objektCislo = 0;
        int32_t cisloParcely = 0;
        int32_t hladina = 0;
        size_t known = 0; // its entry of pass1Ends_ (entries change only after it is finished)
    };
    Pass1Pending pass1Pending_;
    // The object end of pass 1 (vgiUkonciNacitanieObjektu(0)), put off while the next end
    // cannot tell.
    void endObjectPass1Now();
    const Pass1End* knownPass1End() const;
    void finishPass1Pending(bool full);
    void learnPass1End(int32_t pocet);
    bool pass1EndIsPlain(int32_t pocet) const;
    // Pattern look-ups: last pattern of an exact name; first pattern of (layer, upper-cased name).
    std::unordered_map<QString, int32_t> vzorByName_;
    struct VzorKey {
        int32_t hladina;
        QString nazov; // upper case
        friend bool operator==(const VzorKey&, const VzorKey&) = default;
    };
    struct VzorKeyHash {
        size_t operator()(const VzorKey& k) const noexcept {
            return qHash(k.nazov) ^ (size_t(uint32_t(k.hladina)) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<VzorKey, int32_t, VzorKeyHash> vzorByKey_;
    int32_t vzorIndexed_ = 0;
    void indexPatterns();
    // The pattern index vzorByName_ gives for a name (-1 for none), the last answer remembered
    // (records of a file name the same few attributes; the hash of a name costs far more than a
    // compare); forgotten whenever vzorByName_ changes.
    int32_t vzorOfName(const QString& nazov);
    // One attribute of the object, its GIS name from the pattern of its name.
    void appendAttribute(const QString& nazov, QString obsah);
    // The next entry of the object's attribute list with its names set, its value left as it was.
    TVastorAtribut& nextAttribute(const QString& nazov);
    QString lastVzorName_;
    int32_t lastVzorOfName_ = -1;
    bool lastVzorNameValid_ = false;
    // vzorPridaj's last answers of vzorByKey_ by (layer, name as written); an entry, once made,
    // keeps its index until indexPatterns builds the map anew.
    struct VzorKeyMemo {
        int32_t hladina = 0;
        QString nazov;
        int32_t index = -1; // -1: empty
    };
    std::array<VzorKeyMemo, 4> lastVzorKeys_;
    size_t lastVzorKeysNext_ = 0;
    // The name of the last plain "NAME=value" attribute record, shared by the next records of that
    // name instead of a new string each.
    QString lastAttributeName_;
};

} // namespace vgi::layer
