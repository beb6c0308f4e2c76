#include "platform/core/qt_translation.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace zeq {
namespace {

// Qt 6 looks up the standard buttons' texts ("&Yes", "&No", "Cancel" ...) under the context
// QPlatformTheme; translations made for earlier Qt versions keep them under QDialogButtonBox.
class QtBaseTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, sourceText, disambiguation, n);
        if (t.isEmpty() && context && std::strcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return t;
    }
};

} // namespace

bool installQtTranslation(QCoreApplication& app, const QString& language) {
    auto* translator = new QtBaseTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace zeq
