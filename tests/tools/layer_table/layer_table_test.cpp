/*
 * Tests the layer table: a text file of "|"-separated cells under a header line naming the
 * columns, one row per layer number. parseLayerTable turns text into a LayerTable or throws
 * LayerTableError naming the file, line and fault. applyLayerTable copies a table into a
 * GisFileVgiLayersState, and loadLayerTable reads a file into the global registry returned by
 * gisFileVgiLayers(). The fixture clears that registry after each test, and minimalTable builds
 * the smallest table that passes, the special layers only, to which cases add lines or from which
 * they drop one.
 */
#include "tools/layer_table/layer_table.h"
#include "vgi/model/vgi_layers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace vgi;
using namespace vgi::layer_table;

namespace {

const QString kDataFile = QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");

// A failed open is reported without stopping the test, and the text then read is empty.
QString readText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// A table of just the 92 special layers, numbered in declaration order, plus extra lines.
QString minimalTable(const QString& extra = {}, const QString& skip = {}) {
    QString text = QStringLiteral("Hladina | Nazov | Atribut\n");
    int n = 0;
    for (const SpecialLayer& s : specialLayers()) {
        ++n;
        if (QLatin1String(s.name) != skip)
            text += QStringLiteral("%1 | %2 |\n").arg(n).arg(QLatin1String(s.name));
    }
    return text + extra;
}

// Returns the LayerTableError message, or "(no error)" when parsing succeeds; any other exception
// escapes. The file name test.txt lets a test check that the message names the file.
std::string errorOf(const QString& text) {
    try {
        parseLayerTable(text, QStringLiteral("test.txt"));
    } catch (const LayerTableError& e) {
        return e.what();
    }
    return "(no error)";
}

class LayerTableLoad : public ::testing::Test {
protected:
    // Clearing the global registry keeps a table loaded by one test out of the next.
    void TearDown() override { gisFileVgiLayers().clear(); }
};

TEST_F(LayerTableLoad, ShippedTableFillsTheRegistry) {
    loadLayerTable(kDataFile);
    const auto& reg = gisFileVgiLayers();
    EXPECT_EQ(reg.VKMDataDef_Size, 100);
    // Rows are indexed by layer number, so 100 layers take 101 entries, with index 0 before layer
    // 1.
    ASSERT_EQ(reg.VKMDataDef.size(), 101u);
    QSet<int32_t> numbers;
    for (const SpecialLayer& s : specialLayers()) {
        // Each special layer holds a pointer to the registry member that stores its number. 92
        // distinct numbers show no two special layers share a row, and names are matched ignoring
        // ASCII case.
        const int32_t n = reg.*(s.global);
        EXPECT_GT(n, 0) << s.name;
        numbers.insert(n);
        EXPECT_EQ(asciiUpper(layerRow(n).Nazov), asciiUpper(QLatin1String(s.name))) << s.name;
        EXPECT_EQ(layerRow(n).Hladina, n) << s.name;
    }
    EXPECT_EQ(numbers.size(), 92);
    // Every row is named, numbered after its index and styled for the VGI writer.
    QSet<QString> operats;
    for (int32_t n = 1; n <= reg.VKMDataDef_Size; ++n) {
        const TVKMpopis& row = layerRow(n);
        EXPECT_EQ(row.Hladina, n);
        EXPECT_FALSE(row.Nazov.isEmpty()) << n;
        EXPECT_FALSE(row.Popis.isEmpty()) << n;
        EXPECT_GT(row.vgiF, 0) << n;
        EXPECT_GT(row.vgiH, 0.0) << n;
        EXPECT_FALSE(row.liniaFarba.isNone()) << n;
        EXPECT_FALSE(operats.contains(row.OperatZEQ)) << row.OperatZEQ.toStdString();
        operats.insert(row.OperatZEQ);
    }
    int32_t v = 0;
    for (const char* standard : {"KATUZ", "ZUOB", "KLADPAR", "ZAPPAR", "ZNACKY", "LINIE", "POPIS", "TARCHY",
                                 "OBVODOKO", "OBVODPPU", "POLYGON", "UOV", "BPEJ"})
        EXPECT_GT(UrciCisloHladiny(QString::fromLatin1(standard), v), 0) << standard;
    // Some names resolve to a member named otherwise, e.g. rps3 to getLayerRUO and PROJCEL to
    // getLayerVZFU.
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("rps3"), v), reg.getLayerRUO);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("RPS1"), v), reg.getLayerRKN);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("TARCHY"), v), reg.getLayerTARCHYLINIE);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("AREAL_CENY"), v), reg.getLayerCENOVAMAPA);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("ZNALECKYPO"), v), reg.getLayerZNALECKYPOSUDOK);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("PROJCEL"), v), reg.getLayerVZFU);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("bpejHLBKA"), v), reg.getLayerBPEJhlbka);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("3d"), v), reg.getLayer3D);
    EXPECT_EQ(UrciCisloHladiny(QStringLiteral("KLADPAR"), QStringLiteral("parcis")), reg.getLayerKLADPAR);
    EXPECT_EQ(getLayerDataOperat(reg.getLayerKLADPAR), QStringLiteral("KN"));
    // Closed areas and boundaries.
    EXPECT_TRUE(layerRow(reg.getLayerKLADPAR).uzavretost);
    EXPECT_TRUE(layerRowOf(reg.getLayerBPEJ + 1000).uzavretost);
    EXPECT_FALSE(layerRow(reg.getLayerLINIE).uzavretost);
    EXPECT_FALSE(layerRow(reg.getLayerZAPPARKNLINIE).uzavretost);
    EXPECT_TRUE(layerRow(reg.getLayerOBVODZEQ).obvod);
    EXPECT_EQ(layerRow(reg.getLayerOBVODZEQ).obvodCislo, 5000);
    EXPECT_EQ(layerRow(reg.getLayerCENOVAMAPA).typSpracovania, 2);
    EXPECT_EQ(layerRow(reg.getLayerJPRL).typSpracovania, 3);
    EXPECT_EQ(layerRow(reg.getLayerKLADPAR).polygonFarba, TGIS_Color::FromRGB(0xFF, 0xFF, 0xC0));
    EXPECT_TRUE(layerRow(reg.getLayerOBVOD).polygonFarba.isNone());
    EXPECT_EQ(layerRow(UrciCisloHladiny(QStringLiteral("KATUZ"), v)).Popis,
              QStringLiteral("hranica katastrálneho územia"));
}

