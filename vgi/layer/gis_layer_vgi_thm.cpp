// Point-list files: every point into the THM list, points with a free text also into the ZBPP
// list, texts of area objects into the ZBPP text list. No shapes are made.
#include "vgi/layer/gis_layer_vgi_reader.h"

#include "giskit/gis_utils.h"
#include "vgi/layer/gis_layer_vgi_records.h"
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_text.h"

#include <cmath>

namespace vgi::layer {

namespace {

// Appends to a list valid up to count, reusing entries beyond it.
template <typename T> void put(std::vector<T>& list, int32_t& count, const T& value) {
    // Entries from count on are left over from an earlier read. Overwriting them reuses their
    // storage, so the list grows only past its largest size so far.
    if (size_t(count) < list.size())
        list[size_t(count)] = value;
    else
        list.push_back(value);
    ++count;
}

} // namespace

void VgiReader::readPointList() {
    closedLayerKnown_ = false;
    layerByName_.clear();
    layerByAttribute_.clear();
    forgetLayerLookUps();
    // Counts go back to 0 while the lists keep their entries, which put then overwrites.
    S.zoznamTHMbodyPocet = 0;
    S.zoznamZBPPbodyPocet = 0;
    S.zoznamZBPPtextyPocet = 0;
    NastavLiniovyPrvok(S.LiniovyPrvokPosledny);
    svc.setData(0, QString());
    svc.rewind();
    L.vgiLineNo = 0;
    // Set by each O record and kept for the L and T records after it, up to the next O.
    bool plocha = false;
    bool obvod = false;
    while (const LineRead* r = nextLine(LineRoad::PointList)) {
        const LineFields& f = r->fields;
        // A line that is not a record is read as a point line, just like an L record.
        if (r->kind != LineKind::Record) {
            vgiNacitajUdajeLinieTHM(f, plocha, obvod);
            continue;
        }
        const QChar c = r->letter;
        if (c == QLatin1Char('O')) {
            const QString upper = asciiUpper(r->text.toString());
            // An O record whose text holds POLYGON sends its points and texts to the ZBPP lists.
            // OBVODZEQ or KATUZ only gives its points typbodu 1.
            plocha = upper.contains(QLatin1String("POLYGON"));
            obvod = upper.contains(QLatin1String("OBVODZEQ")) || upper.contains(QLatin1String("KATUZ"));
        } else if (c == QLatin1Char('L')) {
            vgiNacitajUdajeLinieTHM(f, plocha, obvod);
        } else if (c == QLatin1Char('T')) {
            vgiNacitajUdajeLinieTEXT(r->text, f, plocha);
        }
    }
}

void VgiReader::vgiNacitajUdajeLinieTHM(const LineFields& f, bool zbpp, bool ozeq) {
    if (f.isEmpty())
        return;
    const bool record = equalsAsciiUpper(f[0], QLatin1StringView("&L"));
    // With "&L" as field 0 the coordinates are fields 2 and 3, so at least 4 fields are needed.
    // Otherwise they are fields 1 and 2, and 3 fields suffice.
    const qsizetype start = record ? 2 : 1;
    if (f.size() < start + 2)
        return;
    TVastorLiniovyPrvok& b = S.LiniovyPrvok;
    startPoint(b, f[start], f[start + 1]);
    b.TypSpojenia = TTypSpojenia::SpojenieBezSpojenia; // the join is read, not kept
    b.PoradoveCisloParcely = 0;
    b.PoradoveCisloBodu = 0;
    b.Vyska = 0;
    b.Font = 0;
    b.FontVyska = 0;
    b.VztaznyBod = TGIS_LabelPosition::Undefined;
    b.Stav = 0;
    b.Farba = TGIS_Color::None();
    b.E.clear();
    b.I.clear();
    b.Q.clear();
    b.typbodu = (zbpp || ozeq) ? 1 : 0;
    parsePointItems(f, start + 2, b, true);

    TVastorLiniovyPrvok copy = b;
    // A point without a base number takes the last point's base, so a base holds for the points
    // that follow it.
    if (S.LiniovyPrvokPosledny.BazoveCislo > 0 && copy.BazoveCislo == 0)
        copy.BazoveCislo = S.LiniovyPrvokPosledny.BazoveCislo;
    copy.PoradoveCisloParcely = S.IndexParcely;
    if (!b.I.isEmpty() || (!b.E.isEmpty() && b.E != QLatin1String("KATUZ"))) {
        TVastorLiniovyPrvok z = copy;
        z.PoradoveCisloBodu = S.zoznamZBPPbodyPocet + 1;
        put(S.zoznamZBPPbody, S.zoznamZBPPbodyPocet, z);
        S.LiniovyPrvokPoslednyZBPP = z;
    }
    copy.PoradoveCisloBodu = S.PoradoveCisloBodu;
    put(S.zoznamTHMbody, S.zoznamTHMbodyPocet, copy);
    S.LiniovyPrvokPosledny = copy;
}

void VgiReader::vgiNacitajUdajeLinieTEXT(FieldView line, const LineFields& f, bool zbpp) {
    // Needs the letter and both coordinates; a shorter line adds nothing.
    if (f.size() < 3)
        return;
    TVastorTextovyPrvok& t = S.LiniovyPrvokText;
    t.X = kitCoordinate(f[1]);
    t.Y = kitCoordinate(f[2]);
    t.PovodBodu = 0;
    t.KresliaciKluc = 0;
    t.UholStocenia = 0;
    // The text stands between the quotes; no text is an empty text.
    bool found = false;
    t.Text = asciiUpper(textOfTextRecord(line, found));
    parseTextItems(f, t, true);
    // Texts under a POLYGON object go to the ZBPP text list, any other text through appendText.
    if (zbpp)
        put(S.zoznamZBPPtexty, S.zoznamZBPPtextyPocet, t);
    else
        appendText(t);
}

} // namespace vgi::layer
