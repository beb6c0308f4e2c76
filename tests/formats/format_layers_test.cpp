// What the format layers add to a vector layer: the P_ fields before a file is opened, the export
// options' defaults, the shapefile's temporary name, and their registration in the kit's registry.
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_gml.h"
#include "formats/gis_layer_json.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_kit.h"
#include "giskit/gis_registry.h"
#include "tests/giskit/giskit_test_util.h"
#include "tests/giskit/p_fields.h"

#include <gtest/gtest.h>

namespace {
// An empty subclass, so the registry test can tell by a dynamic_cast that a layer came from its
// own factory and not from another registration.
class LayerAbc : public TGIS_LayerVector {};
} // namespace

// Both layers are checked straight after construction, with no path set and Open never called.
TEST(PFields, DerivedLayersCarryThe22FieldsBeforeTheyOpenAFile) {
    TGIS_LayerSHP shp;
    expectPFields(shp);
    TGIS_LayerGML gml;
    expectPFields(gml);
}

TEST(FileNames, ShapefileTemporaryBase) {
    // Only the file's own extension is replaced: "d.x/a.shp" gives "d.x/a~tmp", and the dot in the
    // folder name stays.
    EXPECT_EQ(TGIS_LayerSHP::temporaryBase(QStringLiteral("d.x/a.shp")), QStringLiteral("d.x/a~tmp"));
}

TEST(LayerOptions, GmlAndJsonLayersHoldTheExportOptions) {
    TGIS_LayerGML gml;
    EXPECT_TRUE(gml.ExportAll());
    EXPECT_FALSE(gml.SortShapes());
    EXPECT_EQ(gml.WGSkonverzia(), 0);
    EXPECT_DOUBLE_EQ(gml.MinimalnaVymera(), 0.5);
    // The qualified call reaches the base class's accessor, which must give the same 0.5 for a GML
    // layer.
    EXPECT_DOUBLE_EQ(gml.TGIS_Layer::MinimalnaVymera(), 0.5);
    EXPECT_EQ(gml.OutCodePage(), 1250);
    TGIS_LayerJSON json;
    EXPECT_TRUE(json.ExportAll());
    EXPECT_FALSE(json.SortShapes());
    EXPECT_EQ(json.WGSkonverzia(), 0);
    EXPECT_DOUBLE_EQ(json.MinimalnaVymera(), 0.5);
}

TEST(Registry, PicksTheClassByExtensionWithoutRegardToCase) {
    giskit::moduleStart();
    giskit::formats::moduleStart();
    // The extension is registered in capitals, so the lower- and mixed-case paths below show that
    // matching ignores case.
    RegisterLayer(
        QStringLiteral("TEST-ABC"), QStringLiteral("test"), [] { return std::make_unique<LayerAbc>(); },
        QStringLiteral(".ABC"), TGIS_RegisteredLayerType::Vector, TGIS_RegisteredFormatType::Local,
        TGIS_OperationRead, true);
    for (const char* path : {"x.abc", "d/X.ABC", "y.Abc"}) {
        auto l = GisCreateLayer(QString::fromLatin1(path));
        ASSERT_NE(l, nullptr) << path;
        EXPECT_NE(dynamic_cast<LayerAbc*>(l.get()), nullptr);
        // The created layer keeps the path exactly as given, its case unchanged.
        EXPECT_EQ(l->Path(), QString::fromLatin1(path));
    }
    EXPECT_NE(dynamic_cast<TGIS_LayerSHP*>(GisCreateLayer(QStringLiteral("a.shp")).get()), nullptr);
    // Neither an unregistered extension nor a name without any extension finds a class; both give
    // null.
    EXPECT_EQ(GisCreateLayer(QStringLiteral("a.xyz")), nullptr);
    EXPECT_EQ(GisCreateLayer(QStringLiteral("abc")), nullptr);
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
    // Once both modules have ended, even the shapefile class is gone from the registry.
    EXPECT_EQ(GisCreateLayer(QStringLiteral("a.shp")), nullptr);
}

TEST(Registry, ListsItsRegistrationsAndFindsOneByName) {
    giskit::moduleStart();
    giskit::formats::moduleStart();
    const auto& all = GisRegisteredLayers();
    ASSERT_FALSE(all.empty());
    const TGIS_RegisteredLayer* shp = GisFindLayerByName(QStringLiteral("esri-shp"));
    ASSERT_NE(shp, nullptr);
    // The shapefile entry is the first registration in the list.
    EXPECT_EQ(shp, &all.front());
    EXPECT_EQ(shp->Name, QStringLiteral("ESRI-SHP"));
    EXPECT_EQ(shp->Description, QStringLiteral("ESRI Shapefile"));
    EXPECT_EQ(shp->Extension, QStringLiteral(".SHP"));
    EXPECT_EQ(GisOperationsText(shp->Operations), QStringLiteral("read, write, create, merge"));
    // The whole name must match: "ESRI" alone, though it is the start of "ESRI-SHP", finds
    // nothing.
    EXPECT_EQ(GisFindLayerByName(QStringLiteral("ESRI")), nullptr);
    giskit::formats::moduleEnd();
    giskit::moduleEnd();
    EXPECT_EQ(GisFindLayerByName(QStringLiteral("ESRI-SHP")), nullptr);
}
