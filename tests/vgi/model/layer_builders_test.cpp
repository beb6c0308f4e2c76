// The VGI object builders and SetData of the kit's vector layer.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "registry_fixture.h"
#include "tests/support/iconv_cli.h"
#include "vgi/model/vgi_shape_data.h"

#include <functional>
#include <optional>

namespace {

// The three colours are distinct, so each check shows whether a colour came from the table's
// symbol column, its text column or the element itself.
const TGIS_Color kSymbolColour = TGIS_Color::FromRGB(10, 20, 30);
const TGIS_Color kTextColour = TGIS_Color::FromRGB(40, 50, 60);
const TGIS_Color kOwnColour = TGIS_Color::FromRGB(255, 0, 0);
// Builders given a 90-degree UholStocenia produce this value for the label rotation and for
// P_ANGLE.
const double kRot90 = -1.5707963705062866; // -90 degrees in single precision

// A layer with one field and two attributes (one valid), and the elements the builders take.
struct Scene {
    Scene() {
        // The path reappears in the exception checked in AFailureNamesThePathAndLine.
        layer.setPath(QStringLiteral("/data/a.vgi"));
        layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
        layer.zoznamAtributov = {TVastorAtribut{QStringLiteral("POPIS"), QStringLiteral("POPIS"),
                                                QStringLiteral("hranica"), 0, 0, 30, false},
                                 TVastorAtribut{QStringLiteral("POPIS"), QStringLiteral("POPIS"),
                                                QStringLiteral("neplatny"), 0, 0, 30, false}};
        // The second entry, "neplatny", lies past this count, so no shape may take it as its POPIS
        // value; only "hranica" is expected.
        layer.pocetAtributov = 1; // only the first entry is valid
        // Level 30 selects the registry row filled in SetUp. Symbol 44 becomes the text's
        // P_SYMBOL, and Uhol 11 becomes the symbol builder's P_ANGLE.
        objekt.Hladina = 30;
        objekt.Kataster = 808001;
        objekt.Cislo = 17;
        objekt.Symbol = 44;
        objekt.Uhol = 11;
        objekt.TypObjektu = TTypObjektu::TypObjektuLinia;
        // Builders store these coordinates negated: X -400000.5, Y -1200000.25 and, for non-text
        // shapes, Z -310.2.
        bod.XYZ = {400000.5, 1200000.25, 310.2, 0};
        // With no colour of its own, the element takes its colour from the layer table row.
        bod.Farba = TGIS_Color::None();
        bod.UholStocenia = 90;
        bod.FontVyska = 2.5f;
        bod.SymbolNaBode = 12;
        bod.E = QStringLiteral("e1");
        bod.VztaznyBod = TGIS_LabelPosition::MiddleCenter;
        text.X = 400000.5;
        text.Y = 1200000.25;
        text.Text = QStringLiteral("123/4");
        text.Vyska = 1.6f;
        text.UholStocenia = 90;
        // DownLeft passes straight to the text label. From the point element, only the symbol
        // builder keeps MiddleCenter; the point and circle builders use MiddleRight.
        text.VztaznyBod = TGIS_LabelPosition::DownLeft;
        // It reappears as P_P4 = 3 in TextSetsLabelHeightAndItsOwnPValues.
        text.PovodBodu = 3;
        text.Farba = TGIS_Color::None();
    }

