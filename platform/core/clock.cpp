/*
 * Gives SystemClock Qt's local time and a CLOCK_MONOTONIC counter in nanoseconds; systemClock()
 * hands out one shared instance.
 */
#include "platform/core/clock.h"

#include <time.h>

namespace zeq {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::counter() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace zeq
