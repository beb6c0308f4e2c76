// links: zeq_platform_core
// Any stored text (and any stored REAL) must read as a day number or as none, never crash; a day
// number read in the years 1 to 9999 has an ISO text that reads back to a day number of the same
// text.
#include "platform/core/day_number.h"

#include <QVariant>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void checkValue(double value) {
    if (!std::isfinite(value))
        __builtin_trap();
    const std::optional<QDateTime> dateTime = zeq::dateTimeFromDayNumber(value);
    if (!dateTime)
        return;
    const QString text = zeq::dayNumberToIsoText(value);
    const std::optional<double> again = zeq::parseDayNumber(QVariant(text));
    if (!again || zeq::dayNumberToIsoText(*again) != text)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<double> value = zeq::parseDayNumber(QVariant(text)))
        checkValue(*value);
    if (size == sizeof(double)) {
        double stored;
        std::memcpy(&stored, data, sizeof stored);
        if (const std::optional<double> value = zeq::parseDayNumber(QVariant(stored));
            value && std::isfinite(*value))
            checkValue(*value);
    }
    return 0;
}
