// The dataset layer against a real SQLite results file made from the install schema; the sqlite3
// tool reads back what was written.
#include "platform/core/day_number.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_table_model.h"
#include "results_file.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlIndex>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zeq;

namespace {

// Each test gets a fresh ResultsFile with three vysledky rows and five test rows, and one SQLite
// connection to it named fdconTest. vysledky row 1 stores CAS as ISO text, row 2 as a day number,
// and row 3 as NULL.
class SqliteDataset : public ::testing::Test {
protected:
    void SetUp() override {
        conn.setDatabaseName(file.path());
        // Test rows (TESTID, TESTPORADIE, OTAZKACISLO, ODPOVED, ODPOVEDSPRAVNA, BODY) go in with
        // test 1 position 2 before position 1, so an order has work to do; test 2 position 1 has
        // ODPOVED -1.
        file.sqlite(QStringLiteral(
            "INSERT INTO vysledky VALUES (1, 10, '2024-03-01 10:00:00.000', 'prvý');"
            "INSERT INTO vysledky VALUES (2, 20, 45000.5, 'druhý');"
            "INSERT INTO vysledky VALUES (3, 30, NULL, NULL);"
            "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, ODPOVED, ODPOVEDSPRAVNA, BODY) VALUES"
            " (1, 2, 12, 1, 1, 2), (1, 1, 11, 2, 1, 0), (2, 1, 21, -1, 3, 0), (2, 2, 22, 3, 3, 2),"
            " (2, 3, 23, 4, 1, 0);"));
    }

    // Builds an unopened dataset on the fixture's connection; callers set keys, order, parameters
    // or hooks before open().
    std::unique_ptr<Dataset> query(const QStringList& sql) {
        auto d = std::make_unique<Dataset>(QStringLiteral("q"), &conn);
        d->setSql(sql);
        return d;
    }

    ResultsFile file;
    // Declared after file, so it is destroyed first, before the results file it points at.
    Connection conn{QStringLiteral("fdconTest"), QStringLiteral("QSQLITE")};
};

TEST_F(SqliteDataset, FieldKindsComeFromTheSchemaAndNamesMatchWithoutCase) {
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->open();
    EXPECT_EQ(t->recordCount(), 5);
    EXPECT_EQ(t->fieldDef(*t->fieldIndex(QStringLiteral("CAS"))).kind, FieldKind::DateTime);
    EXPECT_EQ(t->fieldDef(*t->fieldIndex(QStringLiteral("testid"))).kind, FieldKind::Integer);
    EXPECT_EQ(t->fieldDef(*t->fieldIndex(QStringLiteral("SKUPINA"))).kind, FieldKind::String);
    EXPECT_EQ(t->fieldDef(*t->fieldIndex(QStringLiteral("SKUPINA"))).size, 4);
    // With no setUpdateTable call, keyFields() reports no fields.
    EXPECT_EQ(t->keyFields(), QStringList());
    // NULL reads as 0 and as empty text.
    EXPECT_TRUE(t->field(QStringLiteral("cas")).isNull());
    EXPECT_EQ(t->field(QStringLiteral("CAS")).asDateTime(), 0.0);
    EXPECT_EQ(t->field(QStringLiteral("SKUPINA")).asString(), QString());
    EXPECT_EQ(t->field(QStringLiteral("SKUPINA")).asInteger(), 0);
    // An unknown field name throws rather than giving an empty field.
    EXPECT_THROW(t->field(QStringLiteral("NOSUCH")), DatabaseError);
}

// A value set into a field takes the field's own form: integers as 64-bit integers, texts as
// texts, date-times as day numbers, empty text in a number or date field as NULL.
TEST_F(SqliteDataset, ASetValueTakesTheFormOfItsField) {
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->open();
    const struct {
        const char* field;
        QVariant set;
        QVariant expected; // invalid: NULL
    } cases[] = {
        {"OTAZKA", QStringLiteral("text"), QStringLiteral("text")},
        {"OTAZKA", 5, QStringLiteral("5")},
        {"OTAZKA", QString(), QString()},
        {"TESTPORADIE", qint64(7), qint64(7)},
        {"TESTPORADIE", 7, qint64(7)},
        {"TESTPORADIE", QStringLiteral(" 8 "), qint64(8)},
        {"TESTPORADIE", 2.6, qint64(3)},
        {"TESTPORADIE", QStringLiteral(""), QVariant()},
        {"TESTPORADIE", QVariant(QMetaType::fromType<qint64>()), QVariant()},
        {"CAS", QStringLiteral("2023-03-15 12:00:00.000"), 45000.5},
        {"CAS", 45000.5, 45000.5},
        {"CAS", QStringLiteral(" "), QVariant()},
    };
    // Each case sets one field of the same appended row and reads it back at once. 2.6 rounds to 3
    // rather than truncating to 2, " 8 " is parsed after its spaces are dropped, and the ISO text
    // becomes the day number 45000.5.
    t->append();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.set.toString().toStdString());
        Field f = t->field(QString::fromLatin1(c.field));
        f.setValue(c.set);
        const QVariant got = f.value();
        // An invalid expected value means NULL, which value() gives as an invalid QVariant, so
        // only validity is checked.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.isValid());
            continue;
        }
        // The type is checked apart from equality because QVariant comparison of numbers converts:
        // int 7 would compare equal to qint64 7.
        EXPECT_EQ(got.typeId(), c.expected.typeId());
        EXPECT_EQ(got, c.expected);
    }
    // Discards the appended row; nothing was written to the file.
    t->cancel();
}

TEST_F(SqliteDataset, DateTimesReadIsoTextAndDayNumbersAndWriteIsoText) {
    auto v = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    v->setIndexFieldNames({QStringLiteral("TESTID")});
    v->open();
    ASSERT_TRUE(v->locate(QStringLiteral("TESTID"), 1));
    // Row 1 holds ISO text and row 2 a bare day number; both read as date-times.
    EXPECT_EQ(v->field(QStringLiteral("CAS")).asQDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    ASSERT_TRUE(v->locate(QStringLiteral("TESTID"), 2));
    EXPECT_DOUBLE_EQ(v->field(QStringLiteral("CAS")).asDateTime(), 45000.5);

    struct Case {
        double value;
        const char* stored;
    };
    // A negative value (a test's length) is stored as the number itself: as text it would read back
    // as the positive value with the same time of day.
    const Case cases[] = {{0.0, "1899-12-30 00:00:00.000"},
                          {45000.5, "2023-03-15 12:00:00.000"},
                          {-0.25, "-0.25"},
                          {-1.25, "-1.25"}};
    // Each value is written to row 3, read from the file as the stored text, then read again after
    // a refresh to show that the stored form comes back as the same day number. Day 0.0 is stored
    // at midnight, and the .5 of 45000.5 as noon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(v->locate(QStringLiteral("TESTID"), 3));
        v->edit();
        v->field(QStringLiteral("CAS")).setAsDateTime(c.value);
        v->post();
        EXPECT_EQ(file.sqlite(QStringLiteral("SELECT CAS FROM vysledky WHERE TESTID=3")),
                  QLatin1String(c.stored));
        // refresh() rereads the file, so the next check sees what SQLite returns, not the value
        // kept from setAsDateTime.
        v->refresh();
        ASSERT_TRUE(v->locate(QStringLiteral("TESTID"), 3));
        EXPECT_DOUBLE_EQ(v->field(QStringLiteral("CAS")).asDateTime(), c.value);
    }
}

