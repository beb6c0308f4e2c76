#include "vgi/layer/gis_layer_vgi_records.h"

#include "giskit/gis_plain_decimal.h"
#include "giskit/gis_utils.h"
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_layers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vgi::layer {

int16_t gonToDegrees(int32_t value) {
    const int16_t gon = int16_t(uint16_t(uint32_t(value) & 0xFFFFu));
    // nearbyint rounds halves to even in the default rounding mode, as the format's Round does.
    const auto deg = int32_t(std::nearbyint(double(gon) / 400.0 * 360.0));
    return int16_t(deg % 360);
}

QString splitPointNumber(QString& cislo) {
    if (cislo.size() <= 4)
        return {};
    const qsizetype baseLen = std::min<qsizetype>(cislo.size() - 4, 4);
    QString base = cislo.left(baseLen);
    cislo.remove(0, baseLen);
    return base.rightJustified(4, QLatin1Char('0'));
}

double finiteNumber(QStringView text) {
    const char16_t* const b = text.utf16();
    const char16_t* const e = b + text.size();
    if (double v = 0; b != e && gisReadPlainDecimal(b, e, true, v) == e)
        return v;
    // A plain decimal (digits, "-", "." or ",") is parsed here exactly as DotStrToFloat parses it,
    // without its copies; anything else goes through it with its checks and messages.
    char buf[64];
    const qsizetype n = text.size();
    if (n > 0 && n < qsizetype(sizeof buf)) {
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text[i].unicode();
            if ((c >= '0' && c <= '9') || c == '.' || c == '-')
                buf[i] = char(c);
            else if (c == ',')
                buf[i] = '.';
            else
                plain = false;
        }
        double v = 0;
        if (plain) {
            const auto [end, error] = std::from_chars(buf, buf + n, v, std::chars_format::general);
            if (error == std::errc() && end == buf + n && std::isfinite(v))
                return v;
        }
    }
    const QString whole = text.toString();
    const double v = DotStrToFloat(whole);
    if (!std::isfinite(v))
        throw EGIS_Exception(QStringLiteral("neplatné číslo %s"), whole);
    return v;
}

namespace {

// The integer of the k digits (1 to 8) in the lowest bytes of v, each byte a digit's value and the
// first digit lowest: the digits moved to the top (zeros before them), then pairs, fours and eights
// joined by one multiplication each.
inline uint64_t digitsOfWord(uint64_t v, qsizetype k) {
    v <<= 8 * (8 - k);
    v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// Each byte of w less "0", and the top bit of every byte from the first one that is no digit on
// (below that byte nothing borrows or carries, so the lowest flag is exact).
inline uint64_t digitValues(uint64_t w, uint64_t& notDigits) {
    const uint64_t v = w - 0x3030303030303030ull;
    notDigits = (v | (v + 0x7676767676767676ull)) & 0x8080808080808080ull;
    return v;
}

// The common coordinate of 8 to 16 bytes, digits, "." or "," and 1 to 8 digits (as "1200000.00"),
// read from two words: the value gisReadPlainDecimal gives it, the same integer of the digits
// divided by the same power of ten (at most 15 digits, so below 2^53). False for any other text,
// which the general reader takes.
bool readCoordinateWords(const char* b, qsizetype n, double& out) {
    static constexpr double kExactPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (n < 8 || n > 16)
        return false;
    uint64_t first = 0;
    uint64_t last = 0;
    std::memcpy(&first, b, 8);
    std::memcpy(&last, b + n - 8, 8);
    uint64_t bad = 0;
    const uint64_t whole = digitValues(first, bad);
    if (bad == 0)
        return false;
    const qsizetype k = qsizetype(std::countr_zero(bad) / 8); // digits before the separator
    const qsizetype m = n - k - 1;                            // digits after it
    if (k == 0 || m < 1 || m > 8 || (b[k] != '.' && b[k] != ','))
        return false;
    const uint64_t fraction = digitValues(last >> (8 * (8 - m)), bad);
    if (m < 8 && (bad & ((uint64_t(1) << (8 * m)) - 1)) != 0)
        return false;
    if (m == 8 && bad != 0)
        return false;
    const uint64_t digits = digitsOfWord(whole, k) * kPow10[m] + digitsOfWord(fraction, m);
    out = double(digits) / kExactPow10[m];
    return true;
}

} // namespace

double finiteNumber(QLatin1StringView text) {
    const char* const b = text.data();
    const char* const e = b + text.size();
    if (double v = 0; readCoordinateWords(b, text.size(), v))
        return v;
    if (double v = 0; b != e && gisReadPlainDecimal(b, e, true, v) == e)
        return v;
    return finiteNumber(QStringView(QString(text)));
}

double kitCoordinate(QStringView text) {
    return -std::fabs(finiteNumber(text));
}

double kitCoordinate(QLatin1StringView text) {
    return -std::fabs(finiteNumber(text));
}

namespace {

template <typename First, typename Second>
void startPointOf(TVastorLiniovyPrvok& b, First first, Second second) {
    b.XYZ.X = kitCoordinate(first);
    b.XYZ.Y = kitCoordinate(second);
    b.XYZ.Z = 0;
    b.BazoveCislo = 0;
    b.CisloBodu = 0;
    b.PovodBodu = 0;
    b.KresliaciKluc = 0;
    b.MierkovyFaktor = 1.0f;
    b.SymbolNaBode = 0;
    b.TriedaPresnosti = 3;
    b.UholStocenia = 0;
}

template <typename View> bool equalsAsciiUpperOf(View text, QLatin1StringView word) {
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - 32);
        if (c != word[i].unicode())
            return false;
    }
    return true;
}

} // namespace

