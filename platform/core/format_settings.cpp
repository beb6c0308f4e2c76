#include "platform/core/format_settings.h"

#include "platform/core/qt_system_locale.h"

#include <QLocale>

namespace zeq {

void FormatSettings::initFromSystemLocale() {
    // Read from the environment rather than QLocale::system(): the program makes Qt's system
    // locale Slovak for Qt's own widgets, and Qt reads the system locale only once.
    const QString dp = QLocale(systemNumericLocaleName()).decimalPoint();
    decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
}

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

} // namespace zeq