TEST_F(SqliteDataset, PostWritesBoundValuesAndFetchesTheAutoIncrementKey) {
    // :test is bound before open, and 7 matches no row, so the dataset opens empty but with the
    // columns of test.
    auto t = query({QStringLiteral("SELECT * FROM `test` "), QStringLiteral("where testid=:test")});
    // The third argument names the column the test expects the database to fill: after post() ID
    // reads the new row's id.
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->setParam(QStringLiteral("test"), 7);
    t->open();
    EXPECT_TRUE(t->isEmpty());
    // The text mixes a quote, double quotes, a semicolon, a comment marker and non-ASCII letters.
    // It reads back unchanged and the row count becomes 6, which shows it went in as a bound
    // value, not as statement text.
    const QString tricky = QStringLiteral("it's \"quoted\"; DROP TABLE test; -- čšž");
    t->append();
    EXPECT_EQ(t->state(), DatasetState::Insert);
    t->field(QStringLiteral("TESTID")).setAsInteger(7);
    t->field(QStringLiteral("OTAZKA")).setAsString(tricky);
    t->field(QStringLiteral("CAS")).setAsDateTime(0);
    t->post();
    EXPECT_EQ(t->state(), DatasetState::Browse);
    EXPECT_EQ(t->recordCount(), 1);
    const int id = t->field(QStringLiteral("ID")).asInteger();
    // SetUp inserted five rows, so a new auto-increment id must be above 5.
    EXPECT_GT(id, 5);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT OTAZKA FROM test WHERE ID=%1").arg(id)), tricky);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT COUNT(*) FROM test")), QStringLiteral("6"));
    // ODPOVED was never set, so the insert leaves it NULL rather than 0 or empty text; a day
    // number of 0 is written as ISO text, not as a number.
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT typeof(ODPOVED), CAS FROM test WHERE ID=%1").arg(id)),
              QStringLiteral("null|1899-12-30 00:00:00.000"));
}

TEST_F(SqliteDataset, InsertShowsWhatTheDatabaseFilledIn) {
    // K is auto-increment, V and N have defaults, and N has a CHECK that 500 breaks later.
    file.sqlite(
        QStringLiteral("CREATE TABLE extra (K INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT DEFAULT 'def', "
                       "N INTEGER DEFAULT 5 CHECK (N < 100));"));
    struct Case {
        const char* what;
        QVariant v, n;
        QString shownV;
        int shownN;
    } cases[] = {
        {"defaults for both", {}, {}, QStringLiteral("def"), 5},
        {"default for N", QStringLiteral("mine"), {}, QStringLiteral("mine"), 5},
        {"nothing left to the database", QStringLiteral("all"), 7, QStringLiteral("all"), 7},
    };
    auto t = query({QStringLiteral("SELECT * FROM extra")});
    t->setUpdateTable(QStringLiteral("extra"), {QStringLiteral("K")}, QStringLiteral("K"));
    t->open();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->append();
        // A field left unset is not written as NULL: the column default applies, and the checks
        // after post() show the dataset read those defaults back into its row.
        if (!c.v.isNull())
            t->field(QStringLiteral("V")).setAsString(c.v.toString());
        if (!c.n.isNull())
            t->field(QStringLiteral("N")).setAsInteger(c.n.toInt());
        t->post();
        // K counts 1, 2, 3 because extra starts empty.
        EXPECT_EQ(t->field(QStringLiteral("K")).asInteger(), ++k);
        EXPECT_EQ(t->field(QStringLiteral("V")).asString(), c.shownV);
        EXPECT_EQ(t->field(QStringLiteral("N")).asInteger(), c.shownN);
        EXPECT_EQ(file.sqlite(QStringLiteral("SELECT V, N FROM extra WHERE K=%1").arg(k)),
                  c.shownV + QLatin1Char('|') + QString::number(c.shownN));
    }
    // A statement that failed, and one of a connection closed in between, run again as new.
    t->append();
    t->field(QStringLiteral("N")).setAsInteger(500);
    // N = 500 fails the CHECK, so the post throws.
    EXPECT_THROW(t->post(), DatabaseError);
    t->cancel();
    // The dataset stays open while its connection closes; the next append and post must still
    // succeed.
    conn.close();
    t->append();
    t->field(QStringLiteral("V")).setAsString(QStringLiteral("after"));
    t->field(QStringLiteral("N")).setAsInteger(8);
    t->post();
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT V, N FROM extra ORDER BY K DESC LIMIT 1")),
              QStringLiteral("after|8"));
}

TEST_F(SqliteDataset, EditPostCancelAndDeleteTouchOnlyTheirRow) {
    auto v = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    v->setUpdateTable(QStringLiteral("VYSLEDKY"), {QStringLiteral("TESTID")}, QStringLiteral("TESTID"));
    v->setIndexFieldNames({QStringLiteral("TESTID")});
    v->open();
    // In TESTID order, record 2 is the row with TESTID 2 and POZNAMKA druhý.
    v->setRecNo(2);
    v->edit();
    v->field(QStringLiteral("POZNAMKA")).setAsString(QStringLiteral("zmenená"));
    // cancel() brings the field back to the value read from the file.
    v->cancel();
    EXPECT_EQ(v->field(QStringLiteral("POZNAMKA")).asString(), QStringLiteral("druhý"));
    v->edit();
    v->field(QStringLiteral("BODY")).setAsInteger(44);
    v->post();
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT TESTID, BODY FROM vysledky ORDER BY 1")),
              QStringLiteral("1|10\n2|44\n3|30"));
    // A move while editing posts first.
    v->edit();
    v->field(QStringLiteral("BODY")).setAsInteger(45);
    // No post() call here: the file shows 45 only because next() wrote the edit before moving.
    v->next();
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT BODY FROM vysledky WHERE TESTID=2")), QStringLiteral("45"));
    // After next() the current row is TESTID 3, so remove() deletes that one, leaving 1 and 2.
    v->remove();
    EXPECT_EQ(v->recordCount(), 2);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT group_concat(TESTID) FROM vysledky")),
              QStringLiteral("1,2"));
    // A row that another user deleted cannot be updated; the post fails and the edit stays.
    v->first();
    // Deletes row 1 from outside, while the dataset still shows it.
    file.sqlite(QStringLiteral("DELETE FROM vysledky WHERE TESTID=1"));
    v->edit();
    v->field(QStringLiteral("BODY")).setAsInteger(1);
    EXPECT_THROW(v->post(), DatabaseError);
    // The failed post leaves the dataset in Edit with the changed value, so the caller can cancel
    // or try again.
    EXPECT_EQ(v->state(), DatasetState::Edit);
    v->cancel();
}

