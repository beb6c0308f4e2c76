#include "platform/widgets/time_display.h"

#include <cmath>
#include <cstdlib>

namespace zeq {

TimeDisplay::TimeDisplay(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setMilliseconds(0);
}

QString TimeDisplay::formatDuration(qint64 ms) {
    const qint64 seconds = (ms < 0 ? -ms : ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint64 TimeDisplay::daysToMilliseconds(double days) {
    if (!std::isfinite(days))
        return 0;
    return std::llround(days * 86400000.0);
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
