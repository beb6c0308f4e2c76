#pragma once
// Values an output cannot hold: one error for every writer, naming the file, the shape, what the
// value is (a coordinate, a field) and the value, in place of a cast the language leaves undefined
// or a number that no reader takes back.
#include <QString>
#include <cstdint>

// Whole numbers of 64 bits: |v| below 2^63 (NaN is not).
inline bool gisFitsInt64(double v) {
    return v > -9223372036854775808.0 && v < 9223372036854775808.0;
}
inline bool gisFitsInt32(double v) {
    return v > -2147483649.0 && v < 2147483648.0;
}

// Raises the kit's error "hodnotu nemožno zapísať do súboru PATH: tvar UID, WHAT VALUE je mimo
// rozsahu formátu" (uid 0 or less: no shape named).
[[noreturn]] void GisRaiseValueRange(const QString& path, int64_t uid, const QString& what, double value);
