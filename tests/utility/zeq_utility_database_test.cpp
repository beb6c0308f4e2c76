// zeqRecordCount and zeqCommitUpdates on a real SQLite results file; sqlite3 is the oracle.
#include "platform/dataset/dataset.h"
#include "tests/support/sqlite_cli.h"
#include "utility/zeq_utility_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

// Runs the SQL through sqliteCli on the file itself, outside the Connection, and returns its text
// output; for example, COUNT(*) over the five rows comes back as "5".
QString sqlite(const QString& file, const QString& sql) {
    return sqliteCli(file, sql);
}

class RecordCount : public ::testing::Test {
protected:
    // Each test gets a new temporary file with five rows whose BODY values are 0, 2, 4, 6 and 8.
    // The connection is pointed at the file only after the table exists.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("r.db"));
        sqlite(path, QStringLiteral("CREATE TABLE vysledky (TESTID INTEGER PRIMARY KEY, BODY INTEGER);"
                                    "INSERT INTO vysledky VALUES (1,0),(2,2),(3,4),(4,6),(5,8);"));
        conn.setDatabaseName(path);
    }
    QTemporaryDir dir;
    QString path;
    Connection conn{QStringLiteral("fdconTest"), QStringLiteral("QSQLITE")};
};

// A dataset that is not open counts -1. A parameter of 100 matches no row, since the largest BODY
// is 8, so the count is 0. A parameter of 0 matches all five rows. Record 3 is selected before
// counting, to check that the count leaves the cursor on TESTID 3.
TEST_F(RecordCount, ClosedEmptyAndFullQueriesAndTheRowStays) {
    Dataset q(QStringLiteral("fdpqryVysledok"), &conn);
    q.setSql({QStringLiteral("SELECT * FROM `vysledky` where BODY >= :od")});
    q.setIndexFieldNames({QStringLiteral("TESTID")});
    EXPECT_EQ(zeqRecordCount(q), -1);

    q.setParam(QStringLiteral("od"), 100);
    q.open();
    EXPECT_EQ(zeqRecordCount(q), 0);
    q.close();

    q.setParam(QStringLiteral("od"), 0);
    q.open();
    q.setRecNo(3);
    EXPECT_EQ(QString::number(zeqRecordCount(q)),
              sqlite(path, QStringLiteral("SELECT COUNT(*) FROM vysledky")));
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_EQ(q.field(QStringLiteral("TESTID")).asInteger(), 3);
}

TEST_F(RecordCount, CommitUpdatesLeavesAnEditAsItIs) {
    // The datasets work without cached updates, so there is never a change log to commit.
    Dataset q(QStringLiteral("fdpqryVysledok"), &conn);
    q.setSql({QStringLiteral("SELECT * FROM `vysledky` ")});
    q.open();
    // Here the dataset is only browsing, so this call has nothing to do. After the edit, the file
    // still shows 0 while the record is in Edit state. Only post writes 77.
    zeqCommitUpdates(q);
    q.edit();
    q.field(QStringLiteral("BODY")).setAsInteger(77);
    zeqCommitUpdates(q);
    EXPECT_EQ(q.state(), DatasetState::Edit);
    EXPECT_EQ(sqlite(path, QStringLiteral("SELECT BODY FROM vysledky WHERE TESTID=1")), QStringLiteral("0"));
    q.post();
    zeqCommitUpdates(q);
    EXPECT_EQ(sqlite(path, QStringLiteral("SELECT BODY FROM vysledky WHERE TESTID=1")), QStringLiteral("77"));
}

} // namespace
