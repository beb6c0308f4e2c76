// Text records ("&T") with the style of their layer, symbol records ("&L P ... S=") and circles.
#include "vgi/layer/gis_layer_vgi_writer.h"

#include <QStringBuilder>
#include <algorithm>
#include <charconv>
#include <cmath>

using namespace vgi;

namespace {

// Degrees to gon, rounded up.
int64_t gonUp(double degrees) {
    // Example: 90 degrees gives 100 gon, and 45.1 degrees gives 50.11, which rounds up to 51.
    return int64_t(std::ceil(degrees * 400.0 / 360.0));
}

// Reference-point code of project parcels.
int projectReference(int32_t vztaznybod) {
    // Codes 1, 4 and 7 give 2. Codes 2, 5 and 8 give 1. Codes 3, 6 and 9 give 0. Code 0 and any
    // other value give 5.
    switch (vztaznybod) {
    case 0:
        return 5;
    case 1:
    case 4:
    case 7:
        return 2;
    case 2:
    case 5:
    case 8:
        return 1;
    case 3:
    case 6:
    case 9:
        return 0;
    default:
        return 5;
    }
}

// The squeezed ASCII text record in bytes: position, text, the items of the layer's row, the style
// and, for the fixed styles, the rotation; false (nothing to write) when a number does not fit a
// line buffer.
template <class Out>
bool textRecord(Out& bytes, double X, double Y, const QString& text, const TVKMpopis* row,
                const QString& style, const QString* rot, char s) {
    // X and Y are written with two decimals and separator s. On a false return the buffer holds a
    // partial record; the caller then rebuilds it in a string and ignores the result.
    VgiSqueezed<Out> out(bytes);
    out.word() += "&T";
    out.blank();
    if (!vgiAppendNumber(out.word(), X, 2, s))
        return false;
    out.blank();
    if (!vgiAppendNumber(out.word(), Y, 2, s))
        return false;
    out.blank();
    out.word() += '\'';
    out.text(text);
    out.word() += '\'';
    out.blank();
    if (row) {
        // Only positive values are written, for example "K=12".
        const auto item = [&out](const char* name, int64_t v) {
            if (v > 0) {
                out.blank();
                char digits[24];
                (out.word() += name)
                    .append(digits, size_t(std::to_chars(digits, digits + 24, v).ptr - digits));
            }
        };
        item("K=", row->vgiKtext);
        item("F=", row->vgiF);
        item("D=", row->vgiD);
        if (row->vgiH > 0) {
            out.blank();
            // The height is the only row item written with a decimal, one place.
            if (!vgiAppendNumber(out.word() += "H=", row->vgiH, 1, s))
                return false;
        }
    }
    // For fixed styles the row is null, so only the style text follows the quoted text.
    out.text(style);
    if (rot) {
        out.blank();
        out.text(*rot);
    }
    return true;
}

} // namespace

// Here the 0.05 shift for KLADMER is applied after KonverziaWGS. writeSymbol applies it before the
// conversion.
void VgiShapeWriter::writeText() {
    TGIS_Point3D p = shape.GetPoint3D(0, 0);
    KonverziaWGS(p);
    if (vgiIs(key.Hladina, lay.getLayerKLADMER))
        p.Y += 0.05;
    // The positions are resolved once per process through the function statics.
    static const int text = vgiPFieldPosition("P_TEXT"), angle = vgiPFieldPosition("P_ANGLE"),
                     p5 = vgiPFieldPosition("P_P5");
    zapisTextUrceny(std::fabs(p.X), std::fabs(p.Y), pFieldString(text), pFieldInt32(angle), pFieldInt32(p5));
}