TEST_F(SqliteDataset, EditWithoutARowDoesNothingAndReadOnlyRefusesChanges) {
    auto t = query({QStringLiteral("SELECT * FROM `test` where testid=:test")});
    t->setParam(QStringLiteral("test"), 99);
    t->open();
    // With no rows there is nothing to edit, so edit() stays in Browse instead of throwing.
    t->edit();
    EXPECT_EQ(t->state(), DatasetState::Browse);
    // Setting a field without a current row throws, and the count shows nothing was inserted.
    EXPECT_THROW(t->field(QStringLiteral("BODY")).setAsInteger(2), DatabaseError);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT COUNT(*) FROM test")), QStringLiteral("5"));

    auto v = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    // A read-only dataset refuses each change method by throwing, although it has rows.
    v->setReadOnly(true);
    v->open();
    EXPECT_THROW(v->edit(), DatabaseError);
    EXPECT_THROW(v->append(), DatabaseError);
    EXPECT_THROW(v->remove(), DatabaseError);
}

TEST_F(SqliteDataset, BeforePostHookAndCalculatedFields) {
    auto t = query({QStringLiteral("SELECT * FROM `test` where testid=:test")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    // ODPOVEDANE lives only in the dataset, is filled by the OnCalcFields hook, and cannot be set
    // from outside.
    t->addCalcField(QStringLiteral("ODPOVEDANE"), FieldKind::SmallInt);
    t->setOnCalcFields([](Dataset& d) {
        d.field(QStringLiteral("ODPOVEDANE"))
            .setAsInteger(d.field(QStringLiteral("ODPOVED")).asInteger() > 0 ? 1 : 0);
    });
    bool refuse = false;
    // The hook runs inside post() before the write. It can change fields (BODY becomes 2 when
    // ODPOVED equals ODPOVEDSPRAVNA, else 0) or throw to stop the post.
    t->setBeforePost([&refuse](Dataset& d) {
        if (refuse)
            throw DatabaseError(QStringLiteral("odmietnuté"));
        d.field(QStringLiteral("BODY"))
            .setAsInteger(d.field(QStringLiteral("ODPOVED")).asInteger() ==
                                  d.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger()
                              ? 2
                              : 0);
    });
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    t->setParam(QStringLiteral("test"), 2);
    t->open();
    ASSERT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->field(QStringLiteral("ODPOVEDANE")).asInteger(), 0); // ODPOVED -1
    // Position 2 has ODPOVED 3, which is above 0, so ODPOVEDANE is 1.
    t->next();
    EXPECT_EQ(t->field(QStringLiteral("ODPOVEDANE")).asInteger(), 1);
    // A calculated field accepts a value only while the calc hook runs; set from outside, it
    // throws.
    EXPECT_THROW(t->field(QStringLiteral("ODPOVEDANE")).setAsInteger(5), DatabaseError);

    t->first();
    t->edit();
    // Position 1's right answer is 3, so setting ODPOVED to 3 makes the hook set BODY to 2 at
    // post.
    t->field(QStringLiteral("ODPOVED")).setAsInteger(3);
    EXPECT_EQ(t->field(QStringLiteral("ODPOVEDANE")).asInteger(), 1); // recalculated while editing
    t->post();
    EXPECT_EQ(t->field(QStringLiteral("BODY")).asInteger(), 2);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT ODPOVED, BODY FROM test WHERE TESTID=2 AND TESTPORADIE=1")),
              QStringLiteral("3|2"));

    refuse = true;
    t->edit();
    t->field(QStringLiteral("ODPOVED")).setAsInteger(1);
    // With refuse set, the hook throws before anything is written: the dataset stays in Edit and
    // the file keeps 3.
    EXPECT_THROW(t->post(), DatabaseError);
    EXPECT_EQ(t->state(), DatasetState::Edit);
    t->cancel();
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT ODPOVED FROM test WHERE TESTID=2 AND TESTPORADIE=1")),
              QStringLiteral("3"));
}

// A row being appended shows calculated fields made from what has been set so far, to the field
// and to a grid reading the row, from the first read on.
TEST_F(SqliteDataset, CalculatedFieldsOfAnAppendedRowFollowItsStoredFields) {
    auto t = query({QStringLiteral("SELECT * FROM `test` where testid=:test")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->addCalcField(QStringLiteral("PISMENO"), FieldKind::String, 4);
    t->setOnCalcFields([](Dataset& d) {
        const int o = d.field(QStringLiteral("ODPOVED")).asInteger();
        d.field(QStringLiteral("PISMENO"))
            .setAsString(o >= 1 && o <= 4 ? QString(QChar(u'A' + o - 1)) : QStringLiteral("-"));
    });
    t->setParam(QStringLiteral("test"), 2);
    t->open();
    // Index of the calculated column for valueAt, the way a grid reads rows.
    const int pismeno = *t->fieldIndex(QStringLiteral("PISMENO"));
    t->append();
    // Before any field is set, ODPOVED is NULL and reads as 0, which is outside 1..4, so the hook
    // gives "-".
    EXPECT_EQ(t->field(QStringLiteral("PISMENO")).asString(), QStringLiteral("-"));
    t->field(QStringLiteral("TESTID")).setAsInteger(2);
    t->field(QStringLiteral("ODPOVED")).setAsInteger(2);
    EXPECT_EQ(t->field(QStringLiteral("ODPOVED")).asInteger(), 2);
    // Read through valueAt at the row being appended (recNo counts from 1, rows from 0): ODPOVED 2
    // gives 'A' + 2 - 1, that is B.
    EXPECT_EQ(t->valueAt(t->recNo() - 1, pismeno).toString(), QStringLiteral("B"));
    t->field(QStringLiteral("ODPOVED")).setAsInteger(3);
    EXPECT_EQ(t->field(QStringLiteral("PISMENO")).asString(), QStringLiteral("C"));
    t->post();
    EXPECT_EQ(t->field(QStringLiteral("PISMENO")).asString(), QStringLiteral("C"));
    t->append();
    // The second appended row has run the hook already, so PISMENO is "-" and not NULL.
    EXPECT_FALSE(t->field(QStringLiteral("PISMENO")).isNull());
    EXPECT_EQ(t->valueAt(t->recNo() - 1, pismeno).toString(), QStringLiteral("-"));
}

// Rows appended one by one show where a view made again from every row puts them: in order, out
// of order, with equal or missing order numbers, with and without a filter, with and without an
// order.
TEST_F(SqliteDataset, AppendedRowsShowWhereAViewMadeAgainPutsThem) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rows; // TESTID, TESTPORADIE (-1: none)
        bool filter, ordered;
    };
    // Each case appends its rows one at a time to a fresh dataset. A TESTPORADIE of -1 leaves the
    // field unset (NULL), and OTAZKACISLO = 100 + position just gives every row a value.
    const Case cases[] = {
        {"in order", {{3, 1}, {3, 2}, {3, 3}, {4, 1}}, false, true},
        {"out of order", {{3, 2}, {3, 1}, {2, 9}, {3, 3}}, false, true},
        {"equal keys", {{5, 1}, {5, 1}, {5, 1}}, false, true},
        {"before the rows read", {{1, 0}, {0, 5}}, false, true},
        {"without an order number", {{6, 1}, {6, -1}, {6, 2}}, false, true},
        {"filtered", {{7, 2}, {2, 4}, {7, 1}, {8, 1}}, true, true},
        {"unordered", {{9, 2}, {9, 1}}, false, false},
    };
    const auto shownIds = [](const Dataset& d) {
        std::vector<qint64> ids;
        const int id = *d.fieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < d.recordCount(); ++row)
            ids.push_back(d.valueAt(row, id).toLongLong());
        return ids;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = query({QStringLiteral("SELECT * FROM `test` ")});
        t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
        if (c.ordered)
            t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
        if (c.filter)
            t->setRowFilter(QStringLiteral("grid"),
                            [](const RecordView& r) { return r.asInteger(QStringLiteral("TESTID")) != 2; });
        t->open();
        for (const auto& [testid, poradie] : c.rows) {
            t->append();
            t->field(QStringLiteral("TESTID")).setAsInteger(testid);
            if (poradie >= 0)
                t->field(QStringLiteral("TESTPORADIE")).setAsInteger(poradie);
            t->field(QStringLiteral("OTAZKACISLO")).setAsInteger(100 + poradie);
            t->post();
            const qint64 posted = t->field(QStringLiteral("ID")).asLargeInt();
            const int recNo = t->recNo();
            const std::vector<qint64> shown = shownIds(*t);
            // Setting the same index fields again rebuilds the view from every row. The shown ids,
            // the current row's ID, its recNo and not being at eof must all match what the dataset
            // showed right after post().
            t->setIndexFieldNames(t->indexFieldNames());
            EXPECT_EQ(shownIds(*t), shown);
            EXPECT_EQ(t->field(QStringLiteral("ID")).asLargeInt(), posted);
            EXPECT_EQ(t->recNo(), recNo);
            EXPECT_FALSE(t->eof());
        }
    }
}

