#pragma once
// The pseudo-random generator whose sequence the test generation depends on: a 32-bit linear
// congruential generator. Its exact sequence matters (a fixed seed must reproduce a test), so it is
// written out here instead of taken from a library.
#include <QtGlobal>

namespace zeq {

class PlatformRandom {
public:
    explicit PlatformRandom(quint32 state = 0) : state_(state) {}

    quint32 state() const { return state_; }
    void setState(quint32 state) { state_ = state; }

    // One step: S := (S * 134775813 + 1) mod 2^32.
    void step() { state_ = state_ * 134775813u + 1u; }

    // One step, then (S * n) div 2^32 with the new S as an unsigned 64-bit product: 0 .. n-1.
    // For n <= 0 the step is made and 0 is returned.
    qint32 random(qint32 n);

    // Seeds from a 64-bit value: S := (low 32 bits) XOR (high 32 bits). A 32-bit signed value is
    // sign-extended first, so -2 gives 0xFFFFFFFE XOR 0xFFFFFFFF = 1.
    void setSeed64(qint64 value);

    // Mixes a 64-bit counter into the state: r := random(2147483647) from the current state, then
    // the seed is set from counter XOR (r << 32), so S := lo(counter) XOR hi(counter) XOR r.
    void randomize(qint64 counter);

private:
    quint32 state_;
};

} // namespace zeq
