// A layer's value columns against a plain table of variants: every kind, integers that widen a
// column step by step, reals kept as whole numbers or apart, overwrites by the same and another
// kind, rows and columns never written, and copies of rows; the typed reads agree with the
// variant's conversions wherever they answer.
#include "giskit/gis_value_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Table = std::vector<std::vector<TGIS_Variant>>; // [row][field]

TGIS_Variant at(const Table& t, size_t row, size_t field) {
    return row < t.size() && field < t[row].size() ? t[row][field] : TGIS_Variant::Null();
}

void put(Table& t, size_t row, size_t field, const TGIS_Variant& v) {
    if (t.size() <= row)
        t.resize(row + 1);
    if (t[row].size() <= field)
        t[row].resize(field + 1, TGIS_Variant::Null());
    t[row][field] = v;
}

void expectSame(const GisValueColumns& c, const Table& want, size_t rows, size_t fields) {
    for (size_t r = 0; r < rows; ++r)
        for (size_t f = 0; f < fields; ++f) {
            SCOPED_TRACE(testing::Message() << "row " << r << " field " << f);
            const TGIS_Variant w = at(want, r, f);
            const TGIS_Variant got = c.get(r, f);
            ASSERT_TRUE(got == w) << got.toString().toStdString() << " / " << w.toString().toStdString();
            ASSERT_EQ(c.kindAt(r, f), w.kind());
            if (w.kind() == TGIS_Variant::Kind::Float) { // -0.0 equals 0.0 as a variant
                ASSERT_EQ(std::signbit(got.toFloat()), std::signbit(w.toFloat()));
            }
            int64_t i = 0;
            if (c.readInt64(r, f, i)) {
                ASSERT_EQ(i, w.toInt64());
            }
            double d = 0;
            if (c.readFloat(r, f, d)) {
                ASSERT_EQ(d, w.toFloat());
            }
            QString s;
            bool empty = false;
            const bool text = c.readString(r, f, s);
            ASSERT_EQ(c.readStringEmpty(r, f, empty), text);
            if (text) {
                ASSERT_EQ(s, w.toString());
                ASSERT_EQ(empty, s.isEmpty());
            }
        }
}

TGIS_Variant valueFor(std::mt19937& rng, int step) {
    // Integers of every width and at their edges, so that columns widen in every order.
    static const int64_t ints[] = {0,          1,         -1,        127,    128,        -128,
                                   -129,       32767,     32768,     -32769, 2147483647, -2147483648,
                                   2147483648, INT64_MAX, INT64_MIN, 100001};
    static const double reals[] = {0.0, -0.0, 1.5, -2.25, 84.0, 1e300, -7.0, 9.3e18, 4.0e18, 0.1};
    switch (rng() % 9) {
    case 0:
        return TGIS_Variant(ints[rng() % std::size(ints)]);
    case 1:
        return TGIS_Variant(reals[rng() % std::size(reals)]);
    case 2:
        return TGIS_Variant(rng() % 2 == 0);
    case 3: {
        // Texts of one byte a character and of two (beyond Latin-1, a lone surrogate), and one
        // whose length takes more than a byte to write.
        static const QString forms[] = {QStringLiteral("text %1"),
                                        QStringLiteral("parcela č. %1"),
                                        QStringLiteral("Ďurčová é %1"),
                                        QStringLiteral("ü%1ÿ"),
                                        QString(QChar(0xd800)) + QStringLiteral("%1"),
                                        QString(300, QChar('x')) + QStringLiteral("%1")};
        return TGIS_Variant(forms[rng() % std::size(forms)].arg(step));
    }
    case 4:
        return TGIS_Variant(QString());
    case 5:
        return TGIS_Variant::Null();
    case 6:
        return TGIS_Variant();
    case 7:
        return TGIS_Variant(QDateTime(QDate(2020, 1, 1 + step % 28), QTime(8, 0)));
    default:
        return TGIS_Variant(int64_t(rng() % 200) - 100);
    }
}

} // namespace

