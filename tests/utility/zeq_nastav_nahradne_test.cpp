// zeqNastavNahradneFD on a real SQLite table: defaults by name and type, only empty fields, the
// row posted and read back with sqlite3, and the failure message through the message window.
#include "platform/dataset/dataset.h"
#include "tests/support/sqlite_cli.h"
#include "utility/zeq_utility_common.h"
#include "utility/zeq_utility_database.h"
#include "utility/zeq_utility_message.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

QString sqlite(const QString& file, const QString& sql) {
    return sqliteCli(file, sql);
}

class Defaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("u.db"));
        sqlite(path, QStringLiteral(
                         "CREATE TABLE users (ID INTEGER PRIMARY KEY, VYBER1 INTEGER, VyberText VARCHAR(10),"
                         " DATUMPOSLEDNEJZMENY VARCHAR(30), CisloPracovnika INTEGER, AKTIVNY BOOLEAN,"
                         " SUMA REAL, NARODENY DATE, VYTVORENY DATETIME, POZNAMKA TEXT, MENO VARCHAR(20),"
                         " VELKE BIGINT, POCET INTEGER, PORADIE BIGINT, ZACIATOK TIME);"
                         "INSERT INTO users (ID, POCET, MENO) VALUES (1, 5, 'jano');"));
        conn.setDatabaseName(path);
        users.setSql({QStringLiteral("SELECT * FROM users")});
        users.setUpdateTable(QStringLiteral("users"), {QStringLiteral("ID")});
        users.setFieldKind(QStringLiteral("VELKE"), FieldKind::LargeInt);
    }
    void TearDown() override { zeq_utility_message::moduleEnd(); }

    QTemporaryDir dir;
    QString path;
    Connection conn{QStringLiteral("fdconUsers"), QStringLiteral("QSQLITE")};
    Dataset users{QStringLiteral("fdqryUzivatelia"), &conn};
};

TEST_F(Defaults, EmptyFieldsGetDefaultsByNameAndType) {
    users.open();
    users.edit();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    utilityCommon().CommonChyba = true; // only a failure sets it; it is left as it was otherwise
    zeqNastavNahradneFD(users, QStringLiteral("users"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(utilityCommon().CommonChyba);
    users.post();

    const QStringList row =
        sqlite(path, QStringLiteral("SELECT ID, VYBER1, VyberText, CisloPracovnika, AKTIVNY, SUMA, "
                                    "quote(POZNAMKA), quote(VELKE), POCET, MENO FROM users"))
            .split(QLatin1Char('|'));
    EXPECT_EQ(row, QStringList({"1", "0", "0", "999", "0", "0.0", "NULL", "NULL", "5", "jano"}));
    // A 64-bit integer column is left alone by its declared type too, without a kind set by hand.
    EXPECT_EQ(sqlite(path, QStringLiteral("SELECT quote(PORADIE) FROM users")), QStringLiteral("NULL"));

    const auto within = [&](const QString& text, const QString& format) {
        const QDateTime t = QDateTime::fromString(text, format);
        return t.isValid() && t >= before && t <= after;
    };
    // A text field named DATUMPOSLEDNEJZMENY holds the date and time as text.
    EXPECT_TRUE(within(sqlite(path, QStringLiteral("SELECT DATUMPOSLEDNEJZMENY FROM users")),
                       QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(users.field(QStringLiteral("NARODENY")).asDate(), QDate::currentDate());
    // A TIME column holds the current time as text.
    const QString zaciatok = sqlite(path, QStringLiteral("SELECT ZACIATOK FROM users"));
    const QTime t = QTime::fromString(zaciatok, QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(t.isValid() && t >= before.time() && t <= after.time()) << zaciatok.toStdString();
    const QDateTime vytvoreny = users.field(QStringLiteral("VYTVORENY")).asQDateTime();
    EXPECT_TRUE(vytvoreny >= before && vytvoreny <= after) << vytvoreny.toString().toStdString();
}

TEST_F(Defaults, AFailureStopsTheLoopIsShownAndSetsCommonChyba) {
    // An empty field that cannot be modified makes the fill fail half-way.
    users.setFieldReadOnly(QStringLiteral("SUMA"), true);
    users.open();
    users.edit();
    QString shown, caption;
    QTimer::singleShot(0, [&] {
        TFormZEQmessage* f = zeqUtilityMessage().FormZEQmessage;
        ASSERT_NE(f, nullptr);
        shown = f->Msg;
        caption = f->windowTitle();
        f->tbxtmOKClick();
    });
    zeqNastavNahradneFD(users, QStringLiteral("users"));
    EXPECT_EQ(shown, QStringLiteral("chyba pri nastavení náhradných hodnôt users"));
    EXPECT_EQ(caption, QStringLiteral("informácia"));
    EXPECT_TRUE(utilityCommon().CommonChyba);
    // The fields before the failing one keep their new values; the loop stopped there.
    EXPECT_EQ(users.field(QStringLiteral("VYBER1")).asString(), QStringLiteral("0"));
    EXPECT_EQ(users.field(QStringLiteral("CisloPracovnika")).asInteger(), 999);
    EXPECT_FALSE(users.field(QStringLiteral("AKTIVNY")).isNull());
    EXPECT_TRUE(users.field(QStringLiteral("SUMA")).isNull());
    EXPECT_TRUE(users.field(QStringLiteral("NARODENY")).isNull());
    utilityCommon().CommonChyba = false;
}

} // namespace
