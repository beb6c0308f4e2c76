/*
 * Checks the parcel number parsers and formatters. entUrciCisloParcely splits a written number by
 * kind into Kod, Cislo, Cast and Diel and rebuilds Text. zeqCisloParcelyUrci and the forest
 * helpers split other notations. gisCisloParcely, gisCisloParcelyDXF and gisLayerName build
 * display and export names. The ExportNames fixture fills a registry whose operat codes become the
 * DXF name prefixes, and it saves the decimal separator so tests can change it. The DXF tests also
 * depend on counters in gisFileVgi(), which gisInitFileVgi resets between groups.
 */
#include "platform/core/format_settings.h"
#include "registry_fixture.h"
#include "vgi/model/vgi_parcel.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace vgi;

namespace {

// One parse: the input text and kind, then the four numeric fields expected and the Text the call
// rebuilds from them.
struct ParcelCase {
    const char* text;
    int32_t typCisla;
    int32_t kod;
    int64_t cislo;
    int64_t cast;
    int64_t diel;
    const char* display;
};

TEST(ParcelNumbers, EntUrciCisloParcelyByKind) {
    // Kind 0 splits on '/', '.' or ',' and drops leading zeros. It keeps at most three pieces and
    // shows only two. A Kod before a dash appears after the display as Kod times 100000, for
    // example 12 becomes 1200000. A piece above 2147483647 is read as 0, as with Cislo 99999999999
    // or Cast 2147483648. Kind 1 always writes a Kod prefix, "0-" included. Kind 2 omits a zero
    // Kod. Kind 4 shifts the pieces one field down when there is no dash. Kind 45 prints the
    // pieces with dots. Kind 5 leaves Text empty.
    const ParcelCase cases[] = {
        {"1234/5", 0, 0, 1234, 5, 0, "1234/5"},
        {"12-345", 0, 12, 345, 0, 0, "345/0-1200000"},
        {"007.3", 0, 0, 7, 3, 0, "7/3"},
        {"1/2/3/4/5", 0, 0, 1, 2, 3, "1/2"},
        {" 12 / 3 ", 0, 0, 12, 3, 0, "12/3"},
        {"12,3", 0, 0, 12, 3, 0, "12/3"},
        {"851234-12/3", 0, 851234, 12, 3, 0, "12/3-85123400000"},
        {"99999999999999-1", 0, 0, 1, 0, 0, "1/0-9999999999999900000"},
        {"", 0, 0, 0, 0, 0, "0"},
        {"12a/3", 0, 0, 12, 3, 0, "12a/3"},
        {"345/2", 1, 0, 345, 2, 0, "0-345/2"},
        {"345", 1, 0, 345, 0, 0, "0-345"},
        {"12-345/2", 1, 12, 345, 2, 0, "12-345/2"},
        {"12-345/6", 2, 12, 345, 6, 0, "12-345/6"},
        {"0-345/6", 2, 0, 345, 6, 0, "345/6"},
        {"12/3A", 3, 0, 12, 31, 0, "12/31"},
        {"12/3a", 3, 0, 12, 3, 0, "12/3Q"}, // a lower-case letter shifts to one that ends the number
        {"abc", 3, 0, 0, 0, 0, "0"},
        {"12-3", 3, 12, 3, 0, 0, "12-3"},
        {"12/3Z5", 3, 0, 12, 3, 5, "12/3"},
        {"12/3/4/5", 3, 0, 12, 3, 4, "12/3"},
        {"5-12/3", 4, 0, 5, 12, 3, "5-12/3"},
        {"12/3/4", 4, 0, 0, 12, 3, "0-12/3"},
        {"12/3/4", 45, 0, 12, 3, 4, "12.3.4"},
        {"12.5", 5, 0, 12, 5, 0, ""},
        {"99999999999/1", 0, 0, 0, 1, 0, "99999999999/1"},
        {"999999999/1234567890", 0, 0, 999999999, 1234567890, 0, "999999999/1234567890"},
        {"2147483647/2147483648", 0, 0, 2147483647, 0, 0, "2147483647"},
    };
    for (const ParcelCase& c : cases) {
        // The Symbol and Farba presets give the reset something to clear.
        TVastorObjektAtributy e;
        e.Symbol = 9;
        e.Farba = TGIS_Color::FromRGB(255, 0, 0);
        entUrciCisloParcely(QString::fromUtf8(c.text), c.typCisla, e);
        const auto label = std::string(c.text) + " / " + std::to_string(c.typCisla);
        EXPECT_EQ(e.Kod, c.kod) << label;
        EXPECT_EQ(e.Cislo, c.cislo) << label;
        EXPECT_EQ(e.Cast, c.cast) << label;
        EXPECT_EQ(e.Diel, c.diel) << label;
        EXPECT_EQ(e.Text, QString::fromUtf8(c.display)) << label;
        EXPECT_EQ(e.Symbol, 0) << label; // the record is reset first
        // The reset leaves Vyska at 1.0, not 0.
        EXPECT_EQ(e.Vyska, 1.0) << label;
        // Outside kind 3 blanks are skipped: the text with one after each character reads the same.
        if (c.typCisla == 3)
            continue;
        // Puts a blank after every character, so "12/3" becomes "1 2 / 3 ".
        QString spaced;
        for (const QChar ch : QString::fromUtf8(c.text))
            spaced.append(ch).append(QLatin1Char(' '));
        TVastorObjektAtributy b;
        entUrciCisloParcely(spaced, c.typCisla, b);
        EXPECT_EQ(std::tie(b.Kod, b.Cislo, b.Cast, b.Diel), std::tie(e.Kod, e.Cislo, e.Cast, e.Diel))
            << label;
        EXPECT_EQ(b.Text, e.Text) << label;
    }
}

// Each output starts at -1, so the cases show every one is written, with 0 where the text has no
// such piece. A dash ends Kod and a slash separates the later pieces. Dots mix with slashes
// unevenly: "345/6.7" keeps Cislo 345 and takes 7 as Cast, while "345.6/7" ends with Cislo 6. A
// leading letter, as in "a12/3", leaves Cislo 0.
TEST(ParcelNumbers, ZeqCisloParcelyUrci) {
    const struct {
        const char* text;
        int32_t kod;
        int64_t cislo, cast, diel;
    } cases[] = {
        {"12-345/6", 12, 345, 6, 0},  {"345/6/7", 0, 345, 6, 7}, {"345/6.7", 0, 345, 7, 0},
        {"851.345.6", 0, 345, 6, 0},  {"345.6", 0, 345, 6, 0},   {"-345", 0, 345, 0, 0},
        {"12-", 12, 0, 0, 0},         {"12/", 0, 12, 0, 0},      {"a12/3", 0, 0, 3, 0},
        {"345.6/7", 0, 6, 7, 0},      {"", 0, 0, 0, 0},          {"345", 0, 345, 0, 0},
        {"2147483648/1", 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t kod = -1;
        int64_t cislo = -1, cast = -1, diel = -1;
        zeqCisloParcelyUrci(QString::fromUtf8(c.text), kod, cislo, cast, diel);
        EXPECT_EQ(kod, c.kod) << c.text;
        EXPECT_EQ(cislo, c.cislo) << c.text;
        EXPECT_EQ(cast, c.cast) << c.text;
        EXPECT_EQ(diel, c.diel) << c.text;
    }
}

// A letter between the number and the last piece sets Cast by its place from A. A and B give 1 and
// 2 in either case and after '-' or '_'. Dots and slashes split plain pieces, and a blank after a
// dot is skipped. Leading whitespace, as in " 5\t", gives all zeros.
TEST(ForestNumbers, ParcelUnitsAndLandTypes) {
    const struct {
        const char* text;
        int64_t ci, ca, di;
    } ld[] = {
        {"123-A5", 123, 1, 5}, {"12.3.4", 12, 3, 4},  {"123B4", 123, 2, 4}, {"123", 123, 0, 0},
        {"12_B3", 12, 2, 3},   {"12/3", 12, 3, 0},    {"", 0, 0, 0},        {" 5\t", 0, 0, 0},
        {"b7", 0, 2, 7},       {"12. 3.4", 12, 3, 4},
    };
    for (const auto& c : ld) {
        int64_t ci = -1, ca = -1, di = -1;
        entCisloParcelyLDUrci(QString::fromUtf8(c.text), ci, ca, di);
        EXPECT_EQ(ci, c.ci) << c.text;
        EXPECT_EQ(ca, c.ca) << c.text;
        EXPECT_EQ(di, c.di) << c.text;
    }

    // The outputs start as "x", so the cases show all three are written even when empty.
    // Surrounding blanks are dropped, text without a leading digit gives three empty strings, and
    // "7" fills only the first part.
    const struct {
        const char* text;
        const char *ci, *ca, *di;
    } jprl[] = {{"123a 4", "123", "a", "4"},
                {"  12B_3c ", "12", "_", "3"},
                {"abc", "", "", ""},
                {"", "", "", ""},
                {"7", "7", "", ""}};
    for (const auto& c : jprl) {
        QString ci = QStringLiteral("x"), ca = QStringLiteral("x"), di = QStringLiteral("x");
        entJPRLrozdel(QString::fromUtf8(c.text), ci, ca, di);
        EXPECT_EQ(ci, QString::fromUtf8(c.ci)) << c.text;
        EXPECT_EQ(ca, QString::fromUtf8(c.ca)) << c.text;
        EXPECT_EQ(di, QString::fromUtf8(c.di)) << c.text;
    }

    // Codes match in any case only through ASCII letters. "zk", "cp" and "bhul" match, but the
    // lower-case non-ASCII spellings "lš", "čp" and "bhúl" give 0. "ls 12" matches on its first
    // word, while "lsx" does not. Empty, numeric or unknown text gives 0.
    const struct {
        const char* text;
        int32_t code;
    } drp[] = {{"ls 12", 1}, {"LŠ", 1},  {"lš", 0},   {"SS", 2},    {"rp", 3},   {"C", 4},     {"SK", 5},
               {"H", 6},     {"N", 8},   {"IP", 10},  {"BHÚL", 11}, {"bhúl", 0}, {"bhul", 11}, {"ČP", 12},
               {"čp", 0},    {"cp", 12}, {"PH", 61},  {"CH", 62},   {"E", 71},   {"P", 72},    {"LC", 104},
               {"VP", 121},  {"B", 122}, {"ŽK", 995}, {"zk", 995},  {"ST", 996}, {"ZP", 997},  {"BP", 998},
               {"err", 999}, {"", 0},    {"12", 0},   {"XYZ", 0},   {"lsx", 0}};
    for (const auto& c : drp)
        EXPECT_EQ(entUrciJPRLdrpKod(QString::fromUtf8(c.text)), c.code) << c.text;
}

// A positive Kod becomes a prefix with a dash. Cast is shown as 0 when Diel follows, and Cislo 0
// gives an empty string. Negative Kod, Cast and Diel are each left out.
TEST(ParcelNumbers, PlainWrittenForm) {
    EXPECT_EQ(gisCisloParcely(0, 12, 3, 0), QStringLiteral("12/3"));
    EXPECT_EQ(gisCisloParcely(5, 12, 0, 2), QStringLiteral("5-12/0/2"));
    EXPECT_EQ(gisCisloParcely(0, 0, 1, 1), QString());
    EXPECT_EQ(gisCisloParcely(3, 12, 4, 5), QStringLiteral("3-12/4/5"));
    EXPECT_EQ(gisCisloParcely(-3, 12, -4, -5), QStringLiteral("12"));
}

// Rows 1 to 16 and 20, with 17 to 19 missing. Rows 8 to 13 and 20 have no operat code, so their
// DXF names start directly with the dash.
class ExportNames : public VgiModelTest {
protected:
    void SetUp() override {
        VgiModelTest::SetUp();
        fillRegistry({{1, "KLADPAR", "", "XY"},
                      {2, "DRP", "", "DP"},
                      {3, "BPEJ", "", "BJ"},
                      {4, "MAPAHODNOTY", "", "MH"},
                      {5, "PROJEKCNECELKY", "", "PJ"},
                      {6, "LINIE", "", "LI"},
                      {7, "CENOVAMAPA", "", "CM"},
                      {8, "ZNALECKYPOSUDOK"},
                      {9, "VZFU"},
                      {10, "PSVZO"},
                      {11, "RKN"},
                      {12, "KLADPROJP"},
                      {13, "RUO"},
                      {14, "VYSKY", "", "VY"},
                      {15, "ZAPPARKNLINIE", "", "ZK"},
                      {16, "OBVOD", "", "OB"},
                      {20, "POSLEDNA"}});
        // The saved separator lets TearDown restore the shared format settings after a test
        // changes them.
        savedSeparator = zeq::formatSettings().decimalSeparator;
    }
    void TearDown() override {
        zeq::formatSettings().decimalSeparator = savedSeparator;
        VgiModelTest::TearDown();
    }
    // Builds an object with only the numbering fields, the layer and Kataster set. Kataster
    // defaults to 1, and every other field keeps its default.
    static TVastorObjektAtributy objekt(int32_t hladina, int64_t cislo, int64_t cast = 0, int64_t diel = 0,
                                        int32_t kod = 0, int32_t kataster = 1) {
        TVastorObjektAtributy o;
        o.Hladina = hladina;
        o.Cislo = cislo;
        o.Cast = cast;
        o.Diel = diel;
        o.Kod = kod;
        o.Kataster = kataster;
        return o;
    }
    QChar savedSeparator;
};

// The text depends on the layer. On rows 4, 7 and 8, Cislo is divided by 10000 and rounded to two
// places with the current separator, so 123456 gives 12.35 and 5 gives 0.00. On row 3 the Text is
// left-padded with zeros to seven digits, and longer Text is kept. Row 13 wraps the plain form in
// parentheses, row 5 with Cislo 0 gives nothing, and row 1 returns Text.
TEST_F(ExportNames, DisplayTextByLayer) {
    zeq::formatSettings().decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(gisCisloParcely(objekt(7, 123456)), QStringLiteral("12.35"));
    EXPECT_EQ(gisCisloParcely(objekt(4, 5)), QStringLiteral("0.00"));
    zeq::formatSettings().decimalSeparator = QLatin1Char(',');
    EXPECT_EQ(gisCisloParcely(objekt(8, 123456)), QStringLiteral("12,35"));
    EXPECT_EQ(gisCisloParcely(objekt(9, 12, 3)), QStringLiteral("12/3"));
    EXPECT_EQ(gisCisloParcely(objekt(10, (int64_t(1) << 32) + 7)), QStringLiteral("7")); // low 32 bits
    auto bpej = objekt(3, 0);
    bpej.Text = QStringLiteral("123002");
    EXPECT_EQ(gisCisloParcely(bpej), QStringLiteral("0123002"));
    bpej.Text = QStringLiteral("12345678");
    EXPECT_EQ(gisCisloParcely(bpej), QStringLiteral("12345678"));
    EXPECT_EQ(gisCisloParcely(objekt(11, 12, 0, 2, 5)), QStringLiteral("5-12/0/2"));
    EXPECT_EQ(gisCisloParcely(objekt(12, 12, 3, 0, 0)), QStringLiteral("12/3"));
    EXPECT_EQ(gisCisloParcely(objekt(13, 12, 3, 4)), QStringLiteral("(12/3)"));
    EXPECT_EQ(gisCisloParcely(objekt(5, 0, 3, 4)), QString());
    auto parcel = objekt(1, 12);
    parcel.Text = QStringLiteral("12/3");
    EXPECT_EQ(gisCisloParcely(parcel), QStringLiteral("12/3"));
}

// Names join the row's operat code, Cislo, Cast and Diel with dashes. Cast shows when non-zero or
// when Diel follows. A V after the code marks a nested object, a vnorenie of 1, or a negative
// Cislo or Cast, whose sign is dropped. Row 6 gets no V. With vnorenie 2 only Cislo is used, and
// OBVOD still gets its V.
TEST_F(ExportNames, DxfLayerNames) {
    struct DxfCase {
        TVastorObjektAtributy o;
        int32_t vnorenie;
        const char* name;
    };
    auto nested = objekt(1, 1234, 5);
    nested.Vnorenie = true;
    auto nestedLine = objekt(6, 1234, 5);
    nestedLine.Vnorenie = true;
    auto mapa = objekt(4, 0, 5, 9);
    mapa.Index = 77;
    // With Kataster 5 or above, Cislo becomes Kataster × 100000 plus Cislo's last five digits: 5 ×
    // 100000 + 34567 = 534567, and 999999 × 100000 + 99999 = 99999999999. A positive Kod enters
    // the piece as Kod × 10000000 + Diel, so Kod 3 and Diel 4 give 30000004, except on row 5. Row
    // 4 uses Index, and row 3 pads Cislo to seven digits.
    const DxfCase cases[] = {
        {objekt(1, 1234, 5), 0, "XY-1234-5"},
        {objekt(1, 12, 3, 0, 0, 851234), 0, "XY-85123400012-3"}, // six-digit territory stays positive
        {objekt(1, 1234567, 0, 0, 0, 5), 0, "XY-534567"},
        {objekt(1, 99999999999LL, 0, 0, 0, 999999), 0, "XY-99999999999"},
        {nested, 0, "XYV-1234-5"},
        {objekt(1, 1234, 5), 1, "XYV-1234-5"},
        {nestedLine, 1, "LI-1234-5"},
        {objekt(14, 7, 0), 2, "VY-7"},
        {objekt(15, 7, 0), 2, "ZK-7"},
        {objekt(16, 7, 0), 2, "OBV-7"},
        {objekt(1, -12), 0, "XYV-12"},
        {objekt(1, 12, -3), 0, "XYV-12-3"},
        {objekt(1, 1234, 5, 4, 3), 0, "XY-1234-5-30000004"},
        {objekt(1, 1234, 0, 4, 3), 0, "XY-1234-0-30000004"},
        {objekt(1, 1234, 0, 4), 0, "XY-1234-0-4"},
        {mapa, 0, "MH-77"},
        {objekt(5, 1234, 1, 4, 3), 0, "PJ-1234-1-4"},
        {objekt(3, 12300), 0, "BJ-0012300"},
        {objekt(500, 1234, 5), 0, "-1234-5"},  // no row: no operat code
        {objekt(1001, 1234, 5), 0, "-1234-5"}, // the number is used directly
        {objekt(20, 1, 1), 0, "-1-1"},
    };
    for (const DxfCase& c : cases)
        EXPECT_EQ(gisCisloParcelyDXF(c.o, c.vnorenie), QString::fromLatin1(c.name)) << c.name;
}

// A negative Diel takes MaxCisloDielu + 1 and raises the maximum. Here -1 takes 1, then -7 with
// Kod 2 takes 2 and gives 2 × 10000000 + 2.
TEST_F(ExportNames, DxfCountersRunOnAcrossObjects) {
    auto& st = gisFileVgi();
    // A negative piece takes the next free piece number.
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 1234, 5, -1), 0), QStringLiteral("XY-1234-5-1"));
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 1234, 5, -7, 2), 0), QStringLiteral("XY-1234-5-20000002"));
    EXPECT_EQ(st.MaxCisloDielu, 2);

    gisInitFileVgi();
    // With running numbering on, some DRP numbers take the next running number as their piece (3,
    // 13, 108 and 114 take 1, 2, 2 and 3), and others take none. A negative Cislo gets a V.
    st.LayerCommonExportCislovanie = true;
    const struct {
        int64_t cislo;
        const char* name;
    } drp[] = {{3, "DP-3-0-1"}, {8, "DP-8"},         {13, "DP-13-0-2"}, {108, "DP-108-0-2"},
               {12, "DP-12"},   {114, "DP-114-0-3"}, {-3, "DPV-3"}};
    for (const auto& c : drp)
        EXPECT_EQ(gisCisloParcelyDXF(objekt(2, c.cislo), 0), QString::fromLatin1(c.name)) << c.cislo;
    EXPECT_EQ(st.LayerCommonPoradoveCislo, 3);
    // Other layers take the running number without advancing it.
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 5, 1), 0), QStringLiteral("XY-5-1-3"));

    gisInitFileVgi();
    // With MaxCisloDieluExport on, DRP objects and a layer 1 object without Diel take the next
    // free piece (1, 2, 3). A given Diel of 9 stays until running numbering is also on, when the
    // running number 2 replaces it.
    st.MaxCisloDieluExport = true;
    EXPECT_EQ(gisCisloParcelyDXF(objekt(2, 5), 0), QStringLiteral("DP-5-0-1"));
    EXPECT_EQ(gisCisloParcelyDXF(objekt(2, 105), 0), QStringLiteral("DP-105-0-2"));
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 7, 1), 0), QStringLiteral("XY-7-1-3"));
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 7, 1, 9), 0), QStringLiteral("XY-7-1-9"));
    st.LayerCommonExportCislovanie = true;
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 7, 1, 9), 0), QStringLiteral("XY-7-1-2")); // the running number
    EXPECT_EQ(st.MaxCisloDielu, 3);
    // Both on with the running number still 0: the piece becomes the next free one.
    gisInitFileVgi();
    st.LayerCommonExportCislovanie = true;
    st.MaxCisloDieluExport = true;
    EXPECT_EQ(gisCisloParcelyDXF(objekt(1, 7, 1, 9), 0), QStringLiteral("XY-7-1-1"));
    EXPECT_EQ(st.MaxCisloDielu, 1);
}