    TGIS_LayerVector layer;
    TVastorObjektAtributy objekt;
    TVastorLiniovyPrvok bod;
    TVastorTextovyPrvok text;
};

// Row 30 of the layer table with a symbol and a text colour.
class VgiBuilders : public VgiModelTest {
protected:
    // Row 30 gets its name and both colours here. The THM case still receives row 30's symbol
    // colour with Hladina 1030.
    void SetUp() override {
        VgiModelTest::SetUp();
        fillRegistry({{30, "KLADPAR"}});
        auto& row = vgi::gisFileVgiLayers().VKMDataDef[30];
        row.znackaFarba = kSymbolColour;
        row.textFarba = kTextColour;
    }
    // The single-builder tests use this scene. The table test builds a fresh Scene for each case.
    Scene t;
    TGIS_LayerVector& layer = t.layer;
    TVastorObjektAtributy& objekt = t.objekt;
    TVastorLiniovyPrvok& bod = t.bod;
    TVastorTextovyPrvok& text = t.text;
};

// build runs one builder and returns the uid it wrote. slot reads the layer's current-shape
// pointer that builder must set. The remaining members are the expected colour, label settings and
// P_ field values.
struct BuilderCase {
    const char* name;
    std::function<int32_t(Scene&)> build;
    std::function<TGIS_Shape*(TGIS_LayerVector&)> slot;
    TGIS_Color colour;
    int32_t markerSize;
    const char* labelField;
    double labelRotate;
    TGIS_LabelPosition labelPosition;
    int pType;
    const char* pText;
    int pSymbol;
    double pAngle;
    double pHeight;
    bool layerAttributes;
};

int32_t call(const std::function<void(int32_t&)>& f) {
    // -7 is never a valid uid, so a builder that leaves the uid unwritten fails the lookup that
    // follows.
    int32_t uid = -7;
    f(uid);
    return uid;
}

TEST_F(VgiBuilders, ShapesLabelsColoursAndPValues) {
    const BuilderCase cases[] = {
        {"bod", [](Scene& t) { return call([&](int32_t& u) { t.layer.vgiPridajBod(t.objekt, t.bod, u); }); },
         [](TGIS_LayerVector& l) { return l.currShapeBod; }, kSymbolColour, 3, "BOD", kRot90,
         TGIS_LabelPosition::MiddleRight, 4, "e1", 12, kRot90, 3, true},
        {"bod vlastna farba, hladina 1030",
         [](Scene& t) {
             // An element colour of its own overrides the table's colour for the point builder.
             t.bod.Farba = kOwnColour;
             t.objekt.Hladina = 1030;
             return call([&](int32_t& u) { t.layer.vgiPridajBod(t.objekt, t.bod, u); });
         },
         [](TGIS_LayerVector& l) { return l.currShapeBod; }, kOwnColour, 3, "BOD", kRot90,
         TGIS_LabelPosition::MiddleRight, 4, "e1", 12, kRot90, 3, true},
        {"thm: farba vzdy z tabulky, hladina 1030",
         [](Scene& t) {
             // The THM builder ignores the element's colour and takes the table's symbol colour.
             t.bod.Farba = kOwnColour;
             t.objekt.Hladina = 1030;
             return call([&](int32_t& u) { t.layer.vgiPridajBodTHM(t.objekt, t.bod, u); });
         },
         [](TGIS_LayerVector& l) { return l.currShapeBod; }, kSymbolColour, 3, "THM", kRot90,
         TGIS_LabelPosition::MiddleRight, 4, "e1", 12, kRot90, 3, true},
        {"kruznica",
         [](Scene& t) { return call([&](int32_t& u) { t.layer.vgiPridajKruznicu(t.objekt, t.bod, u); }); },
         [](TGIS_LayerVector& l) { return l.currShapeKruznica; }, kSymbolColour, 3, "CIRCLE", 0,
         TGIS_LabelPosition::MiddleRight, 5, "", 0, 0, 3, true},
        {"text",
         [](Scene& t) {
             // The text shape takes the table's text colour, marker size 2 and P_SYMBOL 44 from
             // objekt.Symbol. Its P_ANGLE is the raw 90, and its P_HEIGHT is 2 for a Vyska of 1.6.
             return call([&](int32_t& u) { t.layer.vgiPridajText(t.objekt, t.text, false, u); });
         },
         [](TGIS_LayerVector& l) { return l.currShapeText; }, kTextColour, 2, "{P_TEXT}", kRot90,
         TGIS_LabelPosition::DownLeft, 2, "123/4", 44, 90, 2, true},
        {"znacka",
         [](Scene& t) { return call([&](int32_t& u) { t.layer.vgiPridajZnacku(t.objekt, t.bod, u); }); },
         [](TGIS_LayerVector& l) { return l.currShapeZnacka; }, kSymbolColour, 3, "SYMBOL", kRot90,
         TGIS_LabelPosition::MiddleCenter, 3, "e1", 12, 11, 2.5, true},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh layer per case keeps Items() at 1 and stops shapes from earlier cases from
        // mixing in.
        Scene scene;
        // Every value of the record differs from a fresh shape's, so each one that arrives shows.
        TVastorObjektAtributy& o = scene.objekt;
        o.Kod = 5;
        o.Cast = 6;
        o.Diel = 7;
        o.Text = QStringLiteral("objekt");
        o.Temp = 8;
        o.Vyska = 9.5;
        o.Work = 10.5;
        o.Z = 11.5;
        o.P1 = o.P2 = o.P3 = true;
        o.P4 = 12;
        o.P5 = 13;
        o.E = QStringLiteral("e");
        o.Q = 14;
        const int32_t uid = c.build(scene);
        TGIS_Shape* s = scene.layer.GetShape(uid);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c.slot(scene.layer), s);
        EXPECT_EQ(scene.layer.Items(), 1);
        EXPECT_EQ(s->ShapeType(), TGIS_ShapeType::Point);
        ASSERT_EQ(s->GetNumPoints(), 1);
        const TGIS_Point3D p = s->GetPoint3D(0, 0);
        EXPECT_DOUBLE_EQ(p.X, -400000.5);
        EXPECT_DOUBLE_EQ(p.Y, -1200000.25);
        // Text shapes carry Z 0; every other builder stores the element's Z negated.
        EXPECT_FLOAT_EQ(p.Z, c.pType == 2 ? 0.0 : -310.2);
        EXPECT_FALSE(s->IsHidden());
        EXPECT_FALSE(s->IsLocked());
        const TGIS_ParamsSection& par = s->Params();
        EXPECT_EQ(par.Marker.Color, c.colour);
        EXPECT_EQ(par.Labels.Color, c.colour);
        EXPECT_EQ(par.Labels.Font.Color, c.colour);
        EXPECT_EQ(par.Marker.Size, c.markerSize);
        EXPECT_EQ(par.Labels.Alignment, TGIS_LabelAlignment::Center);
        EXPECT_EQ(par.Labels.Field, QString::fromLatin1(c.labelField));
        EXPECT_EQ(par.Labels.Rotate, c.labelRotate);
        EXPECT_EQ(par.Labels.Position, TGIS_LabelPositions{c.labelPosition});
        EXPECT_EQ(s->GetField(QStringLiteral("P_TYPE")).toInt32(), c.pType);
        EXPECT_EQ(s->GetField(QStringLiteral("P_TEXT")).toString(), QString::fromLatin1(c.pText));
        EXPECT_EQ(s->GetField(QStringLiteral("P_SYMBOL")).toInt32(), c.pSymbol);
        EXPECT_EQ(s->GetField(QStringLiteral("P_ANGLE")).toFloat(), c.pAngle);
        EXPECT_DOUBLE_EQ(s->GetField(QStringLiteral("P_HEIGHT")).toFloat(), c.pHeight);
        // The object's own record reaches the P_ fields the builder does not set itself.
        EXPECT_EQ(s->GetField(QStringLiteral("P_KU")).toInt32(), 808001);
        EXPECT_EQ(s->GetField(QStringLiteral("P_CISLO")).toInt32(), 17);
        // A second shape filled from the same record by SetShapeData serves as the reference for
        // every P_ field the builder leaves to the record.
        TGIS_Shape* record = scene.layer.CreateShape(TGIS_ShapeType::Point);
        vgi::SetShapeData(*record, o, QString(), true);
        // These are the fields the builder writes itself and are skipped in the comparison. The
        // first five apply to every builder; the text builder (P_TYPE 2) also sets P_P4 and P_P5.
        const QStringList own{"P_TYPE", "P_TEXT", "P_SYMBOL", "P_ANGLE", "P_HEIGHT", "P_P4", "P_P5"};
        for (const TGIS_FieldDefinition& f : GIS_P_FIELDS) {
            const QString name = QString::fromLatin1(f.Name);
            if (c.pType == 2 ? own.contains(name) : own.mid(0, 5).contains(name))
                continue;
            SCOPED_TRACE(f.Name);
            EXPECT_EQ(s->GetField(name).toString(), record->GetField(name).toString());
        }
        EXPECT_EQ(s->GetField(QStringLiteral("POPIS")).toString(),
                  c.layerAttributes ? QStringLiteral("hranica") : QString());
    }
}

