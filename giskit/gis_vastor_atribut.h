#pragma once
// One free attribute of a shape: a value of a VGI object that has no field of its own in the layer.
#include <QString>
#include <cstdint>

struct TVastorAtribut {
    QString NazovVGI; // name in a VGI file; the key of every look-up by name
    QString NazovGIS; // name of the corresponding field of the GIS layer
    QString Obsah;    // value as text
    int32_t ObsahI = 0;
    double ObsahF = 0; // summed by the accumulating AddAtribut
    int32_t Hladina = 0;
    bool Vyber = false;
};
