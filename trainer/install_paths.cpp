/*
 * Derives installation paths from the program folder P by string operations alone, without looking
 * at the file system.
 */
#include "trainer/install_paths.h"

#include "trainer/vastor_utility.h"
#include "utility/zeq_utility_string.h"

#include <QCoreApplication>

namespace zeq {
namespace {

// Upper case for ASCII letters only, so that positions stay where they are.
QString asciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}

} // namespace

QString programFolder() {
    return addslash(QCoreApplication::applicationDirPath());
}

QString helpFilePath(const QString& P) {
    return addslash(txtVyberCast(P, 1, int(P.size()) - 11)) + addslash(QStringLiteral("help")) +
           QStringLiteral("zeqvastor.chm");
}

QString resultsRoot(const QString& P) {
    // The search runs on an ASCII-upper-cased copy, which keeps every index equal to P's, so k can
    // cut P itself: "/opt/x/bin/win64/" gives "/opt/x/".
    const qsizetype k = asciiUpper(P).indexOf(QStringLiteral("BIN/WIN64"));
    return k >= 0 ? P.left(k) : P;
}

QString resultsDatabasePath(const QString& P) {
    return resultsRoot(P) + QStringLiteral("data/zeq.vastor.dorvinka.db");
}

QString clientLibraryPath(const QString& P) {
    return P + QStringLiteral("lib.mariadb/libmariadb.so");
}

QString connectionSettingsPath(const QString& P) {
    return P + QStringLiteral("zeq.vastor.dorvinka.conn.ini");
}

} // namespace zeq