// The order of an open dataset changed: the rows, and a row appended after that, follow the new
// index fields.
TEST_F(SqliteDataset, AChangedOrderSortsByTheNewFields) {
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    t->open();
    const auto order = [&t] {
        QStringList numbers;
        for (t->first(); !t->eof(); t->next())
            numbers << t->field(QStringLiteral("OTAZKACISLO")).asString();
        return numbers;
    };
    EXPECT_EQ(order(), QStringList({"11", "12", "21", "22", "23"}));
    t->setIndexFieldNames({QStringLiteral("BODY"), QStringLiteral("OTAZKACISLO")});
    // BODY 0 rows come first (11, 21, 23), then BODY 2 rows (12, 22), each group by OTAZKACISLO.
    EXPECT_EQ(order(), QStringList({"11", "21", "23", "12", "22"}));
    t->append();
    t->field(QStringLiteral("TESTID")).setAsInteger(0);
    t->field(QStringLiteral("OTAZKACISLO")).setAsInteger(5);
    t->field(QStringLiteral("BODY")).setAsInteger(2);
    t->post();
    // The new row has BODY 2 and OTAZKACISLO 5, so it sorts first among the BODY 2 rows, before
    // 12.
    EXPECT_EQ(order(), QStringList({"11", "21", "23", "5", "12", "22"}));
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    // TESTID 0 puts the new row before every other row under the first order.
    EXPECT_EQ(order(), QStringList({"5", "11", "12", "21", "22", "23"}));
}

TEST_F(SqliteDataset, OrderFilterLocateBookmarksAndRefreshKeepTheRow) {
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    t->open();
    QStringList order;
    for (t->first(); !t->eof(); t->next())
        order << t->field(QStringLiteral("OTAZKACISLO")).asString();
    EXPECT_EQ(order, QStringList({"11", "12", "21", "22", "23"}));
    // After the loop reaches eof, recNo still gives 5, the last row.
    EXPECT_EQ(t->recNo(), 5);

    // locate takes the text "22" for an integer field; 22 is record 4 in TESTID, TESTPORADIE
    // order.
    ASSERT_TRUE(t->locate(QStringLiteral("OTAZKACISLO"), QStringLiteral("22")));
    EXPECT_EQ(t->recNo(), 4);
    // A failed locate leaves the current row where it was.
    EXPECT_FALSE(t->locate(QStringLiteral("OTAZKACISLO"), 99));
    EXPECT_EQ(t->recNo(), 4);
    const Bookmark b = t->bookmark();
    t->first();
    ASSERT_TRUE(t->gotoBookmark(b));
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 22);

    // Refresh reads the rows again, sees a change from outside and keeps the current row.
    file.sqlite(QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO) VALUES (0, 1, 1)"));
    // The outside row (0, 1) sorts first under this order and shifts every other row down one, so
    // keeping the current row means finding it again, not keeping its number.
    t->refresh();
    EXPECT_EQ(t->recordCount(), 6);
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 22);
    EXPECT_TRUE(t->gotoBookmark(b)); // by key after the refresh

    t->setFilter([](const RecordView& r) { return r.asInteger(QStringLiteral("BODY")) == 2; });
    EXPECT_EQ(t->recordCount(), 6); // not filtered until switched on
    t->setFiltered(true);
    // Two rows have BODY 2 (12 and 22); the current one, 22, stays current.
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 22);
    // A named row filter works together with the dataset filter. Only question 12 has both TESTID
    // 1 and BODY 2, and it becomes current because 22 is now hidden.
    t->setRowFilter(QStringLiteral("grid"),
                    [](const RecordView& r) { return r.asInteger(QStringLiteral("TESTID")) == 1; });
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 12);
    t->setFiltered(false);
    // Switching the filter off and giving the grid filter an empty function shows all six rows
    // again.
    t->setRowFilter(QStringLiteral("grid"), {});
    EXPECT_EQ(t->recordCount(), 6);

    t->close();
    EXPECT_FALSE(t->isOpen());
    EXPECT_EQ(t->recordCount(), 0);
    // A closed dataset counts no rows and refuses to move.
    EXPECT_THROW(t->next(), DatabaseError);
}

TEST_F(SqliteDataset, DetailFollowsTheMastersCurrentRow) {
    auto master = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    master->setIndexFieldNames({QStringLiteral("TESTID")});
    auto detail = query({QStringLiteral("SELECT * FROM `test` ")});
    // The detail shows the test rows whose TESTID equals the master's current TESTID; opening the
    // detail before the master is allowed.
    detail->setMaster(master.get(), QStringLiteral("TESTID"), QStringLiteral("TESTID"));
    detail->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    detail->open();
    EXPECT_TRUE(detail->isEmpty()); // master closed
    master->open();
    // Master row 1 (TESTID 1) has two test rows; by position the first is question 11.
    EXPECT_EQ(detail->recordCount(), 2);
    EXPECT_EQ(detail->field(QStringLiteral("OTAZKACISLO")).asInteger(), 11);
    master->next();
    // Master row 2, TESTID 2, has three.
    EXPECT_EQ(detail->recordCount(), 3);
    master->next();
    // TESTID 3 has no test rows.
    EXPECT_TRUE(detail->isEmpty());
    // New rows of the current test show after a refresh of the detail.
    file.sqlite(QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE) VALUES (3, 1)"));
    // The master has not moved, so only refreshing the detail picks up the new row.
    detail->refresh();
    EXPECT_EQ(detail->recordCount(), 1);
    master->close();
    EXPECT_TRUE(detail->isEmpty());
}

