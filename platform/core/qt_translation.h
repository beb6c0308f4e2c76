#pragma once
// Qt's own texts (standard dialog buttons, the file dialog) in a language chosen by the program,
// not by the system locale.
#include <QCoreApplication>
#include <QString>

namespace zeq {

// Installs Qt's translation "qtbase_<language>" from Qt's translations folder into app (the
// translator lives as long as app). Returns false when that translation is not installed.
bool installQtTranslation(QCoreApplication& app, const QString& language);

} // namespace zeq
