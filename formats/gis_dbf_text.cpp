/*
 * Formats numbers as right-aligned fixed-width DBF cell text and measures the widths they need.
 * realText is the one formatter for reals: std::to_chars in fixed form for finite values, snprintf
 * for NaN and infinities. The range types keep only extreme values, so a column's width is found
 * once before putInteger and putReal fill each cell.
 */
#include "formats/gis_dbf_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gisdbf {

namespace {

// Room for any double with the decimals a DBF column can have (at most 254 characters wide).
constexpr size_t kRealRoom = 309 + 2 + 255;

// v as "%.*f" gives it; the length. Non-finite values take printf's own words ("-nan" among them).
int realText(char (&buf)[kRealRoom], double v, int decimals) {
    if (!std::isfinite(v))
        return std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // A to_chars failure reports the whole buffer size, which is wider than any DBF column, so
    // putReal refuses the value.
    return r.ec == std::errc() ? int(r.ptr - buf) : int(sizeof buf);
}

} // namespace

int integerWidth(int64_t v) {
    // Counted on the magnitude as unsigned, so that the smallest int64 has one too.
    uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    int digits = 1;
    while (m >= 10) {
        m /= 10;
        ++digits;
    }
    // Example: -120 has three digits plus the sign, giving 4; 0 gives 1.
    return digits + (v < 0 ? 1 : 0);
}

int realWidth(double v, int decimals) {
    char buf[kRealRoom];
    return realText(buf, v, decimals);
}

void RealRange::add(double v) {
    if (!std::isfinite(v)) {
        // Width of printf's spelling: 3 for nan or inf, 4 for -inf. Only the widest one seen is
        // kept.
        const int n = std::isnan(v) ? 3 : v < 0 ? 4 : 3;
        nonFinite = n > nonFinite ? n : nonFinite;
    } else if (std::signbit(v)) {
        if (!anyNegative || v < widestNegative)
            widestNegative = v;
        anyNegative = true;
    } else {
        if (!anyPositive || v > widestPositive)
            widestPositive = v;
        anyPositive = true;
    }
}

int RealRange::width(int decimals) const {
    // -1 survives only when no value of any kind was added.
    int w = nonFinite > 0 ? nonFinite : -1;
    if (anyPositive) {
        const int n = realWidth(widestPositive, decimals);
        w = n > w ? n : w;
    }
    if (anyNegative) {
        const int n = realWidth(widestNegative, decimals);
        w = n > w ? n : w;
    }
    return w;
}

int IntegerRange::width() const {
    if (!any)
        return -1;
    const int a = integerWidth(min), b = integerWidth(max);
    return a > b ? a : b;
}

bool putInteger(char* out, int width, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int n = int(r.ptr - buf);
    if (n > width)
        return false;
    // Example: width 6 and v -42 give n 3, so three spaces are written and then "-42".
    std::memset(out, ' ', size_t(width - n));
    std::memcpy(out + (width - n), buf, size_t(n));
    return true;
}

bool putReal(char* out, int width, double v, int decimals) {
    char buf[kRealRoom];
    const int n = realText(buf, v, decimals);
    if (n > width)
        return false;
    std::memset(out, ' ', size_t(width - n));
    std::memcpy(out + (width - n), buf, size_t(n));
    return true;
}

size_t fitBytes(const char* text, size_t n, size_t width, bool utf8) {
    if (n <= width)
        return n;
    // In UTF-8 the cut moves back over continuation bytes (10xxxxxx) found at text[cut]. A
    // multi-byte character that starts before the cut is therefore dropped whole. text[cut] is
    // readable because n > width.
    size_t cut = width;
    if (utf8)
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut;
    return cut;
}

} // namespace gisdbf