// With no current master row (an empty master, or a master row being appended) the detail is
// empty, also of rows whose link value is NULL.
TEST_F(SqliteDataset, DetailIsEmptyWithoutACurrentMasterRow) {
    // vysledky is emptied and a test row with NULL TESTID is added; that row must not match the
    // missing master value.
    file.sqlite(
        QStringLiteral("DELETE FROM vysledky; INSERT INTO test (TESTID, TESTPORADIE) VALUES (NULL, 1)"));
    auto master = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    master->setUpdateTable(QStringLiteral("VYSLEDKY"), {QStringLiteral("TESTID")}, QStringLiteral("TESTID"));
    auto detail = query({QStringLiteral("SELECT * FROM `test` ")});
    detail->setMaster(master.get(), QStringLiteral("TESTID"), QStringLiteral("TESTID"));
    master->open();
    detail->open();
    EXPECT_TRUE(master->isEmpty());
    EXPECT_TRUE(detail->isEmpty());
    master->append();
    master->field(QStringLiteral("TESTID")).setAsInteger(2);
    EXPECT_TRUE(detail->isEmpty()); // not linked before the post
    master->post();
    // After post() the master row with TESTID 2 is current and matches SetUp's three TESTID 2
    // rows; the NULL row stays out.
    EXPECT_EQ(detail->recordCount(), 3);
    EXPECT_EQ(detail->field(QStringLiteral("TESTID")).asInteger(), 2);
}

// The detail of a master row being appended is empty with the columns its statement has under
// the schema of that moment, also when the table changed since the detail was read.
TEST_F(SqliteDataset, DetailOfAnAppendedMasterRowHasTheColumnsOfThePresentSchema) {
    auto master = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    master->setUpdateTable(QStringLiteral("VYSLEDKY"), {QStringLiteral("TESTID")}, QStringLiteral("TESTID"));
    master->setIndexFieldNames({QStringLiteral("TESTID")});
    auto detail = query({QStringLiteral("SELECT * FROM `test` ")});
    detail->setMaster(master.get(), QStringLiteral("TESTID"), QStringLiteral("TESTID"));
    master->open();
    detail->open();
    ASSERT_EQ(detail->recordCount(), 2);
    const int columns = detail->fieldCount();
    master->append();
    EXPECT_TRUE(detail->isEmpty());
    // The empty detail still has all its columns.
    EXPECT_EQ(detail->fieldCount(), columns);
    master->cancel();
    master->first();
    EXPECT_EQ(detail->recordCount(), 2);

    // The table changes under the open detail. The next empty detail must have the new column, so
    // its columns come from the schema of that moment, not from those read at open.
    file.sqlite(QStringLiteral("ALTER TABLE test ADD COLUMN POZNAMKA TEXT"));
    master->append();
    EXPECT_TRUE(detail->isEmpty());
    EXPECT_EQ(detail->fieldCount(), columns + 1);
    EXPECT_TRUE(detail->fieldIndex(QStringLiteral("POZNAMKA")).has_value());
    master->cancel();
    master->first();
    EXPECT_EQ(detail->recordCount(), 2);
    // Back on a real master row, the rows are read again with the new column, NULL for the old
    // rows.
    EXPECT_TRUE(detail->field(QStringLiteral("POZNAMKA")).isNull());
}

