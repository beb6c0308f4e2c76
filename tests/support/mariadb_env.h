#pragma once
// The private MariaDB server that scripts/test starts for the tests. Tests that need it call
// MariaDbEnv::require(), which skips the test with a clear message outside that script.
#include <QString>
#include <QStringList>
#include <optional>

struct MariaDbEnv {
    QString host;      // 127.0.0.1
    int port = 0;      // the free port the script chose
    QString database;  // the question-bank database
    QString socket;    // the server's socket, for the administrator account
    QString adminUser; // socket-authenticated administrator (fixtures, oracles)
    QString connFile;  // the program's connection settings file (least-privilege account)

    // Empty when the tests run outside scripts/test.
    static std::optional<MariaDbEnv> fromEnvironment();

    // Runs the `mariadb` command-line client as administrator with -N -B -e <sql> and returns
    // its standard output, trimmed. Throws std::runtime_error with the client's error text.
    QString adminQuery(const QString& sql) const;
    // Runs an SQL script file through the client as administrator (in `database`).
    void adminScript(const QString& path) const;

    // Tests run in parallel against one server, so each test that changes the bank works in a
    // database of its own: this (re)creates `name` with an empty zeqotazky2022, optionally loads the
    // demo bank, grants the program's account SELECT and UPDATE on it, and returns a copy of this
    // environment pointing at it.
    MariaDbEnv scratchDatabase(const QString& name, bool loadDemoBank) const;

    // The program's account and password, from the connection settings file.
    QString accountUser() const;
    QString accountPassword() const;
};

#define ZEQ_REQUIRE_MARIADB(var)                                                                             \
    auto var##_opt = MariaDbEnv::fromEnvironment();                                                          \
    if (!var##_opt)                                                                                          \
        GTEST_SKIP() << "no MariaDB server: run the tests through scripts/test";                             \
    const MariaDbEnv& var = *var##_opt
