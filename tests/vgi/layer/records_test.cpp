// The reader's pieces that need no layer: gon rule, point-number split, attribute split, text of a
// text record, ring and line-piece splitting.
#include "vgi/layer/gis_layer_vgi_records.h"

#include "giskit/gis_tokenizer.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <bit>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace vgi;
using namespace vgi::layer;

namespace {

// Runs python3 to build the expected degrees for every 16-bit value, read as signed so that values
// from 32768 up count as negative. Each value is scaled by 360/400, rounded half to even by
// Python's round, then reduced by fmod, which keeps the sign. For example, x=100 gives 90, and
// x=65535 is v=-1, giving round(-0.9)=-1 and then -1. The test needs /usr/bin/python3 to exist.
TEST(VgiRecords, GonRuleMatchesPythonForEvery16BitValue) {
    QProcess py;
    py.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import math\n"
                                              "for x in range(65536):\n"
                                              "    v = x if x < 32768 else x - 65536\n"
                                              "    print(int(math.fmod(round(v / 400 * 360), 360)))\n")});
    // Waits up to a minute. A missing interpreter or a script error stops the test here, before
    // any comparison against an empty or partial list.
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0);
    // SkipEmptyParts drops the empty piece after the final newline. That leaves exactly one value
    // per x, in order, so lines[x] is the expectation for x.
    const QStringList lines =
        QString::fromLatin1(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 65536);
    // Every mismatch is counted, but the pre-increment lets only the first four through to
    // ADD_FAILURE. This keeps a systematic error from printing tens of thousands of lines.
    int wrong = 0;
    for (int x = 0; x < 65536; ++x) {
        if (gonToDegrees(x) != lines[x].toInt() && ++wrong < 5)
            ADD_FAILURE() << "U=" << x << ": " << gonToDegrees(x) << " against " << lines[x].toStdString();
    }
    EXPECT_EQ(wrong, 0);
    // Above 16 bits only the low 16 count.
    EXPECT_EQ(gonToDegrees(65536 + 100), 90);
}

