#pragma once
// The clocks the exam trainer reads: local date-time (test start and end, answer times, the random
// stirring) and a monotonic 64-bit counter (seeding a test). Code takes a Clock& so tests can fix
// both; the program uses systemClock().
#include <QDateTime>

namespace zeq {

class Clock {
public:
    virtual ~Clock() = default;
    // Current local date-time.
    virtual QDateTime now() const = 0;
    // Monotonic counter in nanoseconds since an arbitrary start; never goes back.
    virtual qint64 counter() const = 0;
    // Milliseconds since local midnight of now(): 0 .. 86,399,999.
    qint32 msecsSinceMidnight() const { return now().time().msecsSinceStartOfDay(); }
};

// Local time from the system, counter from CLOCK_MONOTONIC.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 counter() const override;
};

// The program's clock (created on first use).
Clock& systemClock();

// A clock that stands still until told to move: for tests.
class FakeClock final : public Clock {
public:
    FakeClock() : now_(QDate(2024, 1, 15), QTime(10, 0)) {}
    FakeClock(QDateTime now, qint64 counter) : now_(std::move(now)), counter_(counter) {}

    QDateTime now() const override { return now_; }
    qint64 counter() const override { return counter_; }

    void setNow(const QDateTime& now) { now_ = now; }
    void setCounter(qint64 counter) { counter_ = counter; }
    // Moves both the local time and the counter forward by ms milliseconds.
    void advance(qint64 ms) {
        now_ = now_.addMSecs(ms);
        counter_ += ms * 1000000;
    }

private:
    QDateTime now_;
    qint64 counter_ = 0;
};

} // namespace zeq
