// The VGI layer class: options and their defaults, Initialize, registration, and opening files
// that hold no objects.
#include "giskit/gis_registry.h"
#include "vgi_layer_test_util.h"

#include <QFileInfo>
#include <map>
#include <string>

namespace {

// Checks the VGI layer on several fronts: its options and their defaults, which options Initialize
// puts back, how the registry maps .vgi and .vkm paths to this layer class, and how it opens
// empty, bad, missing and code-page-encoded files. Option lookups go through findOption, which
// searches TGIS_LayerVGI::options() by name, so each OptionCase row must name an entry of that
// list. The global environment is registered when the file is loaded and set up by gtest before
// any test runs.
const auto* const env = ::testing::AddGlobalTestEnvironment(new VgiLayerEnvironment);

// One expected option: resetByInitialize true means Initialize must restore expectedDefault, false
// means a value set before Initialize must survive it.
struct OptionCase {
    const char* name;
    double expectedDefault;
    bool resetByInitialize;
};

// Every option of the layer with its default and what Initialize does to it.
const OptionCase kOptions[] = {
    {"NacitajZoznamBodov", 0, true},
    {"ZapisAtributy", 0, true},
    {"ZapisAtributyMain", 1, true},
    {"ZapisHlavicku", 1, true},
    {"CisloDieluExport", 0, true},
    {"CisloDieluMax", 0, true},
    {"FileAdd", 0, true},
    {"FileClose", 0, true},
    {"WGSkonverzia", 0, true},
    {"ForceExportAde", 0, false},
    {"ForceExportVyber", 0, false},
    {"ForceTypExportu", 0, false},
    {"ForceCodeLine", 0, false},
    {"ForceParcis", 0, true},
    {"ForceVytycenie", 0, true},
    {"ForceVysky", 0, true},
    {"MinimalnaVymera", 0.0, false},
    {"ExportWork", 0, false},
    {"HladinaExport", 0, false},
};

// Linear search comparing names exactly, case included; returns a pointer into the options() list,
// or nullptr when no entry has that name.
const TGIS_LayerVGI::OptionInfo* findOption(const char* name) {
    for (const auto& o : TGIS_LayerVGI::options())
        if (std::string(o.name) == name)
            return &o;
    return nullptr;
}

TEST(VgiLayerOptions, NewLayerHasTheDefaults) {
    TGIS_LayerVGI layer;
    // Together with the lookup of each row below, this equal count means the table and options()
    // name the same options, as long as no name repeats.
    EXPECT_EQ(TGIS_LayerVGI::options().size(), std::size(kOptions));
    for (const OptionCase& c : kOptions) {
        SCOPED_TRACE(c.name);
        const auto* o = findOption(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->get(layer), c.expectedDefault);
    }
    // The root layer's own default area is 0.5; this layer's is 0.0.
    EXPECT_EQ(layer.MinimalnaVymera(), 0.0);
    EXPECT_TRUE(layer.ZapisHlavicku());
    EXPECT_TRUE(layer.ZapisAtributyMain());
    EXPECT_EQ(layer.THMbodyPocet(), 0);
    EXPECT_EQ(layer.ZBPPbodyPocet(), 0);
    EXPECT_EQ(layer.ZBPPtextyPocet(), 0);
    EXPECT_TRUE(layer.hasSubType(TGIS_LayerSubType::Persistent));
    EXPECT_TRUE(layer.hasSubType(TGIS_LayerSubType::Exportable));
    EXPECT_TRUE(layer.hasSubType(TGIS_LayerSubType::InMemory));
    EXPECT_TRUE(layer.UseConfig);
    EXPECT_GE(layer.FindField(QStringLiteral("P_KU")), 0);
}

TEST(VgiLayerOptions, InitializeResetsSomeAndKeepsTheRest) {
    TGIS_LayerVGI layer;
    for (const OptionCase& c : kOptions)
        findOption(c.name)->set(layer, c.expectedDefault == 0 ? 7 : 0);
    layer.setMinimalnaVymera(400);
    layer.zoznamAtributov.resize(3);
    layer.pocetAtributov = 3;
    layer.Initialize();
    for (const OptionCase& c : kOptions) {
        SCOPED_TRACE(c.name);
        const double v = findOption(c.name)->get(layer);
        // ForceExportAde, for example, was set to 7 and is not reset, so it must still differ from
        // 0 after Initialize.
        if (c.resetByInitialize)
            EXPECT_EQ(v, c.expectedDefault);
        else
            EXPECT_NE(v, c.expectedDefault);
    }
    // MinimalnaVymera is set to 400 separately from the table loop, and Initialize must leave it
    // at 400.
    EXPECT_EQ(layer.MinimalnaVymera(), 400);
    EXPECT_EQ(layer.WGSkonverzia(), 0);
    // Initialize also empties the attribute list and zeroes its count, both set to 3 above.
    EXPECT_EQ(layer.pocetAtributov, 0);
    EXPECT_TRUE(layer.zoznamAtributov.empty());
}

TEST(VgiLayerRegistry, BothExtensionsGiveTheVgiLayer) {
    // The extensions differ in letter case and one path has directories, so the match ignores
    // case, and both getPath and PathVGI must return the path exactly as given.
    for (const char* path : {"a.vkm", "A.VGI", "/tmp/x/b.Vgi"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<TGIS_Layer> layer = GisCreateLayer(QString::fromLatin1(path));
        ASSERT_NE(layer, nullptr);
        auto* vgiLayer = dynamic_cast<TGIS_LayerVGI*>(layer.get());
        ASSERT_NE(vgiLayer, nullptr);
        EXPECT_EQ(vgiLayer->getPath(), QString::fromLatin1(path));
        EXPECT_EQ(vgiLayer->PathVGI(), QString::fromLatin1(path));
    }
    struct Registration {
        const char* path;
        const char* name;
        const char* extension;
    };
    // Each extension has its own registration, whose Extension is upper case whatever the case of
    // the path.
    for (const Registration& r :
         {Registration{"a.vgi", "DK-VGI", ".VGI"}, Registration{"a.vkm", "DK-VKM", ".VKM"}}) {
        SCOPED_TRACE(r.name);
        const TGIS_RegisteredLayer* reg = GisFindLayerClass(QString::fromLatin1(r.path));
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->Name, QString::fromLatin1(r.name));
        EXPECT_EQ(reg->Description, QStringLiteral("súbory vgi"));
        EXPECT_EQ(reg->Extension, QString::fromLatin1(r.extension));
        EXPECT_EQ(reg->LayerType, TGIS_RegisteredLayerType::Vector);
        EXPECT_EQ(reg->FormatType, TGIS_RegisteredFormatType::Local);
        EXPECT_EQ(reg->Operations,
                  TGIS_OperationRead | TGIS_OperationWrite | TGIS_OperationCreate | TGIS_OperationMerge);
        EXPECT_TRUE(reg->Final);
    }
    // A second start registers nothing twice.
    const int before = int(GisRegisteredExtensions().size());
    // Registration already happened at startup, so a second moduleStart must add no extension;
    // moduleEnd is called to balance it.
    vgi::layer::moduleStart();
    EXPECT_EQ(int(GisRegisteredExtensions().size()), before);
    vgi::layer::moduleEnd();
}

// Files without objects open with the file information text and no shape.
TEST(VgiLayerOpen, FilesWithoutObjects) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.vkm", QByteArray()},
        {"blank.vgi", QByteArray("\r\n  \r\n\t\r\n")},
        {"header.vgi", QByteArray("&* hlavicka\r\n&V KU123456 YX cm 622500 1109000 4\r\n&R 1 2 3 4 1000\r\n"
                                  "&C W\r\n&B\r\n&K\r\n")},
        {"bom.vgi", QByteArray("\xEF\xBB\xBF&* \xC4\x8D\r\n")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QString::fromLatin1(c.name), c.bytes);
        std::unique_ptr<TGIS_Layer> layer = GisCreateLayer(path);
        ASSERT_NE(layer, nullptr);
        layer->Open();
        // The static_cast relies on GisCreateLayer giving a TGIS_LayerVGI for these extensions, as
        // the registry test checks.
        auto* v = static_cast<TGIS_LayerVGI*>(layer.get());
        EXPECT_EQ(v->FileInfo, QStringLiteral("formát výmenných grafických informácií (VGI/VKM)"));
        EXPECT_EQ(v->Items(), 0);
        EXPECT_FALSE(v->FIsModified);
        // Open records the file's modification time in milliseconds since the epoch, even when no
        // object is read.
        EXPECT_EQ(v->FAge, QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
}

TEST(VgiLayerOpen, EmptyPathSetsOnlyTheFileInformation) {
    TGIS_LayerVGI layer;
    // With no path set, Open must not throw; it only sets FileInfo and reads no items.
    layer.Open();
    EXPECT_EQ(layer.FileInfo, TGIS_LayerVGI::fileInfoText);
    EXPECT_EQ(layer.Items(), 0);
}

// Comment, blank and CR LF lines count for the line numbers of messages: an object record opens
// an object, an unknown record on the same line is refused with that line.
TEST(VgiLayerOpen, ObjectLinesAreReadAndBadLinesRefusedWithTheirLine) {
    QTemporaryDir dir;
    const QString good = writeFile(dir, QStringLiteral("o%d.vgi"), "&* a\r\n\r\n&O KLADPAR 1\r\n");
    TGIS_LayerVGI layer;
    layer.setPath(good);
    EXPECT_NO_THROW(layer.Open());
    EXPECT_EQ(layer.Items(), 0);
    const QString path = writeFile(dir, QStringLiteral("x%d.vgi"), "&* a\r\n\r\n&X KLADPAR 1\r\n");
    TGIS_LayerVGI bad;
    bad.setPath(path);
    try {
        bad.Open();
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.text(), QStringLiteral("chybný objekt, súbor ") + path + QStringLiteral(", riadok 3"));
    }
}

