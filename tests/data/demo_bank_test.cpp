// The demo question bank and the schemas load into the real server and the real SQLite, and hold
// the complete and incomplete rows the trainer's counts depend on.
#include "tests/support/mariadb_env.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DemoBank, LoadsIntoMariaDbWithCompleteAndIncompleteRows) {
    ZEQ_REQUIRE_MARIADB(server);
    const MariaDbEnv db = server.scratchDatabase(QStringLiteral("zeq_demo_bank_test"), true);
    // The counts below are taken against the rows the scratch database holds after loading.
    EXPECT_EQ(db.adminQuery("SELECT COUNT(*) FROM zeqotazky2022"), "607");
    // All the rows numbered 1 to 600 must have all four answers filled. The rows above 600 hold
    // the incomplete ones, and only 4 of those have a non-blank correct answer.
    EXPECT_EQ(db.adminQuery("SELECT COUNT(*) FROM zeqotazky2022 WHERE PORCISLO BETWEEN 1 AND 600 AND "
                            "ODPOVED1SPRAVNA<>'' AND ODPOVED2<>'' AND ODPOVED3<>'' AND ODPOVED4<>''"),
              "600");
    // PAD SPACE collation: the blank-only correct answer of 603 equals '' on the server.
    EXPECT_EQ(db.adminQuery("SELECT COUNT(*) FROM zeqotazky2022 WHERE PORCISLO>600 AND ODPOVED1SPRAVNA<>''"),
              "4");
    // An exact match on text with diacritics checks that the characters survive loading.
    EXPECT_EQ(db.adminQuery("SELECT ODPOVED1SPRAVNA FROM zeqotazky2022 WHERE PORCISLO=17"),
              QString::fromUtf8("správna odpoveď k otázke 17"));
}

TEST(DemoBank, AccountMayOnlyReadAndUpdate) {
    ZEQ_REQUIRE_MARIADB(server);
    // Grants are read for the program's account as it connects from 127.0.0.1. The exact SELECT,
    // UPDATE grant on the one table must be present, with no INSERT and no blanket privileges.
    const QString grants =
        server.adminQuery(QStringLiteral("SHOW GRANTS FOR '%1'@'127.0.0.1'").arg(server.accountUser()));
    EXPECT_TRUE(grants.contains("GRANT SELECT, UPDATE ON `zeq`.`zeqotazky2022`")) << grants.toStdString();
    EXPECT_FALSE(grants.contains("INSERT")) << grants.toStdString();
    EXPECT_FALSE(grants.contains("ALL PRIVILEGES")) << grants.toStdString();
}

TEST(ResultsSchema, CreatesBothTablesInSqlite) {
    QTemporaryDir dir;
    const QString file = dir.filePath("r.db");
    QProcess p;
    // The schema file goes to sqlite3 on standard input. A non-zero exit code shows sqlite3's
    // error output.
    p.setStandardInputFile(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/results-schema.sql"));
    p.start("sqlite3", {file});
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QProcess q;
    // Both statements run in one call. The output lists the two tables in name order, then
    // integrity_check's ok, one per line.
    q.start("sqlite3",
            {file, "SELECT name FROM sqlite_master WHERE type='table' AND name IN ('test','vysledky') "
                   "ORDER BY name; PRAGMA integrity_check;"});
    ASSERT_TRUE(q.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(q.readAllStandardOutput()).trimmed(), "test\nvysledky\nok");
}
