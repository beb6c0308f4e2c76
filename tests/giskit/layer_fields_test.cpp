// The 22 P_ fields of every vector layer and the predefined field names.
#include "giskit/formats/gis_layer_gml.h"
#include "giskit/formats/gis_layer_json.h"
#include "giskit/formats/gis_layer_shp.h"
#include "giskit/gis_predefined.h"
#include "giskit_test_util.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct FieldCase {
    const char* name;
    TGIS_FieldType type;
    int width;
    int decimal;
};

const FieldCase kFields[] = {
    {"P_KU", TGIS_FieldType::Number, 6, 0},     {"P_HLADINA", TGIS_FieldType::Number, 5, 0},
    {"P_KOD", TGIS_FieldType::Number, 5, 0},    {"P_CISLO", TGIS_FieldType::Number, 12, 0},
    {"P_CAST", TGIS_FieldType::Number, 12, 0},  {"P_DIEL", TGIS_FieldType::Number, 12, 0},
    {"P_TEXT", TGIS_FieldType::String, 32, 0},  {"P_TEMP", TGIS_FieldType::Number, 12, 0},
    {"P_SYMBOL", TGIS_FieldType::Number, 5, 0}, {"P_TYPE", TGIS_FieldType::Number, 5, 0},
    {"P_ANGLE", TGIS_FieldType::Number, 12, 4}, {"P_HEIGHT", TGIS_FieldType::Number, 12, 4},
    {"P_WORK", TGIS_FieldType::Number, 12, 4},  {"P_AREA", TGIS_FieldType::Number, 12, 4},
    {"P_Z", TGIS_FieldType::Number, 12, 4},     {"P_P1", TGIS_FieldType::Boolean, 1, 1},
    {"P_P2", TGIS_FieldType::Boolean, 1, 1},    {"P_P3", TGIS_FieldType::Boolean, 1, 1},
    {"P_P4", TGIS_FieldType::Number, 12, 0},    {"P_P5", TGIS_FieldType::Number, 12, 0},
    {"P_E", TGIS_FieldType::String, 32, 0},     {"P_Q", TGIS_FieldType::Number, 12, 0},
};

void expectPFields(const TGIS_LayerVector& layer) {
    ASSERT_EQ(layer.Fields(), 22);
    for (int i = 0; i < 22; ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        SCOPED_TRACE(kFields[i].name);
        EXPECT_EQ(f.NewName, QLatin1String(kFields[i].name));
        EXPECT_EQ(f.FieldType, kFields[i].type);
        EXPECT_EQ(f.Width, kFields[i].width);
        EXPECT_EQ(f.Decimal, kFields[i].decimal);
        EXPECT_TRUE(f.Saved);
        EXPECT_FALSE(f.Binary);
    }
}

} // namespace

TEST(PFields, EveryNewVectorLayerCarriesThe22FieldsInOrder) {
    TGIS_LayerVector plain;
    expectPFields(plain);
    TGIS_LayerSHP shp; // a derived class before it opens a file
    expectPFields(shp);
    TGIS_LayerGML gml;
    expectPFields(gml);
}

TEST(PFields, GetFieldExFindsALowerCaseName) {
    TGIS_LayerVector layer;
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(803));
    EXPECT_EQ(s->GetFieldEx(QStringLiteral("p_ku")).toInt32(), 803);
    EXPECT_EQ(s->GetField(QStringLiteral("P_Ku")).toInt32(), 803);
    // Computed fields and the missing-field value.
    EXPECT_EQ(s->GetField(QStringLiteral("GIS_UID")).toInt32(), s->Uid());
    EXPECT_TRUE(s->GetField(QStringLiteral("NOSUCH")).isUnassigned());
    EXPECT_EQ(s->GetField(QStringLiteral("ORIG_ID")).toInt32(), s->Uid());
    // A shape without a layer cannot be asked.
    auto loose = TGIS_Shape::CreateOfType(TGIS_ShapeType::Point);
    EXPECT_THROW(loose->GetFieldEx(QStringLiteral("P_KU")), EGIS_Exception);
}

TEST(PFields, PredefinedNameListHasFiftyNamesWithThePNamesAfterGisLength) {
    const QStringList& l = GisPredefinedFieldList();
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.mid(0, 5), (QStringList{"GIS_UID", "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH", "P_KU"}));
    EXPECT_EQ(l[25], QStringLiteral("P_Q"));
    EXPECT_EQ(l[26], QStringLiteral("GIS_COORD_Z"));
    EXPECT_EQ(l.last(), QStringLiteral("GIS_VIEWER_LEVEL"));
    EXPECT_EQ(GisPredefinedFieldNames(), l.join(QStringLiteral("\r\n")));
    // The look-up's substring rule.
    for (const char* n : {"p_ku", "KU", "AREA", "P_P", "gis_uid"})
        EXPECT_TRUE(GisIsPredefinedFieldText(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(GisIsPredefinedFieldText(QStringLiteral("POPIS")));
}

TEST(PFields, QueriesNamingPFieldsAreEvaluatedByTheKit) {
    EXPECT_TRUE(GisQueryNeedsKitEvaluation(QStringLiteral("P_HLADINA = 12")));
    EXPECT_TRUE(GisQueryNeedsKitEvaluation(QStringLiteral("x = 1 and db.y = 2")));
    EXPECT_FALSE(GisQueryNeedsKitEvaluation(QStringLiteral("NAZOV = 'P_KU'")));
    EXPECT_FALSE(GisQueryNeedsKitEvaluation(QStringLiteral("POPIS = 12")));
}

TEST(PFields, LegendListStartsWithThePredefinedNamesThenTheLayersFields) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
    layer.AddField(QStringLiteral("SKRYTE"), TGIS_FieldType::String, 20, 0);
    layer.FieldInfo(layer.FindField(QStringLiteral("SKRYTE"))).Hidden = true;
    const QStringList l = GisLegendFieldNames(layer);
    EXPECT_EQ(l.mid(0, 5), (QStringList{"GIS_UID", "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH", "P_KU"}));
    EXPECT_EQ(l.count(QStringLiteral("P_KU")), 2);
    EXPECT_EQ(l.last(), QStringLiteral("POPIS"));
    EXPECT_FALSE(l.contains(QStringLiteral("SKRYTE")));
}

