#include "platform/widgets/time_display.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zeq {

TimeDisplay::TimeDisplay(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setMilliseconds(0);
}

QString TimeDisplay::formatDuration(qint64 ms) {
    // Divide before taking the magnitude: the most negative value has no positive counterpart.
    const qint64 seconds = ms < 0 ? -(ms / 1000) : ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint64 TimeDisplay::daysToMilliseconds(double days) {
    if (!std::isfinite(days))
        return 0;
    // Values stored in a results file can be anything; keep the rounding inside qint64's range.
    const double ms = days * 86400000.0;
    constexpr double limit = 9.2e18;
    if (ms >= limit)
        return std::numeric_limits<qint64>::max();
    if (ms <= -limit)
        return std::numeric_limits<qint64>::min();
    return std::llround(ms);
}

void TimeDisplay::setMilliseconds(qint64 ms) {
    ms_ = ms;
    QLineEdit::setText(formatDuration(ms));
}

void TimeDisplay::setDays(double days) {
    setMilliseconds(daysToMilliseconds(days));
}

void TimeDisplay::clear() {
    setMilliseconds(0);
}

} // namespace zeq