// The cases fix the split. Up to four digits stay whole with an empty base. Longer numbers give a
// four-character base padded with leading zeros: 12345 gives 0001 and 2345, and 123456 gives 0012
// and 3456. At nine digits the base takes the first four and the point keeps five. An empty number
// gives two empty strings.
TEST(VgiRecords, PointNumberSplit) {
    const struct {
        const char* c;
        const char* base;
        const char* point;
    } cases[] = {
        {"123456", "0012", "3456"}, {"1234", "", "1234"},      {"123456789", "1234", "56789"},
        {"12", "", "12"},           {"12345", "0001", "2345"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        // A named copy is needed because splitPointNumber takes it by reference and leaves only
        // the point part in it, while returning the base.
        QString cislo = QString::fromLatin1(c.c);
        EXPECT_EQ(splitPointNumber(cislo).toStdString(), c.base);
        EXPECT_EQ(cislo.toStdString(), c.point);
    }
}

// Renders the pairs as name=content joined by '|'. One string comparison then checks the count,
// the order and every pair at once, and an empty result gives "".
std::string joined(const std::vector<AttributePair>& v) {
    std::string s;
    for (const AttributePair& a : v) {
        if (!s.empty())
            s += '|';
        s += a.nazov.toStdString() + '=' + a.obsah.toStdString();
    }
    return s;
}

// What the cases fix: in list form, each comma-separated part of the form name=value becomes its
// own pair, so "1,B=2,C=3" gives three pairs. A part without '=' after the first is dropped ("a,b"
// keeps only a), and a trailing comma adds nothing. For jhp and JHT the commas become decimal
// points. Text inside double quotes, or any content when listForm is false, stays whole.
TEST(VgiRecords, AttributeSplit) {
    const struct {
        const char* nazov;
        const char* obsah;
        bool listForm;
        const char* expected;
    } cases[] = {
        {"PKK", "12,DRP=3", true, "PKK=12|DRP=3"},
        {"POPIS", "a,b", true, "POPIS=a"},
        {"jhp", "1,25", true, "jhp=1.25"},
        {"JHT", "0,5,X=1", true, "JHT=0.5.X=1"},
        {"A", "1,B=2,C=3", true, "A=1|B=2|C=3"},
        {"A", "1=2,B=3", true, "A=1=2|B=2|B=3"},
        {"POPIS", "\"Nitra, okres\"", true, "POPIS=\"Nitra, okres\""},
        {"POPIS", "Nitra, okres", false, "POPIS=Nitra, okres"},
        {"A", "1,", true, "A=1"},
        {"A", "1,=2", true, "A=1|==2"},
        {"A", "x", true, "A=x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obsah);
        EXPECT_EQ(joined(splitAttribute(QString::fromUtf8(c.nazov), QString::fromUtf8(c.obsah), c.listForm)),
                  c.expected);
    }
}

// Builds "0,N=1,…,N=19999", one first value followed by 19999 name=value parts. The split must
// return all 20000 pairs with the last value intact.
TEST(VgiRecords, LongAttributeListIsALoop) {
    QString obsah = QStringLiteral("0");
    for (int i = 1; i < 20000; ++i)
        obsah += QStringLiteral(",N=%1").arg(i);
    // Called with two arguments, so the list-form flag takes its default here.
    const auto out = splitAttribute(QStringLiteral("N"), obsah);
    ASSERT_EQ(out.size(), 20000u);
    EXPECT_EQ(out.back().obsah, QStringLiteral("19999"));
}

// What the cases fix: the text is what lies between the first quote and the next quote of the same
// kind, whether single or double. A quote of the other kind inside is kept. An unclosed quote runs
// to the end of the line. Empty quotes count as found with an empty text, and a line with no quote
// reports not found and returns "".
TEST(VgiRecords, TextOfTextRecord) {
    const struct {
        const char* line;
        bool found;
        const char* text;
    } cases[] = {
        {"&T 1 2 '123/4' D=5", true, "123/4"},
        {"&T 1 2 'stara cesta' F=2", true, "stara cesta"},
        {"&T 1 2 'open to end", true, "open to end"},
        {"&T 1 2 \"dvojite\" F=1", true, "dvojite"},
        {"&T 1 2 'a\"b' F=1", true, "a\"b"},
        {"&T 1 2 '' F=1", true, ""},
        {"&T 1 2 abc", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts false so that the check against c.found also covers a call that never sets it.
        bool found = false;
        EXPECT_EQ(textOfTextRecord(QString::fromUtf8(c.line), found).toStdString(), c.text);
        EXPECT_EQ(found, c.found);
    }
}

// Just the fields the splitters read: a position and the join to the point.
struct Pt {
    double x, y;
    TTypSpojenia j;
};

// Sets only X, Y and TypSpojenia on each element. Everything else in TVastorLiniovyPrvok is left
// as its default construction gives it.
std::vector<TVastorLiniovyPrvok> points(std::initializer_list<Pt> pts) {
    std::vector<TVastorLiniovyPrvok> v;
    for (const Pt& p : pts) {
        TVastorLiniovyPrvok b;
        b.XYZ.X = p.x;
        b.XYZ.Y = p.y;
        b.TypSpojenia = p.j;
        v.push_back(b);
    }
    return v;
}

// Renders each pair as "from-to" with spaces between. As the cases show, both ends are point
// indices and inclusive: four points give 0-3.
std::string ranges(const PointRanges& r) {
    std::string s;
    for (const auto& [od, dO] : r) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(od) + '-' + std::to_string(dO);
    }
    return s;
}

// What split appends to a list that already holds an entry, which must stay in front; "kept no
// entry" when it went.
template <class Split> std::string appendedRanges(Split split, const std::vector<TVastorLiniovyPrvok>& pts) {
    const std::pair<int32_t, int32_t> front{-1, -1};
    PointRanges out{front};
    // The split gets a pointer and a count, and must append to out rather than clear it.
    split(pts.data(), int32_t(pts.size()), out);
    // If the sentinel was removed or something was put before it, this returns a string that no
    // case expects, so the comparison fails visibly.
    if (out.empty() || out.front() != front)
        return "kept no entry";
    out.erase(out.begin());
    return ranges(out);
}

// Short aliases so the case tables read as point runs: P begins a new run in every case below.
constexpr auto P = TTypSpojenia::SpojenieBezSpojenia;
constexpr auto L = TTypSpojenia::SpojeniePriame;
constexpr auto R = TTypSpojenia::SpojenieKruznicovyObluk;
constexpr auto NL = TTypSpojenia::SpojeniePriameBezKresby;

// What the cases fix: a run from a P with at least four points forms a ring whether or not the
// last point repeats the first, and three points form none. A repeated point joined by NL stays in
// the ring. Joined by L, it splits the run into pieces of three and two points, neither of which
// is a ring. A step of 0.0005 also splits, giving 0-3 and 4-7. Arc joins keep a ring together.
TEST(VgiRecords, RingSplitting) {
    const struct {
        const char* name;
        std::vector<TVastorLiniovyPrvok> pts;
        const char* rings;
    } cases[] = {
        {"closed triangle A B C A", points({{0, 0, P}, {10, 0, L}, {10, 10, L}, {0, 0, L}}), "0-3"},
        {"square without its closing point", points({{0, 0, P}, {10, 0, L}, {10, 10, L}, {0, 10, L}}), "0-3"},
        {"open triangle", points({{0, 0, P}, {10, 0, L}, {10, 10, L}}), ""},
        {"two rings split by P",
         points({{0, 0, P},
                 {10, 0, L},
                 {10, 10, L},
                 {0, 0, L},
                 {20, 20, P},
                 {30, 20, L},
                 {30, 30, L},
                 {20, 20, L}}),
         "0-3 4-7"},
        {"repeated point with NL stays",
         points({{0, 0, P}, {10, 0, L}, {10, 0, NL}, {10, 10, L}, {0, 10, L}}), "0-4"},
        {"repeated point with L splits",
         points({{0, 0, P}, {10, 0, L}, {10, 10, L}, {10, 10, L}, {0, 10, L}}), ""},
        {"step below 0.001 splits",
         points({{0, 0, P},
                 {10, 0, L},
                 {10, 10, L},
                 {0, 10, L},
                 {0, 10.0005, R},
                 {5, 20, R},
                 {9, 30, R},
                 {1, 2, R}}),
         "0-3 4-7"},
        {"arc joins keep the ring", points({{0, 0, P}, {10, 0, R}, {10, 10, R}, {0, 10, L}}), "0-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appendedRanges(ringRanges, c.pts), c.rings);
    }
}

// What the cases fix: each P starts a piece. A step of 0.004 ends a piece and the next point
// starts another, while a step of 0.006 continues it. An R join starts a new piece at the arc
// point. A piece needs at least two points, so lone P points yield nothing.
TEST(VgiRecords, LinePieceSplitting) {
    const struct {
        const char* name;
        std::vector<TVastorLiniovyPrvok> pts;
        const char* pieces;
    } cases[] = {
        {"P L L P L", points({{0, 0, P}, {1, 0, L}, {2, 0, L}, {3, 0, P}, {4, 0, L}}), "0-2 3-4"},
        {"0.004 gap ends a piece", points({{0, 0, P}, {1, 0, L}, {1.004, 0, L}, {2, 0, L}}), "0-1 2-3"},
        {"0.006 step goes on", points({{0, 0, P}, {1, 0, L}, {1.006, 0, L}}), "0-2"},
        {"arc join starts a new piece", points({{0, 0, P}, {1, 0, L}, {2, 0, R}, {3, 0, L}}), "0-1 2-3"},
        {"lone point", points({{0, 0, P}}), ""},
        {"two lone points", points({{0, 0, P}, {1, 0, P}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appendedRanges(pieceRanges, c.pts), c.pieces);
    }
}

// The reader's own split gives the tokenizer's fields for every line without a double quote.
TEST(VgiRecords, FieldSplitMatchesTokenizer) {
    const char* const lines[] = {
        "&L P 400000.00 1200000.00 S=12",
        "L 1.00\t2.00",
        "  &O  KLADPAR \t 12  ",
        "a \x01 b",
        "a\x01 b\x02",
        "&T 1.00 2.00 '12/0' D=5",
        "&T 1.00 2.00 'it''s' H=1.6",
        "&T 1.00 2.00 'a b' F=1",
        "&T 1.00 2.00 ' x",
        "'",
        "''",
        "x",
    };
    for (const char* text : lines) {
        const QString line = QString::fromLatin1(text);
        SCOPED_TRACE(text);
        TGIS_Tokenizer tkn;
        // The tokenizer with blank and tab as separators is the reference for every line here.
        tkn.Execute(line, QStringLiteral(" \t"), true);
        // Seeded with an entry so that a split which appended instead of replacing would show up.
        QStringList fields{QStringLiteral("left over")};
        ASSERT_TRUE(splitFields(line, fields));
        EXPECT_EQ(fields, tkn.Result);
        // The views of a line without quotes are the same fields; a quoted line keeps them as they were.
        FieldViews views{QStringView(u"left over")};
        // Only single quotes decide here. The view split gives up on such lines, returning false
        // and leaving views as they were.
        const bool quoted = line.contains(QLatin1Char('\''));
        EXPECT_EQ(splitFieldViews(line, views), !quoted);
        QStringList viewed;
        for (const QStringView v : views)
            viewed << v.toString();
        EXPECT_EQ(viewed, quoted ? QStringList{QStringLiteral("left over")} : tkn.Result);
    }
    // One list and one spare over all lines in turn, shorter and longer: the same fields.
    QStringList running;
    QStringList spare;
    for (int round = 0; round < 2; ++round)
        for (const char* text : lines) {
            const QString line = QString::fromLatin1(text);
            SCOPED_TRACE(text);
            TGIS_Tokenizer tkn;
            tkn.Execute(line, QStringLiteral(" \t"), true);
            ASSERT_TRUE(splitFields(line, running, true, &spare));
            EXPECT_EQ(running, tkn.Result);
        }
    // The line may be one of the fields it refills; longer and shorter lines after each other.
    QStringList fields{QStringLiteral("a  b c"), QStringLiteral("x")};
    // The line is a reference into the list being refilled. The split must still give the three
    // words, not fields built from a line it has already overwritten.
    ASSERT_TRUE(splitFields(fields[0], fields));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A copy taken before the next refill has to keep its own value "b" afterwards.
    const QString kept = fields[1];
    ASSERT_TRUE(splitFields(QStringLiteral("long1 long2"), fields));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("long1"), QStringLiteral("long2")}));
    EXPECT_EQ(kept, QStringLiteral("b"));
    fields = {QStringLiteral("kept")};
    // A line holding a double quote is refused, and the list keeps its previous contents.
    EXPECT_FALSE(splitFields(QStringLiteral("&A NAZOV=\"a b\""), fields));
    EXPECT_EQ(fields, QStringList{QStringLiteral("kept")});
}

// The split of a plain line's bytes gives the tokenizer's fields, wherever a blank or a control
// character falls within the eight bytes the scan takes at once.
TEST(VgiRecords, ByteSplitMatchesTokenizer) {
    QList<QByteArray> lines = {"&L P 400000.00 1200000.00 S=12",
                               "L 1.00\t2.00",
                               "  &O  KLADPAR \t 12  ",
                               "a \x01 b",
                               "a\x01 b\x02",
                               "\x7f\x7f",
                               "x",
                               "12345678 ",
                               "abcdefgh\tijklmnopq",
                               "K=5 1 2\r",
                               "1234567\x01"
                               "89 x"};
    // Puts a blank, a tab or a control character at each of 20 offsets in a run of x. After the "L
    // " prefix, the separator thereby falls on every position within an eight-byte block.
    for (int at = 0; at < 20; ++at)
        for (const char c : {' ', '\t', '\x01', '\x1f'}) {
            QByteArray line(20, 'x');
            line[at] = c;
            lines << "L " + line + " 123456789012";
        }
    // Random lines of every length up to 40 over letters, "!" (just above the blank), blanks, tabs
    // and control characters, single and in runs.
    std::mt19937 random(13);
    const char alphabet[] = {'a', '1', '!', '.', '=', ' ', ' ', '\t', '\x01', '\x1f'};
    for (int i = 0; i < 4000; ++i) {
        // Lengths from 0 to 40 inclusive, the empty line among them.
        QByteArray line(int(random() % 41), 'a');
        for (char& c : line)
            c = alphabet[random() % sizeof alphabet];
        lines << line;
    }
    for (const QByteArray& text : lines) {
        SCOPED_TRACE(text.toStdString());
        TGIS_Tokenizer tkn;
        tkn.Execute(QString::fromLatin1(text), QStringLiteral(" \t"), true);
        // The bytes alone in an allocation of their size, so a read past them shows under ASan.
        const std::vector<char> bytes(text.cbegin(), text.cend());
        // Seeded with an entry so that a scan which appended instead of replacing would fail the
        // comparison.
        LatinViews views{QLatin1StringView("left over")};
        scanFieldViews(QLatin1StringView(bytes.data(), qsizetype(bytes.size())), views);
        QStringList viewed;
        for (const QLatin1StringView v : views)
            viewed << QString(v);
        EXPECT_EQ(viewed, tkn.Result);
    }
}

// Numbers of records read as DotStrToFloat reads them; what it refuses is refused the same way.
TEST(VgiRecords, FiniteNumberMatchesKitConversion) {
    const char* const texts[] = {"400000.00",
                                 "-12.5",
                                 "1,25",
                                 "0",
                                 "007",
                                 "1.",
                                 ".5",
                                 "1e3",
                                 "+2",
                                 " 3 ",
                                 "-",
                                 ".",
                                 "1.2.3",
                                 "1-2",
                                 "",
                                 "x",
                                 "1e999",
                                 "--1",
                                 "12345678901234567890.5",
                                 "400000.00",
                                 "1200000.50",
                                 "-0.00",
                                 "-0",
                                 "0.1",
                                 "0,3",
                                 "123456789012345",
                                 "1234567890.12345",
                                 "1234567890123456",
                                 "9007199254740993",
                                 "900719925474099.5",
                                 "0.000000000000001",
                                 "1.7976931348623157",
                                 "-1.,5"};
    for (const char* text : texts) {
        const QString t = QString::fromLatin1(text);
        SCOPED_TRACE(text);
        double expected = 0;
        bool kitFails = false;
        try {
            expected = DotStrToFloat(t);
            kitFails = !std::isfinite(expected);
        } catch (const EGIS_Exception&) {
            kitFails = true;
        }
        if (kitFails) {
            EXPECT_THROW(finiteNumber(t), EGIS_Exception);
        } else {
            EXPECT_EQ(finiteNumber(t), expected);
            // Checked separately because EXPECT_EQ treats -0.0 and 0.0 as equal, and "-0.00" and
            // "-0" must keep their sign.
            EXPECT_EQ(std::signbit(finiteNumber(t)), std::signbit(expected));
        }
    }
}

// Numbers given as bytes read as the same numbers given as UTF-16 (the general reader), bit for
// bit, or fail alike: random texts around the common coordinate form, of every length to 18.
TEST(VgiRecords, FiniteNumberOfBytesReadsAsOfText) {
    // A fixed seed keeps the 20000 texts the same on every run.
    std::mt19937 random(17);
    const char alphabet[] = {'0', '1', '5', '9', '9', '.', ',', '-', 'e', 'x', ' ', '/', ':'};
    QList<QByteArray> texts = {"400000.00", "1200000.50", "12345678.12345678", "1234567.12345678",
                               "0000000.1", "99999999.5", "1.234567",          "-1200000.00"};
    for (int i = 0; i < 20000; ++i) {
        // Mostly digits with one separator, sometimes anything of the alphabet.
        QByteArray t(int(random() % 19), '0');
        const bool any = random() % 4 == 0;
        for (char& c : t)
            c = any ? alphabet[random() % sizeof alphabet] : char('0' + random() % 10);
        if (!any && !t.isEmpty())
            t[int(random() % t.size())] = random() % 2 ? '.' : ',';
        texts << t;
    }
    for (const QByteArray& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const std::vector<char> bytes(t.cbegin(), t.cend()); // nothing past them to read
        const QLatin1StringView view(bytes.data(), qsizetype(bytes.size()));
        const QString text = QString::fromLatin1(t);
        double expected = 0;
        try {
            // The QStringView overload is the reference. When it throws, the byte overload must
            // throw too, and the text is skipped.
            expected = finiteNumber(QStringView(text));
        } catch (const EGIS_Exception&) {
            EXPECT_THROW(finiteNumber(view), EGIS_Exception);
            continue;
        }
        const double got = finiteNumber(view);
        // Comparing bit patterns also tells -0.0 from 0.0 and catches any rounding difference in
        // the last bit.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << got << " " << expected;
    }
}

} // namespace
