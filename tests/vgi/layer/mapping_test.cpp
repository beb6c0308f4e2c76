// The layer mapping at object end, read through whole small files on the layer table of data/vgi.
#include "vgi_read_fixture.h"

#include "giskit/gis_utils.h"
#include "platform/core/format_settings.h"
#include "vgi/layer/gis_layer_vgi_mapping_rules.h"

#include <map>

namespace {

struct MappingCase {
    const char* name;
    const char* text; // the object of interest is the last one; its first shape is checked
    const char* layer;
    int64_t cislo;
    int64_t cast;
    int64_t diel; // -1: not checked
    const char* pText;
    std::map<std::string, std::string> fields;
    std::function<void(vgi::GisFileVgiLayersState&)> tweak;
    int32_t hladina = 0; // the expected layer's number, where the tweaked table names two alike
};

// A closed ring and an open line, for the object's shape.
#define RING "&L P 400000 1200000\nL 400010 1200000\nL 400010 1200010\nL 400000 1200010\nL 400000 1200000\n"
#define LINE "&L P 400000 1200000\nL 400010 1200000\n"

int32_t layerNumber(const char* name) {
    int32_t dummy = 0;
    return vgi::UrciCisloHladiny(QLatin1String(name), dummy);
}

using LayerMapping = VgiReadTest;

TEST_F(LayerMapping, RulesByLayerAndAttributes) {
    const auto noAtribut = [](const char* layer) {
        return [layer](vgi::GisFileVgiLayersState& reg) {
            reg.VKMDataDef[size_t(layerNumber(layer))].Atribut.clear();
        };
    };
    // OBVODHKU's row copied to a second row of its name, which alone keeps the attribute KU: an
    // object of the first row reaches OBVODHKU through its attribute only, not by its layer.
    static constexpr int32_t kHkuByAttribute = 900;
    const auto hkuByAttribute = [](vgi::GisFileVgiLayersState& reg) {
        const size_t hku = size_t(reg.getLayerOBVODHKU);
        if (reg.VKMDataDef.size() <= size_t(kHkuByAttribute))
            reg.VKMDataDef.resize(size_t(kHkuByAttribute) + 1);
        reg.VKMDataDef[size_t(kHkuByAttribute)] = reg.VKMDataDef[hku];
        reg.VKMDataDef[size_t(kHkuByAttribute)].Hladina = kHkuByAttribute;
        reg.VKMDataDef[hku].Atribut.clear();
        reg.getLayerOBVODHKU = kHkuByAttribute;
        reg.VKMDataDef_Size = std::max(reg.VKMDataDef_Size, kHkuByAttribute);
    };
    // CENOVAMAPA found by its attribute JHP, and after it OBVODZUOB by the copy P_JHP that the
    // price map's rules append, through a row of the price map's name: the boundary keeps the
    // number JHP gave (rounded up), where a zero number would take the boundary's own.
    static constexpr int32_t kZuobOfPriceMap = 901;
    const auto zuobAfterPrice = [](vgi::GisFileVgiLayersState& reg) {
        const size_t zuob = size_t(reg.getLayerOBVODZUOB);
        if (reg.VKMDataDef.size() <= size_t(kZuobOfPriceMap))
            reg.VKMDataDef.resize(size_t(kZuobOfPriceMap) + 1);
        reg.VKMDataDef[size_t(reg.getLayerCENOVAMAPA)].Atribut = QStringLiteral("JHP");
        reg.VKMDataDef[size_t(kZuobOfPriceMap)] = reg.VKMDataDef[zuob];
        reg.VKMDataDef[size_t(kZuobOfPriceMap)].Hladina = kZuobOfPriceMap;
        reg.VKMDataDef[size_t(kZuobOfPriceMap)].Nazov = QStringLiteral("CENOVAMAPA");
        reg.VKMDataDef[size_t(kZuobOfPriceMap)].Atribut = QStringLiteral("P_JHP");
        reg.getLayerOBVODZUOB = kZuobOfPriceMap;
        reg.VKMDataDef_Size = std::max(reg.VKMDataDef_Size, kZuobOfPriceMap);
    };
    const MappingCase cases[] = {
        {"OBVODZEQ PU=2",
         "&O OBVODZEQ 1\n&A PU=2\n" RING "&K\n",
         "OBVODZEQ",
         6,
         0,
         2,
         "",
         {},
         noAtribut("OBVODZEQ")},
        {"OBVODZEQ PU=1",
         "&O OBVODZEQ 1\n&A PU=1\n" RING "&K\n",
         "OBVODZEQ",
         5,
         0,
         2,
         "",
         {},
         noAtribut("OBVODZEQ")},
        {"OBVODZEQ PU=3 by its attribute",
         "&O OBVODZEQ 1\n&A PU=3\n&A ZEQ=proj\n" RING "&K\n",
         "OBVODZEQ",
         5,
         0,
         2,
         "proj",
         {},
         {}},
        {"VZFU IDEROZ",
         "&O VZFU 1\n&A IDKOMU=\n&A IDEROZ=3\n&A OZNAC=ab\n" RING "&K\n",
         "VZFU",
         3,
         0,
         0,
         "ab",
         {{"ZO", "SZO"}, {"VRSTA", "SZO_EROZ"}},
         {}},
        {"VZFU without ids",
         "&O VZFU 1\n&A OBJECTID=44\n&A VYMERA=120\n" RING "&K\n",
         "VZFU",
         0,
         44,
         0,
         "",
         {{"VYMERA", "120"}},
         {}},
        {"CENOVAMAPA price split",
         "&O CENOVAMAPA 1\n&A JCOP=12/3\n&A JCTP=4/1\n&A CENA=20/0\n" RING "&K\n",
         "CENOVAMAPA",
         150000,
         50000,
         -1,
         "",
         {},
         {}},
        {"CENOVAMAPA price pairs keep four trailing digits",
         "&O CENOVAMAPA 1\n&A JHP=7/1234\n&A JHT=2/5678\n" RING "&K\n",
         "CENOVAMAPA",
         71234,
         25678,
         -1,
         "",
         {},
         {}},
        {"CENOVAMAPA copy row",
         "&O CENOVAMAPA 1\n&A JHTSK=1\n&A JHPCM=2\n&A JHTCM=3\n&A JHPLDZ=4\n" RING "&K\n",
         "CENOVAMAPA",
         -1,
         -1,
         -1,
         nullptr,
         {{"P_JHTSK", "1"}, {"P_JHPCM", "2"}, {"P_JHTCM", "3"}, {"P_JHPLDZ", "4"}},
         {}},
        {"JPRL LD letters first",
         "&O JPRL 1\n&A LD=abc12\n" RING "&K\n",
         "JPRL",
         1000000,
         -1,
         12,
         "abc12",
         {},
         {}},
        {"ZAPPARK after KLADPAR continues it",
         "&O KLADPAR 1\n&A PARCIS=5/2\n" RING "&O ZAPPARKNLINIE 17\n" LINE "&K\n",
         "ZAPPARKNLINIE",
         17,
         0,
         -1,
         "",
         {},
         {}},
        {"ZAPPARK after HRPAR continues it",
         "&O HRPAR 1\n&A PARCIS=5/2\n" RING "&O ZAPPARKNLINIE 17\n" LINE "&K\n",
         "ZAPPARKNLINIE",
         17,
         0,
         -1,
         "",
         {},
         {}},
        {"ZAPPARK after LINIE starts anew",
         "&O LINIE 1\n" LINE "&O ZAPPARKNLINIE 17\n" LINE "&K\n",
         "ZAPPARKNLINIE",
         0,
         0,
         -1,
         "",
         {},
         {}},
        {"no rule keeps the layer",
         "&O LINIE 9\n&A FOO=1\n" LINE "&K\n",
         "LINIE",
         0,
         0,
         0,
         "",
         {{"FOO", "1"}},
         {}},
        {"RKN CPA read as its PARCIS, after a KLADPAR",
         "&O KLADPAR 1\n&A PARCIS=5/2\n" RING "&O RKN 1\n&A CPA=12/3\n" RING "&K\n",
         "RKN",
         12,
         3,
         0,
         "12/3",
         {},
         {}},
        {"RKN PARCIS after a KLADPAR PARCIS",
         "&O KLADPAR 1\n&A PARCIS=5/2\n" RING "&O RKN 1\n&A PARCIS=12/3\n" RING "&K\n",
         "RKN",
         12,
         3,
         0,
         "12/3",
         {},
         {}},
        {"KLADPAR parcel number",
         "&O KLADPAR 1\n&A PARCIS=123/4\n" RING "&K\n",
         "KLADPAR",
         123,
         4,
         0,
         "123/4",
         {},
         {}},
        // By its layer OBVODHKU's Cast is the id of KU; by the attribute road it stays as it was.
        {"OBVODHKU by its attribute keeps Cast",
         "&O OBVODHKU 1\n&A KU=12\n&A HKU=cast\n" RING "&K\n",
         "OBVODHKU",
         4,
         0,
         -1,
         "cast",
         {},
         hkuByAttribute,
         kHkuByAttribute},
        {"CENOVAMAPA JHP rounded up before a boundary",
         "&O CENOVAMAPA 1\n&A JHP=x0.00001\n" RING "&K\n",
         "OBVODZUOB",
         1,
         0,
         -1,
         "x0.00001",
         {},
         zuobAfterPrice,
         kZuobOfPriceMap},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
        if (c.tweak)
            c.tweak(vgi::gisFileVgiLayers());
        auto layer = open(writeFile(QStringLiteral("m.vgi"), c.text));
        const auto all = shapes(*layer);
        ASSERT_FALSE(all.empty());
        const TGIS_Shape& s = *all.back();
        EXPECT_EQ(s.GetField(QStringLiteral("P_HLADINA")).toInt32(),
                  c.hladina ? c.hladina : layerNumber(c.layer));
        if (c.cislo >= 0) {
            EXPECT_EQ(s.GetField(QStringLiteral("P_CISLO")).toInt64(), c.cislo);
        }
        if (c.cast >= 0) {
            EXPECT_EQ(s.GetField(QStringLiteral("P_CAST")).toInt64(), c.cast);
        }
        if (c.diel >= 0) {
            EXPECT_EQ(s.GetField(QStringLiteral("P_DIEL")).toInt64(), c.diel);
        }
        if (c.pText) {
            EXPECT_EQ(s.GetField(QStringLiteral("P_TEXT")).toString(), QString::fromUtf8(c.pText));
        }
        for (const auto& [name, value] : c.fields)
            EXPECT_EQ(s.GetField(QString::fromStdString(name)).toString().toStdString(), value) << name;
    }
}

// Price numbers (JHP and JHT) read as the decimals they are, to four places, in ten-thousandths:
// the object's number and part on the price map and on the value map.
TEST_F(LayerMapping, PriceNumbersAreDecimalsToFourPlaces) {
    const struct {
        const char* jhp;
        const char* jht;
        int64_t cislo;
        int64_t cast;
    } cases[] = {
        {"1,25", "2", 12500, 20000},
        {"1,2500", "0,5", 12500, 5000},
        {"1.2500", "2.0000", 12500, 20000}, // as the writer writes them
        {"1", "1", 10000, 10000},
        {"12 345,6", "0", 123456000, 0},
        {"0,12345", "0,12355", 1234, 1236}, // halves to even
        {"1,99995", "0,000051", 20000, 1},
        {"7/1234", "2/5678", 71234, 25678}, // a second number is the four-digit part
        {"12/3", "x", 120003, 0},
    };
    for (const char* layer : {"CENOVAMAPA", "MAPAHODNOTY"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(layer) + " JHP=" + c.jhp + " JHT=" + c.jht);
            auto vgiLayer =
                open(writeFile(QStringLiteral("p.vgi"), QByteArray("&O ") + layer + " 1\n&A IDH=7\n&A JHP=" +
                                                            c.jhp + "\n&A JHT=" + c.jht + "\n" RING "&K\n"));
            const auto all = shapes(*vgiLayer);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0]->GetField(QStringLiteral("P_CISLO")).toInt64(), c.cislo);
            EXPECT_EQ(all[0]->GetField(QStringLiteral("P_CAST")).toInt64(), c.cast);
        }
    }
}

