#pragma once
// An installation root in a temporary folder: <root>/BIN/WIN64/ as the program folder, the results
// file <root>/data/zeq.vastor.dorvinka.db made from the install schema by sqlite3, and the question
// bank's connection settings beside the program pointing at a scratch database.
#include "tests/support/mariadb_env.h"

#include <QString>
#include <QTemporaryDir>
#include <optional>

class InstallRoot {
public:
    InstallRoot();
    QString root() const { return dir_.path() + QStringLiteral("/"); }
    QString programFolder() const { return root() + QStringLiteral("BIN/WIN64/"); }
    QString resultsFile() const { return root() + QStringLiteral("data/zeq.vastor.dorvinka.db"); }
    QString sqlite(const QString& sql) const;
    // Writes the connection settings for env (its database and the program's account).
    void writeConnectionSettings(const MariaDbEnv& env, const QString& password) const;

private:
    QTemporaryDir dir_;
};
