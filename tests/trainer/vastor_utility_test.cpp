/*
 * Table-driven unit tests for the trainer's text helpers, the install path rules and the column
 * copy. Each case pairs an input with its expected output and reports the input when it fails.
 * FakeGrid stands in for a grid: it keeps rows, a focused index and the last edit, so
 * KopirujStlpec can be run without widgets.
 */
#include "trainer/install_paths.h"
#include "trainer/kopiruj_stlpec.h"
#include "trainer/vastor_utility.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace zeq;

// A slash is appended only when missing, and an empty path stays empty.
TEST(VastorUtility, Addslash) {
    EXPECT_EQ(addslash(QString()), QString());
    EXPECT_EQ(addslash(QStringLiteral("help")), QStringLiteral("help/"));
    EXPECT_EQ(addslash(QStringLiteral("help/")), QStringLiteral("help/"));
    EXPECT_EQ(addslash(QStringLiteral("/")), QStringLiteral("/"));
}

// Only ASCII digits are kept, in order and with leading zeros. Signs, points, letters and
// full-width digits are dropped, and an input with no digits gives "0".
TEST(VastorUtility, ZeqVyberCisloVsetkyKeepsEveryDigit) {
    const std::pair<const char*, const char*> cases[] = {{"-12.5", "125"},  {"abc", "0"},   {"", "0"},
                                                         {"a1b2c3", "123"}, {"007", "007"}, {"１２", "0"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zeqVyberCisloVsetky(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Digits are read only from the first character on, so a leading space or minus gives 0. Anything
// past 2147483647 also gives 0 rather than wrapping, while leading zeros are allowed.
TEST(VastorUtility, ZeqStrToIntReadsLeadingDigitsWithin32Bits) {
    const std::pair<const char*, int> cases[] = {
        {"12a3", 12}, {"a12", 0}, {"99999999999", 0}, {"2147483647", 2147483647}, {"2147483648", 0},
        {"-5", 0},    {"", 0},    {"0", 0},           {"000000000000042", 42},    {" 7", 0},
        {"17", 17},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zeqStrToInt(QString::fromUtf8(in)), out) << in;
}

TEST(InstallPaths, TheThreeRulesOnTheProgramFolder) {
    struct Case {
        const char* P;
        const char* help;
        const char* database;
    };
    // Example: "/srv/Apps/Trainer/" has 18 characters, and 18 − 11 = 7 gives "/srv/Ap". In
    // "/home/jožo/apps/x/", the ž counts as one character, so the first 7 are "/home/j".
    const Case cases[] = {
        // The standard layout: both rules give the installation root.
        {"/Skuska/BIN/WIN64/", "/Skuska/help/zeqvastor.chm", "/Skuska/data/zeq.vastor.dorvinka.db"},
        // Any letter case; the root keeps its own case.
        {"/skuska/bin/win64/", "/skuska/help/zeqvastor.chm", "/skuska/data/zeq.vastor.dorvinka.db"},
        // The database rule cuts before the first occurrence; the help rule counts characters.
        {"/a/BIN/WIN64/x/BIN/WIN64/", "/a/BIN/WIN64/x/help/zeqvastor.chm", "/a/data/zeq.vastor.dorvinka.db"},
        // No BIN/WIN64: the database lies below P, the help root is P's first Length(P) - 11 characters.
        {"/srv/Apps/Trainer/", "/srv/Ap/help/zeqvastor.chm", "/srv/Apps/Trainer/data/zeq.vastor.dorvinka.db"},
        // 11 characters or fewer: the help root is the first character with a "/".
        {"/opt/zeq/", "/help/zeqvastor.chm", "/opt/zeq/data/zeq.vastor.dorvinka.db"},
        {"xyz/", "x/help/zeqvastor.chm", "xyz/data/zeq.vastor.dorvinka.db"},
        // Characters, not bytes.
        {"/home/jožo/apps/x/", "/home/j/help/zeqvastor.chm", "/home/jožo/apps/x/data/zeq.vastor.dorvinka.db"},
    };
    for (const Case& c : cases) {
        const QString P = QString::fromUtf8(c.P);
        EXPECT_EQ(helpFilePath(P), QString::fromUtf8(c.help)) << c.P;
        EXPECT_EQ(resultsDatabasePath(P), QString::fromUtf8(c.database)) << c.P;
        // The client library always lies directly below P.
        EXPECT_EQ(clientLibraryPath(P), P + QStringLiteral("lib.mariadb/libmariadb.so")) << c.P;
    }
}

namespace {

// A grid over a column of texts: a focused row and a navigator.
struct FakeGrid : KopirujStlpecGrid {
    QStringList rows;
    int focused = 0;
    int editedColumn = -1;
    QString editValue;
    int focusedRowIndex() const override { return focused; }
    void navigatorPrior() override { focused = std::max(0, focused - 1); }
    void navigatorNext() override { focused = std::min(int(rows.size()) - 1, focused + 1); }
    QString valueText(int) const override { return rows.at(focused); }
    void setEditValue(int column, const QString& text) override {
        editedColumn = column;
        editValue = text;
    }
};

} // namespace

// With three rows and row 1 focused, typ 0 copies "prvý" from the row above and typ 1 copies
// "tretí" from the row below. Typ 2, typ 0 on row 0 and typ 1 on row 2 copy nothing. In every case
// the focus is left on the starting row.
TEST(KopirujStlpec, CopiesFromTheNeighbourAndNothingAtTheEdges) {
    struct Case {
        int focused, typ;
        bool copies;
        const char* value;
    };
    const Case cases[] = {
        {1, 0, true, "prvý"}, {1, 1, true, "tretí"}, {0, 0, false, ""}, {2, 1, false, ""}, {1, 2, false, ""},
    };
    for (const Case& c : cases) {
        FakeGrid g;
        g.rows = {QStringLiteral("prvý"), QStringLiteral("druhý"), QStringLiteral("tretí")};
        g.focused = c.focused;
        KopirujStlpec(g, 3, c.typ);
        EXPECT_EQ(g.focused, c.focused) << "the focused row is the one it started on";
        EXPECT_EQ(g.editedColumn, c.copies ? 3 : -1);
        EXPECT_EQ(g.editValue, QString::fromUtf8(c.value));
    }
}
