// Moving VGI object records to and from a shape's P_ attributes.
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "tests/giskit/giskit_test_util.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_shape_data.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

using vgi::TTypObjektu;
using vgi::TVastorObjektAtributy;

namespace {

// Fixture that puts layer numbers 1 to 4 into the four getLayer slots of the shared registry, so
// Hladina values 1 to 4 take the territory split and 30 does not. It also gives each test a 10 by
// 10 square polygon, of area 100, on its own layer.
class ShapeData : public ::testing::Test {
protected:
    void SetUp() override {
        auto& reg = vgi::gisFileVgiLayers();
        // The registry is process-wide, so it is cleared before the slots are set; otherwise
        // values left by another suite would stay.
        reg.clear();
        reg.getLayerKLADPAR = 1;
        reg.getLayerUOV = 2;
        reg.getLayerRKN = 3;
        reg.getLayerRUO = 4;
        square = addShape(layer, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    }
    // Cleared again so the layer numbers set here do not reach tests outside this fixture.
    void TearDown() override { vgi::gisFileVgiLayers().clear(); }

public:
    // Every attribute gets its own value, different from the reset values, so a field written to
    // or read from the wrong attribute shows. Text and E hold non-ASCII letters. Index 77 and
    // Plocha 12345 are values that the unprefixed round trip replaces with the shape's UID and the
    // geometry's area.
    static TVastorObjektAtributy sample() {
        TVastorObjektAtributy o;
        o.Index = 77;
        o.Kataster = 803171;
        o.Hladina = 30;
        o.Kod = 5;
        o.Cislo = 1234;
        o.Cast = 5;
        o.Diel = 2;
        o.Text = QStringLiteral("Ľubovnianska");
        o.Temp = 9;
        o.Z = 310.25;
        o.Plocha = 12345.0;
        o.Symbol = 41;
        // Not the reset type TypObjektuPolygon, so a type that was never read cannot pass.
        o.TypObjektu = TTypObjektu::TypObjektuText;
        o.Uhol = 90;
        o.Vyska = 2.5;
        o.Work = 1.5;
        o.P1 = true;
        o.P2 = false;
        o.P3 = true;
        o.P4 = 4;
        o.P5 = 7;
        o.E = QStringLiteral("voľný text");
        o.Q = 12;
        return o;
    }

protected:
    // Owns the shapes of the fixture; square points to one of them.
    TGIS_LayerVector layer;
    TGIS_Shape* square = nullptr;
};

} // namespace

TEST_F(ShapeData, RoundTripWithAllValues) {
    // Writes every attribute to the unprefixed P_ fields; GIS_UID is not set from Index, so it
    // still equals the shape's Uid.
    vgi::SetShapeData(*square, sample(), QString(), true);
    EXPECT_TRUE(square->GetField(QStringLiteral("GIS_UID")).toInt32() == square->Uid());
    EXPECT_DOUBLE_EQ(square->GetField(QStringLiteral("P_AREA")).toFloat(), 100.0); // from the geometry
    TVastorObjektAtributy r;
    // Resets r as in NoDataReset before the read.
    vgi::GetShapeData(r, -1);
    vgi::GetShapeData(r, *square, QString(), true);
    const TVastorObjektAtributy o = sample();
    // Index comes from GIS_UID, which holds the shape's Uid rather than the 77 of sample.
    EXPECT_EQ(r.Index, square->Uid());
    EXPECT_EQ(r.Kataster, o.Kataster);
    EXPECT_EQ(r.Hladina, o.Hladina);
    EXPECT_EQ(r.Kod, o.Kod);
    EXPECT_EQ(r.Cislo, o.Cislo);
    EXPECT_EQ(r.Cast, o.Cast);
    EXPECT_EQ(r.Diel, o.Diel);
    EXPECT_EQ(r.Text, o.Text);
    EXPECT_EQ(r.Temp, o.Temp);
    EXPECT_DOUBLE_EQ(r.Z, o.Z);
    EXPECT_EQ(r.Symbol, o.Symbol);
    EXPECT_EQ(r.TypObjektu, o.TypObjektu);
    EXPECT_EQ(r.Uhol, o.Uhol);
    EXPECT_DOUBLE_EQ(r.Vyska, o.Vyska);
    EXPECT_DOUBLE_EQ(r.Work, o.Work);
    EXPECT_TRUE(r.P1); // Booleans read back as "1"
    EXPECT_FALSE(r.P2);
    EXPECT_TRUE(r.P3);
    EXPECT_EQ(r.P4, o.P4);
    EXPECT_EQ(r.P5, o.P5);
    EXPECT_EQ(r.E, o.E);
    EXPECT_EQ(r.Q, o.Q);
    // Plocha is the square's area, 100, not the 12345 that was written; Hodnota and Vnorenie are
    // not taken from the fields.
    EXPECT_DOUBLE_EQ(r.Plocha, 100.0);
    EXPECT_DOUBLE_EQ(r.Hodnota, 0.0);
    EXPECT_FALSE(r.Vnorenie);
}

TEST_F(ShapeData, WithoutAllOnlyTheIdentifyingValuesMove) {
    vgi::SetShapeData(*square, sample(), QString(), true);
    TVastorObjektAtributy o = sample();
    o.Symbol = 1;
    o.Uhol = 2;
    o.P4 = 99;
    // A second write without all changes only the identifying fields: the new Symbol, Uhol and P4
    // are not written, so P_SYMBOL stays 41 and P_P4 stays 4 from the first write.
    vgi::SetShapeData(*square, o, QString(), false);
    EXPECT_EQ(square->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 41);
    EXPECT_EQ(square->GetField(QStringLiteral("P_P4")).toInt32(), 4);
    TVastorObjektAtributy r;
    // Resets r before the read without all. That read brings back Cislo 1234, but gives 0 for
    // Symbol, P4 and Z instead of the stored 41, 4 and 310.25.
    vgi::GetShapeData(r);
    vgi::GetShapeData(r, *square, QString(), false);
    EXPECT_EQ(r.Symbol, 0);
    EXPECT_EQ(r.P4, 0);
    EXPECT_DOUBLE_EQ(r.Z, 0.0);
    EXPECT_EQ(r.Cislo, 1234);
}

TEST_F(ShapeData, NoDataReset) {
    // Starts from the full sample, so every checked value must have been set by the reset rather
    // than left over.
    TVastorObjektAtributy r = sample();
    // With -1 the identifying numbers become -1, Temp 0, Text empty, Vyska 1, Farba black and the
    // type TypObjektuPolygon.
    vgi::GetShapeData(r, -1);
    EXPECT_EQ(r.Index, -1);
    EXPECT_EQ(r.Kataster, -1);
    EXPECT_EQ(r.Cislo, -1);
    EXPECT_EQ(r.Diel, -1);
    EXPECT_EQ(r.Temp, 0);
    EXPECT_TRUE(r.Text.isEmpty());
    EXPECT_DOUBLE_EQ(r.Vyska, 1.0);
    EXPECT_EQ(r.Farba, TGIS_Color::FromRGB(0, 0, 0));
    EXPECT_EQ(r.TypObjektu, TTypObjektu::TypObjektuPolygon);
    // Without a number the reset gives 0 for Kataster and Hladina instead of -1.
    vgi::GetShapeData(r);
    EXPECT_EQ(r.Kataster, 0);
    EXPECT_EQ(r.Hladina, 0);
}

TEST_F(ShapeData, FlagsAreTrueOnlyForYAOr1) {
    struct Case {
        const char* text;
        bool flag;
    };
    // Only the exact texts "Y", "A" and "1" are true; lower case "y", "true", empty and "0" are
    // false.
    const Case cases[] = {{"Y", true},     {"A", true}, {"1", true}, {"y", false},
                          {"true", false}, {"", false}, {"0", false}};
    TGIS_LayerVector texts;
    // The layer's own P_P1 is replaced by a text field of width 10, so each case's text is stored
    // as a string.
    texts.DeleteField(QStringLiteral("P_P1"));
    texts.AddField(QStringLiteral("P_P1"), TGIS_FieldType::String, 10, 0);
    TGIS_Shape* s = addShape(texts, TGIS_ShapeType::Point, {{{1, 1}}});
    for (const Case& c : cases) {
        // The same point is reused: each case overwrites P_P1 and reads into a fresh record.
        s->SetField(QStringLiteral("P_P1"), TGIS_Variant(QString::fromLatin1(c.text)));
        TVastorObjektAtributy r;
        vgi::GetShapeData(r, *s, QString(), true);
        EXPECT_EQ(r.P1, c.flag) << c.text;
    }
}

TEST_F(ShapeData, TerritorySplitAt100000OnParcelLayers) {
    struct Case {
        int32_t hladina;
        int64_t cislo;
        int32_t kataster, expectKataster;
        int64_t expectCislo;
    };
    const Case cases[] = {
        {1, 99999, 803, 803, 99999},
        {1, 100000, 803, 1, 0},
        {1, 85123400012LL, 0, 851234, 12},
        {2, 85123400012LL, 0, 851234, 12},
        {3, 250000, 7, 2, 50000},
        {4, 100001, 7, 1, 1},
        {30, 85123400012LL, 5, 5, 85123400012LL},
    };
    for (const Case& c : cases) {
        TVastorObjektAtributy o;
        o.Hladina = c.hladina;
        o.Cislo = c.cislo;
        o.Kataster = c.kataster;
        // Written with all over the same square each time, so every case replaces the values of
        // the one before.
        vgi::SetShapeData(*square, o, QString(), true);
        TVastorObjektAtributy r;
        vgi::GetShapeData(r, *square, QString(), true);
        EXPECT_EQ(r.Kataster, c.expectKataster) << c.cislo;
        EXPECT_EQ(r.Cislo, c.expectCislo) << c.cislo;
    }
}

TEST_F(ShapeData, PrefixAddressesJoinedFieldsButNotEAndQ) {
    TGIS_LayerVector joined;
    const QString px = QStringLiteral("J_");
    // The joined layer has J_ copies of GIS_UID and of every field in GIS_P_FIELDS, with the same
    // type, width and decimals, next to its own unprefixed P_ fields.
    joined.AddField(px + QStringLiteral("GIS_UID"), TGIS_FieldType::Number, 10, 0);
    for (const auto& f : GIS_P_FIELDS)
        joined.AddField(px + QString::fromLatin1(f.Name), f.FieldType, f.Width, f.Decimal);
    TGIS_Shape* s = addShape(joined, TGIS_ShapeType::Polygon, {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    // Under a prefix, Index is written to J_GIS_UID and most attributes to their J_ fields, but E
    // and Q go to the unprefixed P_E and P_Q. The area of the 2 by 2 square, 4, goes to J_P_AREA.
    vgi::SetShapeData(*s, sample(), px, true);
    EXPECT_EQ(s->GetField(QStringLiteral("J_GIS_UID")).toInt32(), 77);
    EXPECT_EQ(s->GetField(QStringLiteral("J_P_KU")).toInt32(), 803171);
    EXPECT_TRUE(s->GetField(QStringLiteral("P_KU")).isNull()); // the layer's own field stays
    EXPECT_EQ(s->GetField(QStringLiteral("P_E")).toString(), QStringLiteral("voľný text"));
    EXPECT_TRUE(s->GetField(QStringLiteral("J_P_E")).isNull());
    EXPECT_DOUBLE_EQ(s->GetField(QStringLiteral("J_P_AREA")).toFloat(), 4.0);

    TVastorObjektAtributy r;
    // Reset, then Symbol and Z get values absent from sample, so their survival shows that a
    // prefixed read leaves them alone.
    vgi::GetShapeData(r, 0);
    r.Symbol = 555;
    r.Z = 9.5;
    vgi::GetShapeData(r, *s, px, true);
    EXPECT_EQ(r.Index, 77);
    EXPECT_EQ(r.Kataster, 803171);
    EXPECT_TRUE(r.P1);
    EXPECT_EQ(r.P5, 7);
    // Each value from its own joined field.
    const TVastorObjektAtributy o = sample();
    // std::tie compares the nine attributes as one tuple, so a failure prints them together.
    EXPECT_EQ(std::tie(r.Hladina, r.Kod, r.Cislo, r.Cast, r.Diel, r.Temp, r.P2, r.P3, r.P4),
              std::tie(o.Hladina, o.Kod, o.Cislo, o.Cast, o.Diel, o.Temp, o.P2, o.P3, o.P4));
    EXPECT_EQ(r.Text, o.Text);
    EXPECT_EQ(r.E, o.E);
    EXPECT_EQ(r.Symbol, 555); // not read under a prefix
    EXPECT_DOUBLE_EQ(r.Z, 9.5);
    // Q, like E, comes from the unprefixed field the write filled.
    EXPECT_EQ(r.Q, 12);
}

TEST_F(ShapeData, EmptyPrefixDoesNotWriteTheUid) {
    vgi::SetShapeData(*square, sample(), QString(), true);
    // With an empty prefix, GIS_UID keeps the shape's own value instead of becoming Index 77.
    EXPECT_NE(square->GetField(QStringLiteral("GIS_UID")).toInt32(), 77);
}

TEST_F(ShapeData, FailuresCarryTheKitMessage) {
    // A missing attribute while reading.
    TGIS_LayerVector bare;
    // A new layer carries the P_ fields; removing P_TEMP makes both reading and writing on this
    // point fail.
    bare.DeleteField(QStringLiteral("P_TEMP"));
    TGIS_Shape* s = addShape(bare, TGIS_ShapeType::Point, {{{1, 1}}});
    TVastorObjektAtributy r;
    vgi::GetShapeData(r, 0);
    // A marker text; its emptiness after the failure shows that P_TEXT, empty on this new shape,
    // had been read before P_TEMP failed.
    r.Text = QStringLiteral("stays?");
    // The EGIS_Exception handler comes first, so an exception of that type fails the test even if
    // it also derives from std::runtime_error. The read must throw a general error whose text is
    // GIS_RS_ERR_TXTFILESTRUCT followed by the database description.
    try {
        vgi::GetShapeData(r, *s, QString(), true);
        FAIL() << "no error";
    } catch (const EGIS_Exception&) {
        FAIL() << "a general error is expected";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  GIS_RS_ERR_TXTFILESTRUCT + QStringLiteral(" databáza vgi súboru"));
    }
    EXPECT_TRUE(r.Text.isEmpty()); // read before the failure

    // A missing attribute while writing.
    TVastorObjektAtributy o = sample();
    try {
        vgi::SetShapeData(*s, o, QString(), true);
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.messageTemplate(), GIS_RS_ERR_TXTFILESTRUCT);
        EXPECT_EQ(e.path(), QStringLiteral("databáza vgi súboru : Ľubovnianska"));
        EXPECT_EQ(e.line(), 0);
    }
}

TEST_F(ShapeData, ListFormSetsExistingFieldsOnly) {
    // Only DRP and POPIS are added; NEZNAME has no field and must be skipped without an error.
    layer.AddField(QStringLiteral("DRP"), TGIS_FieldType::Number, 5, 0);
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 40, 0);
    std::vector<TVastorAtribut> list = {
        {QStringLiteral("NEZNAME"), {}, QStringLiteral("x"), 0, 0, 0, true},
        {QStringLiteral("DRP"), {}, QStringLiteral("7"), 0, 0, 0, true},
        {QStringLiteral("popis"), {}, QStringLiteral("záhrada"), 0, 0, 0, true},
        {QStringLiteral("P_KOD"), {}, QStringLiteral("3"), 0, 0, 0, true},
    };
    // Only the first 3 entries are used, and names match fields ignoring case, so "popis" sets
    // POPIS.
    vgi::SetShapeData(*square, list, 3, QString());
    EXPECT_EQ(square->GetField(QStringLiteral("DRP")).toInt32(), 7);
    EXPECT_EQ(square->GetField(QStringLiteral("POPIS")).toString(), QStringLiteral("záhrada"));
    EXPECT_TRUE(square->GetField(QStringLiteral("P_KOD")).isNull()); // beyond the count
    vgi::SetShapeData(*square, list, 99, QString());                 // a count beyond the list is cut
    EXPECT_EQ(square->GetField(QStringLiteral("P_KOD")).toInt32(), 3);
    list[1].Obsah = QStringLiteral("abc");
    // A count of 2 uses NEZNAME and DRP; "abc" in the numeric DRP makes the write throw
    // std::runtime_error.
    EXPECT_THROW(vgi::SetShapeData(*square, list, 2, QString()), std::runtime_error);
}

