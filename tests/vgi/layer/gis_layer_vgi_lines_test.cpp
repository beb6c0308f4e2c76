// Line reading and field parsing of the VGI layer.
#include "vgi_layer_test_util.h"

#include <QStringList>

namespace {

using L = TGIS_LayerVGI;

TEST(VgiReadLine, QuoteCleaning) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the blanks just inside each quoted text are removed. Blanks between the quotes'
    // contents, and everything outside the quotes, stay as they are.
    const Case cases[] = {
        {"&T 1 2 '  stara  cesta  ' D=5", "&T 1 2 'stara  cesta' D=5"}, // two blanks each side
        {"&A POPIS=\"  a b  \"", "&A POPIS=\"a b\""},                   // double quotes alike
        {"&T 1 2   '  x  ", "&T 1 2'x  "},                              // unmatched quote
        {"&T ' a ' ' b '  x", "&T 'a' 'b'  x"},                         // two quoted texts
        {"&T 1 2 '' H=2", "&T 1 2 '' H=2"},                             // '' stays ''
        {"&T 1 2 'abc  '", "&T 1 2 'abc'"},                             // blanks before the end only
        {"&T 1 2 '  abc' D=5", "&T 1 2 'abc' D=5"},                     // blanks after the start only
        {"&T 'a 'b ' c", "&T'a 'b'c"},                                  // odd quotes pair from each end
        {"\t&L  P   1  2\t", "\t&L  P   1  2\t"},                       // outside quotes untouched
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(L::cleanQuoteBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(VgiReadLine, CountsLinesAndRaisesBusyEventsEvery100Lines) {
    // The file has 250 lines of the form "&* n", each ending in CR LF.
    QByteArray bytes;
    for (int i = 1; i <= 250; ++i)
        bytes += "&* " + QByteArray::number(i) + "\r\n";
    QTemporaryDir dir;
    VgiLayerProbe layer;
    layer.setPath(writeFile(dir, QStringLiteral("a.vgi"), bytes));
    QList<int> eventsAtLine;
    QList<int64_t> sizes;
    // The callback records the line counter at the moment of each event, and the end value it is
    // passed.
    layer.BusyEvent = [&](TGIS_Layer*, int64_t, int64_t end, bool&) {
        eventsAtLine << layer.vgiLineNo;
        sizes << end;
    };
    layer.openVgiFile();
    QStringList lines;
    while (!layer.vgiFile->Eof())
        lines << layer.vgiReadLine();
    EXPECT_EQ(lines.size(), 250);
    EXPECT_EQ(lines.last(), QStringLiteral("&* 250"));
    EXPECT_EQ(layer.vgiLineNo, 250);
    EXPECT_EQ(eventsAtLine, (QList<int>{1, 101, 201}));
    EXPECT_EQ(sizes, (QList<int64_t>{bytes.size(), bytes.size(), bytes.size()}));
}

TEST(VgiPickers, EdgeCases) {
    // vgiVyberCislo takes the leading digits and gives "0" when there are none. A minus sign is
    // not a digit, so "-5" gives "0".
    EXPECT_EQ(L::vgiVyberCislo(QStringLiteral("12x")), QStringLiteral("12"));
    EXPECT_EQ(L::vgiVyberCislo(QStringLiteral("-5")), QStringLiteral("0"));
    EXPECT_EQ(L::vgiVyberCislo(QString()), QStringLiteral("0"));
    struct Case {
        const char* what;
        QString got;
        const char* expected;
    };
    // The decimal picker accepts a comma and stops at '.', so "12,5.3" gives "12,5". vgiVyberText
    // is one-based and copies one character even for a count of 0. txtVyberCisloOdzadu first drops
    // the given number of trailing characters and then takes the trailing digits: "AB123" with 1
    // gives "12", and with 3 leaves "AB", giving "0". txtVyberTextAZ stops at '-' or '_' and gives
    // nothing after a leading blank or digit. txtVyberCisloPrve skips blanks between digits and
    // stops at 'x'.
    const Case cases[] = {
        {"desatinne 12,5.3", L::vgiVyberCisloDesatinne(QStringLiteral("12,5.3")), "12,5"},
        {"desatinne ,5", L::vgiVyberCisloDesatinne(QStringLiteral(",5")), ",5"},
        {"desatinne x", L::vgiVyberCisloDesatinne(QStringLiteral("x")), "0"},
        {"text abc 2 0", L::vgiVyberText(QStringLiteral("abc"), 2, 0), "b"},
        {"text abc 2 5", L::vgiVyberText(QStringLiteral("abc"), 2, 5), "bc"},
        {"text abc 3 1", L::vgiVyberText(QStringLiteral("abc"), 3, 1), "c"},
        {"text abc 4 1", L::vgiVyberText(QStringLiteral("abc"), 4, 1), ""},
        {"odzadu AB123 0", L::txtVyberCisloOdzadu(QStringLiteral("AB123"), 0), "123"},
        {"odzadu AB123 1", L::txtVyberCisloOdzadu(QStringLiteral("AB123"), 1), "12"},
        {"odzadu AB123 3", L::txtVyberCisloOdzadu(QStringLiteral("AB123"), 3), "0"},
        {"odzadu 123 0", L::txtVyberCisloOdzadu(QStringLiteral("123"), 0), "123"},
        {"odzadu AB123 9", L::txtVyberCisloOdzadu(QStringLiteral("AB123"), 9), "0"},
        {"AZ KLAD-12", L::txtVyberTextAZ(QStringLiteral("KLAD-12")), "KLAD"},
        {"AZ KLAD_X", L::txtVyberTextAZ(QStringLiteral("KLAD_X")), "KLAD"},
        {"AZ blank", L::txtVyberTextAZ(QStringLiteral(" KLAD")), ""},
        {"AZ digit", L::txtVyberTextAZ(QStringLiteral("1KLAD")), ""},
        {"medzery", L::txtOdstranMedzery(QStringLiteral(" a\t\tb  c \t")), "a b c"},
        {"prve", L::txtVyberCisloPrve(QStringLiteral("1 2 3x4")), "123"},
        {"prve none", L::txtVyberCisloPrve(QStringLiteral("x")), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
    }
    struct CharCase {
        char c;
        bool digit, separator, space;
    };
    // '_' and ':' count as separators. Only the space counts as a space; a tab is neither a space
    // nor a separator.
    for (const CharCase& c : {CharCase{'5', true, false, false}, CharCase{'_', false, true, false},
                              CharCase{':', false, true, false}, CharCase{' ', false, false, true},
                              CharCase{'\t', false, false, false}, CharCase{'a', false, false, false}}) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(L::isDigit(QLatin1Char(c.c)), c.digit);
        EXPECT_EQ(L::isSeparator(QLatin1Char(c.c)), c.separator);
        EXPECT_EQ(L::isSpace(QLatin1Char(c.c)), c.space);
    }
}

TEST(VgiValInt, RangeAndMessages) {
    TGIS_LayerVGI layer;
    // The path contains printf-style sequences, so it is an example of a path that must appear in
    // the message unchanged.
    const QString path = QStringLiteral("/data/%d%s/a.vgi"); // a path prints as itself
    layer.setPath(path);
    layer.vgiLineNo = 17;
    struct Case {
        const char* in;
        bool wide;
        int64_t value; // when no error
        const char* error;
    };
    // 2147483647 is the largest 32-bit value accepted, and 2^63 - 1 the largest 64-bit value. A
    // sign is not a digit, so "-5" and "+5" read as 0, "12x" reads as 12, and an empty string
    // reads as 0.
    const Case cases[] = {
        {"2147483647", false, 2147483647, nullptr},
        {"2147483648", false, 0, "Chybná celočíselná hodnota, súbor /data/%d%s/a.vgi, riadok 17"},
        {"-5", false, 0, nullptr},
        {"+5", false, 0, nullptr},
        {"12x", false, 12, nullptr},
        {"", false, 0, nullptr},
        {"2147483648", true, 2147483648LL, nullptr},
        {"9223372036854775807", true, 9223372036854775807LL, nullptr},
        {"9223372036854775808", true, 0,
         "Chybná 64-bitová celočíselná hodnota, súbor /data/%d%s/a.vgi, riadok 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + (c.wide ? " 64" : " 32"));
        const QString in = QString::fromLatin1(c.in);
        try {
            const int64_t v = c.wide ? layer.vgiValInt64(in) : layer.vgiValInt(in);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(v, c.value);
        } catch (const EGIS_Exception& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(e.text(), QString::fromUtf8(c.error));
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(e.line(), 17);
        }
    }
}

TEST(VgiDoColumns, HidesDollarFields) {
    TGIS_LayerVGI layer;
    layer.AddField(QStringLiteral("$SKRYTE"), TGIS_FieldType::String, 10, 0);
    layer.AddField(QStringLiteral("POPIS$"), TGIS_FieldType::String, 10, 0);
    // Only a field name starting with '$' is hidden; a '$' at the end is not. P_KU, which the test
    // never adds, is found after doColumns and stays visible.
    layer.doColumns();
    EXPECT_TRUE(layer.FieldInfo(layer.FindField(QStringLiteral("$SKRYTE"))).Hidden);
    EXPECT_FALSE(layer.FieldInfo(layer.FindField(QStringLiteral("POPIS$"))).Hidden);
    EXPECT_FALSE(layer.FieldInfo(layer.FindField(QStringLiteral("P_KU"))).Hidden);
}

// A leading UTF-8 byte-order mark switches the file to UTF-8 whatever the layer's code page.
TEST(VgiReadLine, ByteOrderMarkMeansUtf8) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("&* čšž ľť ô");
    VgiLayerProbe layer;
    // The layer starts with code page 1250, so reading the text correctly shows that the BOM
    // switched it to UTF-8.
    ASSERT_EQ(layer.CodePage(), 1250);
    layer.setPath(writeFile(dir, QStringLiteral("bom.vgi"), "\xEF\xBB\xBF" + text.toUtf8() + "\r\n&K\r\n"));
    layer.openVgiFile();
    EXPECT_EQ(layer.vgiReadLine(), text);
    EXPECT_EQ(layer.vgiReadLine(), QStringLiteral("&K"));
    // After rewinding, the first line must again come back without the BOM.
    layer.rewindVgiFile();
    EXPECT_EQ(layer.vgiReadLine(), text);
}

} // namespace
