#pragma once
// The sqlite3 command-line tool as the tests' oracle on real SQLite files.
#include <QString>

// Runs `sqlite3 -batch <file>` with the SQL on standard input and returns its standard output,
// trimmed. Throws std::runtime_error with sqlite3's error text when it fails.
QString sqliteCli(const QString& file, const QString& sql);

// Creates the results file's tables in `file` from data/sql/results-schema.sql.
void createResultsSchema(const QString& file);
