/*
 * Holds the process-wide VGI state and the fixed colour table, and runs the start and end of the
 * model's modules. moduleStart starts the utility records, then the coordinate transformation,
 * then this state, and does so only once. moduleEnd runs only after a start and tears down in the
 * opposite order: this state, the records, then the layer registry. GisFileVgiState::start creates
 * the three entity lists and sets the defaults. initFileVgi afterwards only empties the lists, so
 * the same list objects live until the process ends.
 */
#include "vgi/model/vgi_module.h"

#include "vgi/model/vgi_conv_utf8.h"
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_layers.h"

namespace vgi {

namespace {

// Builds one row of the colour table; the name is read from a UTF-16 literal, so the Slovak
// letters come through as written.
TVastorColor color(int32_t id, const char16_t* nazov, int32_t autocad, int32_t kokes, uint32_t farba,
                   uint32_t invFarba) {
    return TVastorColor{id, QString::fromUtf16(nazov), autocad, kokes, farba, invFarba};
}

// The kit's named colours used by the land-type colour table.
constexpr TGIS_Color kBlack = TGIS_Color::FromRGB(0, 0, 0);
constexpr TGIS_Color kRed = TGIS_Color::FromRGB(255, 0, 0);
constexpr TGIS_Color kYellow = TGIS_Color::FromRGB(255, 255, 0);
constexpr TGIS_Color kLime = TGIS_Color::FromRGB(0, 255, 0);
constexpr TGIS_Color kAqua = TGIS_Color::FromRGB(0, 255, 255);
constexpr TGIS_Color kBlue = TGIS_Color::FromRGB(0, 0, 255);
constexpr TGIS_Color kPurple = TGIS_Color::FromRGB(128, 0, 128);
constexpr TGIS_Color kWhite = TGIS_Color::FromRGB(255, 255, 255);
constexpr TGIS_Color kOlive = TGIS_Color::FromRGB(128, 128, 0);
constexpr TGIS_Color kFuchsia = TGIS_Color::FromRGB(255, 0, 255);
constexpr TGIS_Color kTeal = TGIS_Color::FromRGB(0, 128, 128);
constexpr TGIS_Color kGray = TGIS_Color::FromRGB(128, 128, 128);

// Keeps an existing list object and only drops its data, so the object the state points to is
// never replaced. It creates the list only when none exists yet.
void createOrEmpty(std::unique_ptr<Entity_List>& list) {
    if (list)
        list->DeleteData();
    else
        list = std::make_unique<Entity_List>();
}

} // namespace

// Built on the first call (function-local static) and shared after that; a row's position in the
// array equals its ID_FARBA. Black (ids 0 and 1) and white (id 8) swap in INVFARBA.
const std::array<TVastorColor, kVKMDataColorsSize>& VKMDataColors() {
    static const std::array<TVastorColor, kVKMDataColorsSize> table{{
        color(0, u"čierna", 0, 0, rgbColorValue(0, 0, 0), rgbColorValue(255, 255, 255)),
        color(1, u"čierna", 0, 0, rgbColorValue(0, 0, 0), rgbColorValue(255, 255, 255)),
        color(2, u"červená", 1, 1, rgbColorValue(255, 0, 0), rgbColorValue(255, 0, 0)),
        color(3, u"žltá", 2, 2, rgbColorValue(255, 255, 0), rgbColorValue(255, 255, 0)),
        color(4, u"zelená", 3, 3, rgbColorValue(0, 255, 0), rgbColorValue(0, 255, 0)),
        color(5, u"bledomodrá", 4, 4, rgbColorValue(0, 255, 255), rgbColorValue(0, 255, 255)),
        color(6, u"modrá", 5, 5, rgbColorValue(0, 0, 255), rgbColorValue(0, 0, 255)),
        color(7, u"fialová", 6, 6, rgbColorValue(128, 0, 128), rgbColorValue(128, 0, 128)),
        color(8, u"biela", 7, 7, rgbColorValue(255, 255, 255), rgbColorValue(0, 0, 0)),
        color(9, u"šedá", 8, 8, rgbColorValue(128, 128, 128), rgbColorValue(128, 128, 128)),
        color(10, u"svetlošedá", 9, 9, rgbColorValue(192, 192, 192), rgbColorValue(192, 192, 192)),
        color(11, u"bordová", 0, 0, rgbColorValue(128, 0, 128), rgbColorValue(128, 0, 128)),
        color(12, u"ružová", 0, 0, rgbColorValue(255, 128, 128), rgbColorValue(255, 128, 128)),
        color(13, u"svetlozelená", 0, 0, rgbColorValue(0, 255, 0), rgbColorValue(128, 255, 128)),
        color(14, u"svetlofialová", 0, 0, rgbColorValue(255, 0, 255), rgbColorValue(255, 0, 255)),
        color(15, u"tyrkysová", 0, 0, rgbColorValue(128, 0, 255), rgbColorValue(128, 128, 255)),
        color(16, u"tmavozelená", 0, 0, rgbColorValue(0, 128, 0), rgbColorValue(0, 128, 0)),
        color(17, u"oranžová", 0, 0, rgbColorValue(255, 128, 0), rgbColorValue(255, 128, 0)),
        color(18, u"strieborná", 0, 0, rgbColorValue(0, 0, 0), rgbColorValue(0, 0, 0)),
        color(19, u"modrá lesy", 0, 0, rgbColorValue(128, 128, 255), rgbColorValue(128, 128, 255)),
    }};
    return table;
}

// The order matters here. The lists are created new below, and initFileVgi, called further down,
// then finds them and only empties them. VKMDataDRP holds 15 colours, the last four of them gray.
void GisFileVgiState::start() {
    VKMDataDRP = {kBlack, kRed,     kYellow, kLime, kAqua, kBlue, kPurple, kWhite,
                  kOlive, kFuchsia, kTeal,   kGray, kGray, kGray, kGray};
    polygonPointsGPS.clear();
    polygonPointsGPScount = 0;
    lastPoint.X = 0;
    lastPoint.Y = 0;
    lastPoint.Z = 0;
    CommonMinPlocha = 0.01;
    CommonMinDlzka = 0.14;
    CommonMierka = 2000;
    CommonZobrazChyby = true;
    CommonVGIPopisProjekt.clear();
    GISindexNames = QStringLiteral("P_KU;P_HLADINA;P_KOD;P_CISLO;P_CAST;P_DIEL;");
    KatastrePocet = 0;
    Katastre.clear();
    KatastreNazov.clear();
    NastavObjekt(ObjektZero);
    LayerList = std::make_unique<Entity_List>();
    LayerListTexty = std::make_unique<Entity_List>();
    LayerListZnacky = std::make_unique<Entity_List>();
    // Obalka and extentSlovensko get the same rectangle; Obalka and CommonMierka both use scale
    // 2000.
    Obalka.YMin = -1351000;
    Obalka.XMin = -622500;
    Obalka.YMax = -1109000;
    Obalka.XMax = -127500;
    Obalka.Mierka = 2000;
    Obalka.Redukcia = false;
    extentSlovensko.XMin = -622500;
    extentSlovensko.YMin = -1351000;
    extentSlovensko.XMax = -127500;
    extentSlovensko.YMax = -1109000;
    initFileVgi();
    ExportStandardShp = false;
    ExportStandardDec = 2;
    ExportStandardNum = true;
}

// Assigns empty values so the strings, vectors and records give back their storage. The entity
// lists and the plain numbers keep their values.
void GisFileVgiState::end() {
    polygonPointsGPS = {};
    Katastre = {};
    KatastreNazov = {};
    CommonVGIPopisProjekt = {};
    ZEQindexNames = {};
    GISindexNames = {};
    ObjektZero = {};
    ObjektRO = {};
    Atributy = {};
    AtributyUM = {};
    xShp = {};
    yShp = {};
    zShp = {};
    mShp = {};
    mTyp = {};
}

// Called from start and through gisInitFileVgi. It zeroes the numbering counters that
// gisCisloParcelyDXF advances and empties the three lists in place.
void GisFileVgiState::initFileVgi() {
    LayerCommonExportCislovanie = false;
    MaxCisloDieluExport = false;
    LayerCommonPoradoveCislo = 0;
    MaxEntityIndex = 0;
    MaxCisloDielu = 0;
    MaxCisloDieluUM = 0;
    createOrEmpty(LayerList);
    createOrEmpty(LayerListTexty);
    createOrEmpty(LayerListZnacky);
}

// Created on the first call and kept for the rest of the process.
GisFileVgiState& gisFileVgi() {
    static GisFileVgiState state;
    return state;
}

void gisInitFileVgi() {
    gisFileVgi().initFileVgi();
}

namespace {
// Once-only guards. started stays true after the end, so moduleStart never runs a second time, and
// moduleEnd does nothing when no start has run.
bool started = false;
bool ended = false;
} // namespace

void moduleStart() {
    if (started)
        return;
    started = true;
    // The records, the layer registry and the structure modules start with their zero state.
    gisFileVgiUtils().start();
    // The transformation's start, before the main module's: pInitialize false, prepocetJTSK none.
    vgiConversionModuleStart();
    gisFileVgi().start();
}

void moduleEnd() {
    if (!started || ended)
        return;
    ended = true;
    gisFileVgi().end();
    gisFileVgiUtils().end();
    // The layer registry is cleared last, back to its zero state with an empty table and all
    // numbers 0.
    gisFileVgiLayers().clear();
}

} // namespace vgi