// Seeds 5 to 8 store mostly integers, so that a column keeps one code for its rows a while: rows
// written in a row, past a gap, over with another kind, and nulls past the end.
TEST(ValueColumns, ValuesReadBackThroughEveryChange) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        const bool mostlyIntegers = seed > 4;
        std::mt19937 rng(seed);
        GisValueColumns c;
        Table want;
        const size_t rows = 40, fields = 6;
        std::vector<size_t> nextRow(fields);
        for (int step = 0; step < 1500; ++step) {
            const size_t r = rng() % rows, f = rng() % fields;
            const unsigned op = rng() % 20;
            if (op == 0 && !mostlyIntegers) {
                // A copy of a row onto another, over what that one held.
                const size_t from = rng() % rows;
                c.copyRow(r, c, from);
                for (size_t k = 0; k < fields; ++k)
                    put(want, r, k, at(want, from, k));
            } else if (op < 4) {
                // The typed stores, each over whatever the slot held.
                const int64_t v = int64_t(rng()) - int64_t(rng());
                switch (op) {
                case 1:
                    c.setInt64(r, f, v);
                    put(want, r, f, TGIS_Variant(v));
                    break;
                case 2:
                    c.setFloat(r, f, double(v) / 8);
                    put(want, r, f, TGIS_Variant(double(v) / 8));
                    break;
                default:
                    c.setString(r, f, QString::number(v));
                    put(want, r, f, TGIS_Variant(QString::number(v)));
                    break;
                }
            } else if (mostlyIntegers && op < 19) {
                // Mostly the field's next row, now and then one past it or a row written before.
                const size_t ahead = std::min(nextRow[f] + (rng() % 8 == 0), rows - 1);
                const size_t row = rng() % 6 ? ahead : r;
                nextRow[f] = std::max(nextRow[f], row + 1);
                const TGIS_Variant v = rng() % 8 ? TGIS_Variant(int64_t(rng() % 300)) : TGIS_Variant::Null();
                c.set(row, f, v);
                put(want, row, f, v);
            } else {
                const TGIS_Variant v = valueFor(rng, step);
                c.set(r, f, v);
                put(want, r, f, v);
            }
            if (step % 50 == 0) {
                expectSame(c, want, rows + 2, fields + 2); // rows and fields never written read as null
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
        expectSame(c, want, rows + 2, fields + 2);
    }
}

TEST(ValueColumns, ACopyOfARowFromOtherColumnsTakesEveryValue) {
    GisValueColumns from, to;
    from.setInt64(3, 0, 70000);
    from.setString(3, 2, QStringLiteral("1/0"));
    from.setFloat(3, 4, 1.6);
    from.setBool(3, 5, true);
    to.setString(0, 1, QStringLiteral("was here")); // over a value the source row lacks
    to.copyRow(0, from, 3);
    EXPECT_EQ(to.get(0, 0).toInt64(), 70000);
    EXPECT_TRUE(to.get(0, 1).isNull());
    EXPECT_EQ(to.get(0, 2).toString(), QStringLiteral("1/0"));
    EXPECT_EQ(to.get(0, 4).toFloat(), 1.6);
    EXPECT_TRUE(to.get(0, 5).toBool());
    EXPECT_EQ(to.kindAt(0, 5), TGIS_Variant::Kind::Boolean);
}

// Texts written over again and again in a few rows: every row reads its last text all along,
// through the column's clean-ups, and the column keeps the bytes of about those texts, not of every
// text it was given.
TEST(ValueColumns, TextsWrittenOverLeaveNoGrowingTrail) {
    GisValueColumns c;
    const size_t rows = 10;
    std::vector<QString> last(rows);
    const auto expectLast = [&] {
        for (size_t r = 0; r < rows; ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(c.get(r, 1).toString(), last[r]);
            QString s = QStringLiteral("room to spare in this one");
            if (c.kindAt(r, 1) == TGIS_Variant::Kind::String) {
                ASSERT_TRUE(c.readString(r, 1, s));
                ASSERT_EQ(s, last[r]);
            }
        }
    };
    for (int step = 0; step < 20000; ++step) {
        const size_t r = size_t(step * 7) % rows;
        last[r] = (step % 3 ? QStringLiteral("číslo ") : QStringLiteral("cislo ")) + QString::number(step) +
                  QString(step % 50, QChar('-'));
        c.setString(r, 1, last[r]);
        if (step % 5 == 0) { // a text written over by a number
            c.setInt64((r + 1) % rows, 1, step);
            last[(r + 1) % rows] = QString::number(step);
        }
        if (step % 3 == 0) {
            SCOPED_TRACE(step);
            expectLast();
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_LT(c.textBytes(1), 200000u); // 20,000 texts of 30-120 bytes were written
}