void VgiShapeWriter::zapisTextUrceny(double X, double Y, QString text, int32_t uhol, int32_t vztaznybod) {
    // A quote would end the text for a reader and turn its rest into style items.
    text.remove(QLatin1Char('\''));
    // Nothing but blanks and controls: the squeezed text would be empty.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= ' '; }))
        return;
    const int32_t h = key.Hladina;
    QString rot;
    // Rotation needs FForceVytycenie and a nonzero angle, except on KOTY, which always sets it.
    // The whole-degree angle goes through gonUp, so 30 degrees gives " U=34".
    if (L.FForceVytycenie && uhol != 0)
        rot = QStringLiteral(" U=%1").arg(gonUp(uhol));
    QString style;
    bool fixed = true;
    auto any = [h](std::initializer_list<int32_t> ls) {
        for (int32_t g : ls)
            if (vgiIs(h, g))
                return true;
        return false;
    };
    if (vgiIs(h, lay.getLayerBPEJ)) {
        style = QStringLiteral("D=1 F=4 H=4 K=1");
    } else if (vgiIs(h, lay.getLayerJPRL)) {
        style = QStringLiteral("D=1 F=4 H=4");
    } else if (any({lay.getLayerCENOVAMAPA, lay.getLayerMAPAHODNOTY})) {
        style = QStringLiteral("F=2 H=1.6");
    } else if (vgiIs(L.FObjektHladinaExport, lay.getLayerCENOVAMAPASRAFY)) {
        // Objects of this export layer write no text record.
        return;
    } else if (any({lay.getLayerRKN, lay.getLayerRUO, lay.getLayerUOV})) {
        style = QStringLiteral("D=5 F=1 H=1.6");
    } else if (any({lay.getLayerKLADPROJP, lay.getLayerKLADPROJC, lay.getLayerKLADPROJE})) {
        // With FForceVytycenie, D follows the reference point, so reference 4 gives D=2.
        style = L.FForceVytycenie ? QStringLiteral("D=%1 F=1 H=1.6 K=1").arg(projectReference(vztaznybod))
                                  : QStringLiteral("D=5 F=1 H=1.6 K=1");
    } else if (any({lay.getLayerKLADMER, lay.getLayerKLADMERZMENY})) {
        style = L.FForceTypExportu == 1 ? QStringLiteral("F=1 H=1.6 D=1") : QStringLiteral("F=1 H=1.6 D=5");
    } else if (vgiIs(h, lay.getLayerKOTY)) {
        style = QStringLiteral("D=8 F=2 H=1.5 K=1");
        rot = QStringLiteral(" U=%1").arg(gonUp(uhol));
    } else if (any({lay.getLayerZAPMER, lay.getLayerPOLOHOPIS, lay.getLayerVODOVOD, lay.getLayerPLYN,
                    lay.getLayerKANALIZACIA, lay.getLayerTELEKOMUNIKACIE, lay.getLayerELEKTRICKEVEDENIE,
                    lay.getLayerSIETE})) {
        style = QStringLiteral("D=1 F=2 H=2.2 K=1");
    } else {
        // Layers without a fixed style take their items from the table row, and their rotation is
        // never written.
        fixed = false;
    }
    const QChar sep = vgiDecimalSeparator();
    // The style of the other layers: the items of the layer's row.
    const TVKMpopis* row = fixed ? nullptr : &layerRowOf(h);
    // The common case: an ASCII record squeezed as bytes while it is built (a decimal separator
    // that would count as a blank takes the texts).
    if (sep.unicode() > 32 && sep.unicode() < 128 && QtPrivate::isAscii(QStringView(text)) &&
        QtPrivate::isAscii(QStringView(style)) && QtPrivate::isAscii(QStringView(rot))) {
        const char s = char(sep.unicode());
        VgiLineBuffer line;
        // The stack buffer is used when the texts fit kTexts and every number fits. Otherwise the
        // record is built again in a per-thread string.
        if (size_t(text.size() + style.size() + rot.size()) <= VgiLineBuffer::kTexts &&
            textRecord(line, X, Y, text, row, style, fixed ? &rot : nullptr, s)) {
            file.WriteAsciiLine(line.data(), qsizetype(line.size()));
            return;
        }
        thread_local std::string bytes;
        textRecord(bytes, X, Y, text, row, style, fixed ? &rot : nullptr, s);
        file.WriteAsciiLine(bytes.data(), qsizetype(bytes.size()));
        return;
    }
    // The row items are appended after the style, in the order K, F, D, H, each only when
    // positive.
    if (row) {
        if (row->vgiKtext > 0)
            style += QStringLiteral(" K=") % QString::number(row->vgiKtext);
        if (row->vgiF > 0)
            style += QStringLiteral(" F=") % QString::number(row->vgiF);
        if (row->vgiD > 0)
            style += QStringLiteral(" D=") % QString::number(row->vgiD);
        if (row->vgiH > 0)
            style += QStringLiteral(" H=") + vgiFixed(row->vgiH, 1, sep);
    }
    QString line = QStringLiteral("&T ") % vgiFixed(X, 2, sep) % QLatin1Char(' ') % vgiFixed(Y, 2, sep) %
                   QStringLiteral(" '") % text % QStringLiteral("' ") % style;
    if (fixed) {
        line += QLatin1Char(' ');
        line += rot;
    }
    vgi_write(line);
}