// What the writer writes of a price number reads back as the number it wrote: JHP=1,25 is saved
// as JHP=1.2500, and each written file read again gives the same numbers.
TEST_F(LayerMapping, PriceNumbersTheWriterWroteReadBack) {
    for (const char* layer : {"CENOVAMAPA", "MAPAHODNOTY", "ZNALECKYPOSUDOK"}) {
        for (const char* jhp : {"1,25", "1,2500", "1", "0,0001", "123,4567", "7/1234"}) {
            SCOPED_TRACE(std::string(layer) + " JHP=" + jhp);
            auto first = open(writeFile(QStringLiteral("a.vgi"), QByteArray("&O ") + layer +
                                                                     " 1\n&A IDH=7\n&A JHP=" + jhp +
                                                                     "\n&A JHT=0,5\n" RING "&K\n"));
            ASSERT_EQ(shapes(*first).size(), 1u);
            const int64_t cislo = shapes(*first)[0]->GetField(QStringLiteral("P_CISLO")).toInt64();
            const int64_t cast = shapes(*first)[0]->GetField(QStringLiteral("P_CAST")).toInt64();
            TGIS_LayerVGI out;
            out.setPath(tempPath(QStringLiteral("b.vgi")));
            out.ImportLayer(first.get(), GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
            QFile written(tempPath(QStringLiteral("b.vgi")));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray bytes = written.readAll();
            const QByteArray jhpLine = "&A JHP=" + QByteArray::number(double(cislo) / 10000, 'f', 4) + "\r\n";
            EXPECT_TRUE(bytes.contains(jhpLine)) << jhpLine.toStdString() << bytes.toStdString();
            if (QByteArray(jhp) == "1,25") {
                EXPECT_EQ(cislo, 12500);
                EXPECT_TRUE(bytes.contains("&A JHP=1.2500\r\n")) << bytes.toStdString();
            }
            auto again = open(tempPath(QStringLiteral("b.vgi")));
            ASSERT_EQ(shapes(*again).size(), 1u);
            EXPECT_EQ(shapes(*again)[0]->GetField(QStringLiteral("P_CISLO")).toInt64(), cislo);
            EXPECT_EQ(shapes(*again)[0]->GetField(QStringLiteral("P_CAST")).toInt64(), cast);
        }
    }
}

TEST_F(LayerMapping, PriceNumbersReadWithAPointUnderACommaSeparator) {
    zeq::FormatSettings& fs = zeq::formatSettings();
    const QChar saved = fs.decimalSeparator;
    fs.decimalSeparator = QLatin1Char(',');
    // JHP is converted for the object's number (which the price split then replaces): with the
    // program's "," that conversion would refuse "12.5" and the whole file with it.
    const QString path =
        writeFile(QStringLiteral("c.vgi"), "&O CENOVAMAPA 1\n&A IDH=7\n&A JHP=12.5\n" RING "&K\n");
    std::unique_ptr<TGIS_LayerVGI> layer;
    EXPECT_NO_THROW(layer = open(path));
    fs.decimalSeparator = saved;
    ASSERT_TRUE(layer);
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetField(QStringLiteral("P_JHP")).toString(), QStringLiteral("12.5"));
}

