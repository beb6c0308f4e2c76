#include "data_module_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

InstallRoot::InstallRoot() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QDir().mkpath(programFolder());
    QDir().mkpath(root() + QStringLiteral("data"));
    QFile schema(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/results-schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read results-schema.sql");
    sqlite(QString::fromUtf8(schema.readAll()));
}

QString InstallRoot::sqlite(const QString& sql) const {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), resultsFile()});
    if (!p.waitForStarted())
        throw std::runtime_error("cannot start sqlite3");
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void InstallRoot::writeConnectionSettings(const MariaDbEnv& env, const QString& password) const {
    QFile f(programFolder() + QStringLiteral("zeq.vastor.dorvinka.conn.ini"));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the connection settings");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(QStringLiteral(
                "[vastor]\nServer=%1\nPort=%2\nDatabase=%3\nUser_Name=%4\nPassword=%5\nCharacterSet=utf8\n"
                "UseSSL=False\n")
                .arg(env.host)
                .arg(env.port)
                .arg(env.database, env.accountUser(), password)
                .toUtf8());
}