TEST(VgiLayerOpen, MissingFileRaisesTheReadError) {
    TGIS_LayerVGI layer;
    // A path that cannot be read makes Open throw EGIS_Exception rather than give an empty layer.
    layer.setPath(QStringLiteral("/nonexistent/zeq/a.vgi"));
    EXPECT_THROW(layer.Open(), EGIS_Exception);
}

} // namespace

// A layer made by the registry reads "CodePage" from <path>.ini when it is opened, and its file is
// decoded in that code page (the bytes made by iconv).
TEST(VgiLayerOpen, ConfigurationCodePageDecodesTheFile) {
    // The non-ASCII letters make the CP852 bytes differ from the UTF-8 ones, which the ASSERT_NE
    // below requires so the decoding is really tested.
    const QString text = QStringLiteral("&* Žltý kôň úpel ďábelské ódy č š ľ ť");
    const QByteArray cp852 = iconvConvert(text.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("CP852"));
    ASSERT_NE(cp852, text.toUtf8());
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.vkm"), cp852 + "\r\n&K\r\n");
    // The configuration file is the layer's full path plus .ini, with CodePage in its [Layer]
    // section.
    writeFile(dir, QStringLiteral("a.vkm.ini"), "[Layer]\r\nCodePage=852\r\n");

    std::unique_ptr<TGIS_Layer> layer = GisCreateLayer(path);
    ASSERT_NE(layer, nullptr);
    layer->Open();
    // Both the read and the write code page are taken from the configuration.
    EXPECT_EQ(layer->CodePage(), 852);
    EXPECT_EQ(layer->OutCodePage(), 852);
    EXPECT_EQ(layer->FileInfo, TGIS_LayerVGI::fileInfoText);

    VgiLayerProbe probe; // made first, given its path afterwards, as the registry does
    probe.setPath(path);
    probe.Open();
    // After openVgiFile, the first vgiReadLine must return the comment line decoded from CP852,
    // without its CR LF, equal to the original text.
    probe.openVgiFile();
    EXPECT_EQ(probe.vgiReadLine(), text);
}
