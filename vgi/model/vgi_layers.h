#pragma once
// The layer-number registry: the layer table, the numbers of the layers the code treats
// specially, the per-layer counters, the name-to-number lookup and the lenient integer readers.
// The VGI code only reads the table; the host fills it (tools/layer_table).
#include "giskit/gis_types.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vgi {

// One layer definition.
struct TVKMpopis {
    int32_t Hladina = 0;
    QString Nazov; // compared case-insensitively (ASCII)
    QString Popis;
    QString PopisSkratka;
    QString Atribut; // tells apart layers sharing one name
    QString OperatZEQ;
    QString OperatDBS;
    int16_t TypOperatu = 0;
    TGIS_Color polygonFarba = TGIS_Color::None();
    TGIS_BrushStyle polygonFarbaTyp = TGIS_BrushStyle::Solid;
    TGIS_Color liniaFarba = TGIS_Color::None();
    TGIS_PenStyle liniaFarbaTyp = TGIS_PenStyle::Solid;
    TGIS_Color znackaFarba = TGIS_Color::None();
    TGIS_Color textFarba = TGIS_Color::None();
    bool uzavretost = false; // the layer's lines form closed areas
    int32_t typSpracovania = 0;
    int32_t skupina = 0;
    int32_t castSkupiny = 0;
    bool identifikacie = false;
    bool obvod = false;
    int32_t obvodCislo = 0;
    int32_t vgiK = 0;
    int32_t vgiKtext = 0;
    int32_t vgiF = 0;
    int32_t vgiD = 0;
    double vgiH = 0;
    int32_t objektHladina = 0;
    int32_t objektKod = 0;
    int32_t objektCislo = 0;
    int32_t objektCast = 0;
    int32_t objektDiel = 0;
};

// The 92 layers the code treats specially, in declaration order; each has a global
// getLayer<name> holding the number of the row named <name>.
// clang-format off
#define VGI_SPECIAL_LAYERS(X) \
    X(KLADPAR) X(HRPAR) X(KLADMER) X(KLADMERZMENY) X(KLADMERINFO) X(ZAPPARKNLINIE) X(ZAPPARKPLINIE) \
    X(ZAPPARKPPLOCHY) X(ZAPPARKCLINIE) X(ZAPPARKELINIE) X(LINIE) X(KLADPROJP) X(KLADPROJE) X(KLADPROJC) \
    X(KLADPROJS) X(RKN) X(GP) X(BPEJ) X(BPEJhlbka) X(BPEJskelet) X(BPEJzrnitost) X(BPEJsvahovitost) \
    X(BPEJexpozicia) X(BPEJHPJ) X(BPEJregion) X(BPEJTPK) X(BPEJSKOP) X(BPEJSKLON) X(BPEJEV) X(JPRL) \
    X(PORASTY) X(UOV) X(RUO) X(TARCHYLINIE) X(TARCHYPLOCHY) X(UZIVATELIA) X(OBVOD) X(OBVODKATUZ) \
    X(OBVODZUOB) X(OBVODHKU) X(OBVODZEQ) X(OBVODTRANSFORMOVANY) X(OBVODOKO) X(OBVODGP) X(DRP) \
    X(CENOVAMAPA) X(MAPAHODNOTY) X(CENOVAMAPASRAFY) X(ZNALECKYPOSUDOK) X(SPOLOCNE) X(LV) \
    X(PROJEKTOVEBLOKYZUNP) X(PROJEKTOVEBLOKYRPS) X(HRCHS) X(KLADRNS) X(KLADNFU) X(HONOUS) \
    X(PROJEKCNECELKY) X(PROJEKCNECELKYDELENIEA) X(PROJEKCNECELKYDELENIEB) X(PROJEKCNECELKYDELENIEC) \
    X(PROJEKCNECELKYDELENIEDRP) X(BLOKYVSHPOZ) X(MLUO) X(MLVKM) X(MLMRU) X(ML2000) X(ML5000) X(MLSMO) \
    X(MLLPIS) X(MLVIEW) X(VYSKY) X(KOTY) X(PBVYSKY) X(3D) X(LINMER) X(POLOHOPIS) X(ZAPMER) X(OMERNE) \
    X(OBJEKT) X(HRANA) X(SPM) X(KANALIZACIA) X(PLYN) X(TELEKOMUNIKACIE) X(ELEKTRICKEVEDENIE) X(SIETE) \
    X(VODOVOD) X(VZFU) X(MUSES) X(PSVZO) X(SUVYPO)