TEST_F(SqliteDataset, ScratchStatementsAndFailures) {
    Dataset r(QStringLiteral("fdpqryRegister"), &conn);
    r.setSql({QStringLiteral("DELETE FROM TEST WHERE testid=:t")});
    r.setParam(QStringLiteral("t"), 2);
    // execSql returns the number of rows the statement changed: the three TESTID 2 rows.
    EXPECT_EQ(r.execSql(), 3);
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT COUNT(*) FROM test")), QStringLiteral("2"));
    r.setSql({QStringLiteral("SELECT * FROM nosuchtable")});
    try {
        r.open();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchtable"))) << e.what();
    }
    EXPECT_FALSE(r.isOpen());
    r.setSql({QString()});
    // An empty statement is an error, not a statement that does nothing.
    EXPECT_THROW(r.open(), DatabaseError);

    // The program creates no database: a missing file is an error, and no file appears.
    Connection missing(QStringLiteral("fdconTest"), QStringLiteral("QSQLITE"));
    const QString path = file.path() + QStringLiteral(".missing");
    missing.setDatabaseName(path);
    Dataset m(QStringLiteral("m"), &missing);
    m.setSql({QStringLiteral("SELECT * FROM test")});
    EXPECT_THROW(m.open(), DatabaseError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SqliteDataset, TableModelShowsLabelsCheckBoxesAndFollowsTheDataset) {
    auto t = query({QStringLiteral("SELECT * FROM `test` where testid=:test")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->addCalcField(QStringLiteral("ODPOVEDANE"), FieldKind::SmallInt);
    t->addCalcField(QStringLiteral("ODPOVEDPISMENO"), FieldKind::String, 4);
    t->setOnCalcFields([](Dataset& d) {
        const int o = d.field(QStringLiteral("ODPOVED")).asInteger();
        d.field(QStringLiteral("ODPOVEDANE")).setAsInteger(o > 0 ? 1 : 0);
        d.field(QStringLiteral("ODPOVEDPISMENO"))
            .setAsString(o >= 1 && o <= 4 ? QString(QChar(u'A' + o - 1)) : QString());
    });
    // The label holds CR LF; the header shows it with a plain LF, while RawLabelRole gives the
    // label as it was set.
    t->setDisplayLabel(QStringLiteral("TESTPORADIE"), QStringLiteral("por.\r\nčíslo"));
    // A hidden field has no model column, so columnOf gives -1.
    t->setFieldVisible(QStringLiteral("TESTID"), false);
    t->setFieldCheckBox(QStringLiteral("ODPOVEDANE"), true);
    t->setFieldAlignment(QStringLiteral("ODPOVEDPISMENO"), Qt::AlignCenter);
    t->setIndexFieldNames({QStringLiteral("TESTPORADIE")});
    t->setParam(QStringLiteral("test"), 2);
    DatasetTableModel model(t.get());
    // The model is made before open and shows 0 rows; open() alone brings it to 3, with no call on
    // the model.
    EXPECT_EQ(model.rowCount(), 0);
    t->open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnOf(QStringLiteral("TESTID")), -1);
    const int poradie = model.columnOf(QStringLiteral("TESTPORADIE"));
    const int odpovedane = model.columnOf(QStringLiteral("ODPOVEDANE"));
    const int pismeno = model.columnOf(QStringLiteral("ODPOVEDPISMENO"));
    const int cas = model.columnOf(QStringLiteral("CAS"));
    ASSERT_GE(poradie, 0);
    EXPECT_EQ(model.headerData(poradie, Qt::Horizontal).toString(), QStringLiteral("por.\nčíslo"));
    EXPECT_EQ(model.headerData(poradie, Qt::Horizontal, DatasetTableModel::RawLabelRole).toString(),
              QStringLiteral("por.\r\nčíslo"));
    EXPECT_EQ(model.headerData(cas, Qt::Horizontal).toString(), QStringLiteral("CAS"));
    // The check-box field answers CheckStateRole: row 0 (ODPOVED -1) is unchecked and row 1
    // (ODPOVED 3) is checked.
    EXPECT_EQ(model.data(model.index(0, odpovedane), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.data(model.index(1, odpovedane), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, pismeno)).toString(), QStringLiteral("C"));
    EXPECT_EQ(model.data(model.index(1, pismeno), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // A numeric field with no alignment set is right-aligned.
    EXPECT_TRUE(model.data(model.index(1, poradie), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // Calculated fields cannot be edited in the grid.
    EXPECT_FALSE(model.flags(model.index(0, pismeno)) & Qt::ItemIsEditable);

    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    // setData on a stored field puts the dataset into Edit, emits dataChanged and runs the calc
    // hook again, so the letter becomes B.
    EXPECT_TRUE(model.setData(model.index(0, model.columnOf(QStringLiteral("ODPOVED"))), 2));
    EXPECT_EQ(t->state(), DatasetState::Edit);
    EXPECT_GE(changed, 1);
    EXPECT_EQ(model.data(model.index(0, pismeno)).toString(), QStringLiteral("B"));
    t->post();
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT ODPOVED FROM test WHERE TESTID=2 AND TESTPORADIE=1")),
              QStringLiteral("2"));
    int reset = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    t->close();
    // Closing the dataset resets the model exactly once.
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(model.rowCount(), 0);
}

// Column kinds, the primary key and the columns' values come from the file's schema as it is, kept
// for every dataset of the connection until the schema changes, also when another program changes
// it (a statement kept from before the change is prepared again).
TEST_F(SqliteDataset, KindsAndKeyFollowASchemaChangedFromOutside) {
    file.sqlite(QStringLiteral("CREATE TABLE kinds (k INTEGER PRIMARY KEY, v INTEGER);"
                               "INSERT INTO kinds VALUES (1, 10);"));
    auto a = query({QStringLiteral("SELECT * FROM kinds")});
    auto b = query({QStringLiteral("SELECT * FROM kinds WHERE k > 0")});
    a->open();
    b->open();
    for (Dataset* d : {a.get(), b.get()}) {
        EXPECT_EQ(d->field(QStringLiteral("v")).def().kind, FieldKind::Integer);
        // The bookmark key is the value of the primary key k, 1, as a 64-bit integer.
        EXPECT_EQ(d->bookmark().key, QVariantList{qint64(1)});
    }
    // The table is rebuilt through the sqlite3 tool, outside this connection: v becomes VARCHAR(8)
    // and the primary key moves to w.
    file.sqlite(QStringLiteral("DROP TABLE kinds;"
                               "CREATE TABLE kinds (k INTEGER, v VARCHAR(8), w INTEGER PRIMARY KEY);"
                               "INSERT INTO kinds VALUES (1, 'x', 7);"));
    // a is refreshed while b is closed and opened again; both paths must see the new kinds and
    // key.
    a->refresh();
    b->close();
    b->open();
    for (Dataset* d : {a.get(), b.get()}) {
        EXPECT_EQ(d->field(QStringLiteral("v")).def().kind, FieldKind::String);
        EXPECT_EQ(d->field(QStringLiteral("v")).def().size, 8);
        EXPECT_EQ(d->field(QStringLiteral("w")).asInteger(), 7);
        EXPECT_EQ(d->bookmark().key, QVariantList{qint64(7)});
    }
}

// A statement's table without a set key is written by its primary key, as the driver lists it:
// the key columns in the table's order.
TEST_F(SqliteDataset, TheKeyOfAStatementsTableIsThePrimaryKeyTheDriverLists) {
    // nopk has no primary key, and rowid_pk's key is its INTEGER PRIMARY KEY column b.
    file.sqlite(QStringLiteral(
        "CREATE TABLE pk2 (a, b, c, PRIMARY KEY (c, a)); INSERT INTO pk2 VALUES (1, 2, 3);"
        "CREATE TABLE nopk (a, b); INSERT INTO nopk VALUES (4, 5);"
        "CREATE TABLE rowid_pk (a, b INTEGER PRIMARY KEY); INSERT INTO rowid_pk VALUES (6, 7);"));
    const struct {
        const char* table;
        bool setAsUpdateTable; // else found in the statement
        int keyColumns;
    } cases[] = {{"pk2", false, 2},
                 {"PK2", false, 2},
                 {"nopk", false, 0},
                 {"rowid_pk", false, 1},
                 {"main.pk2", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto d = query({c.setAsUpdateTable ? QStringLiteral("SELECT * FROM pk2")
                                           : QStringLiteral("SELECT * FROM ") + QLatin1String(c.table)});
        // main.pk2 is a schema-qualified name, given only through setUpdateTable.
        if (c.setAsUpdateTable)
            d->setUpdateTable(QLatin1String(c.table));
        d->open();
        // The expected key values come from the driver's own primary index, read field by field
        // from the opened row; with no key the bookmark key is an empty list.
        const QSqlIndex pk = conn.database().primaryIndex(QLatin1String(c.table));
        ASSERT_EQ(pk.count(), c.keyColumns);
        QVariantList expected;
        for (int i = 0; i < pk.count(); ++i)
            expected << d->field(pk.fieldName(i)).value();
        EXPECT_EQ(d->bookmark().key, expected);
        d->refresh(); // the kept key
        EXPECT_EQ(d->bookmark().key, expected);
    }
}

// A date-time is written as its wall-clock text whatever the time zone, also a time that the
// zone's daylight-saving change skips (once written as an empty text).
TEST_F(SqliteDataset, ADateTimeIsWrittenAsItsWallClockTextInEveryTimeZone) {
    const QByteArray oldZone = qgetenv("TZ");
    // Both the value and whether TZ was set at all are saved, so an unset TZ becomes unset again
    // rather than set to an empty value.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto setZone = [](const char* zone) {
        qputenv("TZ", zone);
        // tzset() makes the C library read TZ again; setting the variable alone does not change
        // the zone already loaded.
        tzset();
    };
    // 02:30 on the morning the clocks in Bratislava go forward.
    const double inGap = dayNumberFromDateTime(QDate(2025, 3, 30), QTime(2, 30));
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->open();
    QStringList expected;
    // Each round appends one row with the same day number under the zone just set; Bratislava
    // comes twice in a row, between two rounds of UTC.
    for (const char* zone : {"UTC", "Europe/Bratislava", "Europe/Bratislava", "UTC"}) {
        setZone(zone);
        // The expected text is also taken under each zone, so the checks after the loop test both
        // the conversion and what was written.
        expected << dayNumberToIsoText(inGap);
        t->append();
        t->field(QStringLiteral("TESTID")).setAsInteger(99);
        t->field(QStringLiteral("CAS")).setAsDateTime(inGap);
        t->post();
    }
    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    tzset();
    for (const QString& text : expected)
        EXPECT_EQ(text, QStringLiteral("2025-03-30 02:30:00.000"));
    // Ordered by ID, the rows come in insertion order; their CAS texts joined by newlines must
    // match the four expected texts.
    EXPECT_EQ(file.sqlite(QStringLiteral("SELECT CAS FROM test WHERE TESTID=99 ORDER BY ID;")),
              expected.join(QLatin1Char('\n')));
}

// A statement run again binds each value anew unless the same value is bound already: what is
// stored follows every value, also where only nullness or the kind differs.
TEST_F(SqliteDataset, AStatementRunAgainStoresEveryValueItIsGiven) {
    // The same values through a statement bound by position and one bound by name.
    file.sqlite(QStringLiteral("CREATE TABLE values_seen (n INTEGER PRIMARY KEY, x, y);"));
    const QString positional = QStringLiteral("INSERT INTO values_seen (n, x, y) VALUES (?, ?, ?)");
    // Connection::placeholder(i) gives the named marker for the i-th value, so this is the same
    // insert bound by name.
    const QString named =
        QStringLiteral("INSERT INTO values_seen (n, x, y) VALUES (%1, %2, %3)")
            .arg(Connection::placeholder(0), Connection::placeholder(1), Connection::placeholder(2));
    // Neighbouring values repeat or differ only by kind or nullness: a then a, an empty text then
    // a null QString, int 7 then qint64 7, 1.5 then the text 1.5. Each must be stored as given.
    const QVariant values[] = {QStringLiteral("a"),
                               QStringLiteral("a"),
                               QStringLiteral(""),
                               QString(),
                               QString(),
                               QStringLiteral(""),
                               7,
                               qint64(7),
                               qint64(7),
                               QVariant(QMetaType::fromType<qint64>()),
                               qint64(0),
                               1.5,
                               1.5,
                               QStringLiteral("1.5"),
                               QVariant(QMetaType::fromType<QString>()),
                               QStringLiteral("")};
    // quote() shows each stored x with its type: text in quotes, numbers bare, NULL as NULL. A
    // null QString stores NULL while an empty literal stores '', and int 7 and qint64 7 both store
    // the integer 7.
    const QString stored = QStringLiteral("'a' 'a' '' NULL NULL '' 7 7 7 NULL 0 1.5 1.5 '1.5' NULL ''");
    int n = 0;
    for (const bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "by position");
        const int first = n;
        for (const QVariant& v : values) {
            ++n;
            if (byName)
                conn.execNamed(named, {n, v, QStringLiteral("same")});
            else
                conn.exec(positional, {n, v, QStringLiteral("same")});
        }
        EXPECT_EQ(file.sqlite(QStringLiteral("SELECT group_concat(quote(x), ' ') FROM (SELECT x FROM "
                                             "values_seen WHERE n > %1 ORDER BY n);")
                                  .arg(first)),
                  stored);
        EXPECT_EQ(
            file.sqlite(
                QStringLiteral("SELECT COUNT(*) FROM values_seen WHERE y='same' AND n > %1;").arg(first)),
            QString::number(n - first));
    }
}

TEST(Connection, OnlyTheClientsLostConnectionCodesMarkAMysqlErrorAsLost) {
    // A lost connection is opened again and the statement run once more; any other failure is
    // the statement's own.
    struct Case {
        const char* driver;
        const char* code;
        bool lost;
    };
    const Case cases[] = {
        {"QMYSQL", "2006", true},  // CR_SERVER_GONE_ERROR: the server closed the connection
        {"QMYSQL", "2013", true},  // CR_SERVER_LOST: the connection broke during the query
        {"QMYSQL", "2055", true},  // CR_SERVER_LOST_EXTENDED
        {"QMYSQL", "2003", false}, // cannot connect: the open's own failure
        {"QMYSQL", "1064", false}, // a syntax error
        {"QMYSQL", "", false},     {"QSQLITE", "2006", false}, {"QSQLITE", "2013", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.code);
        // The driver decides how the code is read: the same codes mean nothing under QSQLITE.
        const Connection conn(QStringLiteral("bank"), QLatin1String(c.driver));
        // Only the native error code varies; the texts and the error type are the same in every
        // case.
        const QSqlError error(QStringLiteral("driver text"), QStringLiteral("database text"),
                              QSqlError::StatementError, QLatin1String(c.code));
        EXPECT_EQ(conn.failure(error).connectionLost(), c.lost);
    }
}

TEST(Connection, PlaceholdersAreNumberedNames) {
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Connection::placeholder(i), QStringLiteral(":zeq%1").arg(i));
}

// A statement of more values than are compared before binding binds the rest every time.
TEST_F(SqliteDataset, AStatementOfManyValuesBoundByNameStoresThemAll) {
    const int columns = 70;
    QStringList names, marks;
    for (int i = 0; i < columns; ++i) {
        names << QStringLiteral("c%1").arg(i);
        marks << Connection::placeholder(i);
    }
    file.sqlite(QStringLiteral("CREATE TABLE wide (%1);").arg(names.join(QLatin1Char(','))));
    const QString insert = QStringLiteral("INSERT INTO wide (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // Row r's odd column i holds r*1000 + i and each even column holds i. So c1:c68:c69 reads
    // 1:68:69, then 1001:68:1069, then 2001:68:2069, and c69 keeps changing only if it is bound
    // each time.
    for (int row = 0; row < 3; ++row) {
        QVariantList values;
        for (int i = 0; i < columns; ++i)
            values << (i % 2 ? QVariant(row * 1000 + i) : QVariant(i)); // odd columns change per row
        conn.execNamed(insert, values);
    }
    EXPECT_EQ(
        file.sqlite(QStringLiteral("SELECT group_concat(c1 || ':' || c68 || ':' || c69, ' ') FROM wide;")),
        QStringLiteral("1:68:69 1001:68:1069 2001:68:2069"));
}

// Locate on an integer field finds the first shown row whose value equals the wanted one compared
// as numbers (as doubles, so 2^53 + 1 equals 2^53), or the first null for null, also after the shown
// rows changed: a new row posted, a filter switched on, a refresh.
TEST_F(SqliteDataset, LocateOnAnIntegerFieldFindsTheFirstEqualShownRow) {
    // Positions 1 and 4 hold 5, positions 3 and 7 hold 7, positions 2 and 8 are NULL, position 5
    // holds 2^53 + 1 and position 6 holds -3; BODY is 2 on positions 2, 4, 6 and 7.
    file.sqlite(
        QStringLiteral("DELETE FROM test;"
                       "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, BODY) VALUES"
                       " (1, 1, 5, 0), (1, 2, NULL, 2), (1, 3, 7, 0), (1, 4, 5, 2),"
                       " (1, 5, 9007199254740993, 0), (1, 6, -3, 2), (1, 7, 7, 2), (1, 8, NULL, 0);"));
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    t->open();
    const int field = *t->fieldIndex(QStringLiteral("OTAZKACISLO"));
    // The first shown row with that value by a plain scan; 0 for none.
    const auto firstShown = [&](std::optional<double> wanted) {
        for (int row = 0; row < t->recordCount(); ++row) {
            const QVariant v = t->valueAt(row, field);
            if (!wanted ? v.isNull() : (!v.isNull() && v.toDouble() == *wanted))
                return row + 1;
        }
        return 0;
    };
    const struct {
        QVariant wanted;
        std::optional<double> asNumber; // nullopt: null
    } cases[] = {
        {5, 5.0},
        {7, 7.0},
        {QStringLiteral("7"), 7.0},
        {7.0, 7.0},
        {7.4, 7.0},
        {QVariant(), std::nullopt},
        {qint64(9007199254740992), 9007199254740992.0},
        {qint64(9007199254740993), 9007199254740992.0},
        {-3, -3.0},
        {100, 100.0},
        {QStringLiteral("x"), 0.5}, // not an integer: no row
    };
    // 7.4 is expected to match the rows holding 7, and x gets 0.5, a number no integer row equals,
    // so it finds no row.
    const auto check = [&](const char* when) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(when) + " " + c.wanted.toString().toStdString());
            t->first();
            // The expected row comes from a plain scan over valueAt with the same number, so each
            // check follows whatever rows are shown at that moment.
            const int expected = firstShown(c.asNumber);
            EXPECT_EQ(t->locate(QStringLiteral("OTAZKACISLO"), c.wanted), expected > 0);
            // A failed locate stays on the first row, where first() put it.
            EXPECT_EQ(t->recNo(), expected > 0 ? expected : 1);
        }
    };
    check("opened");
    EXPECT_EQ(firstShown(5.0), 1);
    EXPECT_EQ(firstShown(std::nullopt), 2);

    t->append();
    t->field(QStringLiteral("TESTID")).setAsInteger(0);
    t->field(QStringLiteral("OTAZKACISLO")).setAsInteger(100);
    t->post(); // the new row sorts first
    EXPECT_EQ(firstShown(100.0), 1);
    check("posted");

    t->setFilter([](const RecordView& r) { return r.asInteger(QStringLiteral("BODY")) == 2; });
    t->setFiltered(true);
    // Shown rows are positions 2, 4, 6 and 7 (the new row's BODY is NULL and reads as 0), so the
    // first 7 is the fourth shown row.
    EXPECT_EQ(firstShown(7.0), 4);
    check("filtered");

    t->setFiltered(false);
    file.sqlite(QStringLiteral("UPDATE test SET OTAZKACISLO=NULL WHERE OTAZKACISLO=5"));
    t->refresh();
    // The outside update turns both 5s into NULL, so after refresh() no shown row holds 5.
    EXPECT_EQ(firstShown(5.0), 0);
    check("refreshed");
}

// When the current row is gone after a refresh (deleted by another user), the position stays:
// the row now at the same place becomes current, not the first row.
TEST_F(SqliteDataset, RefreshKeepsThePositionWhenTheCurrentRowIsGone) {
    auto t = query({QStringLiteral("SELECT * FROM `test` ")});
    t->setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    t->setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    t->open();
    // Record 3 in this order is test 2 position 1, question 21.
    t->setRecNo(3);
    ASSERT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 21);
    file.sqlite(QStringLiteral("DELETE FROM test WHERE OTAZKACISLO=21"));
    t->refresh();
    EXPECT_EQ(t->recNo(), 3);
    // Question 22, next in order, moves up into position 3.
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 22);
    // The last row gone: the new last row.
    t->last();
    file.sqlite(QStringLiteral("DELETE FROM test WHERE OTAZKACISLO=23"));
    t->refresh();
    // After both deletes three rows remain; position 4 no longer exists, so the new last row, 22
    // at position 3, is current.
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_EQ(t->field(QStringLiteral("OTAZKACISLO")).asInteger(), 22);
}

} // namespace

