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

double thmCoordinate(const QString& text) {
    const double v = DotStrToFloat(text);
    if (!std::isfinite(v))
        throw EGIS_Exception(QStringLiteral("neplatné číslo %s"), text);
    return -std::fabs(v);
}

// Appends to a list valid up to count, reusing entries beyond it.
template <typename T> void put(std::vector<T>& list, int32_t& count, const T& value) {
    if (size_t(count) < list.size())
        list[size_t(count)] = value;
    else
        list.push_back(value);
    ++count;
}

} // namespace

void VgiReader::readPointList() {
    S.zoznamTHMbodyPocet = 0;
    S.zoznamZBPPbodyPocet = 0;
    S.zoznamZBPPtextyPocet = 0;
    NastavLiniovyPrvok(S.LiniovyPrvokPosledny);
    svc.setData(0, QString());
    svc.rewind();
    L.vgiLineNo = 0;
    bool plocha = false;
    bool obvod = false;
    QString line;
    QStringList f;
    while (nextLine(line, f)) {
        if (line[0] != QLatin1Char('&')) {
            vgiNacitajUdajeLinieTHM(f, plocha, obvod);
            continue;
        }
        const QChar c = line.size() > 1 ? line[1].toUpper() : QChar();
        if (c == QLatin1Char('O')) {
            const QString upper = asciiUpper(line);
            plocha = upper.contains(QLatin1String("POLYGON"));
            obvod = upper.contains(QLatin1String("OBVODZEQ")) || upper.contains(QLatin1String("KATUZ"));
        } else if (c == QLatin1Char('L')) {
            vgiNacitajUdajeLinieTHM(f, plocha, obvod);
        } else if (c == QLatin1Char('T')) {
            vgiNacitajUdajeLinieTEXT(line, f, plocha);
        }
    }
}

void VgiReader::vgiNacitajUdajeLinieTHM(const QStringList& f, bool zbpp, bool ozeq) {
    if (f.isEmpty())
        return;
    const bool record = asciiUpper(f[0]) == QLatin1String("&L");
    const qsizetype start = record ? 2 : 1;
    if (f.size() < start + 2)
        return;
    TVastorLiniovyPrvok& b = S.LiniovyPrvok;
    b.XYZ.X = thmCoordinate(f[start]);
    b.XYZ.Y = thmCoordinate(f[start + 1]);
    b.XYZ.Z = 0;
    b.BazoveCislo = 0;
    b.CisloBodu = 0;
    b.PovodBodu = 0;
    b.KresliaciKluc = 0;
    b.MierkovyFaktor = 1.0f;
    b.SymbolNaBode = 0;
    b.TriedaPresnosti = 3;
    b.UholStocenia = 0;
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
    QString cislo;
    for (qsizetype i = start + 2; i < f.size(); ++i) {
        const QString item = asciiUpper(f[i]);
        const qsizetype e = item.indexOf(QLatin1Char('='));
        const QString v = e < 0 ? QString() : item.mid(e + 1);
        switch (item.isEmpty() ? 0 : item[0].unicode()) {
        case 'B':
            b.BazoveCislo = svc.valInt64(v);
            break;
        case 'C':
            cislo = v;
            break;
        case 'D':
            b.VztaznyBod = UrciVztaznyBodVGI(svc.valInt(v));
            break;
        case 'E':
            b.E = v;
            break;
        case 'I':
            b.I = v;
            break;
        case 'Q':
            b.Q = v;
            break;
        case 'F':
            b.Font = svc.valInt(v);
            break;
        case 'G':
            b.PovodBodu = int16_t(svc.valInt(v));
            break;
        case 'H':
            b.FontVyska = float(DotStrToFloat(v));
            break;
        case 'K':
            b.KresliaciKluc = int16_t(svc.valInt(v));
            break;
        case 'M':
            b.MierkovyFaktor = float(DotStrToFloat(v));
            break;
        case 'S':
            b.SymbolNaBode = svc.valInt(v);
            break;
        case 'T':
            b.TriedaPresnosti = int16_t(svc.valInt(v));
            break;
        case 'U':
            b.UholStocenia = gonToDegrees(svc.valInt(v));
            break;
        case 'Z': {
            const double z = DotStrToFloat(_VyberCisloDesatinne(v));
            b.Vyska = float(z);
            b.XYZ.Z = z;
            break;
        }
        default:
            b.XYZ.Z = DotStrToFloat(_VyberCisloDesatinne(item));
            break;
        }
    }
    const QString base = splitPointNumber(cislo);
    b.BazoveCislo = svc.valInt64(QString::number(b.BazoveCislo) + base);
    b.CisloBodu = svc.valInt(cislo.trimmed());
    if (b.BazoveCislo == 0 && b.CisloBodu != 0)
        b.BazoveCislo = S.LiniovyPrvokPosledny.BazoveCislo;

    TVastorLiniovyPrvok copy = b;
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

void VgiReader::vgiNacitajUdajeLinieTEXT(const QString& line, const QStringList& f, bool zbpp) {
    if (f.size() < 3)
        return;
    TVastorTextovyPrvok& t = S.LiniovyPrvokText;
    t.X = thmCoordinate(f[1]);
    t.Y = thmCoordinate(f[2]);
    t.PovodBodu = 0;
    t.KresliaciKluc = 0;
    t.UholStocenia = 0;
    // The text stands between the quotes; no text is an empty text.
    bool found = false;
    t.Text = asciiUpper(textOfTextRecord(line, found));
    for (qsizetype i = 3; i < f.size(); ++i) {
        const QString item = asciiUpper(f[i]);
        if (item.size() < 2 || item[1] != QLatin1Char('='))
            continue;
        const QString v = item.mid(2);
        switch (item[0].unicode()) {
        case 'D':
        case 'E':
            t.VztaznyBod = UrciVztaznyBodVGI(svc.valInt(v));
            break;
        case 'F':
            t.Font = int16_t(svc.valInt(v));
            break;
        case 'G':
            t.PovodBodu = int16_t(svc.valInt(v));
            break;
        case 'H':
            t.Vyska = float(DotStrToFloat(v));
            break;
        case 'K':
            t.KresliaciKluc = int16_t(svc.valInt(v));
            break;
        case 'U':
            t.UholStocenia = gonToDegrees(svc.valInt(v));
            break;
        default:
            break;
        }
    }
    if (zbpp)
        put(S.zoznamZBPPtexty, S.zoznamZBPPtextyPocet, t);
    else
        appendText(t);
}

} // namespace vgi::layer
