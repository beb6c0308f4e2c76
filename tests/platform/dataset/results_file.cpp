#include "results_file.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

ResultsFile::ResultsFile() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    path_ = dir_.filePath(QStringLiteral("zeq.vastor.dorvinka.db"));
    QFile schema(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/results-schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read results-schema.sql");
    sqlite(QString::fromUtf8(schema.readAll()));
}

QString ResultsFile::sqlite(const QString& sql) const {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path_});
    if (!p.waitForStarted())
        throw std::runtime_error("cannot start sqlite3");
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
