/*
 * Keeps the per-file VGI layer state reached through gisFileVgiLayers(), which every function here
 * reads or writes. It holds per-layer counters addressed by Hladina modulo 1000 and resolves layer
 * names to row numbers of the VKMDataDef table. Resolution first handles a few special names and
 * aliases, then scans rows 1 onward, comparing in ASCII upper case. It also provides digit-only
 * string-to-integer parsing with overflow detection.
 */
#include "vgi/model/vgi_layers.h"

#include <algorithm>
#include <limits>

namespace vgi {

// Assigning a default-constructed state resets every table, counter and special layer number at
// once.
void GisFileVgiLayersState::clear() {
    *this = GisFileVgiLayersState{};
}

const std::array<SpecialLayer, kSpecialLayerCount>& specialLayers() {
// X-macro: each name listed by VGI_SPECIAL_LAYERS becomes a table entry pairing its spelled name
// with the member pointer getLayer<name>. The static table is built on the first call.
#define VGI_SPECIAL_LAYER_ENTRY(name) SpecialLayer{#name, &GisFileVgiLayersState::getLayer##name},
    static const std::array<SpecialLayer, kSpecialLayerCount> table{
        {VGI_SPECIAL_LAYERS(VGI_SPECIAL_LAYER_ENTRY)}};
#undef VGI_SPECIAL_LAYER_ENTRY
    return table;
}

namespace {

int32_t* counterSlot(std::array<int32_t, kLayerCounterSize>& counters, int32_t Hladina) {
    // C++ remainder keeps the dividend's sign. For example, 2007 maps to 7, while -5 stays -5 and
    // is rejected below.
    const int32_t i = Hladina % 1000;
    if (i < 0 || i >= kLayerCounterSize)
        return nullptr;
    return &counters[size_t(i)];
}

void addChecked(int32_t* slot, int32_t delta) {
    if (!slot)
        return;
    // The sum is formed in 64 bits. A result outside the int32_t range leaves the slot unchanged
    // rather than wrapping.
    const int64_t v = int64_t(*slot) + delta;
    if (v <= std::numeric_limits<int32_t>::max() && v >= std::numeric_limits<int32_t>::min())
        *slot = int32_t(v);
}

// Rows 1 ... VKMDataDef_Size that exist, in ascending order.
int32_t lastLookupRow() {
    const auto& st = gisFileVgiLayers();
    // An empty table gives -1, so the scan loops do not run. Row 0 is never searched, which lets 0
    // mean not found.
    const int64_t last = int64_t(st.VKMDataDef.size()) - 1;
    return int32_t(std::min<int64_t>(st.VKMDataDef_Size, last));
}

int32_t lookUpName(const QString& upperName) {
    const int32_t last = lastLookupRow();
    for (int32_t i = 1; i <= last; ++i) {
        if (asciiUpper(layerRow(i).Nazov) == upperName)
            return i;
    }
    return 0;
}

// The aliases that only rename the looked-up layer; shared by both lookup forms.
QString aliasName(const QString& upper) {
    if (upper == QLatin1String("AREAL_CENY") || upper == QLatin1String("CENOVA_MAPA"))
        return QStringLiteral("CENOVAMAPA");
    if (upper == QLatin1String("ZNALECKYPO"))
        return QStringLiteral("ZNALECKYPOSUDOK");
    if (upper == QLatin1String("RPS1"))
        return QStringLiteral("RKN");
    if (upper == QLatin1String("RPS2") || upper == QLatin1String("RPS3") || upper == QLatin1String("RPS4") ||
        upper == QLatin1String("RPS5"))
        return QStringLiteral("RUO");
    if (upper == QLatin1String("TARCHY"))
        return QStringLiteral("TARCHYLINIE");
    if (upper == QLatin1String("SZO_KOMU") || upper == QLatin1String("SZO_VODO") ||
        upper == QLatin1String("SZO_EKOL") || upper == QLatin1String("SZO_EROZ") ||
        upper == QLatin1String("VZO") || upper == QLatin1String("PROJCEL"))
        return QStringLiteral("VZFU");
    return upper;
}

} // namespace

// Layers whose slot is out of range read as 0, and additions to them are ignored.
int32_t layerCount(int32_t Hladina) {
    const int32_t* slot = counterSlot(gisFileVgiLayers().VKMDataCount, Hladina);
    return slot ? *slot : 0;
}

int32_t layerCheck(int32_t Hladina) {
    const int32_t* slot = counterSlot(gisFileVgiLayers().VKMDataCheck, Hladina);
    return slot ? *slot : 0;
}

void addLayerCount(int32_t Hladina, int32_t delta) {
    addChecked(counterSlot(gisFileVgiLayers().VKMDataCount, Hladina), delta);
}

void addLayerCheck(int32_t Hladina, int32_t delta) {
    addChecked(counterSlot(gisFileVgiLayers().VKMDataCheck, Hladina), delta);
}

// Only a-z are changed, so letters outside ASCII keep their case and matching is case-insensitive
// for ASCII only.
QString asciiUpper(const QString& s) {
    // Most names are upper case already: they are returned shared, without a copy.
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; }))
        return s;
    QString r = s;
    for (QChar& c : r) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    }
    return r;
}

