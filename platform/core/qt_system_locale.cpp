/*
 * Points Qt's system locale at a chosen name by briefly rewriting LC_ALL and LANGUAGE around the
 * first QLocale::system() call. It also reports which numeric locale name the environment selects.
 */
#include "platform/core/qt_system_locale.h"

#include <QLocale>
#include <QtGlobal>
#include <optional>

namespace zeq {
namespace {

std::optional<QByteArray> environmentValue(const char* name) {
    // An unset variable and one set to an empty value are kept apart, so restoring gives back
    // exactly the state found.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreEnvironmentValue(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

bool setQtSystemLocale(const QByteArray& name) {
    const auto all = environmentValue("LC_ALL");
    const auto language = environmentValue("LANGUAGE");
    qputenv("LC_ALL", name);
    // Qt lets the first entry of LANGUAGE override the language of LC_ALL.
    qunsetenv("LANGUAGE");
    const QLocale system = QLocale::system(); // Qt reads and keeps the variables now
    restoreEnvironmentValue("LC_ALL", all);
    restoreEnvironmentValue("LANGUAGE", language);
    // Only the language is compared, so a different territory or encoding in name still counts.
    return system.language() == QLocale(QString::fromLatin1(name)).language();
}

QString systemNumericLocaleName() {
    // The first non-empty variable wins; an empty one is passed over as if unset.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

} // namespace zeq
