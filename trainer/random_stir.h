#pragma once
// Stirring of the data module's entropy value RandomStart while the program is idle: by the main
// window's 500 ms timer and by mouse moves over the main and the test window. The arithmetic is
// 32-bit signed with wrap-around, the remainder taking the sign of the dividend, so a negative
// mouse sum (pointer left of or above the window while a button is held) stays negative.
#include <QtGlobal>

namespace zeq {

// 2^30 - 1.
inline constexpr qint32 kRandomStirModulus = 1073741823;

// RandomStart := (RandomStart + t) mod 1,073,741,823; t = local milliseconds since midnight.
qint32 stirRandomStartByTimer(qint32 randomStart, qint32 msecsSinceMidnight);

// RandomStart := (X + RandomStart + Y) mod 1,073,741,823; X, Y in the window's client area.
qint32 stirRandomStartByMouse(qint32 randomStart, qint32 x, qint32 y);

} // namespace zeq