// clang-format on

// Number of entries of each per-layer counter (indexed by layer number modulo 1000).
inline constexpr int kLayerCounterSize = 1000;

// Module state of the registry. Zero until the host fills it.
struct GisFileVgiLayersState {
    std::vector<TVKMpopis> VKMDataDef; // a row's index is its layer number; row 0 never matches
    int32_t VKMDataDef_Size = 0;       // last row that name lookups consider
    std::array<int32_t, kLayerCounterSize> VKMDataCount{};
    std::array<int32_t, kLayerCounterSize> VKMDataCheck{};
#define VGI_DECLARE_LAYER_GLOBAL(name) int32_t getLayer##name = 0;
    VGI_SPECIAL_LAYERS(VGI_DECLARE_LAYER_GLOBAL)
#undef VGI_DECLARE_LAYER_GLOBAL
    bool CommonVrstevniceZosilnene = false;

    // Back to the zero state: empty table, size 0, every number 0, counters zeroed.
    void clear();
};

// The one registry of the process (inline: the object end asks for it many times per object).
inline GisFileVgiLayersState& gisFileVgiLayers() {
    static GisFileVgiLayersState state;
    return state;
}

// One special layer: its name (as in getLayer<name>) and its global.
struct SpecialLayer {
    const char* name;
    int32_t GisFileVgiLayersState::*global;
};
inline constexpr int kSpecialLayerCount = 92;
const std::array<SpecialLayer, kSpecialLayerCount>& specialLayers();

// The one way to read the layer table: row n, or an empty default row (not closed, no colours,
// all values 0) for a missing, negative or out-of-range number.
inline const TVKMpopis& layerRow(int64_t n) {
    static const TVKMpopis emptyRow;
    const auto& table = gisFileVgiLayers().VKMDataDef;
    if (n < 0 || n >= int64_t(table.size()))
        return emptyRow;
    return table[size_t(n)];
}
// The row that stands for an object's layer: row Hladina mod 1000 (the sign of Hladina kept, so a
// negative number reads the default row).
inline const TVKMpopis& layerRowOf(int32_t Hladina) {
    return layerRow(Hladina % 1000);
}

// The per-layer counters, indexed by Hladina mod 1000; an index outside them reads 0 and is not
// counted.
int32_t layerCount(int32_t Hladina);
int32_t layerCheck(int32_t Hladina);
void addLayerCount(int32_t Hladina, int32_t delta = 1);
void addLayerCheck(int32_t Hladina, int32_t delta = 1);

// Layer number of a layer name from an &O record, through the aliases; hladinaCisloParcely
// receives the parcel-number value of the project-boundary aliases (5, 6, 2), else 0.
int32_t UrciCisloHladiny(const QString& Nazov, int32_t& hladinaCisloParcely);
// Layer number of the row named Nazov whose Atribut equals Atribut (both case-insensitively).
int32_t UrciCisloHladiny(const QString& Nazov, const QString& Atribut);

// OperatZEQ of row hladina when 0 <= hladina < VKMDataDef_Size, else "XX".
QString getLayerDataOperat(int32_t hladina);

// Lenient integer reading: the leading ASCII digits; 0 when there are none or the value does not
// fit in int32.
int32_t zeqStrToInt(const QString& S);
int32_t zeqStrToInt(QStringView S);
// The same in 64 bits, with Default for no digits or a value that does not fit.
int64_t zeqStrToInt64(const QString& S, int64_t Default = 0);
int64_t zeqStrToInt64(QStringView S, int64_t Default = 0);

// Upper-cases the ASCII letters only (accented letters stay as they are).
QString asciiUpper(const QString& s);
QString asciiLower(const QString& s);

} // namespace vgi