TEST(PFields, FieldSetterConvertsToTheFieldsKind) {
    TGIS_LayerVector layer;
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{0, 0}}});
    s->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(QStringLiteral("0.0")));
    EXPECT_EQ(s->GetField(QStringLiteral("P_ANGLE")).kind(), TGIS_Variant::Kind::Float);
    s->SetField(QStringLiteral("P_Q"), TGIS_Variant(QString()));
    EXPECT_TRUE(s->GetField(QStringLiteral("P_Q")).isNull());
    EXPECT_EQ(s->GetField(QStringLiteral("P_Q")).toInt32(), 0);
    s->SetField(QStringLiteral("P_AREA"),
                TGIS_Variant(int64_t(7))); // a field with decimals keeps a number with decimals
    EXPECT_EQ(s->GetField(QStringLiteral("P_AREA")).kind(), TGIS_Variant::Kind::Float);
    EXPECT_EQ(s->GetField(QStringLiteral("P_AREA")).toFloat(), 7.0);
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(2.5)); // ties to even
    EXPECT_EQ(s->GetField(QStringLiteral("P_KU")).toInt64(), 2);
    s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(QStringLiteral("85123400012")));
    EXPECT_EQ(s->GetField(QStringLiteral("P_CISLO")).toInt64(), 85123400012LL);
    s->SetField(QStringLiteral("P_P1"), TGIS_Variant(true));
    EXPECT_EQ(s->GetField(QStringLiteral("P_P1")).toString(), QStringLiteral("1"));
    EXPECT_THROW(s->SetField(QStringLiteral("P_KU"), TGIS_Variant(QStringLiteral("abc"))), EGIS_Exception);
    EXPECT_THROW(s->SetField(QStringLiteral("NOSUCH"), TGIS_Variant(1)), EGIS_Exception);
}

// The indexed field look-up: case-insensitive also beyond ASCII, deleted fields gone, a name
// added again after its deletion found at its new place.
TEST(FieldLookup, NamesWithoutRegardToCaseDeletionAndReAdding) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("Výmera"), TGIS_FieldType::Float, 12, 2);
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {{"P_KU", 0},   {"p_ku", 0},    {"P_q", 21}, {"VÝMERA", 22}, {"výmera", 22},
                          {"popis", 23}, {"POPIS ", -1}, {"P_K", -1}, {"", -1},       {"VYMERA", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layer.FindField(QString::fromUtf8(c.name)), c.index);
    }
    EXPECT_THROW(layer.AddField(QStringLiteral("popis"), TGIS_FieldType::String, 5, 0), EGIS_Exception);
    layer.DeleteField(QStringLiteral("Popis"));
    EXPECT_EQ(layer.FindField(QStringLiteral("POPIS")), -1);
    layer.AddField(QStringLiteral("popis"), TGIS_FieldType::Number, 5, 0);
    EXPECT_EQ(layer.FindField(QStringLiteral("POPIS")), 24);

    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("VÝMERA"), TGIS_Variant(12.5));
    EXPECT_DOUBLE_EQ(s->GetField(QStringLiteral("výmera")).toFloat(), 12.5);
    EXPECT_TRUE(s->GetField(QStringLiteral("nic")).isUnassigned());
    EXPECT_EQ(s->GetField(QStringLiteral("gis_uid")).toInt64(), s->Uid());
    EXPECT_EQ(s->GetField(QStringLiteral("orig_id")).toInt64(), s->Uid());
}

// One literal asked for before and after its field is added and deleted: the look-up follows.
TEST(FieldLookup, ALiteralNameFollowsAddingAndDeleting) {
    TGIS_LayerVector layer;
    static const QString name = QStringLiteral("NOVE_POLE");
    EXPECT_EQ(layer.FindField(name), -1);
    layer.AddField(QStringLiteral("nove_pole"), TGIS_FieldType::String, 10, 0);
    EXPECT_EQ(layer.FindField(name), 22);
    layer.DeleteField(QStringLiteral("Nove_Pole"));
    EXPECT_EQ(layer.FindField(name), -1);
    EXPECT_EQ(layer.FindField(name.left(4)), -1); // a shorter text at another place
}
