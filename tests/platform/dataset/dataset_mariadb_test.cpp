// The dataset layer against the private MariaDB server (scratch database with the demo bank), and
// across the two connections: results rows as master, bank rows as detail.
#include "platform/dataset/dataset.h"
#include "results_file.h"
#include "tests/support/mariadb_env.h"

#include <gtest/gtest.h>

using namespace zeq;

namespace {

// Fills every setting from the environment: host, port, database, and the account's user and
// password. It also sets a connect timeout of 5 seconds and one statement, run when the session
// starts, that sets read-committed isolation.
void connectAsProgram(Connection& c, const MariaDbEnv& env) {
    c.setHostName(env.host);
    c.setPort(env.port);
    c.setDatabaseName(env.database);
    c.setUserName(env.accountUser());
    c.setPassword(env.accountPassword());
    c.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
    c.setInitStatements({QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED")});
}

TEST(MariaDbDataset, BankOpensEditsByKeyAndCountsAgreeWithTheServer) {
    ZEQ_REQUIRE_MARIADB(server);
    const MariaDbEnv env = server.scratchDatabase(QStringLiteral("zeq_dataset_bank"), true);
    Connection conn(QStringLiteral("fdconvastor"), QStringLiteral("QMYSQL"));
    connectAsProgram(conn, env);

    Dataset bank(QStringLiteral("fdpqryzeqotazky"), &conn);
    bank.setSql({QStringLiteral("SELECT * FROM `zeqotazky2022` ")});
    bank.open();
    // adminQuery answers as text, with columns separated by a tab (see the check after the first
    // post), so the count is turned into a string before comparing.
    EXPECT_EQ(QString::number(bank.recordCount()),
              env.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022")));
    EXPECT_EQ(bank.fieldDef(*bank.fieldIndex(QStringLiteral("DATUM"))).kind, FieldKind::Date);
    EXPECT_EQ(bank.fieldDef(*bank.fieldIndex(QStringLiteral("POPIS"))).kind, FieldKind::Memo);
    EXPECT_EQ(bank.fieldDef(*bank.fieldIndex(QStringLiteral("PORCISLO"))).kind, FieldKind::Integer);

    // Stops the test if question 42 is missing, since every later step edits that row.
    ASSERT_TRUE(bank.locate(QStringLiteral("PORCISLO"), 42));
    const QString author =
        bank.field(QStringLiteral("SPRACOVAL")).asString() + QStringLiteral(" jožo@example.sk");
    bank.edit();
    bank.field(QStringLiteral("SPRACOVAL")).setAsString(author);
    bank.field(QStringLiteral("DATUM")).setValue(QDate(2024, 2, 29));
    bank.post();
    EXPECT_EQ(env.adminQuery(QStringLiteral("SELECT SPRACOVAL, DATUM FROM zeqotazky2022 WHERE PORCISLO=42")),
              author + QStringLiteral("\t2024-02-29"));
    // Posting the same value again still finds its row (affected rows count matched rows).
    bank.edit();
    // Sets POCETNOST to the value it already has, so the UPDATE changes no data; the post must
    // still succeed, which it would not if zero changed rows were read as a vanished row.
    bank.field(QStringLiteral("POCETNOST")).setAsInteger(bank.field(QStringLiteral("POCETNOST")).asInteger());
    EXPECT_NO_THROW(bank.post());

    Dataset count(QStringLiteral("fdpqryzeqotazkyPocet"), &conn);
    count.setSql({QStringLiteral("SELECT COUNT(*) AS POCET FROM `zeqotazky2022` "), QStringLiteral("where "),
                  QStringLiteral("  (ODPOVED1SPRAVNA<>'') ")});
    count.open();
    // COUNT(*) comes back as a LargeInt field, unlike the Integer PORCISLO, and its text must
    // equal the server's own count.
    EXPECT_EQ(count.fieldDef(0).kind, FieldKind::LargeInt);
    EXPECT_EQ(count.field(QStringLiteral("POCET")).asString(),
              env.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022 WHERE ODPOVED1SPRAVNA<>''")));
}

TEST(MariaDbDataset, BankRowFollowsTheResultsRowAcrossConnections) {
    ZEQ_REQUIRE_MARIADB(server);
    const MariaDbEnv env = server.scratchDatabase(QStringLiteral("zeq_dataset_cross"), true);
    Connection bankConn(QStringLiteral("fdconvastor"), QStringLiteral("QMYSQL"));
    connectAsProgram(bankConn, env);
    ResultsFile file;
    file.sqlite(QStringLiteral(
        "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO) VALUES (1,1,7),(1,2,250),(1,3,9999)"));
    Connection results(QStringLiteral("fdconTest"), QStringLiteral("QSQLITE"));
    results.setDatabaseName(file.path());

    Dataset testy(QStringLiteral("fdpqryTesty"), &results);
    testy.setSql({QStringLiteral("SELECT * FROM `test` ")});
    // Orders the results rows by test and position, so next() walks questions 7, 250 and 9999 in
    // that order.
    testy.setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    Dataset otazka(QStringLiteral("fdpqryzeqotazkyTest"), &bankConn);
    otazka.setSql({QStringLiteral("SELECT * FROM `zeqotazky2022` ")});
    // The detail shows the bank row whose PORCISLO equals the master's current OTAZKACISLO,
    // although the two datasets use different drivers and databases.
    otazka.setMaster(&testy, QStringLiteral("OTAZKACISLO"), QStringLiteral("PORCISLO"));
    testy.open();
    otazka.open();
    const auto bankText = [&](int n) {
        return env.adminQuery(QStringLiteral("SELECT OTAZKA FROM zeqotazky2022 WHERE PORCISLO=%1").arg(n));
    };
    ASSERT_EQ(otazka.recordCount(), 1);
    EXPECT_EQ(otazka.field(QStringLiteral("OTAZKA")).asString(), bankText(7));
    testy.next();
    ASSERT_EQ(otazka.recordCount(), 1);
    EXPECT_EQ(otazka.field(QStringLiteral("PORCISLO")).asInteger(), 250);
    EXPECT_EQ(otazka.field(QStringLiteral("OTAZKA")).asString(), bankText(250));
    testy.next();
    EXPECT_TRUE(otazka.isEmpty()); // no such question in the bank
}

TEST(MariaDbDataset, AFailedLoginNamesTheAccountButNotThePassword) {
    ZEQ_REQUIRE_MARIADB(server);
    Connection conn(QStringLiteral("fdconvastor"), QStringLiteral("QMYSQL"));
    connectAsProgram(conn, server);
    // The wrong password varies with the port; the check is that this exact text never shows in
    // the error message, while the account name does.
    const QString wrong = QStringLiteral("Wr0ng-Secret-%1").arg(server.port);
    conn.setPassword(wrong);
    try {
        conn.ensureOpen();
        FAIL() << "logged in with a wrong password";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message().contains(wrong)) << e.what();
        EXPECT_TRUE(e.message().contains(server.accountUser())) << e.what();
    }
}

} // namespace