// The record GetShapeData reads through the layer's field indexes is the one that reading each
// attribute by name with GetField gives, also with deleted, retyped, unsaved and renamed fields and
// values that do not convert.
namespace {

// One look-up case: its name becomes the test name suffix, and prepare changes the layer and the
// changed shape before the reads.
struct LookUpCase {
    const char* name;
    std::function<void(TGIS_LayerVector&, TGIS_Shape&)> prepare;
};

// The record as reading every attribute by its name gives it (the parcel-layer split of the number
// included).
void recordByName(TVastorObjektAtributy& o, const TGIS_Shape& s) {
    const auto f = [&](const char* name) { return s.GetField(QLatin1String(name)); };
    // A Boolean value is taken as it is; any other value is true only for the texts "Y", "A" or
    // "1", the rule FlagsAreTrueOnlyForYAOr1 checks.
    const auto flag = [](const TGIS_Variant& v) {
        if (v.kind() == TGIS_Variant::Kind::Boolean)
            return v.toBool();
        const QString t = v.toString();
        return t == QLatin1String("Y") || t == QLatin1String("A") || t == QLatin1String("1");
    };
    try {
        o.Index = f("GIS_UID").toInt32();
        // The value is unused; the call is kept so that a failing GIS_AREA read fails this path as
        // well.
        f("GIS_AREA");
        o.Kataster = f("P_KU").toInt32();
        o.Hladina = f("P_HLADINA").toInt32();
        o.Kod = f("P_KOD").toInt32();
        o.Cislo = f("P_CISLO").toInt64();
        o.Cast = f("P_CAST").toInt64();
        o.Diel = f("P_DIEL").toInt64();
        o.Text = f("P_TEXT").toString();
        o.Temp = f("P_TEMP").toInt32();
        o.Z = f("P_Z").toFloat();
        o.Symbol = f("P_SYMBOL").toInt32();
        // The number is cut to uint8_t before it becomes a TTypObjektu.
        o.TypObjektu = TTypObjektu(uint8_t(f("P_TYPE").toInt32()));
        o.Uhol = f("P_ANGLE").toInt32();
        o.Vyska = f("P_HEIGHT").toFloat();
        o.Work = f("P_WORK").toFloat();
        o.P1 = flag(f("P_P1"));
        o.P2 = flag(f("P_P2"));
        o.P3 = flag(f("P_P3"));
        o.P4 = f("P_P4").toInt32();
        o.P5 = f("P_P5").toInt32();
        o.E = f("P_E").toString();
        o.Q = f("P_Q").toInt32();
        // Plocha comes from the geometry, and Hodnota and Vnorenie are fixed, as
        // RoundTripWithAllValues expects of GetShapeData.
        o.Plocha = s.Area();
        o.Hodnota = 0.0;
        o.Vnorenie = false;
    } catch (const std::exception&) {
        // Any failure becomes one message, since only success or failure of this path is compared
        // with the others.
        throw std::runtime_error("by name");
    }
    // Only the getLayerKLADPAR slot is checked, because ShapeDataLookUp registers only that one.
    if (o.Hladina == vgi::gisFileVgiLayers().getLayerKLADPAR && o.Cislo >= 100000) {
        o.Kataster = int32_t(o.Cislo / 100000);
        o.Cislo %= 100000;
    }
}

std::string readOutcome(TVastorObjektAtributy& r, const std::function<void()>& read) {
    // Every record starts from the same -1 reset, so a read that fails partway leaves comparable
    // values in each.
    vgi::GetShapeData(r, -1);
    try {
        read();
    } catch (const std::exception& e) {
        // The exception text is the outcome, so two paths compare equal only if they fail with the
        // same message.
        return e.what();
    }
    return "ok";
}

std::string describe(const TVastorObjektAtributy& o) {
    // Puts the compared attributes into one string, so one EXPECT_EQ compares whole records and
    // prints both. Doubles use 17 significant digits so any difference shows, and Text and E are
    // bracketed so empty and blank texts can be told apart.
    return QStringLiteral(
               "%1 %2 %3 %4 %5 %6 %7 %8 [%9] %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 %20 %21 [%22] %23 %24")
        .arg(o.Index)
        .arg(o.Kataster)
        .arg(o.Hladina)
        .arg(o.Kod)
        .arg(o.Cislo)
        .arg(o.Cast)
        .arg(o.Diel)
        .arg(int(o.TypObjektu))
        .arg(o.Text)
        .arg(o.Temp)
        .arg(o.Z, 0, 'g', 17)
        .arg(o.Symbol)
        .arg(o.Uhol)
        .arg(o.Vyska, 0, 'g', 17)
        .arg(o.Work, 0, 'g', 17)
        .arg(o.P1)
        .arg(o.P2)
        .arg(o.P3)
        .arg(o.P4)
        .arg(o.P5)
        .arg(o.Q)
        .arg(o.E)
        .arg(o.Plocha, 0, 'g', 17)
        .arg(o.Vnorenie)
        .toStdString();
}

class ShapeDataLookUp : public ::testing::TestWithParam<LookUpCase> {
protected:
    // Only getLayerKLADPAR is registered, the one slot recordByName checks.
    void SetUp() override {
        auto& reg = vgi::gisFileVgiLayers();
        reg.clear();
        reg.getLayerKLADPAR = 1;
    }
    void TearDown() override { vgi::gisFileVgiLayers().clear(); }
};

// Declared here because the test below uses it before its definition.
void setAll(TGIS_LayerVector&, TGIS_Shape& s);

// Also through a reader of the layer made after the change, for the shape and for one with all
// values set before the change and left alone (fewer value slots when a field was added), and
// through a reader of another layer.
TEST_P(ShapeDataLookUp, SameRecordAsByName) {
    TGIS_LayerVector layer, otherLayer;
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    // Given all values before prepare runs; prepare receives only the other shape.
    TGIS_Shape* untouched = addShape(layer, TGIS_ShapeType::Point, {{{5, 5}}});
    setAll(layer, *untouched);
    GetParam().prepare(layer, *s);
    // Both readers are built after prepare. otherLayer stays empty, yet its reader must read
    // shapes of layer with the same results.
    const vgi::ShapeDataReader reader(layer), otherReader(otherLayer);
    for (TGIS_Shape* shape : {s, untouched}) {
        SCOPED_TRACE(shape == s ? "changed shape" : "untouched shape");
        TVastorObjektAtributy byName, byIndex, byReader, byOtherReader;
        const std::string a = readOutcome(byName, [&] { recordByName(byName, *shape); });
        const std::string b =
            readOutcome(byIndex, [&] { vgi::GetShapeData(byIndex, *shape, QString(), true); });
        const std::string c = readOutcome(byReader, [&] { reader.read(byReader, *shape, true); });
        const std::string d =
            readOutcome(byOtherReader, [&] { otherReader.read(byOtherReader, *shape, true); });
        // The by-name path throws its own message, so it is matched only on success or failure;
        // the three field-index paths must give the same outcome text.
        EXPECT_EQ(a == "ok", b == "ok") << a << " / " << b;
        EXPECT_EQ(b, c);
        EXPECT_EQ(b, d);
        EXPECT_EQ(describe(byName), describe(byIndex));
        EXPECT_EQ(describe(byIndex), describe(byReader));
        EXPECT_EQ(describe(byIndex), describe(byOtherReader));
        // The key read: the same record and failure but for the text, of which only its emptiness,
        // and the area.
        for (const vgi::ShapeDataReader* r : {&reader, &otherReader}) {
            TVastorObjektAtributy byKey;
            // Starts as the opposite of the expected result, so the check below passes only if
            // readKey sets it.
            bool textEmpty = !byIndex.Text.isEmpty();
            EXPECT_EQ(b, readOutcome(byKey, [&] { r->readKey(byKey, *shape, textEmpty); }));
            if (b != "ok")
                continue;
            EXPECT_EQ(textEmpty, byIndex.Text.isEmpty());
            // readKey gives only whether the text is empty and no area, so these two are copied
            // from the full read before the whole records are compared.
            byKey.Text = byIndex.Text;
            byKey.Plocha = byIndex.Plocha;
            EXPECT_EQ(describe(byIndex), describe(byKey));
        }
    }
}

void setAll(TGIS_LayerVector&, TGIS_Shape& s) {
    TVastorObjektAtributy o = ShapeData::sample();
    o.Hladina = 1; // a parcel layer: the territory is split off the number
    // On layer 1 this reads back as Kataster 12345678 / 100000 = 123 and Cislo 12345678 % 100000 =
    // 45678.
    o.Cislo = 12345678;
    vgi::SetShapeData(s, o, QString(), true);
}

void retype(TGIS_LayerVector& l, const char* name, TGIS_FieldType type, bool saved = true) {
    // Deletes the field and adds it again with the new type and width 20; callers set the shape's
    // value afterwards.
    l.DeleteField(QLatin1String(name));
    l.AddFieldInternal(QLatin1String(name), type, 20, 0, saved);
}

// The field retyped as text, holding value.
std::function<void(TGIS_LayerVector&, TGIS_Shape&)> textIn(const char* field, const char* value) {
    // The lambda copies both pointers; they point to string literals, which live for the whole
    // program.
    return [=](TGIS_LayerVector& l, TGIS_Shape& s) {
        retype(l, field, TGIS_FieldType::String);
        s.SetField(QLatin1String(field), TGIS_Variant(QString::fromUtf8(value)));
    };
}

// Each case changes the layer or the shape in one way; all_values and untouched_shape are the
// baselines with and without values on the changed shape.
const LookUpCase kLookUps[] = {
    {"all_values", setAll},
    {"untouched_shape", [](TGIS_LayerVector&, TGIS_Shape&) {}},
    {"deleted_field",
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         // Removing P_TEMP after writing makes every path fail, as the read in
         // FailuresCarryTheKitMessage does.
         l.DeleteField(QStringLiteral("P_TEMP"));
     }},
    {"number_field_holding_text", textIn("P_CISLO", "abc")},
    {"number_as_text", textIn("P_KOD", "42")},
    {"flag_as_text", textIn("P_P2", "A")},
    {"empty_text",
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         s.SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString()));
     }},
    {"text_field_holding_number",
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         // P_TEXT becomes a number field holding 7; all paths must agree on the text this gives.
         retype(l, "P_TEXT", TGIS_FieldType::Number);
         s.SetField(QStringLiteral("P_TEXT"), TGIS_Variant(int64_t(7)));
     }},
    {"unsaved_field",
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         retype(l, "P_Q", TGIS_FieldType::Number, false);
         s.SetField(QStringLiteral("P_Q"), TGIS_Variant(int64_t(5))); // held, but reads as null
     }},
    {"readded_after_many_fields", // far beyond the value slots of a shape made before
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         for (int i = 0; i < 100; ++i)
             l.AddField(QStringLiteral("F%1").arg(i), TGIS_FieldType::Number, 10, 0);
         retype(l, "P_KOD", TGIS_FieldType::Number);
         s.SetField(QStringLiteral("P_KOD"), TGIS_Variant(int64_t(8)));
     }},
    {"renamed_for_export",
     [](TGIS_LayerVector& l, TGIS_Shape& s) {
         setAll(l, s);
         // After export names are prepared and P_KOD gets a new export name, the record read by
         // index must still equal the record read by name.
         l.PrepareExportFieldNames(5);
         l.FieldInfo(l.FindField(QStringLiteral("P_KOD"))).NewName = QStringLiteral("KOD");
     }},
};
// The case name becomes the parameter suffix, as in
// Cases/ShapeDataLookUp.SameRecordAsByName/deleted_field.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeDataLookUp, ::testing::ValuesIn(kLookUps),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
