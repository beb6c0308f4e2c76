/*
 * Creates the results database in a fresh temporary folder and passes SQL to it through the
 * sqlite3 command-line tool.
 */
#include "results_file.h"

#include "tests/support/sqlite_cli.h"

#include <stdexcept>

ResultsFile::ResultsFile() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    path_ = dir_.filePath(QStringLiteral("zeq.vastor.dorvinka.db"));
    createResultsSchema(path_);
}

QString ResultsFile::sqlite(const QString& sql) const {
    return sqliteCli(path_, sql);
}