void startPoint(TVastorLiniovyPrvok& b, QStringView first, QStringView second) {
    startPointOf(b, first, second);
}

void startPoint(TVastorLiniovyPrvok& b, QLatin1StringView first, QLatin1StringView second) {
    startPointOf(b, first, second);
}

bool equalsAsciiUpper(QStringView text, QLatin1StringView word) {
    return equalsAsciiUpperOf(text, word);
}

bool equalsAsciiUpper(QLatin1StringView text, QLatin1StringView word) {
    return equalsAsciiUpperOf(text, word);
}

QString txtNahradCiarky(const QString& txt) {
    QString r = txt;
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    return r;
}

qsizetype unquotedComma(const QString& s, qsizetype from) {
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (s[i] == QLatin1Char(',') && !quoted)
            return i;
    }
    return -1;
}

std::vector<AttributePair> splitAttribute(const QString& nazov, const QString& obsah, bool listForm) {
    std::vector<AttributePair> out;
    splitAttribute(nazov, obsah, listForm, out);
    return out;
}

bool takesDecimalComma(QStringView nazov) {
    return equalsAsciiUpper(nazov, QLatin1StringView("JHT")) ||
           equalsAsciiUpper(nazov, QLatin1StringView("JHP"));
}

void splitAttribute(const QString& nazov, const QString& obsah, bool listForm,
                    std::vector<AttributePair>& out) {
    out.clear();
    QString name = nazov;
    // The value of this round is obsah from position start on; each round either ends or moves
    // start past the first "=", so the walk is linear in the length of obsah.
    qsizetype start = 0;
    for (;;) {
        if (takesDecimalComma(name)) {
            out.push_back({name, txtNahradCiarky(obsah.mid(start))});
            return;
        }
        const qsizetype c = listForm ? unquotedComma(obsah, start) : -1;
        if (c < 0) {
            out.push_back({name, obsah.mid(start)});
            return;
        }
        out.push_back({name, obsah.mid(start, c - start)});
        const qsizetype e = obsah.indexOf(QLatin1Char('='), start);
        if (e < 0)
            return; // the text after the comma names nothing
        // The next name runs from after the comma to before the "=", at least one character.
        const qsizetype len = std::max<qsizetype>(e - c - 1, 1);
        name = obsah.mid(c + 1, len);
        start = e + 1;
    }
}

