/*
 * Supports tests that need a MariaDB server. fromEnvironment reads the connection details from
 * ZEQ_TEST_MARIADB_* variables. adminQuery and adminScript pipe SQL into the mariadb client as the
 * socket-authenticated administrator. scratchDatabase combines these to rebuild a database for
 * each test. The program's own account name and password are read from an INI connection file.
 */
#include "tests/support/mariadb_env.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <stdexcept>

std::optional<MariaDbEnv> MariaDbEnv::fromEnvironment() {
    const QString port = qEnvironmentVariable("ZEQ_TEST_MARIADB_PORT");
    // Without a port the server is taken to be absent; ZEQ_REQUIRE_MARIADB turns this into a
    // skipped test.
    if (port.isEmpty())
        return std::nullopt;
    MariaDbEnv env;
    env.host = QStringLiteral("127.0.0.1");
    env.port = port.toInt();
    // The database falls back to "zeq" when the variable is unset.
    env.database = qEnvironmentVariable("ZEQ_TEST_MARIADB_DATABASE", QStringLiteral("zeq"));
    env.socket = qEnvironmentVariable("ZEQ_TEST_MARIADB_SOCKET");
    env.adminUser = qEnvironmentVariable("ZEQ_TEST_MARIADB_ADMIN");
    env.connFile = qEnvironmentVariable("ZEQ_TEST_MARIADB_CONN_FILE");
    return env;
}

static QStringList adminArgs(const MariaDbEnv& env) {
    // --no-defaults stops option files from adding settings, and utf8mb4 matches the UTF-8 bytes
    // runClient sends. The database comes last as the positional argument.
    return {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + env.socket,
            QStringLiteral("--user=") + env.adminUser, QStringLiteral("--default-character-set=utf8mb4"),
            env.database};
}

static QString runClient(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForStarted())
        throw std::runtime_error("cannot start the mariadb client");
    // Closing the write channel gives the client end-of-input, so it runs the SQL and exits. A
    // non-zero exit throws the client's error text.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString MariaDbEnv::adminQuery(const QString& sql) const {
    QStringList args = adminArgs(*this);
    // -N drops column headers and -B gives tab-separated rows, so a single-value query returns
    // just that value.
    args << QStringLiteral("-N") << QStringLiteral("-B");
    return runClient(args, sql.toUtf8());
}

void MariaDbEnv::adminScript(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    runClient(adminArgs(*this), f.readAll());
}

MariaDbEnv MariaDbEnv::scratchDatabase(const QString& name, bool loadDemoBank) const {
    // The name is pasted into SQL between backticks, so only letters, digits and underscores are
    // allowed.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(name).hasMatch())
        throw std::runtime_error("scratch database names are plain identifiers");
    MariaDbEnv env = *this;
    env.database = name;
    MariaDbEnv server = *this;
    // The client connects to `mysql` because `name` is dropped and recreated and may not exist
    // yet.
    server.database = QStringLiteral("mysql");
    server.adminQuery(
        QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4 "
                       "COLLATE utf8mb4_general_ci;")
            .arg(name));
    // The schema runs first so that the demo bank has its table to load into.
    env.adminScript(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/zeqotazky2022.sql"));
    if (loadDemoBank)
        env.adminScript(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/demo-bank.sql"));
    // The program's account gets only SELECT and UPDATE on this one table, as the account
    // connecting from 127.0.0.1.
    server.adminQuery(QStringLiteral("GRANT SELECT, UPDATE ON `%1`.`zeqotazky2022` TO '%2'@'127.0.0.1';")
                          .arg(name, accountUser()));
    return env;
}

static QString connValue(const QString& file, const char* key) {
    QSettings s(file, QSettings::IniFormat);
    // Keys are read from the INI group "vastor"; a missing key gives an empty string.
    return s.value(QStringLiteral("vastor/") + QLatin1String(key)).toString();
}

QString MariaDbEnv::accountUser() const {
    return connValue(connFile, "User_Name");
}
QString MariaDbEnv::accountPassword() const {
    return connValue(connFile, "Password");
}
