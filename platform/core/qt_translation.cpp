#include "platform/core/qt_translation.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace zeq {
namespace {

struct OwnText {
    const char* context;
    const char* source;
    const char16_t* slovak;
};

// Texts of Qt's that Debian's Slovak catalogue lacks: the kinds of entries the file dialog lists
// in its type column.
const OwnText ownSlovak[] = {
    {"QAbstractFileIconProvider", "Folder", u"Priečinok"},
    {"QAbstractFileIconProvider", "File Folder", u"Priečinok"},
    {"QAbstractFileIconProvider", "Drive", u"Jednotka"},
    {"QAbstractFileIconProvider", "Shortcut", u"Odkaz"},
    {"QAbstractFileIconProvider", "Alias", u"Odkaz"},
    {"QAbstractFileIconProvider", "Unknown", u"Neznámy"},
};

QString ownTranslation(const char* context, const char* sourceText) {
    if (!context || !sourceText)
        return {};
    for (const OwnText& t : ownSlovak)
        if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
            return QString::fromUtf16(t.slovak);
    return {};
}

// Qt 6 looks up the standard buttons' texts ("&Yes", "&No", "Cancel" ...) under the context
// QPlatformTheme; translations made for earlier Qt versions keep them under QDialogButtonBox.
// What the catalogue lacks altogether comes from the program's own Slovak texts.
class QtBaseTranslator : public QTranslator {
public:
    QtBaseTranslator(QObject* parent, bool slovak) : QTranslator(parent), slovak_(slovak) {}
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, sourceText, disambiguation, n);
        if (t.isEmpty() && context && std::strcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        if (t.isEmpty() && slovak_)
            t = ownTranslation(context, sourceText);
        return t;
    }
    // Asked for texts even where the catalogue has none of a context.
    bool isEmpty() const override { return false; }

private:
    bool slovak_;
};

} // namespace

bool installQtTranslation(QCoreApplication& app, const QString& language) {
    auto* translator = new QtBaseTranslator(&app, language == QLatin1String("sk"));
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace zeq
