#pragma once
// Process-wide state of the VGI support: export counters, the three entity lists, the settings the
// VGI writer reads, the colour tables and the working extent of Slovakia; and the start and end of
// the model's modules. The shared coordinate-transformation objects live with the transformation.
#include "giskit/gis_types.h"
#include "vgi/model/vgi_entity_list.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vgi {

// One colour of the VGI colour table. FARBA and INVFARBA hold red in the lowest byte, then green,
// then blue.
struct TVastorColor {
    int32_t ID_FARBA = 0;
    QString NAZOV;
    int32_t KODAUTOCAD = 0;
    int32_t KODKOKES = 0;
    uint32_t FARBA = 0;
    uint32_t INVFARBA = 0;
};

// Red in the lowest byte, then green, then blue.
constexpr uint32_t rgbColorValue(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

inline constexpr int kVKMDataColorsSize = 20;
const std::array<TVastorColor, kVKMDataColorsSize>& VKMDataColors();

struct GisFileVgiState {
    // Entity lists: created at start, kept (and only emptied) until the process ends.
    std::unique_ptr<Entity_List> LayerList;
    std::unique_ptr<Entity_List> LayerListTexty;
    std::unique_ptr<Entity_List> LayerListZnacky;

    // Export counters.
    bool LayerCommonExportCislovanie = false;
    int32_t LayerCommonPoradoveCislo = 0;
    bool MaxCisloDieluExport = false;
    int32_t MaxCisloDielu = 0;

    // Settings the VGI writer reads.
    int32_t CommonMierka = 0;
    QString CommonVGIPopisProjekt;

    // Settings and tables for the host application.
    TGIS_Extent extentSlovensko;
    TVastorRozsahVykresu Obalka;
    double CommonMinPlocha = 0;
    double CommonMinDlzka = 0;
    bool CommonZobrazChyby = false;
    bool ExportStandardShp = false;
    int32_t ExportStandardDec = 0;
    bool ExportStandardNum = false;
    QString GISindexNames;
    TVastorObjektAtributy ObjektZero;
    std::array<TGIS_Color, 15> VKMDataDRP{};

    // Working storage of the hosts.
    int32_t MaxEntityIndex = 0;
    int32_t MaxCisloDieluUM = 0;
    int32_t KatastrePocet = 0;
    QStringList Katastre;
    QStringList KatastreNazov;
    std::vector<TGIS_Point3D> polygonPointsGPS;
    int32_t polygonPointsGPScount = 0;
    TGIS_Point3D lastPoint;
    TVastorObjektAtributy Atributy;
    TVastorObjektAtributy ObjektRO;
    TVastorObjektAtributyUMdata AtributyUM;
    std::vector<double> xShp;
    std::vector<double> yShp;
    std::vector<double> zShp;
    std::vector<double> mShp;
    std::vector<int32_t> mTyp;
    QString ZEQindexNames;

    // Start values, in the order of the module's start.
    void start();
    // Releases texts, lists and records; the entity lists stay.
    void end();
    // Resets the export state and empties (or creates) the three entity lists.
    void initFileVgi();
};

// The one state of the process.
GisFileVgiState& gisFileVgi();

// Resets the export state of the process (gisFileVgi().initFileVgi()); a host may call it before
// an export.
void gisInitFileVgi();

// Start and end of the model's modules, in order; each runs once per process however often it is
// called.
void moduleStart();
void moduleEnd();

} // namespace vgi
