// The group-code/value pair reader of the DXF layer, ASCII and binary.
#include "formats/gis_layer_dxf.h"

#include "giskit/gis_plain_decimal.h"
#include "giskit/gis_resource.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr int kSentinelSize = 22; // with its closing NUL

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Parses a whole number text (blanks around it allowed, "+" accepted) into a double.
bool parseNumber(const char* b, const char* e, double& out) {
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    if (b < e && *b == '+')
        ++b;
    if (b == e)
        return false;
    if (gisReadPlainDecimal(b, e, false, out) == e)
        return true;
    const auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// The end of a line that goes on at p: its "\n", or the end of the data; one "\r" may come first.
// nullptr when more text follows p on the line.
const char* lineEndAt(const char* p, const char* e) {
    if (p < e && *p == '\r')
        ++p;
    return p == e || *p == '\n' ? p : nullptr;
}

// The usual group code line: blanks, one to five digits, then the line's end. The code and the
// position of the line's "\n" (nullptr for any other line, which the general parse reads).
const char* plainCode(const char* p, const char* e, int32_t& code) {
    // Most writers put the code right-aligned in three characters.
    if (e - p >= 4 && p[3] == '\n') {
        const unsigned d0 = unsigned(p[0] - '0'), d1 = unsigned(p[1] - '0'), d2 = unsigned(p[2] - '0');
        if (d2 < 10) {
            if (p[1] == ' ' && p[0] == ' ') {
                code = int32_t(d2);
                return p + 3;
            }
            if (d1 < 10 && p[0] == ' ') {
                code = int32_t(d1 * 10 + d2);
                return p + 3;
            }
            if (d1 < 10 && d0 < 10) {
                code = int32_t(d0 * 100 + d1 * 10 + d2);
                return p + 3;
            }
        }
    }
    while (p < e && *p == ' ')
        ++p;
    const char* d = p;
    const char* stop = e - p > 5 ? p + 5 : e;
    int32_t v = 0;
    for (; p < stop && unsigned(*p - '0') < 10; ++p)
        v = v * 10 + int32_t(*p - '0');
    if (p == d || v > 32767)
        return nullptr;
    const char* nl = lineEndAt(p, e);
    if (!nl || nl == e)
        return nullptr;
    code = v;
    return nl;
}

template <typename T> T readLE(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v; // the build targets little-endian machines only
}

} // namespace

bool TGIS_DxfPair::is(const char* text) const {
    const size_t n = std::strlen(text);
    return size_t(size) == n && std::memcmp(data, text, n) == 0;
}

namespace {

using Kind = TGIS_DxfReader::ValueKind;

// The value type of a group code by its range; every code outside them holds a string.
constexpr Kind kindByRange(int32_t c) {
    using K = Kind;
    if (c >= 10 && c <= 59)
        return K::Double;
    if (c >= 60 && c <= 79)
        return K::Int16;
    if (c >= 90 && c <= 99)
        return K::Int32;
    if (c >= 110 && c <= 149)
        return K::Double;
    if (c >= 160 && c <= 169)
        return K::Int64;
    if (c >= 170 && c <= 179)
        return K::Int16;
    if (c >= 210 && c <= 239)
        return K::Double;
    if (c >= 270 && c <= 289)
        return K::Int16;
    if (c >= 290 && c <= 299)
        return K::Bool;
    if (c >= 310 && c <= 319)
        return K::Binary;
    if (c >= 370 && c <= 389)
        return K::Int16;
    if (c >= 400 && c <= 409)
        return K::Int16;
    if (c >= 420 && c <= 429)
        return K::Int32;
    if (c >= 440 && c <= 459)
        return K::Int32;
    if (c >= 460 && c <= 469)
        return K::Double;
    if (c == 1004)
        return K::Binary;
    if (c >= 1010 && c <= 1059)
        return K::Double;
    if (c >= 1060 && c <= 1070)
        return K::Int16;
    if (c == 1071)
        return K::Int32;
    return K::String;
}

// The kinds of codes 0 to 1071 looked up instead of tested range by range for every pair.
constexpr int kKindTableSize = 1072;
constexpr std::array<Kind, kKindTableSize> kKindTable = [] {
    std::array<Kind, kKindTableSize> t{};
    for (int32_t c = 0; c < kKindTableSize; ++c)
        t[size_t(c)] = kindByRange(c);
    return t;
}();

inline Kind kindOfCode(int32_t c) {
    return c >= 0 && c < kKindTableSize ? kKindTable[size_t(c)] : kindByRange(c);
}

} // namespace

TGIS_DxfReader::ValueKind TGIS_DxfReader::kindOf(int32_t c) {
    return kindOfCode(c);
}

TGIS_DxfReader::TGIS_DxfReader(const QByteArray& bytes, const QString& path) : bytes_(bytes), path_(path) {
    begin_ = bytes_.constData();
    end_ = begin_ + bytes_.size();
    pos_ = begin_;
    if (bytes_.size() >= kSentinelSize && std::memcmp(begin_, kSentinel, kSentinelSize) == 0) {
        binary_ = true;
        pos_ = begin_ + kSentinelSize;
        // The first pair is group 0 "SECTION": with two-byte codes the byte after the first code
        // byte is 0 as well.
        twoByteCodes_ = end_ - pos_ >= 2 && pos_[1] == 0;
    } else {
        line_ = 0;
        // A UTF-8 byte order mark before the first code is skipped.
        if (bytes_.size() >= 3 && std::memcmp(begin_, "\xEF\xBB\xBF", 3) == 0)
            pos_ += 3;
    }
    lastStart_ = pos_;
}

