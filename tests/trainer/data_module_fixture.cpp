/*
 * Builds the temporary installation the trainer tests run in. The constructor lays out the program
 * and data folders and creates the results file. sqlite sends statements to that file, and
 * writeConnectionSettings puts the bank's connection file beside the program.
 */
#include "data_module_fixture.h"

#include "tests/support/sqlite_cli.h"
#include <QDir>
#include <QFile>
#include <stdexcept>

InstallRoot::InstallRoot() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    // The data folder is made before the results schema is created, so the results file has a
    // folder to go in.
    QDir().mkpath(programFolder());
    QDir().mkpath(root() + QStringLiteral("data"));
    createResultsSchema(resultsFile());
}

QString InstallRoot::sqlite(const QString& sql) const {
    return sqliteCli(resultsFile(), sql);
}

void InstallRoot::writeConnectionSettings(const MariaDbEnv& env, const QString& password) const {
    QFile f(programFolder() + QStringLiteral("zeq.vastor.dorvinka.conn.ini"));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the connection settings");
    // Owner-only permissions are set while the file is still empty, before the password is
    // written.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The three-string arg fills %3, %4 and %5 in one pass, so a password that contains "%4" is
    // not substituted again.
    f.write(QStringLiteral(
                "[vastor]\nServer=%1\nPort=%2\nDatabase=%3\nUser_Name=%4\nPassword=%5\nCharacterSet=utf8\n"
                "UseSSL=False\n")
                .arg(env.host)
                .arg(env.port)
                .arg(env.database, env.accountUser(), password)
                .toUtf8());
}