namespace {

template <typename View> QString textOfTextRecordOf(View line, bool& found) {
    for (const QLatin1Char q : {QLatin1Char('\''), QLatin1Char('"')}) {
        const qsizetype a = indexOfChar(line, q.toLatin1());
        if (a < 0)
            continue;
        found = true;
        // Up to the next quote of the kind, so the text holds none of that kind.
        const qsizetype b = indexOfChar(line, q.toLatin1(), a + 1);
        return (b < 0 ? line.sliced(a + 1) : line.sliced(a + 1, b - a - 1)).toString();
    }
    found = false;
    return {};
}

} // namespace

QString textOfTextRecord(QStringView line, bool& found) {
    return textOfTextRecordOf(line, found);
}

QString textOfTextRecord(QLatin1StringView line, bool& found) {
    return textOfTextRecordOf(line, found);
}

namespace {

bool notDrawn(TTypSpojenia j) {
    switch (j) {
    case TTypSpojenia::SpojenieChybne:
    case TTypSpojenia::SpojenieBezSpojenia:
    case TTypSpojenia::SpojeniePriameBezKresby:
    case TTypSpojenia::SpojenieKruznicovyOblukBezKresby:
    case TTypSpojenia::SpojenieKrivkoveBezKresby:
        return true;
    default:
        return false;
    }
}

} // namespace

void ringRanges(const TVastorLiniovyPrvok* p, int32_t n, PointRanges& rings) {
    int32_t od = 0;
    int32_t dO = 0;
    const auto add = [&] {
        if (dO - od > 2)
            rings.emplace_back(od, dO);
    };
    for (int32_t i = 1; i < n; ++i) {
        const double d = dist2D(p[i].XYZ, p[i - 1].XYZ);
        const bool free = notDrawn(p[i].TypSpojenia);
        if (d == 0 && free) {
            dO = i;
        } else if (d < 0.001 || free) {
            add();
            od = dO = i;
        } else {
            dO = i;
        }
    }
    add();
}

void pieceRanges(const TVastorLiniovyPrvok* p, int32_t n, PointRanges& pieces) {
    int32_t od = 0;
    int32_t dO = 0;
    const auto add = [&] {
        if (dO - od >= 1)
            pieces.emplace_back(od, dO);
    };
    for (int32_t i = 1; i < n; ++i) {
        const double d = dist2D(p[i].XYZ, p[i - 1].XYZ);
        if (d >= 0.005 && p[i].TypSpojenia == TTypSpojenia::SpojeniePriame) {
            dO = i;
        } else {
            add();
            od = dO = i;
        }
    }
    add();
}

namespace {

// The most strings splitFields keeps for the next lines.
constexpr qsizetype kSpareFields = 32;

template <typename Ch> bool isControlOrBlank(Ch c) {
    return uint32_t(std::make_unsigned_t<Ch>(c)) <= ' ';
}

// The first position from i on before e whose character is a control character or a blank, e
// without one.
qsizetype nextControlOrBlank(const char16_t* d, qsizetype i, qsizetype e) {
    while (i < e && !isControlOrBlank(d[i]))
        ++i;
    return i;
}
// The same over bytes of ASCII, eight at a time: the lowest flagged byte of a word is the first
// one at or below the blank (a byte above 127 is never flagged, nor is any on the plain path).
static_assert(std::endian::native == std::endian::little, "the byte scan takes the first byte as the lowest");
qsizetype nextControlOrBlank(const char* d, qsizetype i, qsizetype e) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t tops = 0x8080808080808080ull;
    for (; i + 8 <= e; i += 8) {
        uint64_t w;
        std::memcpy(&w, d + i, 8);
        if (const uint64_t hit = (w - 0x21 * ones) & ~w & tops; hit != 0)
            return i + qsizetype(std::countr_zero(hit) / 8);
    }
    while (i < e && !isControlOrBlank(d[i]))
        ++i;
    return i;
}