TEST_F(VgiBuilders, TextSetsLabelHeightAndItsOwnPValues) {
    // Passing true as the flag sets the label height to 2. The text also gets P_P4 3 from
    // PovodBodu and P_P5 7.
    int32_t uid = -1;
    layer.vgiPridajText(objekt, text, true, uid);
    TGIS_Shape* s = layer.GetShape(uid);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Params().Labels.Height, 2);
    EXPECT_EQ(s->GetField(QStringLiteral("P_P4")).toInt32(), 3);
    EXPECT_EQ(s->GetField(QStringLiteral("P_P5")).toInt32(), 7);
    // A label with formatting codes loses them.
    text.Text = QStringLiteral("{\\fArial|b0;stara\\Pcesta}");
    // The font code and braces are dropped, and \P turns into a carriage return.
    layer.vgiPridajText(objekt, text, true, uid);
    EXPECT_EQ(layer.GetShape(uid)->GetField(QStringLiteral("P_TEXT")).toString(),
              QStringLiteral("stara\rcesta"));
}

// Equal code pages keep the decoded text, letters outside the ANSI code page included; different
// ones re-encode the text's ANSI bytes from CodePage into OutCodePage (iconv gives the expectation).
TEST_F(VgiBuilders, TextCodePages) {
    struct Case {
        int codePage, outCodePage;
        QString text;
        std::optional<QString> expected; // none: computed with iconv below
    };
    const Case cases[] = {
        {1250, 1250, QStringLiteral("čšž λ"), QStringLiteral("čšž λ")},
        {852, 852, QStringLiteral("čšž λ"), QStringLiteral("čšž λ")},
        {852, 1250, QStringLiteral("čšžá"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.codePage) + "->" +
                     std::to_string(c.outCodePage));
        // The code pages are set on the layer before building, because the builder reads them when
        // it writes P_TEXT.
        layer.setCodePage(c.codePage);
        layer.setOutCodePage(c.outCodePage);
        text.Text = c.text;
        int32_t uid = -1;
        layer.vgiPridajText(objekt, text, false, uid);
        QString expected;
        if (c.expected) {
            expected = *c.expected;
        } else {
            // The text's bytes in the ANSI code page 1250, read as CP852 and written in CP1250,
            // which the kit reads back in 1250.
            const QByteArray ansi =
                iconvConvert(c.text.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("CP1250"));
            const QByteArray out = iconvConvert(ansi, QStringLiteral("CP852"), QStringLiteral("CP1250"));
            expected =
                QString::fromUtf8(iconvConvert(out, QStringLiteral("CP1250"), QStringLiteral("UTF-8")));
            // Fixes the value the iconv steps produce, so a change in the helper shows here rather
            // than as a builder failure.
            EXPECT_EQ(expected, QStringLiteral("ŔÜ×ß"));
        }
        EXPECT_EQ(layer.GetShape(uid)->GetField(QStringLiteral("P_TEXT")).toString(), expected);
    }
}