TEST_F(LayerTableLoad, MissingSpecialLayersAreNamed) {
    // With one special layer dropped the message uses the singular. With two it lists both,
    // comma-separated, spelling one BPEJhlbka although the table row reads BPEJHLBKA.
    const std::string one = errorOf(minimalTable({}, QStringLiteral("HRPAR")));
    EXPECT_NE(one.find("missing special layer HRPAR"), std::string::npos) << one;

    QString text = readText(kDataFile);
    // Each pattern removes one row together with the newline before it, so no blank line is left
    // behind.
    text.replace(QRegularExpression(QStringLiteral("\n[0-9]+ *\\| BPEJHLBKA [^\n]*")), QString());
    text.replace(QRegularExpression(QStringLiteral("\n[0-9]+ *\\| SUVYPO [^\n]*")), QString());
    const std::string two = errorOf(text);
    EXPECT_NE(two.find("missing special layers BPEJhlbka, SUVYPO"), std::string::npos) << two;
    EXPECT_NE(two.find("test.txt"), std::string::npos) << two;
}

TEST_F(LayerTableLoad, RejectedTablesSayWhatAndWhere) {
    const struct {
        QString text;
        const char* message;
    } cases[] = {
        {minimalTable(QStringLiteral("200 | kladpar | CPA\n")),
         "line 94: duplicate special layer KLADPAR (also on line 2)"},
        {minimalTable(QStringLiteral("5 | ZNACKY |\n")), "line 94: layer number 5 already used on line 6"},
        {minimalTable(QStringLiteral("300 | ZNACKY | a\n301 | znacky | A\n")),
         "line 95: duplicate layer znacky"},
        {minimalTable(QStringLiteral("1000 | ZNACKY |\n")), "line 94: layer number 1000 outside 1 to 999"},
        {minimalTable(QStringLiteral("0 | ZNACKY |\n")), "line 94: layer number 0 outside"},
        {minimalTable(QStringLiteral("x | ZNACKY |\n")), "line 94: bad value \"x\" in column Hladina"},
        {minimalTable(QStringLiteral("300 | |\n")), "line 94: layer 300 has no name"},
        {minimalTable(QStringLiteral("300 | ZNACKY\n")), "line 94: 2 cells where the header names 3 columns"},
        {QStringLiteral("# only a comment\n"), "no header line"},
        {QStringLiteral("Hladina | Nazov | farba\n"), "line 1: unknown column \"farba\""},
        {QStringLiteral("Nazov | Popis\n"), "the column \"Hladina\" is missing"},
        {QStringLiteral("Hladina | Nazov | Nazov\n"), "column \"Nazov\" given twice"},
        {QStringLiteral("Hladina | Nazov | polygonFarba\n1 | A | #GG0000\n"),
         "bad value \"#GG0000\" in column polygonFarba"},
        {QStringLiteral("Hladina | Nazov | uzavretost\n1 | A | 2\n"), "bad value \"2\" in column uzavretost"},
        {QStringLiteral("Hladina | Nazov | vgiH\n1 | A | 1,5\n"), "bad value \"1,5\" in column vgiH"},
        {QStringLiteral("Hladina | Nazov | vgiH\n1 | A | inf\n"), "line 2: bad value \"inf\" in column vgiH"},
        {QStringLiteral("Hladina | Nazov | vgiH\n1 | A | nan\n"), "line 2: bad value \"nan\" in column vgiH"},
        {QStringLiteral("Hladina | Nazov | TypOperatu\n1 | A | 40000\n"),
         "bad value \"40000\" in column TypOperatu"},
        {QStringLiteral("Hladina | Nazov | liniaFarbaTyp\n1 | A | wavy\n"),
         "bad value \"wavy\" in column liniaFarbaTyp"},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << error << "\nexpected: " << c.message;
    }
    // The same name with another attribute is a layer of its own.
    EXPECT_EQ(errorOf(minimalTable(QStringLiteral("300 | ZNACKY | a\n301 | znacky | b\n302 | ZNACKY |\n"))),
              "(no error)");
}

