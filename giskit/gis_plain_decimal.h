#pragma once
// The common plain decimal ("-12", "-12.345") read exactly without a general number parser.
#include <cstddef>
#include <cstdint>

namespace gis_plain_decimal_detail {

// Reads the digits at p into digits (digits * 10 + digit each, wrapping past 64 bits) and returns
// where they end.
template <typename Ch>
[[gnu::always_inline]] inline const Ch* readDigits(const Ch* p, const Ch* e, uint64_t& digits) {
    for (; p < e; ++p) {
        const uint32_t d = uint32_t(*p) - '0';
        if (d >= 10)
            break;
        digits = digits * 10 + d;
    }
    return p;
}

} // namespace gis_plain_decimal_detail

// Reads "-"? digits (separator digits)? beginning at b, the separator being "." (or also "," when
// comma), and returns where the form ends, with its value in out; nullptr when b begins no such
// form, a separator has no digit after it, or the form has more than 19 digits or an integer of
// its digits above 2^53. Within those limits the integer of the digits and the power of ten are
// both exact doubles, so their one division rounds correctly: the value std::from_chars gives.
// A caller takes the value only when what follows the form may end the number.
template <typename Ch> const Ch* gisReadPlainDecimal(const Ch* b, const Ch* e, bool comma, double& out) {
    static constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr int kMaxDigits = 19; // their integer fits 64 bits
    const bool negative = b < e && *b == Ch('-');
    if (negative)
        ++b;
    uint64_t digits = 0;
    const Ch* p = gis_plain_decimal_detail::readDigits(b, e, digits);
    if (p == b)
        return nullptr;
    std::ptrdiff_t decimals = 0;
    if (p < e && (*p == Ch('.') || (comma && *p == Ch(',')))) {
        const Ch* f = p + 1;
        p = gis_plain_decimal_detail::readDigits(f, e, digits);
        if (p == f)
            return nullptr;
        decimals = p - f;
    }
    // More digits than kMaxDigits may have wrapped their integer: no value is taken then.
    if ((p - b) - (decimals > 0 ? 1 : 0) > kMaxDigits || digits > (uint64_t(1) << 53))
        return nullptr;
    const double v = decimals == 0 ? double(digits) : double(digits) / kExactPow10[decimals];
    out = negative ? -v : v;
    return p;
}