TEST_F(VgiBuilders, SymbolIsBuiltOnce) {
    int32_t uid = -1;
    // The first build sets bod.Stav to -1. The second call on the same element then writes uid -1
    // and adds no shape.
    layer.vgiPridajZnacku(objekt, bod, uid);
    EXPECT_GT(uid, 0);
    EXPECT_EQ(bod.Stav, -1);
    layer.vgiPridajZnacku(objekt, bod, uid);
    EXPECT_EQ(uid, -1);
    EXPECT_EQ(layer.Items(), 1);
}

TEST_F(VgiBuilders, ALayerWithoutPointsMakesNoShape) {
    // With only polygons supported, every point and segment builder writes uid -1 and leaves the
    // layer empty and currShapeBod null.
    layer.SupportedShapes = {TGIS_ShapeType::Polygon};
    int32_t uid = 5;
    layer.vgiPridajBod(objekt, bod, uid);
    EXPECT_EQ(uid, -1);
    layer.vgiPridajText(objekt, text, false, uid);
    EXPECT_EQ(uid, -1);
    layer.vgiPridajZnacku(objekt, bod, uid);
    EXPECT_EQ(uid, -1);
    EXPECT_EQ(bod.Stav, -1); // marked also without a shape
    layer.vgiPridajUsecku(objekt, TGIS_Point{1, 2}, TGIS_Point{3, 4}, uid);
    EXPECT_EQ(uid, -1);
    EXPECT_EQ(layer.Items(), 0);
    EXPECT_EQ(layer.currShapeBod, nullptr);
}

