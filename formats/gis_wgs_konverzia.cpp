/*
 * Maps an integer export code to one of four S-JTSK/WGS-84 conversions, runs it in place on a
 * coordinate pair and turns out a description for messages. Every function first goes through
 * wgsKonverziaOf, so any unknown code behaves like None. KonverziaWGS calls the conversion
 * routines and reads their outcome from the shared flag vgiConversion.pVysledok.
 */
#include "formats/gis_wgs_konverzia.h"

#include "vgi/model/vgi_conversion.h"

TWGSkonverzia wgsKonverziaOf(int32_t code) {
    // Only 1 to 4 are cast to the enum; 0, 5 or -1 give None, so no switch below sees a value
    // without a case.
    if (code >= 1 && code <= 4)
        return TWGSkonverzia(code);
    return TWGSkonverzia::None;
}

bool wgsKonverziaToWgs(int32_t code) {
    const TWGSkonverzia k = wgsKonverziaOf(code);
    // Codes 1 and 2 give true; 0, 3, 4 and any unknown code give false.
    return k == TWGSkonverzia::JTSK2WGS || k == TWGSkonverzia::JTSK2RAD;
}

TWGSvysledok KonverziaWGS(int32_t code, double& X, double& Y) {
    const TWGSkonverzia k = wgsKonverziaOf(code);
    if (k == TWGSkonverzia::None)
        return TWGSvysledok::NotAsked;
    // The routines leave pVysledok alone when they cannot reach the transformation; start from
    // "not converted" so a stale true of an earlier point does not count.
    vgiConversion.pVysledok = false;
    switch (k) {
    case TWGSkonverzia::JTSK2WGS:
        JTSK2WGS(X, Y);
        break;
    case TWGSkonverzia::JTSK2RAD:
        JTSK2RAD(X, Y);
        break;
    case TWGSkonverzia::WGS2JTSK:
        WGS2JTSK(X, Y);
        break;
    case TWGSkonverzia::RAD2JTSK:
        RAD2JTSK(X, Y);
        break;
    case TWGSkonverzia::None:
        break;
    }
    // The outcome lives in the shared flag, so it has to be read right after the routine and
    // before any other conversion resets it.
    return vgiConversion.pVysledok ? TWGSvysledok::Converted : TWGSvysledok::Unconverted;
}

QString wgsKonverziaText(int32_t code) {
    switch (wgsKonverziaOf(code)) {
    case TWGSkonverzia::JTSK2WGS:
        return QStringLiteral("1 (S-JTSK to WGS-84 packed degrees-minutes-seconds)");
    case TWGSkonverzia::JTSK2RAD:
        return QStringLiteral("2 (S-JTSK to WGS-84 decimal degrees)");
    case TWGSkonverzia::WGS2JTSK:
        return QStringLiteral("3 (WGS-84 to S-JTSK)");
    case TWGSkonverzia::RAD2JTSK:
        return QStringLiteral("4 (WGS-84 angles to S-JTSK)");
    case TWGSkonverzia::None:
        break;
    }
    // None and every unknown code end here, so code 7 is described as "0 (none)" rather than "7".
    return QStringLiteral("0 (none)");
}
