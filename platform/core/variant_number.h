#pragma once
// Whether a variant holds a number: one of the integer kinds from 16 to 64 bits, float or double,
// null or not (a null integer field is still a number column). Text is never a number, whatever
// it reads; a bool is one only where the caller counts it (the dataset compares it as 0 or 1, the
// grid filters it as text, the sheet writes it as a boolean cell).
#include <QVariant>

namespace zeq {

enum class BoolIsNumber { No, Yes };

bool isNumberVariant(const QVariant& v, BoolIsNumber bools);

} // namespace zeq