// The eight bytes of d from i on as a word, the first byte lowest, those at or past e as 0: when
// fewer than eight are left, the last eight bytes before e shifted down (so nothing past e is
// read), bytes one by one when d holds fewer than eight before e.
uint64_t wordAt(const char* d, qsizetype i, qsizetype e) {
    uint64_t w = 0;
    if (i >= e) {
        return 0;
    } else if (i + 8 <= e) {
        std::memcpy(&w, d + i, 8);
    } else if (e >= 8) {
        std::memcpy(&w, d + e - 8, 8);
        w >>= 8 * (8 - (e - i));
    } else {
        for (qsizetype k = 0; k < e - i; ++k)
            w |= uint64_t(uint8_t(d[i + k])) << (8 * k);
    }
    return w;
}

// The split of a line of bytes whose fields are parted by single blanks or tabs and hold no
// control character, from b to e (the line already trimmed), each flagged byte of a word taken in
// turn; false, with fields partly filled, for any other line, which the general scan then splits.
template <typename Fields>
bool scanPlainViews(const char* d, qsizetype b, qsizetype e, QLatin1StringView line, Fields& fields) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t tops = 0x8080808080808080ull;
    qsizetype start = b;
    for (qsizetype i = b; i < e; i += 8) {
        const uint64_t w = wordAt(d, i, e);
        for (uint64_t hit = (w - 0x21 * ones) & ~w & tops; hit != 0; hit &= hit - 1) {
            const qsizetype q = i + qsizetype(std::countr_zero(hit) / 8);
            if (q >= e)
                break; // the zeros past the end
            const auto c = uint8_t(d[q]);
            if (c > ' ')
                continue; // a "!" flagged by the borrow of the byte below
            if ((c != ' ' && c != '\t') || q == start)
                return false; // a control character or a run of separators
            fields.append(line.sliced(start, q - start));
            start = q + 1;
        }
    }
    fields.append(line.sliced(start, e - start));
    return true;
}

// A field in single quotes without them, a doubled quote inside as one, as the tokenizer unquotes.
QString unquoteSingle(QString field) {
    if (field.size() >= 2 && field.front() == QLatin1Char('\'') && field.back() == QLatin1Char('\'')) {
        field = field.mid(1, field.size() - 2);
        field.replace(QLatin1String("''"), QLatin1String("'"));
    }
    return field;
}

} // namespace

// The split of splitFields without the unquoting: the line trimmed of control characters and
// blanks, split at runs of blanks and tabs, each field trimmed the same way. Ch is the line's code
// unit (char16_t, or char for Latin-1 bytes).
// The bounds [b, e) of the n code units at d without the control characters and blanks at both
// ends.
template <typename Ch> void trimmedBounds(const Ch* d, qsizetype n, qsizetype& b, qsizetype& e) {
    b = 0;
    e = n;
    while (b < e && isControlOrBlank(d[b]))
        ++b;
    while (e > b && isControlOrBlank(d[e - 1]))
        --e;
}

template <typename Ch, typename View, typename Fields>
void scanViews(const Ch* d, View line, Fields& fields) {
    fields.erase(fields.cbegin(), fields.cend()); // without the call into reallocation clear() makes
    qsizetype b = 0;
    qsizetype e = 0;
    trimmedBounds(d, line.size(), b, e);
    const auto isSeparator = [](Ch c) { return c == Ch(' ') || c == Ch('\t'); };
    while (b < e) {
        // A run of printable characters up to a separator or the end is a field as it stands.
        qsizetype end = nextControlOrBlank(d, b, e);
        if (end == e || isSeparator(d[end])) {
            fields.append(line.sliced(b, end - b));
        } else {
            // A control character: the field runs on to the next separator and is trimmed.
            while (end < e && !isSeparator(d[end]))
                ++end;
            qsizetype fb = b;
            qsizetype fe = end;
            while (fb < fe && isControlOrBlank(d[fb]))
                ++fb;
            while (fe > fb && isControlOrBlank(d[fe - 1]))
                --fe;
            fields.append(line.sliced(fb, fe - fb));
        }
        b = end;
        while (b < e && isSeparator(d[b]))
            ++b;
    }
}

void scanFieldViews(QStringView line, FieldViews& fields) {
    scanViews(line.utf16(), line, fields);
}