TEST_F(VgiBuilders, SegmentKeepsTheObjectsPValues) {
    int32_t uid = -1;
    // The first X comes out negated as -400000. The second X is already negative and is stored as
    // -400010. Y is negated to -1200020.
    layer.vgiPridajUsecku(objekt, TGIS_Point{400000, 1200000}, TGIS_Point{-400010, 1200020}, uid);
    TGIS_Shape* s = layer.GetShape(uid);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(layer.currShapeUsecka, s);
    EXPECT_EQ(s->ShapeType(), TGIS_ShapeType::Arc);
    ASSERT_EQ(s->GetNumParts(), 1);
    ASSERT_EQ(s->GetPartSize(0), 2);
    EXPECT_EQ(s->GetPoint3D(0, 0).X, -400000);
    EXPECT_EQ(s->GetPoint3D(0, 1).X, -400010);
    EXPECT_EQ(s->GetPoint3D(0, 1).Y, -1200020);
    EXPECT_EQ(s->Params().Marker.Color, kSymbolColour);
    EXPECT_EQ(s->GetField(QStringLiteral("P_TYPE")).toInt32(), int(TTypObjektu::TypObjektuLinia));
    EXPECT_EQ(s->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 44);
    EXPECT_TRUE(s->GetField(QStringLiteral("POPIS")).isNull()); // no layer attributes
}

TEST_F(VgiBuilders, AFailureNamesThePathAndLine) {
    // Without the P_KU field the builder throws. The error carries the layer path and vgiLineNo,
    // and the uid is set to -1.
    layer.DeleteField(QStringLiteral("P_KU"));
    layer.vgiLineNo = 42;
    int32_t uid = 0;
    try {
        layer.vgiPridajBod(objekt, bod, uid);
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_TXTFILESTRUCT);
        EXPECT_EQ(e.path(), QStringLiteral("/data/a.vgi"));
        EXPECT_EQ(e.line(), 42);
    }
    EXPECT_EQ(uid, -1);
}

// SetData adds one string field for each pattern below pocetVzorov. "POPIS" collides with both
// existing fields, so it becomes POPIS_2 and that name is written back into NazovGIS. Widths are
// clamped: 0 becomes 1 and 300 becomes 255.
TEST(VgiSetData, FieldsForPatternsWithUniqueNamesAndClampedWidths) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 10, 0);
    layer.AddField(QStringLiteral("popis_1"), TGIS_FieldType::String, 10, 0);
    layer.zoznamVzorov = {
        {5, QStringLiteral("POPIS"), QStringLiteral("POPIS"), QString(), 12},
        {6, QStringLiteral("PKK"), QStringLiteral("PKK"), QString(), 0},
        {7, QStringLiteral("DRP"), QStringLiteral("DRP"), QString(), 300},
        {7, QStringLiteral("NEPLATNY"), QStringLiteral("NEPLATNY"), QString(), 5},
    };
    // The fourth pattern lies past this count, so no NEPLATNY field appears.
    layer.pocetVzorov = 3;
    layer.SetData(0, QString());
    EXPECT_EQ(layer.zoznamVzorov[0].NazovGIS, QStringLiteral("POPIS_2"));
    struct Expect {
        const char* field;
        int width;
    };
    for (const Expect& e : {Expect{"POPIS_2", 12}, Expect{"PKK", 1}, Expect{"DRP", 255}}) {
        SCOPED_TRACE(e.field);
        const int i = layer.FindField(QString::fromLatin1(e.field));
        ASSERT_GE(i, 0);
        EXPECT_EQ(layer.FieldInfo(i).Width, e.width);
        EXPECT_EQ(layer.FieldInfo(i).FieldType, TGIS_FieldType::String);
    }
    EXPECT_LT(layer.FindField(QStringLiteral("NEPLATNY")), 0);
    // A prefix goes before every name.
    TGIS_LayerVector joined;
    joined.zoznamVzorov = {{1, QStringLiteral("A"), QStringLiteral("A"), QString(), 3}};
    joined.pocetVzorov = 1;
    // With prefix "T_", pattern "A" becomes field T_A.
    joined.SetData(0, QStringLiteral("T_"));
    EXPECT_GE(joined.FindField(QStringLiteral("T_A")), 0);
}

} // namespace
