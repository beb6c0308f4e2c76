/*
 * Draws numbers from, seeds and remixes the state of the linear congruential generator.
 */
#include "platform/core/platform_random.h"

namespace zeq {

qint32 PlatformRandom::random(qint32 n) {
    step();
    if (n <= 0)
        return 0;
    // The new state, read as a fraction of 2^32, scales n: a state of 0x80000000 with n = 10 gives
    // 5.
    return static_cast<qint32>((quint64(state_) * quint64(quint32(n))) >> 32);
}

void PlatformRandom::setSeed64(qint64 value) {
    const quint64 v = static_cast<quint64>(value);
    state_ = static_cast<quint32>(v) ^ static_cast<quint32>(v >> 32);
}

void PlatformRandom::randomize(qint64 counter) {
    const quint64 r = static_cast<quint64>(random(2147483647));
    setSeed64(static_cast<qint64>(static_cast<quint64>(counter) ^ (r << 32)));
}

} // namespace zeq
