/*
 * Checks the record reset helpers and the module state. NastavObjekt, NastavLiniovyPrvok and
 * resetObjektNoData clear records while keeping or setting a few fields. The VgiModelTest cases
 * pin what gisFileVgi() holds after moduleStart and gisInitFileVgi. A standalone GisFileVgiState
 * runs initFileVgi, start and end in that order. The colour test fixes the layout of the VGI
 * colour table, with red in the lowest byte of FARBA.
 */
#include "registry_fixture.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_records.h"

#include <gtest/gtest.h>

using namespace vgi;

namespace {

// Every field is first set away from its default, so the checks below catch any field the reset
// leaves. Only Farba survives, and TypObjektu returns to polygon.
TEST(Records, NastavObjektResetsAllButTheColour) {
    TVastorObjektAtributy o;
    o.Index = o.Kataster = o.Hladina = o.Kod = o.Temp = o.Symbol = o.Uhol = o.P4 = o.P5 = o.Q = 9;
    o.Cislo = o.Cast = o.Diel = 99999999999LL;
    o.Plocha = o.Vyska = o.Work = o.Hodnota = o.Z = 1.5;
    o.Vnorenie = o.P1 = o.P2 = o.P3 = true;
    o.TypObjektu = TTypObjektu::TypObjektuKruznica;
    o.Text = QStringLiteral("t");
    o.E = QStringLiteral("e");
    o.Farba = TGIS_Color::FromRGB(255, 0, 0);
    NastavObjekt(o);
    EXPECT_EQ(o.Farba, TGIS_Color::FromRGB(255, 0, 0));
    TVastorObjektAtributy expected;
    expected.Farba = o.Farba;
    EXPECT_EQ(o.Index + o.Kataster + o.Hladina + o.Kod + o.Temp + o.Symbol + o.Uhol + o.P4 + o.P5 + o.Q, 0);
    EXPECT_EQ(o.Cislo + o.Cast + o.Diel, 0);
    EXPECT_EQ(o.Plocha + o.Vyska + o.Work + o.Hodnota + o.Z, 0.0);
    EXPECT_FALSE(o.Vnorenie || o.P1 || o.P2 || o.P3);
    EXPECT_EQ(o.TypObjektu, TTypObjektu::TypObjektuPolygon);
    EXPECT_TRUE(o.Text.isEmpty() && o.E.isEmpty());
}

// X, Y and Z are zeroed, while M, I, Farba and typbodu are kept. E, Q and both point numbers are
// cleared. KresliaciKluc, MierkovyFaktor, TriedaPresnosti, Vyska, FontVyska and VztaznyBod get
// fixed values.
TEST(Records, NastavLiniovyPrvokKeepsMIFarbaAndPointType) {
    TVastorLiniovyPrvok p;
    p.XYZ = {1, 2, 3, 4};
    p.I = QStringLiteral("i");
    p.E = p.Q = QStringLiteral("x");
    p.Farba = TGIS_Color::FromRGB(0, 0, 255);
    p.typbodu = 5;
    p.BazoveCislo = p.CisloBodu = 7;
    p.VztaznyBod = TGIS_LabelPosition::Flow;
    NastavLiniovyPrvok(p);
    EXPECT_EQ(p.TypSpojenia, TTypSpojenia::SpojenieBezSpojenia);
    EXPECT_EQ(p.XYZ.X + p.XYZ.Y + p.XYZ.Z, 0.0);
    EXPECT_EQ(p.XYZ.M, 4.0);
    EXPECT_EQ(p.I, QStringLiteral("i"));
    EXPECT_EQ(p.Farba, TGIS_Color::FromRGB(0, 0, 255));
    EXPECT_EQ(p.typbodu, 5);
    EXPECT_EQ(p.BazoveCislo + p.CisloBodu, 0);
    EXPECT_EQ(p.KresliaciKluc, 1);
    EXPECT_EQ(p.MierkovyFaktor, 1.0f);
    EXPECT_EQ(p.TriedaPresnosti, 3);
    EXPECT_EQ(p.Vyska, 1.6f);
    EXPECT_EQ(p.FontVyska, 1.0f);
    EXPECT_EQ(p.VztaznyBod, TGIS_LabelPosition::UpLeft);
    EXPECT_TRUE(p.E.isEmpty() && p.Q.isEmpty());
}

// Type -1 fills the seven numbering fields with -1, and types 0 and 1 fill them with 0. In all
// three cases Vyska is 1, Symbol 0 and Farba black, so unlike NastavObjekt this reset does not
// keep the colour.
TEST(Records, NoDataResetByType) {
    for (int32_t typ : {-1, 0, 1}) {
        TVastorObjektAtributy o;
        o.Farba = TGIS_Color::FromRGB(1, 2, 3);
        o.Symbol = 4;
        resetObjektNoData(o, typ);
        const int64_t n = typ == -1 ? -1 : 0;
        EXPECT_EQ(o.Index, n);
        EXPECT_EQ(o.Kataster, n);
        EXPECT_EQ(o.Hladina, n);
        EXPECT_EQ(o.Kod, n);
        EXPECT_EQ(o.Cislo, n);
        EXPECT_EQ(o.Cast, n);
        EXPECT_EQ(o.Diel, n);
        EXPECT_EQ(o.Vyska, 1.0);
        EXPECT_EQ(o.Symbol, 0);
        EXPECT_EQ(o.Farba, TGIS_Color::FromRGB(0, 0, 0));
    }
}

// After moduleStart and gisInitFileVgi, the three lists exist, empty and unsorted. The scale and
// extent start at 2000, both export numbering flags are off and both counters are 0.
TEST_F(VgiModelTest, StartStateOfTheModule) {
    const GisFileVgiState& st = gisFileVgi();
    ASSERT_TRUE(st.LayerList && st.LayerListTexty && st.LayerListZnacky);
    EXPECT_EQ(st.LayerList->GetNumOfEntities(), 0);
    EXPECT_FALSE(st.LayerList->Sorted);
    EXPECT_EQ(st.CommonMierka, 2000);
    EXPECT_TRUE(st.GISindexNames.endsWith(QLatin1Char(';')));
    EXPECT_EQ(st.GISindexNames, QStringLiteral("P_KU;P_HLADINA;P_KOD;P_CISLO;P_CAST;P_DIEL;"));
    EXPECT_EQ(st.CommonMinPlocha, 0.01);
    EXPECT_EQ(st.CommonMinDlzka, 0.14);
    EXPECT_TRUE(st.CommonZobrazChyby);
    EXPECT_TRUE(st.CommonVGIPopisProjekt.isEmpty());
    EXPECT_FALSE(st.ExportStandardShp);
    EXPECT_EQ(st.ExportStandardDec, 2);
    EXPECT_TRUE(st.ExportStandardNum);
    EXPECT_FALSE(st.LayerCommonExportCislovanie || st.MaxCisloDieluExport);
    EXPECT_EQ(st.LayerCommonPoradoveCislo + st.MaxCisloDielu, 0);
    EXPECT_EQ(st.ObjektZero.TypObjektu, TTypObjektu::TypObjektuPolygon);
    // The same rectangle in both records, with the axes named the other way round.
    EXPECT_EQ(st.Obalka.XMin, st.extentSlovensko.XMin);
    EXPECT_EQ(st.Obalka.YMin, st.extentSlovensko.YMin);
    EXPECT_EQ(st.Obalka.XMax, st.extentSlovensko.XMax);
    EXPECT_EQ(st.Obalka.YMax, st.extentSlovensko.YMax);
    EXPECT_EQ(st.extentSlovensko.XMin, -622500);
    EXPECT_EQ(st.extentSlovensko.YMin, -1351000);
    EXPECT_EQ(st.extentSlovensko.XMax, -127500);
    EXPECT_EQ(st.extentSlovensko.YMax, -1109000);
    EXPECT_EQ(st.Obalka.Mierka, 2000);
    EXPECT_FALSE(st.Obalka.Redukcia);
    // The last four of the 15 DRP colours are the same grey.
    const TGIS_Color drp[15] = {
        TGIS_Color::FromRGB(0, 0, 0),       TGIS_Color::FromRGB(255, 0, 0),
        TGIS_Color::FromRGB(255, 255, 0),   TGIS_Color::FromRGB(0, 255, 0),
        TGIS_Color::FromRGB(0, 255, 255),   TGIS_Color::FromRGB(0, 0, 255),
        TGIS_Color::FromRGB(128, 0, 128),   TGIS_Color::FromRGB(255, 255, 255),
        TGIS_Color::FromRGB(128, 128, 0),   TGIS_Color::FromRGB(255, 0, 255),
        TGIS_Color::FromRGB(0, 128, 128),   TGIS_Color::FromRGB(128, 128, 128),
        TGIS_Color::FromRGB(128, 128, 128), TGIS_Color::FromRGB(128, 128, 128),
        TGIS_Color::FromRGB(128, 128, 128),
    };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(st.VKMDataDRP[size_t(i)], drp[i]) << i;
}

// A second moduleStart keeps the changed scale and the list contents. gisInitFileVgi, called twice
// here, empties the lists in place under the same pointers and clears the piece counter and the
// numbering flag.
TEST_F(VgiModelTest, StartRunsOnceAndInitKeepsTheLists) {
    GisFileVgiState& st = gisFileVgi();
    Entity_List* list = st.LayerList.get();
    Entity_List* texty = st.LayerListTexty.get();
    list->AddEntity(TVastorObjektEntity{});
    st.MaxCisloDielu = 5;
    st.LayerCommonExportCislovanie = true;
    st.CommonMierka = 500;
    moduleStart(); // already started: changes nothing
    EXPECT_EQ(st.CommonMierka, 500);
    EXPECT_EQ(list->GetNumOfEntities(), 1);
    gisInitFileVgi();
    gisInitFileVgi();
    EXPECT_EQ(st.LayerList.get(), list);
    EXPECT_EQ(st.LayerListTexty.get(), texty);
    EXPECT_EQ(list->GetNumOfEntities(), 0);
    EXPECT_EQ(st.MaxCisloDielu, 0);
    EXPECT_FALSE(st.LayerCommonExportCislovanie);
    // Restores the default scale by hand, since gisFileVgi() is shared with later tests.
    st.CommonMierka = 2000;
}

// A local state built without moduleStart gets its three lists from initFileVgi. end clears
// Katastre and GISindexNames but keeps the lists.
TEST(ModuleState, InitCreatesMissingListsAndEndKeepsThem) {
    GisFileVgiState st;
    st.initFileVgi();
    ASSERT_TRUE(st.LayerList && st.LayerListTexty && st.LayerListZnacky);
    st.start();
    st.Katastre << QStringLiteral("851234");
    st.end();
    EXPECT_TRUE(st.LayerList != nullptr);
    EXPECT_TRUE(st.Katastre.isEmpty());
    EXPECT_TRUE(st.GISindexNames.isEmpty());
}

// The 20 entries are indexed by ID_FARBA. FARBA stores red in the lowest byte, so red is 0x0000FF,
// and rgbColorValue builds the same layout, as entry 13 shows. INVFARBA holds 0 for white and
// 0xFFFFFF for entry 0.
TEST(ColourTables, VgiColoursWithRedInTheLowestByte) {
    const auto& c = VKMDataColors();
    ASSERT_EQ(c.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(c[size_t(i)].ID_FARBA, i);
    EXPECT_EQ(c[2].NAZOV, QStringLiteral("červená"));
    EXPECT_EQ(c[2].FARBA, 0x0000FFu);
    EXPECT_EQ(c[6].FARBA, 0xFF0000u);
    EXPECT_EQ(c[8].NAZOV, QStringLiteral("biela"));
    EXPECT_EQ(c[8].KODAUTOCAD, 7);
    EXPECT_EQ(c[8].INVFARBA, 0u);
    EXPECT_EQ(c[0].INVFARBA, 0xFFFFFFu);
    EXPECT_EQ(c[13].FARBA, rgbColorValue(0, 255, 0));
    EXPECT_EQ(c[13].INVFARBA, rgbColorValue(128, 255, 128));
    EXPECT_EQ(c[17].NAZOV, QStringLiteral("oranžová"));
    EXPECT_EQ(c[17].FARBA, 0x0080FFu);
    EXPECT_EQ(c[19].NAZOV, QStringLiteral("modrá lesy"));
}

} // namespace
