#pragma once
// The common plain decimal ("-12", "-12.345") read exactly without a general number parser.
#include <cstdint>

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
    int count = 0;
    const auto readDigits = [&](const Ch* p) {
        for (; p < e && uint32_t(*p) - '0' < 10; ++p) {
            if (++count > kMaxDigits)
                return static_cast<const Ch*>(nullptr);
            digits = digits * 10 + (uint32_t(*p) - '0');
        }
        return p;
    };
    const Ch* p = readDigits(b);
    if (!p || p == b)
        return nullptr;
    int decimals = 0;
    if (p < e && (*p == Ch('.') || (comma && *p == Ch(',')))) {
        const Ch* f = p + 1;
        p = readDigits(f);
        if (!p || p == f)
            return nullptr;
        decimals = int(p - f);
    }
    if (digits > (uint64_t(1) << 53))
        return nullptr;
    const double v = decimals == 0 ? double(digits) : double(digits) / kExactPow10[decimals];
    out = negative ? -v : v;
    return p;
}
