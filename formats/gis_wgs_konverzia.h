#pragma once
// The one definition of the export option WGSkonverzia shared by the KML, DXF, VGI, GML and JSON
// layers: which of the four S-JTSK/WGS-84 conversions a code selects. The conversion leaves signs
// and order of its results to the exporter; each exporter applies its own rule afterwards.
#include <QString>
#include <cstdint>

enum class TWGSkonverzia : int32_t {
    None = 0,     // coordinates as they are
    JTSK2WGS = 1, // S-JTSK in, latitude and longitude as packed DDMMSS.sss out
    JTSK2RAD = 2, // S-JTSK in, latitude and longitude in decimal degrees out
    WGS2JTSK = 3, // WGS-84 in, S-JTSK out
    RAD2JTSK = 4, // WGS-84 angles (decimal or packed degrees) in, S-JTSK out
};

// The conversion a code selects; any code other than 1 to 4 selects none.
TWGSkonverzia wgsKonverziaOf(int32_t code);

// True for the two codes whose results are WGS-84 angles (1 and 2).
bool wgsKonverziaToWgs(int32_t code);

// What one conversion did.
enum class TWGSvysledok {
    NotAsked,   // the code selects no conversion; the values are untouched
    Converted,  // the values hold the conversion's (absolute) results
    Unconverted // a conversion was asked for and left the values as they were (outside the grid)
};

// Converts (X, Y) in place by the conversion the code selects (JTSK2WGS, JTSK2RAD, WGS2JTSK or
// RAD2JTSK with X and Y in this order) and tells what happened.
TWGSvysledok KonverziaWGS(int32_t code, double& X, double& Y);

// A short English description of a code for messages ("2 (S-JTSK to WGS-84 decimal degrees)").
QString wgsKonverziaText(int32_t code);
