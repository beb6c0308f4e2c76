/*
 * Resets for the object and point records, bringing them back to their starting values before a
 * record is filled again.
 */
#include "vgi/model/vgi_records.h"

namespace vgi {

void NastavObjekt(TVastorObjektAtributy& Objekt) {
    // Farba is saved before the whole-record reset so the object's colour survives the assignment
    // of a fresh record.
    const TGIS_Color farba = Objekt.Farba;
    Objekt = TVastorObjektAtributy{};
    Objekt.Farba = farba;
}

void NastavLiniovyPrvok(TVastorLiniovyPrvok& Objekt) {
    Objekt.TypSpojenia = TTypSpojenia::SpojenieBezSpojenia;
    Objekt.XYZ.X = 0.0;
    Objekt.XYZ.Y = 0.0;
    Objekt.XYZ.Z = 0.0;
    Objekt.BazoveCislo = 0;
    Objekt.CisloBodu = 0;
    Objekt.PovodBodu = 0;
    // The non-zero point defaults are drawing key 1, scale 1.0, accuracy class 3 and height 1.6.
    Objekt.KresliaciKluc = 1;
    Objekt.MierkovyFaktor = 1.0f;
    Objekt.SymbolNaBode = 0;
    Objekt.TriedaPresnosti = 3;
    Objekt.UholStocenia = 0;
    Objekt.PoradoveCisloParcely = 0;
    Objekt.PoradoveCisloBodu = 0;
    Objekt.Vyska = 1.6f;
    Objekt.Font = 0;
    Objekt.FontVyska = 1.0f;
    Objekt.VztaznyBod = TGIS_LabelPosition::UpLeft;
    Objekt.Stav = 0;
    Objekt.E.clear();
    Objekt.Q.clear();
}

void resetObjektNoData(TVastorObjektAtributy& objekt, int32_t typ) {
    // Example: typ -1 puts -1 in the seven number fields, from Index to Diel; any other typ, such
    // as 1, puts 0 there.
    const int32_t n = typ == -1 ? -1 : 0;
    objekt.Index = n;
    objekt.Kataster = n;
    objekt.Hladina = n;
    objekt.Kod = n;
    objekt.Cislo = n;
    objekt.Cast = n;
    objekt.Diel = n;
    objekt.Text.clear();
    objekt.E.clear();
    objekt.Plocha = 0.0;
    objekt.Work = 0.0;
    objekt.Hodnota = 0.0;
    objekt.Z = 0.0;
    objekt.Vyska = 1.0;
    objekt.Temp = 0;
    objekt.Symbol = 0;
    objekt.Uhol = 0;
    objekt.P4 = 0;
    objekt.P5 = 0;
    objekt.Q = 0;
    objekt.Vnorenie = false;
    objekt.P1 = false;
    objekt.P2 = false;
    objekt.P3 = false;
    objekt.TypObjektu = TTypObjektu::TypObjektuPolygon;
    objekt.Farba = TGIS_Color::FromRGB(0, 0, 0);
}

} // namespace vgi
