#pragma once
// ASCII character classes of the VGI and DXF code: letters are the 52 ASCII letters and digits
// the ten ASCII digits; no other character (accented letters included) belongs to either.
#include <QChar>
#include <bitset>

namespace vgi {

// A set of 8-bit character codes.
using TCharSet8 = std::bitset<256>;

// False for a code above 255, else membership of the code in testSet.
bool CharInSet(QChar C, const TCharSet8& testSet);
bool CharIsAlpha(QChar C);
bool CharIsDigit(QChar C);
bool CharIsAlphaNum(QChar C);

// The digit test of the main VGI module.
bool isDigit(QChar rc);

} // namespace vgi
