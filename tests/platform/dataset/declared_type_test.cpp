// Declared column types read into field kinds and sizes: the quick reading of short ASCII types
// against the general one, on hard cases and on many generated texts.
#include "platform/dataset/declared_type.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

// Runs the quick and the general reading on the same text and requires the same kind and the same
// size. Both sizes start at -1, so this check also passes when neither reading writes the size;
// the table test is where a written 0 is required.
void expectSameAsGeneral(const QString& declared) {
    SCOPED_TRACE(declared.toStdString());
    int quickSize = -1, generalSize = -1;
    const FieldKind quick = kindFromDeclaredType(declared, quickSize);
    const FieldKind general = kindFromAnyDeclaredType(declared, generalSize);
    // Kinds are compared as int so that a failure prints them as numbers.
    EXPECT_EQ(int(quick), int(general));
    EXPECT_EQ(quickSize, generalSize);
}

// Pins the kind and size for each case. Among them: "unsigned big int" is Integer while "int8" is
// LargeInt; a bare "varchar" is Memo with size 0; "DECIMAL(10,2)" keeps only the 10; leading zeros
// read as the number ("0004" gives 4); and a length of 0 or one past 2147483647 falls back to Memo
// with size 0.
TEST(DeclaredType, KindsAndSizes) {
    const struct {
        const char* declared;
        FieldKind kind;
        int size;
    } cases[] = {
        {"INTEGER", FieldKind::Integer, 0},
        {"integer", FieldKind::Integer, 0},
        {"BIGINT", FieldKind::LargeInt, 0},
        {"unsigned big int", FieldKind::Integer, 0},
        {"int8", FieldKind::LargeInt, 0},
        {"VARCHAR(512)", FieldKind::String, 512},
        {"varchar", FieldKind::Memo, 0},
        {"char( 4)", FieldKind::Memo, 0},
        {"char( 4)(7)", FieldKind::String, 7},
        {"DECIMAL(10,2)", FieldKind::Float, 10},
        {"DATETIME", FieldKind::DateTime, 0},
        {"TimeStamp", FieldKind::DateTime, 0},
        {"time", FieldKind::Time, 0},
        {"date", FieldKind::Date, 0},
        {"TEXT", FieldKind::Memo, 0},
        {"double precision", FieldKind::Float, 0},
        {"BOOLEAN", FieldKind::Boolean, 0},
        {"blob", FieldKind::Bytes, 0},
        {"POINT", FieldKind::Integer, 0},
        {"", FieldKind::Unknown, 0},
        {"varchar(0)", FieldKind::Memo, 0},
        {"varchar(0004)", FieldKind::String, 4},
        {"varchar(2147483647)", FieldKind::String, 2147483647},
        {"varchar(2147483648)", FieldKind::Memo, 0},
        {"varchar(99999999999999999999)", FieldKind::Memo, 0},
    };
    for (const auto& c : cases) {
        const QString declared = QString::fromLatin1(c.declared);
        SCOPED_TRACE(c.declared);
        // Starting at -1 means an expected 0 proves that the reading wrote the size.
        int size = -1;
        EXPECT_EQ(int(kindFromDeclaredType(declared, size)), int(c.kind));
        EXPECT_EQ(size, c.size);
        // Every table case is also checked against the general reading.
        expectSameAsGeneral(declared);
    }
}

TEST(DeclaredType, TheQuickReadingFindsWhatTheGeneralOneFinds) {
    // Non-ASCII text and text longer than the quick reading's buffer go the general way.
    for (const char16_t* text : {u"ČÍSLO(5)", u"varchár(12)", u"ınt", u"ſtring"})
        expectSameAsGeneral(QString::fromUtf16(text));
    // With the "(9)" suffix the two texts are 66 and 67 characters long, one apart on either side
    // of a length the quick reading may treat differently.
    expectSameAsGeneral(QString(63, QLatin1Char('x')) + QStringLiteral("(9)"));
    expectSameAsGeneral(QString(64, QLatin1Char('x')) + QStringLiteral("(9)"));
    // A valid type followed by 70 blanks is 81 characters long.
    expectSameAsGeneral(QStringLiteral("varchar(12)") + QString(70, QLatin1Char(' ')));
    // Generated texts from pieces of type names, digits, parentheses and a few odd characters.
    const QStringList pieces = {
        QStringLiteral("int"),  QStringLiteral("BIG"),  QStringLiteral("char"), QStringLiteral("Text"),
        QStringLiteral("date"), QStringLiteral("TIME"), QStringLiteral("blob"), QStringLiteral("real"),
        QStringLiteral("("),    QStringLiteral(")"),    QStringLiteral("0"),    QStringLiteral("7"),
        QStringLiteral("42"),   QStringLiteral(" "),    QStringLiteral(","),    QStringLiteral("8"),
        QStringLiteral("é"),    QStringLiteral("\t"),   QStringLiteral("64"),   QStringLiteral("stamp")};
    // A fixed seed yields the same 20000 texts on every run, so a failure repeats.
    QRandomGenerator random(20251216);
    for (int i = 0; i < 20000; ++i) {
        QString declared;
        // From 0 to 7 pieces, so the empty text is among those generated.
        const int n = int(random.bounded(8));
        for (int j = 0; j < n; ++j)
            declared += pieces[int(random.bounded(pieces.size()))];
        expectSameAsGeneral(declared);
        // Stops at the first mismatch instead of reporting up to 20000 of them.
        if (HasFailure())
            return;
    }
}

} // namespace
