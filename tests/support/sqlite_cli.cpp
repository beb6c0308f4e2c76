/*
 * Drives the sqlite3 command-line tool as an independent check on real SQLite files. sqliteCli
 * pipes SQL to it and returns the trimmed output, throwing std::runtime_error with sqlite3's error
 * text on failure. createResultsSchema runs the shipped schema script through it.
 */
#include "tests/support/sqlite_cli.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

QString sqliteCli(const QString& file, const QString& sql) {
    QProcess p;
    // -batch makes sqlite3 read standard input as a script, without interactive prompts.
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    if (!p.waitForStarted())
        throw std::runtime_error("cannot start sqlite3");
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void createResultsSchema(const QString& file) {
    QFile schema(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/results-schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read results-schema.sql");
    // Any failure in the script throws std::runtime_error through sqliteCli.
    sqliteCli(file, QString::fromUtf8(schema.readAll()));
}
