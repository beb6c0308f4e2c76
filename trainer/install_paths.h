#pragma once
// The installation's folders, found from the program folder P (the running program's folder with a
// trailing "/"). The standard layout runs the program from <root>/BIN/WIN64/; each path keeps its
// own rule, so other layouts give different roots.
#include <QString>

namespace zeq {

// The running program's folder with a trailing "/".
QString programFolder();

// addslash(the first Length(P) - 11 characters of P) + addslash("help") + "zeqvastor.chm".
QString helpFilePath(const QString& P);
// P cut before the first "BIN/WIN64" (found without regard to ASCII case), or P itself.
QString resultsRoot(const QString& P);
// resultsRoot(P) + "data/zeq.vastor.dorvinka.db".
QString resultsDatabasePath(const QString& P);
// P + "lib.mariadb/libmariadb.so": computed and kept; the Qt MySQL driver loads the system's client.
QString clientLibraryPath(const QString& P);
// P + "zeq.vastor.dorvinka.conn.ini": the question bank's connection settings (mode 0600).
QString connectionSettingsPath(const QString& P);

} // namespace zeq
