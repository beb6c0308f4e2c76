// The plain decimal reader against std::from_chars: the same end and the same bits of the value,
// over bytes and UTF-16, digit runs on both sides of eight bytes and texts that must fail.
#include "giskit/gis_plain_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <optional>
#include <random>
#include <string>

namespace {

// The value 0 of end can mean "no value" because any accepted text holds at least one digit.
struct Expected {
    size_t end = 0; // 0: no value
    double value = 0;
};

// The form read independently: "-"? digits (sep digits)?, at most 19 digits whose integer is at
// most 2^53, its value as std::from_chars reads it.
Expected reference(const std::string& t, bool comma) {
    // i skips an optional leading minus; start lets a text with no integer digits, such as ".5" or
    // "-", be rejected.
    size_t i = t.empty() || t[0] != '-' ? 0 : 1;
    const size_t start = i;
    std::string digits;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        digits += t[i++];
    if (i == start)
        return {};
    // The comma counts as a separator only when comma is true: "400000,50" otherwise reads as
    // 400000 with end 6. A separator needs a digit after it, so "5." fails, while "1.2.3" reads
    // "1.2".
    if (i < t.size() && (t[i] == '.' || (comma && t[i] == ','))) {
        const size_t f = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            digits += t[i++];
        if (i == f)
            return {};
    }
    // Integer and fraction digits count together: "12345678901234567890" has 20 and fails.
    // Checking the count first keeps std::stoull in range. The 2^53 bound accepts 9007199254740992
    // and rejects 9007199254740993.
    if (digits.size() > 19 || std::stoull(digits) > (1ull << 53))
        return {};
    // std::from_chars takes only '.', so a comma separator is rewritten before the reference value
    // is read.
    std::string text = t.substr(0, i);
    for (char& c : text)
        if (c == ',')
            c = '.';
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    return {i, v};
}

template <typename Ch> void expectAsReference(const std::string& t, bool comma) {
    SCOPED_TRACE("text \"" + t + "\" comma " + std::to_string(comma) + " width " +
                 std::to_string(sizeof(Ch)));
    const std::basic_string<Ch> s(t.begin(), t.end());
    // A starting value the reader would not produce, so a success that leaves v unwritten fails
    // the bit comparison.
    double v = 12345;
    const Ch* end = gisReadPlainDecimal(s.data(), s.data() + s.size(), comma, v);
    const Expected want = reference(t, comma);
    if (want.end == 0) {
        EXPECT_EQ(end, nullptr);
        return;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(size_t(end - s.data()), want.end);
    // Bits are compared rather than values so "-0" must give negative zero, not +0.
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(want.value)) << v << " " << want.value;
}

void expectBoth(const std::string& t) {
    for (const bool comma : {false, true}) {
        expectAsReference<char>(t, comma);
        expectAsReference<char16_t>(t, comma);
    }
}

TEST(PlainDecimal, ReadsAsFromChars) {
    const char* const cases[] = {
        "",
        "-",
        ".",
        "-.5",
        "5.",
        "0",
        "-0",
        "-0.00",
        "007",
        "1",
        "12345678",
        "123456789",
        "1234567",
        "400020.00",
        "1200000.00",
        "-400001.50",
        "400000,50",
        "1,5 x",
        "99999999.99999999",
        "12345678.1234567x",
        "9007199254740992",
        "9007199254740993",
        "900719925474099.3",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000001",
        "0.00000000000000000001",
        "1.2.3",
        "1e5",
        "12x",
        "123456789012",
        "00000000000000000001",
        "1234567\xff",
        "\xb1"
        "23",
        "/0",
        ":0",
        "12345678/",
        "1234567:",
        "12 34",
        "8-1",
    };
    for (const char* c : cases)
        expectBoth(c);
}

TEST(PlainDecimal, ReadsRandomTextsAsFromChars) {
    std::mt19937 random(20261216);
    // Digits are repeated so they dominate the draws; sizeof minus 1 leaves out the terminating
    // NUL.
    const char alphabet[] = "0123456789012345678901234567890123456789.,-/:x \xff";
    for (int i = 0; i < 20000; ++i) {
        std::string t(random() % 28, ' ');
        for (char& c : t)
            c = alphabet[random() % (sizeof alphabet - 1)];
        expectBoth(t);
    }
}

} // namespace
