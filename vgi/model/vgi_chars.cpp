/*
 * Tests single characters by code unit against ASCII letter and digit ranges or an 8-bit set, so
 * accented letters never match.
 */
#include "vgi/model/vgi_chars.h"

namespace vgi {

bool CharInSet(QChar C, const TCharSet8& testSet) {
    // The range check comes first because std::bitset::test throws for a position above 255.
    return C.unicode() <= 255 && testSet.test(C.unicode());
}

bool CharIsAlpha(QChar C) {
    const char16_t c = C.unicode();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool CharIsDigit(QChar C) {
    return C.unicode() >= '0' && C.unicode() <= '9';
}

bool CharIsAlphaNum(QChar C) {
    return CharIsAlpha(C) || CharIsDigit(C);
}

bool isDigit(QChar rc) {
    return CharIsDigit(rc);
}

} // namespace vgi