void TGIS_DxfReader::fail(int64_t where) const {
    const QString tmpl = GIS_RS_ERR_TXTFILESTRUCT + (binary_ ? QStringLiteral(", súbor %s, bajt %d")
                                                             : QStringLiteral(", súbor %s, riadok %d"));
    throw EGIS_Exception(tmpl, path_, int(std::min<int64_t>(where, INT32_MAX)));
}

bool TGIS_DxfReader::next(TGIS_DxfPair& pair) {
    // A pair pushed back is read again from its bytes, which costs less than keeping a copy of
    // every pair read.
    const char* start = pos_;
    const int64_t line = line_;
    const bool ok = binary_ ? nextBinary(pair) : nextAscii(pair);
    if (ok) {
        lastStart_ = start;
        lastLine_ = line;
        lastWhere_ = pair.where;
    }
    return ok;
}

bool TGIS_DxfReader::nextAscii(TGIS_DxfPair& pair) {
    // Blank lines between pairs are not allowed, but trailing blank lines at the end are.
    auto lineEnd = [this](const char* p) {
        const void* nl = std::memchr(p, '\n', size_t(end_ - p));
        return nl ? static_cast<const char*>(nl) : end_;
    };
    const char* p = pos_;
    const char* codeEnd = plainCode(p, end_, pair.code);
    if (codeEnd) {
        ++line_;
    } else {
        const char* q = p;
        while (q < end_ && (isBlank(*q) || *q == '\n'))
            ++q;
        if (q == end_)
            return false;
        codeEnd = lineEnd(p);
        ++line_;
        double code = 0;
        if (!parseNumber(p, codeEnd, code) || code != std::floor(code) || code < -32768 || code > 32767)
            fail(line_);
        pair.code = int32_t(code);
        if (codeEnd == end_)
            fail(line_); // a code without its value: the file is cut
    }
    pair.where = line_;
    const char* v = codeEnd + 1;
    ++line_;
    pair.data = v;
    pair.number = 0;
    const ValueKind k = kindOfCode(pair.code);
    const bool numeric = k != ValueKind::String && k != ValueKind::Binary;
    // A number in the plain form is read while its line's end is found.
    const char* vEnd = nullptr;
    if (numeric)
        if (const char* n = gisReadPlainDecimal(v, end_, false, pair.number))
            vEnd = lineEndAt(n, end_);
    const bool parsed = vEnd != nullptr;
    if (!parsed)
        vEnd = lineEnd(v);
    pos_ = vEnd == end_ ? end_ : vEnd + 1;
    const char* ve = vEnd;
    if (ve > v && ve[-1] == '\r')
        --ve;
    pair.size = int32_t(ve - v);
    if (numeric && !parsed && !parseNumber(v, ve, pair.number))
        fail(line_);
    return true;
}

bool TGIS_DxfReader::nextBinary(TGIS_DxfPair& pair) {
    if (pos_ >= end_)
        return false;
    const int64_t at = pos_ - begin_;
    pair.where = at;
    // A value that runs past the end is reported at the byte where it begins.
    auto need = [&](int64_t n) {
        if (end_ - pos_ < n)
            fail(pos_ - begin_);
    };
    if (twoByteCodes_) {
        need(2);
        pair.code = readLE<int16_t>(pos_);
        pos_ += 2;
    } else {
        need(1);
        const uint8_t c = uint8_t(*pos_++);
        if (c == 255) {
            need(2);
            pair.code = readLE<int16_t>(pos_);
            pos_ += 2;
        } else {
            pair.code = c;
        }
    }
    pair.number = 0;
    pair.data = pos_;
    pair.size = 0;
    switch (kindOfCode(pair.code)) {
    case ValueKind::String: {
        const void* nul = std::memchr(pos_, 0, size_t(end_ - pos_));
        if (!nul)
            fail(pos_ - begin_);
        const char* e = static_cast<const char*>(nul);
        pair.size = int32_t(std::min<int64_t>(e - pos_, INT32_MAX));
        pos_ = e + 1;
        break;
    }
    case ValueKind::Double:
        need(8);
        pair.number = readLE<double>(pos_);
        pos_ += 8;
        if (!std::isfinite(pair.number))
            fail(at);
        break;
    case ValueKind::Int16:
        need(2);
        pair.number = readLE<int16_t>(pos_);
        pos_ += 2;
        break;
    case ValueKind::Int32:
        need(4);
        pair.number = readLE<int32_t>(pos_);
        pos_ += 4;
        break;
    case ValueKind::Int64:
        need(8);
        pair.number = double(readLE<int64_t>(pos_));
        pos_ += 8;
        break;
    case ValueKind::Bool:
        need(1);
        pair.number = uint8_t(*pos_) != 0 ? 1 : 0;
        pos_ += 1;
        break;
    case ValueKind::Binary: {
        need(1);
        const int n = uint8_t(*pos_);
        ++pos_;
        need(n);
        pair.data = pos_;
        pair.size = n;
        pos_ += n;
        break;
    }
    }
    return true;
}
