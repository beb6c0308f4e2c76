// The users table's before-post handler: defaults by zeqNastavNahradneFD and TYPE "customer" for a
// NULL or empty type, checked on a real SQLite table with sqlite3.
#include "data_module_fixture.h"
#include "trainer/vastor_data_main.h"
#include "trainer/vastor_start.h"

#include <gtest/gtest.h>

using namespace zeq;

namespace {

// The handler runs on each appended row, and the results are read straight from the table with
// sqlite3. A NULL variant and an empty QString are two different inputs, and both must come out as
// "customer". VYBER and CISLOPRACOVNIKA are never set here, so their 0 and 999 in every row can
// only come from the handler.
TEST(UserDefaults, NullOrEmptyTypeBecomesCustomerAndAnotherTypeStays) {
    InstallRoot root;
    auto dm = startVastor(root.programFolder());
    root.sqlite(
        QStringLiteral("CREATE TABLE users (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), TYPE VARCHAR(20),"
                       " VYBER INTEGER, CISLOPRACOVNIKA INTEGER);"));
    Dataset users(QStringLiteral("fdqryUzivatelia"), &dm->fdconTest);
    users.setSql({QStringLiteral("SELECT * FROM users")});
    users.setUpdateTable(QStringLiteral("users"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    // Because the handler is installed as the before-post hook, each post() below runs it on the
    // pending row before the insert reaches the table.
    users.setBeforePost([&](Dataset& d) { dm->fdqryUzivateliaBeforePost(d); });
    users.open();
    const struct {
        const char* name;
        QVariant type;
    } rows[] = {{"null", QVariant()}, {"empty", QString()}, {"admin", QStringLiteral("admin")}};
    for (const auto& r : rows) {
        users.append();
        users.field(QStringLiteral("NAME")).setAsString(QString::fromUtf8(r.name));
        users.field(QStringLiteral("TYPE")).setValue(r.type);
        users.post();
    }
    // In SQLite, || yields NULL if any part is NULL, and sqlite3 prints NULL as an empty line. So
    // a column the handler left unfilled would blank out that row's whole line.
    EXPECT_EQ(
        root.sqlite(QStringLiteral("SELECT NAME || ':' || TYPE || ':' || VYBER || ':' || CISLOPRACOVNIKA "
                                   "FROM users ORDER BY ID")),
        QStringLiteral("null:customer:0:999\nempty:customer:0:999\nadmin:admin:0:999"));

    // Without a TYPE field the database layer's error reaches the caller.
    Dataset noType(QStringLiteral("fdqryUzivatelia"), &dm->fdconTest);
    // This dataset selects only ID and NAME, so the handler finds no TYPE field to default.
    noType.setSql({QStringLiteral("SELECT ID, NAME FROM users")});
    noType.setUpdateTable(QStringLiteral("users"), {QStringLiteral("ID")});
    noType.open();
    // The users table already holds the three rows posted above, so edit() has a current row to
    // work on.
    noType.edit();
    EXPECT_THROW(dm->fdqryUzivateliaBeforePost(noType), DatabaseError);
    // Cancelling discards the open edit so that endVastor does not meet a dataset still in edit
    // state.
    noType.cancel();
    endVastor(dm);
}

} // namespace