TEST_F(LayerMapping, PriceNumberBeyond64BitsIsAnError) {
    const QString path = writeFile(QStringLiteral("c.vgi"),
                                   "&O CENOVAMAPA 1\n&A IDH=7\n&A JHP=99999999999999999999\n" RING "&K\n");
    try {
        open(path);
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.text(), QStringLiteral("chybný objekt, súbor %1, riadok 9").arg(path));
    }
}

} // namespace

// The first pass's shortcut asks the rule table which layers have rules: every row of the table
// (the one list the mapping can name layers from) gives its own rule, a layer of no row none.
TEST(MappingRuleTable, EveryRowReachesTheShortcut) {
    using vgi::layer::MappingRule;
    vgi::GisFileVgiLayersState reg;
    int32_t next = 1;
    for (const vgi::SpecialLayer& s : vgi::specialLayers())
        reg.*s.global = next++;
    const struct {
        const char* name;
        int32_t number;
        MappingRule rule;
    } rows[] = {
#define MAPPING_ROW(name, when) {#name, reg.getLayer##name, MappingRule::when},
        VGI_MAPPING_LAYERS(MAPPING_ROW)
#undef MAPPING_ROW
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vgi::layer::mappingRuleOf(reg, row.number), row.rule);
    }
    // Layers of no rule, and an unset number shared with no row.
    for (const int32_t h : {reg.getLayerBPEJ, reg.getLayerOBJEKT, reg.getLayerVYSKY, 0, next}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(vgi::layer::mappingRuleOf(reg, h), MappingRule::None);
    }
    // Unset numbers are equal: the strongest rule of the rows sharing one counts.
    reg.getLayerKLADPAR = reg.getLayerMLUO = reg.getLayerZAPMER = 0;
    EXPECT_EQ(vgi::layer::mappingRuleOf(reg, 0), MappingRule::AnyEnd);
    reg.getLayerZAPMER = next;
    EXPECT_EQ(vgi::layer::mappingRuleOf(reg, 0), MappingRule::WithAttributes);
    reg.getLayerMLUO = next;
    EXPECT_EQ(vgi::layer::mappingRuleOf(reg, 0), MappingRule::Previous);
}

TEST(MappingRuleTable, AttributeNamesWithRules) {
    const struct {
        const char* name;
        bool rule;
    } cases[] = {{"CPA", true},     {"cpa", true},   {"ZEQ", true},   {"DON", true}, {"VB", true},
                 {"Hcu", true},     {"ML", true},    {"CPAX", false}, {"C", false},  {"", false},
                 {"PARCIS", false}, {"MLUO", false}, {"IDMER", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vgi::layer::mappingAttributeHasRule(QLatin1String(c.name)), c.rule);
    }
}