namespace {

// A detail that cannot read its rows (its own file gone) lets the master's other receivers hear of
// the move; the master's move then fails with the detail's error, and the detail keeps its rows.
TEST_F(SqliteDataset, ADetailThatCannotFollowLetsTheMastersGridHearOfTheMoveThenFails) {
    ResultsFile other;
    Connection otherConn{QStringLiteral("other"), QStringLiteral("QSQLITE")};
    // The detail reads from a second results file through its own connection; removing that file
    // leaves the detail unable to read.
    otherConn.setDatabaseName(other.path());
    other.sqlite(QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE) VALUES (1, 1), (2, 1), (2, 2);"));
    auto master = query({QStringLiteral("SELECT * FROM `vysledky` ")});
    master->setIndexFieldNames({QStringLiteral("TESTID")});
    auto detail = std::make_unique<Dataset>(QStringLiteral("d"), &otherConn);
    detail->setSql({QStringLiteral("SELECT * FROM `test` ")});
    detail->setMaster(master.get(), QStringLiteral("TESTID"), QStringLiteral("TESTID"));
    master->open();
    detail->open();
    ASSERT_EQ(detail->recordCount(), 1);
    DatasetTableModel grid(master.get());
    int resets = 0;
    QObject::connect(&grid, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Both the grid's reset and the master's currentRowChanged count into resets.
    QObject::connect(master.get(), &Dataset::currentRowChanged, [&](int) { ++resets; });

    otherConn.close();
    ASSERT_TRUE(QFile::remove(other.path()));
    // next() moves the master to row 2 and then fails because the detail's file is gone; the move
    // itself stays.
    EXPECT_THROW(master->next(), DatabaseError);
    EXPECT_EQ(master->recNo(), 2);
    EXPECT_EQ(resets, 1); // the row move reached the grid
    EXPECT_EQ(detail->recordCount(), 1);
    EXPECT_THROW(master->refresh(), DatabaseError);
    EXPECT_EQ(resets, 3); // reset and row, both heard
    // The grid still shows the master's three rows after the failed refresh.
    EXPECT_EQ(grid.rowCount(), 3);
}

} // namespace

namespace {

// Takes from this thread, for one scope, the capabilities that let root read any file
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a file of mode 000 is unreadable to the test
// under any user. Capabilities belong to the thread; they are given back at the end.
class WithoutReadOverride {
public:
    // Reads the thread's capability sets into saved_; if that read fails nothing is lowered and
    // the destructor does nothing.
    WithoutReadOverride() {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // Version 3 capabilities use two 32-bit data words, and both CAP_DAC bits lie below 32, so
        // only word 0 changes.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Clears only the effective bits; the permitted set keeps them, which lets the destructor
        // raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Records success, so the destructor restores only what was changed.
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride() {
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    // A pid of 0 in the header means the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

TEST(SqliteResultsFile, AFileThatCannotServeIsToldWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Text that is no SQLite database; its content is compared at the end to show that the failed
    // open wrote nothing.
    const QString text = QStringLiteral("otázka;odpoveď\n").repeated(100);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("adresar.db")));
    ASSERT_TRUE(write(QStringLiteral("text.db"), text.toUtf8()));
    // A named pipe: a path that exists but is no regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("rura.db"))).constData(), 0600), 0);
    ResultsFile results;
    const QString locked = dir.filePath(QStringLiteral("zamknuty.db"));
    ASSERT_TRUE(QFile::copy(results.path(), locked));
    // With no permission bits the valid copy cannot be opened, and under root this holds only once
    // the capabilities below are lowered.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));

    struct Case {
        QString name;
        QString message; // %1 is the file's path
    };
    const Case cases[] = {
        {"chyba.db", "fdconTest: súbor databázy %1 neexistuje"},
        {"adresar.db", "fdconTest: %1 je adresár, nie súbor databázy"},
        {"rura.db", "fdconTest: %1 nie je súbor databázy"},
        {"zamknuty.db", "fdconTest: súbor databázy %1 sa nedá otvoriť: Permission denied"},
        {"text.db", "fdconTest: súbor %1 nie je databáza SQLite"},
    };
    // Lowered before any open for the rest of the test, and restored when it leaves scope.
    WithoutReadOverride unreadable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        Connection conn(QStringLiteral("fdconTest"), QStringLiteral("QSQLITE"));
        conn.setDatabaseName(path);
        try {
            conn.ensureOpen();
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), c.message.arg(path));
        }
        EXPECT_FALSE(conn.isConnected());
    }
    // Nothing was created or changed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chyba.db"))));
    // The directory was neither turned into a database nor given a file.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("adresar.db"))).isEmpty());
    QFile f(dir.filePath(QStringLiteral("text.db")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), text);
    // A results file that can serve opens.
    Connection good(QStringLiteral("fdconTest"), QStringLiteral("QSQLITE"));
    good.setDatabaseName(results.path());
    good.ensureOpen();
    EXPECT_TRUE(good.isConnected());
}

} // namespace
