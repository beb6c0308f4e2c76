#include "trainer/random_stir.h"

namespace zeq {

namespace {
// 32-bit signed addition that wraps instead of overflowing.
qint32 wrapAdd(qint32 a, qint32 b) {
    return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(b));
}
} // namespace

qint32 stirRandomStartByTimer(qint32 randomStart, qint32 msecsSinceMidnight) {
    return wrapAdd(randomStart, msecsSinceMidnight) % kRandomStirModulus;
}

qint32 stirRandomStartByMouse(qint32 randomStart, qint32 x, qint32 y) {
    return wrapAdd(wrapAdd(x, randomStart), y) % kRandomStirModulus;
}

} // namespace zeq
