/*
 * Expands folder prefixes in braces through a mapping the caller passes in, makes a path absolute
 * against the current directory while keeping its trailing "/", and cuts a download address down
 * to its last component and checks that it names one file. The functions share no state; only
 * expandPrefixes uses the two local helpers.
 */
#include "updater/update_paths.h"

#include <QDir>

namespace zeq::updater {
namespace {

// After this many replacements folderFor is no longer called and any remaining braces stay as they
// are.
constexpr int kMaxReplacements = 64;

// Only ASCII a to z change, so "tmp" becomes "TMP" whatever the locale.
QString asciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

} // namespace

QString expandPrefixes(QString path, const std::function<QString(const QString& name)>& folderFor) {
    qsizetype open = -1;
    int replacements = 0;
    qsizetype i = 0;
    while (i < path.size()) {
        const QChar c = path[i];
        if (open < 0) {
            if (c == u'{')
                open = i;
            ++i;
            continue;
        }
        if (c != u'}') {
            ++i;
            continue;
        }
        // Example: "{tmp}/x" with "TMP" mapped to "/t/": at i = 4 the name is "TMP", the folder
        // loses its "/", path becomes "/t/x" and i goes back to 0, so the inserted text is scanned
        // again.
        const QString name = asciiUpper(path.mid(open + 1, i - open - 1));
        QString folder = replacements < kMaxReplacements ? folderFor(name) : QString();
        // An unknown name leaves the braces in place and scanning goes on after the "}".
        if (folder.isEmpty()) {
            open = -1;
            ++i;
            continue;
        }
        if (folder.endsWith(u'/'))
            folder.chop(1);
        path.replace(open, i - open + 1, folder);
        ++replacements;
        i = open;
        open = -1;
    }
    return path;
}

QString makeAbsolute(const QString& path) {
    if (path.isEmpty())
        return path;
    const QString abs = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    QString clean = QDir::cleanPath(abs);
    // cleanPath drops a trailing "/"; it is put back so a folder path still ends in one.
    if (path.endsWith(u'/') && !clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

QString fileNameFromURL(const QString& url) {
    QString name = url;
    name.remove(0, name.lastIndexOf(u'/') + 1);
    name.remove(0, name.lastIndexOf(u'\\') + 1);
    name.remove(0, name.lastIndexOf(u'?') + 1);
    return name;
}

bool isUsableFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace zeq::updater
