#pragma once
// Plain records and enumerations through which the VGI/VKM code passes objects, points, texts,
// file headers and sort keys. The records carry no behaviour beyond their two resets.
#include "giskit/gis_types.h"
#include "giskit/gis_vastor_records.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vgi {

// The records the GIS kit holds are declared with the kit; these are the same types.
using ::TTypObjektu;
using ::TTypSpojenia;
using ::TVastorAtributyVzor;
using ::TVastorLiniovyPrvok;
using ::TVastorObjektAtributy;
using ::TVastorTextovyPrvok;

// Sort key of one exported object (element of Entity_List). Cast has 32 bits here.
struct TVastorObjektEntity {
    int32_t Kataster = 0;
    int32_t Hladina = 0;
    int32_t Kod = 0;
    int64_t Cislo = 0;
    int32_t Cast = 0;
    int64_t Diel = 0;
    double Z = 0;
    TTypObjektu TypObjektu = TTypObjektu::TypObjektuPolygon;
    int32_t UID = 0;
};

// The parsed &V header of a VGI file. The reductions are stored negated.
struct TVastorHlavickaVykresu {
    QString MenoSuboru;
    QString YX = QStringLiteral("YX");
    QString CM = QStringLiteral("cm");
    double X = 0;
    double Y = 0;
    double RedukciaX = -1109000;
    double RedukciaY = -622500;
};

// The parsed &R range of a VGI file.
struct TVastorRozsahVykresu {
    double YMin = 0;
    double XMin = 0;
    double YMax = 0;
    double XMax = 0;
    int32_t Mierka = 0;
    bool Redukcia = false;
};

using TVastorObjektAtributyUMdata = std::vector<int32_t>;
using TTHMbody = std::vector<TVastorLiniovyPrvok>;
using TTHMtexty = std::vector<TVastorTextovyPrvok>;

// Resets an object record; Farba is left as it is.
void NastavObjekt(TVastorObjektAtributy& Objekt);

// Resets a point record; XYZ.M, I, Farba and typbodu are left as they are.
void NastavLiniovyPrvok(TVastorLiniovyPrvok& Objekt);

// The "no data" values that precede reading a shape: the numbers are -1 when typ is -1 and 0
// otherwise, Vyska 1.0, Farba black. The GIS kit's GetShapeData(objekt, typ) is this reset.
void resetObjektNoData(TVastorObjektAtributy& objekt, int32_t typ);

} // namespace vgi