// Comment and blank lines are skipped, and an empty last cell is allowed. Rows run up to
// lastNumber, so 500 gives 501 entries, and empty cells leave a row with no polygon colour and
// uzavretost false.
TEST_F(LayerTableLoad, MinimalTableTakesTheEmptyRowsValues) {
    const LayerTable table = parseLayerTable(
        minimalTable(QStringLiteral("# a comment\n\n500 | POPIS | \r\n")), QStringLiteral("min"));
    EXPECT_EQ(table.lastNumber, 500);
    ASSERT_EQ(table.rows.size(), 501u);
    EXPECT_EQ(table.rows[500].Nazov, QStringLiteral("POPIS")); // the CR of a CRLF line is not kept
    EXPECT_TRUE(table.rows[500].polygonFarba.isNone());
    EXPECT_FALSE(table.rows[500].uzavretost);
    EXPECT_EQ(table.rows[300].Nazov, QString()); // a gap
    // applyLayerTable sets the size to the last number and fills the special-layer members:
    // KLADPAR, first in minimalTable, at 1 and SUVYPO, last, at 92. It also clears slot 4 of
    // VKMDataCount from 9 back to 0.
    GisFileVgiLayersState reg;
    reg.VKMDataCount[4] = 9;
    applyLayerTable(table, reg);
    EXPECT_EQ(reg.VKMDataDef_Size, 500);
    EXPECT_EQ(reg.getLayerKLADPAR, 1);
    EXPECT_EQ(reg.getLayerSUVYPO, 92);
    EXPECT_EQ(reg.VKMDataCount[4], 0);
}

TEST_F(LayerTableLoad, FilesThatCannotBeReadLeaveTheRegistryAlone) {
    // Three failed loads follow: a missing file, a file written with toLatin1 instead of UTF-8,
    // and a table without KLADPAR. Each throws and leaves the shipped table's KLADPAR number and
    // size of 100 in place.
    loadLayerTable(kDataFile);
    const int32_t kladpar = gisFileVgiLayers().getLayerKLADPAR;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    try {
        loadLayerTable(missing);
        ADD_FAILURE() << "no error";
    } catch (const LayerTableError& e) {
        EXPECT_TRUE(e.message().contains(missing));
    }
    const QString latin = dir.filePath(QStringLiteral("latin.txt"));
    {
        QFile f(latin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(minimalTable(QStringLiteral("300 | ZNA\xE8KY |\n")).toLatin1());
    }
    EXPECT_THROW(loadLayerTable(latin), LayerTableError);
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(minimalTable({}, QStringLiteral("KLADPAR")).toUtf8());
    }
    EXPECT_THROW(loadLayerTable(bad), LayerTableError);
    EXPECT_EQ(gisFileVgiLayers().getLayerKLADPAR, kladpar);
    EXPECT_EQ(gisFileVgiLayers().VKMDataDef_Size, 100);

    const QString bom = dir.filePath(QStringLiteral("bom.txt"));
    {
        QFile f(bom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A byte order mark before the header still loads. The size becomes 92, the highest number
        // in minimalTable.
        f.write("\xEF\xBB\xBF" + minimalTable().toUtf8());
    }
    loadLayerTable(bom);
    EXPECT_EQ(gisFileVgiLayers().VKMDataDef_Size, 92);
}

} // namespace