// The 0.05 shift is applied before KonverziaWGS here, unlike in writeText.
void VgiShapeWriter::writeSymbol() {
    static const int symbol = vgiPFieldPosition("P_SYMBOL"), angle = vgiPFieldPosition("P_ANGLE");
    TGIS_Point3D p = shape.GetPoint3D(0, 0);
    if (vgiIs(key.Hladina, lay.getLayerKLADMER))
        p.Y += 0.05;
    KonverziaWGS(p);
    zapisZnackyUrceny(std::fabs(p.X), std::fabs(p.Y), pFieldString(symbol), pFieldValue(angle).toFloat(),
                      false);
}

void VgiShapeWriter::zapisZnackyUrceny(double X, double Y, const QString& znacka, double uhol, bool circle) {
    QString rot;
    // Rotation is rounded to the nearest gon, so 90 degrees gives " U=100". It is left out for a
    // zero angle and for symbol "45".
    if (uhol != 0 && znacka != QLatin1String("45"))
        rot = QStringLiteral(" U=") + vgiFixed(std::round(uhol * 400.0 / 360.0), 0);
    const QChar sep = vgiDecimalSeparator();
    QString items;
    // KLADMERZMENY circles also get "M=1". Other layers add no items.
    if (vgiIs(key.Hladina, lay.getLayerKLADMER))
        items = QStringLiteral(" K=1 D=5");
    else if (vgiIs(key.Hladina, lay.getLayerKLADMERZMENY))
        items = circle ? QStringLiteral(" K=1 D=5 M=1") : QStringLiteral(" K=1 D=1");
    vgi_write(QStringLiteral("&L P %1 %2 S=%3").arg(vgiFixed(X, 2, sep), vgiFixed(Y, 2, sep), znacka) +
              items + rot);
}

// Writes a record only for point shapes of circle type, when FForceTypExportu is 0 and the first
// point lies inside the fixed coordinate window. The record is its own "&O" line followed by
// symbol "428".
void TGIS_LayerVGI::doCircle(TGIS_Stream& file, TGIS_Shape* shape, int32_t conversion,
                             const vgi::TVastorObjektEntity& key) {
    if (!shape || shape->GetNumParts() == 0 || shape->GetPartSize(0) == 0)
        return;
    if (shape->ShapeType() != TGIS_ShapeType::Point || key.TypObjektu != TTypObjektu::TypObjektuKruznica ||
        FForceTypExportu != 0)
        return;
    const TGIS_Point3D first = shape->GetPoint3D(0, 0);
    const double ax = std::fabs(first.X), ay = std::fabs(first.Y);
    // Coordinates are tested as absolute values. Points outside the window write nothing, not even
    // the "&O" line.
    if (!(ax > 127500 && ax < 622500 && ay > 1109000 && ay < 1351000))
        return;
    bool start = false;
    VgiShapeWriter w(*this, file, *shape, conversion, key, start, nullptr);
    // The layer table and the KLADMERZMENY name test use Hladina % 1000, while the shift below
    // tests the full key.Hladina.
    const int32_t h = key.Hladina % 1000;
    QString line;
    if (vgiIs(h, w.lay.getLayerKLADMERZMENY))
        line = QStringLiteral("&O %1 %2").arg(layerRow(w.lay.getLayerKLADMERINFO).Nazov).arg(shpUID);
    else if (layerRow(h).Nazov.isEmpty())
        line = QStringLiteral("&O CHYBA %1").arg(shpUID);
    else
        line = QStringLiteral("&O %1 %2").arg(layerRow(h).Nazov).arg(shpUID);
    w.emitLine(line.replace(QLatin1Char(','), QLatin1Char('.')));
    TGIS_Point3D p = first;
    // KLADMERZMENY circles are shifted 0.25 down in Y before conversion.
    if (vgiIs(key.Hladina, w.lay.getLayerKLADMERZMENY))
        p.Y -= 0.25;
    w.KonverziaWGS(p);
    // The angle is 0, so the symbol record carries no "U=" item.
    w.zapisZnackyUrceny(std::fabs(p.X), std::fabs(p.Y), QStringLiteral("428"), 0, true);
}
