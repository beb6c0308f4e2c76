#pragma once
// The private state of one VGI/VKM reading: the current object with its parts, symbols and texts,
// the header records, the running counters and the point lists. resetObject() is the one object
// reset, used at every object start and end. Counters that the format lets run on across objects,
// passes and readings (IndexParcelyCelkovy, ObjektIndex) are never reset here.
#include "giskit/gis_layer_vector.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vgi::layer {

// A symbol's identity inside one object: exact place and number.
struct SymbolKey {
    double X;
    double Y;
    int32_t S;
    friend bool operator==(const SymbolKey& a, const SymbolKey& b) {
        return a.X == b.X && a.Y == b.Y && a.S == b.S;
    }
};
struct SymbolKeyHash {
    size_t operator()(const SymbolKey& k) const noexcept;
};

struct ReadState {
    // ---- header records ----
    QString KatasterCislo;
    TVastorHlavickaVykresu Hlavicka;
    TVastorRozsahVykresu Rozsah;
    QString KodovaStranka;

    // ---- running counters ----
    int32_t IndexParcely = 0;
    int32_t IndexParcelyCelkovy = 0;
    int32_t ObjektIndex = 0;
    int32_t maxID = -1;
    int32_t maxIDMER = -1;
    int32_t PoradoveCisloBodu = 0; // never changed by the reader

    // ---- the current object ----
    bool PouziPredoslyObjekt = false;
    int32_t PolygonPocetBodov = 0;
    int32_t ObjektHladinaMain = 0;
    int32_t ObjektHladinaIndex = 0;
    int32_t ObjektHladinaCisloParcely = 0;
    int32_t ObjektCislo = 0;
    int32_t ObjektKataster = 0;
    int32_t LayerLastHladina = 0;
    TVastorObjektAtributy ObjektTemp;
    TVastorObjektAtributy ObjektLast;
    TVastorLiniovyPrvok LiniovyPrvok;
    TVastorLiniovyPrvok LiniovyPrvokPosledny; // of a VGI point line: base and point number only
    TVastorLiniovyPrvok LiniovyPrvokPoslednyZBPP;
    TVastorTextovyPrvok LiniovyPrvokText;
    TVastorLiniovyPrvok ZnackaTmp;
    TVastorTextovyPrvok TextTmp;
    bool firstLine = false; // the object's first line record is still to come

    // Parts: zoznamBodov[k] holds pocetPolygonovBody[k] valid points.
    int32_t pocetPolygonov = 0;
    int32_t vnorenyPolygon = 0;
    int32_t aktualnyPolygon = -1;
    int32_t aktualnyPolygonPocet = 0;
    int32_t aktualnyPolygonBod = 0;
    std::vector<int32_t> pocetPolygonovBody;
    std::vector<std::vector<TVastorLiniovyPrvok>> zoznamBodov;
    int32_t hlavnypolygon = 0;
    int32_t spracujLinie = 0;
    int32_t spracujTextyaZnacky = 0;

    // Symbols and texts of the object; the counts live on the vector layer (pocetZnaciek,
    // pocetTextov), the set mirrors the valid symbols for the duplicate test.
    std::vector<TVastorLiniovyPrvok> zoznamZnaciek;
    std::unordered_set<SymbolKey, SymbolKeyHash> znackyKluce;
    std::vector<TVastorTextovyPrvok> zoznamText;

    // ---- point lists ----
    int32_t zoznamTHMbodyPocet = 0;
    TTHMbody zoznamTHMbody;
    int32_t zoznamZBPPbodyPocet = 0;
    TTHMbody zoznamZBPPbody;
    int32_t zoznamZBPPtextyPocet = 0;
    TTHMtexty zoznamZBPPtexty;

    // The next generated number (IDMER and the like) is one above maxIDMER, and stops at the top
    // of the 32-bit range.
    void raiseMaxIDMER() {
        if (maxIDMER < INT32_MAX)
            ++maxIDMER;
    }
    // Number of valid points of part k (0 for a part that was never started).
    int32_t partSize(int32_t k) const {
        return k >= 0 && size_t(k) < pocetPolygonovBody.size() ? pocetPolygonovBody[size_t(k)] : 0;
    }
    // The first point of part 0, or none when part 0 holds no point.
    const TVastorLiniovyPrvok* firstPoint() const { return partSize(0) > 0 ? &zoznamBodov[0][0] : nullptr; }
    // Part bookkeeping only (object start step 2).
    void resetParts();
    // The whole object reset, with the counts that live on the vector layer (pocetAtributov,
    // pocetTextov, pocetZnaciek). PouziPredoslyObjekt is cleared only when asked.
    void resetObject(TGIS_LayerVector& layer, bool clearPouziPredoslyObjekt);
};

} // namespace vgi::layer
