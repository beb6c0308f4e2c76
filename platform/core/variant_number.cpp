/*
 * Classifies a variant by its stored type alone, never by its content.
 */
#include "platform/core/variant_number.h"

namespace zeq {

bool isNumberVariant(const QVariant& v, BoolIsNumber bools) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::Bool:
        return bools == BoolIsNumber::Yes;
    default:
        // Every other type, including a string holding digits, is not a number.
        return false;
    }
}

} // namespace zeq