QString asciiLower(const QString& s) {
    QString r = s;
    for (QChar& c : r) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    }
    return r;
}

int32_t UrciCisloHladiny(const QString& Nazov, int32_t& hladinaCisloParcely) {
    // Cleared first, so every name other than the three special ones reports 0.
    hladinaCisloParcely = 0;
    const QString upper = asciiUpper(Nazov);
    const auto& st = gisFileVgiLayers();
    // These names return a special layer number without scanning the table.
    if (upper == QLatin1String("OBVODZEQ")) {
        hladinaCisloParcely = 5;
        return st.getLayerOBVODZEQ;
    }
    if (upper == QLatin1String("ZUOBZEQ")) {
        hladinaCisloParcely = 6;
        return st.getLayerOBVODZEQ;
    }
    if (upper == QLatin1String("KATUZZEQ")) {
        hladinaCisloParcely = 2;
        return st.getLayerOBVOD;
    }
    return lookUpName(aliasName(upper));
}

// Here only ZUOBZEQ is special. OBVODZEQ and KATUZZEQ go through the table scan, where both the
// name and the attribute must match.
int32_t UrciCisloHladiny(const QString& Nazov, const QString& Atribut) {
    const QString upper = asciiUpper(Nazov);
    if (upper == QLatin1String("ZUOBZEQ"))
        return gisFileVgiLayers().getLayerOBVODZEQ;
    const QString name = aliasName(upper);
    const QString atribut = asciiUpper(Atribut);
    const int32_t last = lastLookupRow();
    for (int32_t i = 1; i <= last; ++i) {
        const TVKMpopis& row = layerRow(i);
        if (asciiUpper(row.Nazov) == name && asciiUpper(row.Atribut) == atribut)
            return i;
    }
    return 0;
}

QString getLayerDataOperat(int32_t hladina) {
    // An index outside 0 to VKMDataDef_Size-1 gives "XX".
    if (hladina >= 0 && hladina < gisFileVgiLayers().VKMDataDef_Size)
        return layerRow(hladina).OperatZEQ;
    return QStringLiteral("XX");
}

namespace {

// Leading ASCII digits of S as a number; false when there is no digit or the value exceeds max.
bool leadingDigits(QStringView S, int64_t max, int64_t& value) {
    value = 0;
    qsizetype n = 0;
    bool overflow = false;
    // Signs and spaces are not digits, so "-5" or " 5" yield no digits and fail, while "12ab"
    // gives 12.
    for (; n < S.size(); ++n) {
        const char16_t c = S[n].unicode();
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Since value*10+digit exceeds max exactly when value > (max-digit)/10 in integer
        // division, this detects overflow before it happens. For int32, value 214748364 followed
        // by 8 overflows, while a following 7 gives 2147483647. After overflow the loop still
        // consumes the remaining digits.
        if (!overflow && value > (max - digit) / 10)
            overflow = true;
        if (!overflow)
            value = value * 10 + digit;
    }
    return n > 0 && !overflow;
}

} // namespace

int32_t zeqStrToInt(const QString& S) {
    return zeqStrToInt(QStringView(S));
}

int32_t zeqStrToInt(QStringView S) {
    int64_t v = 0;
    // Failure returns 0, so "0" and "x" give the same result.
    if (!leadingDigits(S, std::numeric_limits<int32_t>::max(), v))
        return 0;
    return int32_t(v);
}

int64_t zeqStrToInt64(const QString& S, int64_t Default) {
    return zeqStrToInt64(QStringView(S), Default);
}

int64_t zeqStrToInt64(QStringView S, int64_t Default) {
    int64_t v = 0;
    // Callers pass Default so a failed parse can be told apart from a parsed 0.
    if (!leadingDigits(S, std::numeric_limits<int64_t>::max(), v))
        return Default;
    return v;
}

} // namespace vgi