namespace {

template <typename Fields> void scanLatinViews(QLatin1StringView line, Fields& fields) {
    // The common line of single separators first, without the general scan's frame.
    fields.erase(fields.cbegin(), fields.cend());
    const char* const d = line.data();
    qsizetype b = 0;
    qsizetype e = 0;
    trimmedBounds(d, line.size(), b, e);
    if (b == e || scanPlainViews(d, b, e, line, fields))
        return;
    scanViews(d, line, fields);
}

} // namespace

void scanFieldViews(QLatin1StringView line, LatinViews& fields) {
    scanLatinViews(line, fields);
}

void scanFieldViews(FieldView line, LineFields& fields) {
    line.visit([&](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>)
            scanViews(v.utf16(), v, fields);
        else
            scanLatinViews(v, fields);
    });
}

bool splitFieldViews(QStringView line, FieldViews& fields) {
    if (line.contains(QLatin1Char('"')) || line.contains(QLatin1Char('\'')))
        return false;
    scanFieldViews(line, fields);
    return true;
}

qsizetype indexOfChar(QStringView text, char c, qsizetype from) {
    return text.indexOf(QLatin1Char(c), from);
}

qsizetype indexOfChar(QLatin1StringView text, char c, qsizetype from) {
    if (from >= text.size())
        return -1;
    const char* d = text.data();
    const void* hit = std::memchr(d + from, c, size_t(text.size() - from));
    return hit ? static_cast<const char*>(hit) - d : -1;
}

void assignViews(LineFields& views, const QStringList& fields) {
    views.clear();
    for (const QString& f : fields)
        views.append(QStringView(f));
}

LineFields viewsOf(const QStringList& fields) {
    LineFields views;
    assignViews(views, fields);
    return views;
}

double finiteNumber(FieldView text) {
    return text.visit([](auto v) { return finiteNumber(v); });
}

double kitCoordinate(FieldView text) {
    return text.visit([](auto v) { return kitCoordinate(v); });
}

void startPoint(TVastorLiniovyPrvok& b, FieldView first, FieldView second) {
    first.visit([&](auto v) { second.visit([&](auto w) { startPointOf(b, v, w); }); });
}

bool equalsAsciiUpper(FieldView text, QLatin1StringView word) {
    return text.visit([&](auto v) { return equalsAsciiUpper(v, word); });
}

qsizetype indexOfChar(FieldView text, char c, qsizetype from) {
    return text.visit([&](auto v) { return indexOfChar(v, c, from); });
}

QString textOfTextRecord(FieldView line, bool& found) {
    return line.visit([&](auto v) { return textOfTextRecord(v, found); });
}

bool splitFields(const QString& text, QStringList& fields, bool quotes, QStringList* spare) {
    const QString line = text; // held, so a field that shares the text is copied before it is refilled
    if (quotes && line.contains(QLatin1Char('"')))
        return false;
    const bool singleQuotes = quotes && line.contains(QLatin1Char('\''));
    const QChar* d = line.constData();
    FieldViews views;
    scanFieldViews(line, views);
    // The strings of the last line's fields are refilled where no one else holds them, which
    // spares an allocation per field.
    qsizetype count = 0;
    for (const QStringView v : views) {
        const qsizetype from = v.data() - d;
        const qsizetype len = v.size();
        if (count < fields.size() && len > 0)
            fields[count].setUnicode(d + from, len);
        else if (count < fields.size())
            fields[count] = line.mid(from, len);
        else {
            // A string a shorter line gave back, or one with room for a coordinate or an item, so
            // the next lines' fields fit without growing.
            QString field;
            if (spare && !spare->isEmpty())
                field = spare->takeLast();
            else
                field.reserve(std::max<qsizetype>(len, 24));
            field.setUnicode(d + from, len);
            fields.append(len > 0 ? std::move(field) : line.mid(from, len));
        }
        if (singleQuotes)
            fields[count] = unquoteSingle(std::move(fields[count]));
        ++count;
    }
    if (spare)
        for (qsizetype i = count; i < fields.size() && spare->size() < kSpareFields; ++i)
            spare->append(std::move(fields[i]));
    fields.resize(count);
    return true;
}

} // namespace vgi::layer