// Kind 1 builds the DXF name, and the last argument is its vnorenie. Kinds 0 and 2 return Text for
// layer 1. The DRP object gives an empty name for kinds 0 and 7 despite having Text.
TEST_F(ExportNames, ExportNameByKind) {
    auto o = objekt(1, 1234, 5);
    o.Text = QStringLiteral("1234/5");
    EXPECT_EQ(gisLayerName(o, 1, 0), QStringLiteral("XY-1234-5"));
    EXPECT_EQ(gisLayerName(o, 1, 1), QStringLiteral("XYV-1234-5"));
    EXPECT_EQ(gisLayerName(o, 2, 0), QStringLiteral("1234/5"));
    EXPECT_EQ(gisLayerName(o, 0, 0), QStringLiteral("1234/5"));
    auto d = objekt(2, 3);
    d.Text = QStringLiteral("orná pôda");
    EXPECT_EQ(gisLayerName(d, 0, 0), QString());
    EXPECT_EQ(gisLayerName(d, 7, 0), QString());
}

// The args field picks the three- or four-argument overload of txtCisloParcelyVgi.
struct VgiNumberCase {
    int32_t kod, cislo, cast, diel;
    int32_t args; // 3 or 4
    const char* expected;
};

// Cast follows a dot, padded to three digits, and keeps a fourth digit as in 1234. The
// four-argument form drops a zero Cast unless Diel follows. Diel comes after "/" when a Kod is
// present, otherwise after a second dot. Cislo 0 with Cast 0 gives an empty string, while Cast -1
// with Cislo 0 gives "0". The three-argument form always writes Cast, so 0 becomes "000" and -5
// becomes "-005".
TEST(ParcelNumbers, TxtCisloParcelyVgiForms) {
    const VgiNumberCase cases[] = {
        {0, 345, 7, 0, 4, "345.007"},   {12, 345, 7, 2, 4, "12-345.007/2"},
        {0, 345, 0, 0, 4, "345"},       {0, 0, 0, 0, 4, ""},
        {0, 0, -1, 0, 4, "0"},          {0, 345, 7, 2, 4, "345.007.2"},
        {0, 345, 0, 2, 4, "345.000.2"}, {12, 345, 7, 0, 4, "12-345.007"},
        {12, 345, 0, 0, 4, "12-345"},   {0, 345, 1234, 0, 4, "345.1234"},
        {0, 345, 0, 0, 3, "345.000"},   {12, 345, 7, 0, 3, "12-345.007"},
        {0, 345, -5, 0, 3, "345.-005"},
    };
    for (const VgiNumberCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kod << "," << c.cislo << "," << c.cast << "," << c.diel << "/" << c.args);
        const QString got = c.args == 3 ? txtCisloParcelyVgi(c.kod, c.cislo, c.cast)
                                        : txtCisloParcelyVgi(c.kod, c.cislo, c.cast, c.diel);
        EXPECT_EQ(got.toStdString(), c.expected);
    }
}

// Cast 1 to 24 becomes the letter at that place from "a", and Cast 0 gives the character just
// before "a". Cast 25 and -1 give no letter, and 30 gives "_". Diel follows only when non-zero.
TEST(ParcelNumbers, TxtCisloParcelyVgiLDForms) {
    const struct {
        int32_t ci, ca, di;
        const char* expected;
    } cases[] = {
        {12, 1, 3, "12a3"}, {12, 30, 3, "12_3"}, {12, 2, 0, "12b"},  {12, 24, 0, "12x"},
        {12, 25, 0, "12"},  {12, -1, 3, "123"},  {12, 0, 3, "12`3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(txtCisloParcelyVgiLD(c.ci, c.ca, c.di).toStdString(), c.expected);
    }
}

} // namespace
