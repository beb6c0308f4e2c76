#include "platform/core/format_settings.h"

#include <QLocale>

namespace zeq {

void FormatSettings::initFromSystemLocale() {
    const QString dp = QLocale::system().decimalPoint();
    decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
}

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

} // namespace zeq
