// The table of a single-table SELECT, found by hand, against the pattern it stands for: a table of
// hard cases and many generated texts (keywords, quotes, blanks of every kind, line feeds at the end).
#include "platform/dataset/single_table.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace zeq;

namespace {

// The reference reading. It needs select and a blank, at least one character, a blank, from,
// blanks, an optional opening quote, an identifier starting with a letter or underscore, an
// optional closing quote, then optionally where or order followed by a blank and anything up to
// the end. The opening and closing quotes are optional independently, so "`t" and "t`" both match.
// The lazy .+? can span an earlier from, so "x from y from z" gives z. Without Unicode properties,
// \s matches only ASCII blanks.
QString byThePattern(const QString& sql) {
    static const QRegularExpression single(
        QStringLiteral("^\\s*select\\s.+?\\sfrom\\s+[`\"\\[]?([A-Za-z_][A-Za-z0-9_]*)[`\"\\]]?\\s*(?:(?:"
                       "where|order)\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = single.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

// "SELECT  FROM t" fails because select\s takes one blank, .+? takes the second, and \s then meets
// F; with three blanks the match succeeds. "tablewhere x" gives table, because the identifier
// gives back "where" to the optional clause. A bare trailing WHERE fails for want of a following
// blank.
TEST(SingleSelectTable, HardCasesGiveThePatternsTable) {
    const struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"SELECT * FROM `vysledky` ", "vysledky"},
        {"SELECT DISTINCT MAX(TESTID) AS TESTID FROM VYSLEDKY", "VYSLEDKY"},
        {"SELECT * FROM `test` \nwhere testid=:test", "test"},
        {"  select a from [t] order by a", "t"},
        {"SELECT * FROM t\n", "t"},
        {"SELECT * FROM t\n\n", "t"},
        {"SELECT * FROM t x", ""},
        {"SELECT * FROM a JOIN b ON a.x=b.x", ""},
        {"SELECT * FROM tablewhere x", "table"},
        {"SELECT * FROM torder\tby", "t"},
        {"SELECT (SELECT 1 FROM a) FROM b", "b"},
        {"SELECT x from y from z", "z"},
        {"SELECT x FROM y, z", ""},
        {"SELECT FROM t", ""},
        {"SELECT  FROM t", ""},
        {"SELECT   FROM t", "t"},
        {"select\tx\vfrom\ft\r", "t"},
        {"SELECT * FROM `t", "t"},
        {"SELECT * FROM t`", "t"},
        {"SELECT * FROM 9t", ""},
        {"SELECT * FROM t WHERE", ""},
        {"SELECT * FROM t WHERE\n", "t"},
        {"SELECT * FROM t whereabouts", ""},
        {"SELECTX * FROM t", ""},
        {"", ""},
        {"SELECT * FROM t WHERE a='ľubica'", "t"},
        {"SELECT 'ſ' FROM t", "t"},
        {"ſelect * FROM t", "t"},
        {"SELECT * FROM t\u00a0", ""},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(byThePattern(sql), QString::fromUtf8(c.table)); // the table is right
        // The hand-written reading must agree with the pattern on every case, including caseless
        // matching where "ſelect" counts as select.
        EXPECT_EQ(singleSelectTable(sql), byThePattern(sql));
    }
}

TEST(SingleSelectTable, GeneratedTextsGiveThePatternsTable) {
    const QStringList pieces = {
        QStringLiteral("select"), QStringLiteral("SELECT"), QStringLiteral("from"), QStringLiteral("FrOm"),
        QStringLiteral("where"),  QStringLiteral("order"),  QStringLiteral(" "),    QStringLiteral("  "),
        QStringLiteral("\t"),     QStringLiteral("\n"),     QStringLiteral("\r\n"), QStringLiteral("\v"),
        QStringLiteral("`"),      QStringLiteral("\""),     QStringLiteral("["),    QStringLiteral("]"),
        QStringLiteral("t"),      QStringLiteral("test_1"), QStringLiteral("_x9"),  QStringLiteral("9"),
        QStringLiteral("*"),      QStringLiteral("("),      QStringLiteral(")"),    QStringLiteral(","),
        QStringLiteral("x.y"),    QStringLiteral("="),      QStringLiteral("'a'"),  QStringLiteral("fromx"),
        QStringLiteral("é"),      QStringLiteral("ſ"),
    };
    // A fixed seed makes the 200000 texts the same on every run.
    std::mt19937 rng(20261216);
    int matched = 0;
    for (int n = 0; n < 200000; ++n) {
        QString sql;
        // Most texts start like a statement, so that the rest of the pattern is reached.
        if (rng() % 4 != 0)
            sql = QStringLiteral("select ");
        // Between 1 and 12 pieces follow the optional "select " prefix.
        const int count = 1 + int(rng() % 12);
        for (int i = 0; i < count; ++i)
            sql += pieces[int(rng() % pieces.size())];
        // Half the texts get " from " and one piece, so that a table name often stands after a
        // from.
        if (rng() % 2 == 0)
            sql += QStringLiteral(" from ") + pieces[int(rng() % pieces.size())];
        // From 0 to 3 more pieces at the end can add a where or order clause, quotes or trailing
        // line feeds.
        for (int i = int(rng() % 4); i > 0; --i)
            sql += pieces[int(rng() % pieces.size())];
        const QString expected = byThePattern(sql);
        // The count guards against texts that never match, which would compare empty strings and
        // pass without testing anything.
        matched += expected.isEmpty() ? 0 : 1;
        // ASSERT ends the test at the first mismatch and prints the text that caused it.
        ASSERT_EQ(singleSelectTable(sql), expected) << sql.toStdString();
    }
    EXPECT_GT(matched, 10000); // enough texts reach a table
}

} // namespace
