#pragma once
// Plain records of VGI objects that the vector layer holds and its VGI object builders take: the
// object's attributes, one point of a line record, one text, an attribute pattern, and the object
// and join kinds. The VGI model re-exports them under its own namespace.
#include "giskit/gis_types.h"

#include <QString>
#include <cstdint>

// Kind of a VGI object; stored in a shape's P_TYPE attribute.
enum class TTypObjektu : uint8_t {
    TypObjektuPolygon = 0,
    TypObjektuLinia = 1,
    TypObjektuText = 2,
    TypObjektuZnacka = 3,
    TypObjektuBod = 4,
    TypObjektuKruznica = 5,
    TypObjektuHatch = 6,
    TypObjektuReference = 7,
};

// How a point of an &L line record joins the previous point.
enum class TTypSpojenia : uint8_t {
    SpojenieChybne = 0,
    SpojenieBezSpojenia = 1,              // "P" and any other letter
    SpojeniePriame = 2,                   // "L"
    SpojenieKruznicovyObluk = 3,          // "R"
    SpojenieInterpolovaneKrivkove = 4,    // "C"
    SpojeniePriameBezKresby = 5,          // "NL"
    SpojenieKruznicovyOblukBezKresby = 6, // "NR"
    SpojenieKrivkoveBezKresby = 7,        // "NC"
};

// The attributes of one VGI object (one per object while reading, one per shape while writing).
struct TVastorObjektAtributy {
    int32_t Index = 0;    // the shape's uid
    int32_t Kataster = 0; // cadastral territory
    int32_t Hladina = 0;  // layer number; the layer table is consulted with Hladina mod 1000
    int32_t Kod = 0;
    int64_t Cislo = 0;
    int64_t Cast = 0;
    int64_t Diel = 0;
    TTypObjektu TypObjektu = TTypObjektu::TypObjektuPolygon;
    QString Text;
    double Plocha = 0;
    int32_t Temp = 0;
    bool Vnorenie = false; // the polygon lies inside another polygon of the same object
    int32_t Symbol = 0;
    int32_t Uhol = 0; // degrees
    double Vyska = 0;
    TGIS_Color Farba;
    double Work = 0;
    double Hodnota = 0;
    double Z = 0;
    bool P1 = false;
    bool P2 = false;
    bool P3 = false;
    int32_t P4 = 0;
    int32_t P5 = 0;
    QString E;
    int32_t Q = 0;
};

// One point of an &L line record, also one entry of a THM point list.
struct TVastorLiniovyPrvok {
    TTypSpojenia TypSpojenia = TTypSpojenia::SpojenieChybne;
    TGIS_Point3D XYZ; // kit axes: X = -(S-JTSK Y), Y = -(S-JTSK X)
    int64_t BazoveCislo = 0;
    int64_t CisloBodu = 0;
    int16_t PovodBodu = 0;
    int16_t KresliaciKluc = 0;
    float MierkovyFaktor = 0;
    int32_t SymbolNaBode = 0;
    int16_t TriedaPresnosti = 0;
    int16_t UholStocenia = 0; // whole degrees
    int32_t PoradoveCisloParcely = 0;
    int32_t PoradoveCisloBodu = 0;
    float Vyska = 0;
    int32_t Font = 0;
    float FontVyska = 0;
    TGIS_LabelPosition VztaznyBod = TGIS_LabelPosition::Undefined;
    int16_t Stav = 0;
    TGIS_Color Farba;
    QString E;
    QString I;
    QString Q;
    int16_t typbodu = 0;
};

// One text element of an &T record or of a THM text list.
struct TVastorTextovyPrvok {
    double Y = 0; // kit Y: -(S-JTSK X)
    double X = 0; // kit X: -(S-JTSK Y)
    QString Text;
    int16_t KresliaciKluc = 0;
    TGIS_LabelPosition VztaznyBod = TGIS_LabelPosition::UpLeft;
    int16_t Font = 1;
    float Vyska = 0;
    float MierkovyFaktor = 0;
    int16_t UholStocenia = 0;
    int16_t PovodBodu = 0;
    TGIS_Color Farba;
};

// An attribute pattern of a layer.
struct TVastorAtributyVzor {
    int32_t Hladina = 0;
    QString NazovVGI;
    QString NazovGIS;
    QString Vzor;
    int32_t Dlzka = 0;
};
