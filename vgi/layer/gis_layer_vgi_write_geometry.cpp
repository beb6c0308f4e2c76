// The file head and the geometry of one shape: points, multipoints, lines, lines in height mode,
// and the output routines every "&L" record goes through.
#include "giskit/gis_value_range.h"
#include "platform/core/format_settings.h"
#include "vgi/layer/gis_layer_vgi_writer.h"
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_shape_data.h"

#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vgi;

const QString TGIS_LayerVGI::msgUnsupportedShape = QStringLiteral("nepodporovaný typ VGI/VKM objektu");

namespace {

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of QString::number(value, 'f', decimals) for up to 3 decimals and a value from 0 to
// below 1e15, written to end at `last` (at most 20 bytes before it); the first byte, or nullptr
// for other values. Qt writes the exact binary value rounded to the decimals, a value halfway
// between two results rounded up: here the rounding is done on the exact value in whole numbers.
template <int decimals> char* shortFixedOf(char* last, double value) {
    if (!std::isfinite(value) || std::signbit(value) || value >= 1e15)
        return nullptr;
    // value = m * 2^e exactly; value * 10^decimals rounded half up in whole numbers. m is below
    // 2^53 and value below 1e15, so m * 1000 and the result fit in 64 bits.
    constexpr uint64_t kPow10[] = {1, 10, 100, 1000};
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int biased = int(bits >> 52) & 0x7ff;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t(1) << 52);
    const int e = biased == 0 ? -1074 : biased - 1075;
    const uint64_t scaled = m * kPow10[decimals];
    uint64_t all = 0;
    if (e >= 0) {
        all = scaled << e; // a whole number below 1e18
    } else if (e > -64) {
        const int shift = -e;
        all = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
        if (rest >= (uint64_t(1) << (shift - 1)))
            ++all;
    } // else: scaled is below 2^63, so below half a unit
    // The digits from the last one back, two at a time: the decimals, the point, the whole part.
    char* p = last;
    const auto pair = [&p](uint64_t r) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * r, 2);
    };
    if constexpr (decimals % 2 == 1) {
        *--p = char('0' + all % 10);
        all /= 10;
    }
    for (int d = decimals / 2; d > 0; --d) {
        pair(all % 100);
        all /= 100;
    }
    if constexpr (decimals > 0)
        *--p = '.';
    // Most whole parts fit 32 bits, whose divisions are cheaper.
    const auto wholePart = [&](auto w) {
        while (w >= 100) {
            pair(w % 100);
            w /= 100;
        }
        if (w >= 10)
            pair(w);
        else
            *--p = char('0' + w);
    };
    if (all <= UINT32_MAX)
        wholePart(uint32_t(all));
    else
        wholePart(all);
    return p;
}

char* shortFixed(char* last, double value, int decimals) {
    switch (decimals) {
    case 0:
        return shortFixedOf<0>(last, value);
    case 1:
        return shortFixedOf<1>(last, value);
    case 2:
        return shortFixedOf<2>(last, value);
    case 3:
        return shortFixedOf<3>(last, value);
    default:
        return nullptr;
    }
}

// The text QString::number(value, 'f', decimals) gives: shortFixed where it can; more decimals go
// through std::to_chars, which rounds halfway values to even and so leaves those to Qt, as it
// leaves negative, huge and odd values.
void appendNumber(std::string& out, double value, int decimals) {
    char buf[40];
    if (char* p = shortFixed(buf + sizeof buf, value, decimals)) {
        out.append(p, size_t(buf + sizeof buf - p));
        return;
    }
    if (std::isfinite(value) && !std::signbit(value) && value < 1e15 && decimals >= 0 && decimals <= 9) {
        // Halfway: the fraction times 2^(decimals+1) is an odd whole number (exact scaling).
        const double halves = (value - std::floor(value)) * double(1 << (decimals + 1));
        if (halves != std::floor(halves) || std::fmod(halves, 2.0) != 1.0) {
            const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
            out.append(buf, r.ptr);
            return;
        }
    }
    out += QString::number(value, 'f', decimals).toStdString();
}

} // namespace

void vgiAppendFixed(std::string& out, double value, int decimals, char sep) {
    const size_t start = out.size();
    appendNumber(out, value, decimals);
    if (sep != '.')
        std::replace(out.begin() + std::string::difference_type(start), out.end(), '.', sep);
}

namespace {

// Appends the digits from first to last (nullptr: none, false) with sep for the point. The
// digits lie in a buffer of 24 bytes or more from first.
bool appendDigits(VgiLineBuffer& out, const char* first, const char* last, char sep) {
    if (!first)
        return false;
    char* at = out.end();
    std::memcpy(at, first, 24); // a fixed copy; the bytes beyond the number do not count
    const size_t n = size_t(last - first);
    if (sep != '.')
        std::replace(at, at + n, '.', sep);
    out.grow(n);
    return true;
}

// A coordinate (2 decimals) to either kind of record.
bool appendCoordinate(VgiLineBuffer& out, double value, char sep) {
    char digits[48];
    char* const last = digits + 24;
    return appendDigits(out, shortFixedOf<2>(last, value), last, sep);
}
bool appendCoordinate(std::string& out, double value, char sep) {
    return vgiAppendNumber(out, value, 2, sep);
}

} // namespace

bool vgiAppendNumber(VgiLineBuffer& out, double value, int decimals, char sep) {
    char digits[48];
    char* const last = digits + 24;
    return appendDigits(out, shortFixed(last, value, decimals), last, sep);
}

QString vgiFixed(double value, int decimals, QChar sep) {
    std::string s;
    appendNumber(s, value, decimals);
    QString t = QString::fromLatin1(s.data(), qsizetype(s.size()));
    if (sep != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), sep);
    return t;
}

void vgiSqueezeAscii(std::string& line) {
    size_t w = 0;
    bool blank = false;
    for (char c : line) {
        if (uint8_t(c) <= ' ') { // controls are blanks
            blank = true;
            continue;
        }
        if (blank && w > 0)
            line[w++] = ' ';
        blank = false;
        line[w++] = c;
    }
    line.resize(w);
}

QChar vgiDecimalSeparator() {
    return zeq::formatSettings().decimalSeparator;
}

QString vgiCleanControls(QString s) {
    // Most values hold no control: those are returned without a copy.
    const QChar* data = s.constData();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && data[i].unicode() >= 32)
        ++i;
    if (i == n)
        return s;
    for (QChar* c = s.data() + i; c != s.data() + n; ++c)
        if (c->unicode() < 32)
            *c = QLatin1Char(' ');
    return s;
}

void TGIS_LayerVGI::writeHeader(TGIS_Stream& file, const TGIS_Extent& extent) {
    GisFileVgiState& g = gisFileVgi();
    if (g.CommonMierka == 0)
        g.CommonMierka = 2000;
    if (!g.CommonVGIPopisProjekt.isEmpty()) {
        file.WriteLine(QStringLiteral("&*"));
        file.WriteLine(vgiCleanControls(QStringLiteral("&* ") + g.CommonVGIPopisProjekt));
        file.WriteLine(QStringLiteral("&*"));
    }
    if (!FZapisHlavicku)
        return;
    // The designation is one field: blanks and tabs of the file name become "_".
    QString name = vgiCleanControls(QFileInfo(Path()).completeBaseName());
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The record's numbers are whole: an extent beyond 64 bits has no hundreds to write.
    for (const auto& [name, v] : {std::pair{"XMin", extent.XMin}, std::pair{"YMin", extent.YMin},
                                  std::pair{"XMax", extent.XMax}, std::pair{"YMax", extent.YMax}})
        if (!gisFitsInt64(v))
            GisRaiseValueRange(Path(), 0, QStringLiteral("rozsah %1").arg(QLatin1String(name)), v);
    auto hundreds = [](double v) { return int64_t(std::trunc(std::fabs(v) / 100)) * 100; };
    QString v =
        QStringLiteral("&V %1 YX cm %2 %3 4").arg(name).arg(hundreds(extent.XMin)).arg(hundreds(extent.YMin));
    file.WriteLine(v.replace(QLatin1Char(','), QLatin1Char('.')));
    auto whole = [](double v) { return vgiFixed(std::fabs(v), 0); };
    file.WriteLine(QStringLiteral("&R %1 %2 %3 %4 %5")
                       .arg(whole(extent.XMin), whole(extent.YMin), whole(extent.XMax), whole(extent.YMax))
                       .arg(g.CommonMierka));
    if (FForceCodeLine)
        file.WriteLine(QStringLiteral("&C W"));
}

void TGIS_LayerVGI::writeGeometry(TGIS_Stream& file, TGIS_Shape* shape, int32_t conversion,
                                  const vgi::TVastorObjektEntity& key, bool& start,
                                  TGIS_LayerVector* pointLayer) {
    if (!shape)
        throw EGIS_Exception(msgUnsupportedShape, Path());
    if (shape->ShapeType() == TGIS_ShapeType::Polygon && shape->Area() < FMinimalnaVymera)
        return;
    VgiShapeWriter(*this, file, *shape, conversion, key, start, pointLayer).run();
}

VgiShapeWriter::VgiShapeWriter(TGIS_LayerVGI& layer, TGIS_Stream& file_, TGIS_Shape& shape_, int32_t conv,
                               const vgi::TVastorObjektEntity& key_, bool& start_, TGIS_LayerVector* points)
    : L(layer), file(file_), shape(shape_), conversion(conv), key(key_), start(start_), pointLayer(points),
      lay(gisFileVgiLayers()) {}

void VgiShapeWriter::run() {
    if (shape.GetNumParts() == 0)
        return;
    if (!objektKnown)
        GetShapeData(objekt, shape, QString(), true);
    zDefault = 0;
    heightMode = L.FVyskovaSuradnica;
    const TGIS_ShapeType t = shape.ShapeType();
    holding = heightMode && (t == TGIS_ShapeType::Arc || t == TGIS_ShapeType::Polygon);
    if (!start) {
        if (vgiIs(key.Hladina, lay.getLayerVYSKY))
            continuedContourHeight();
    } else if (L.FZapisAtributyMain || L.FZapisAtributy > 0) {
        findLayerName();
        ZapisHlavickuaAtributy();
    }
    shape.Lock(TGIS_Lock::Projection);
    struct Unlock {
        TGIS_Shape& s;
        ~Unlock() { s.Unlock(); }
    } unlock{shape};
    switch (t) {
    case TGIS_ShapeType::Point:
        if (key.TypObjektu == TTypObjektu::TypObjektuText)
            writeText();
        else if (key.TypObjektu == TTypObjektu::TypObjektuZnacka)
            writeSymbol();
        else if (key.TypObjektu != TTypObjektu::TypObjektuKruznica)
            writePoint();
        break;
    case TGIS_ShapeType::MultiPoint:
        writeMultiPoint();
        break;
    case TGIS_ShapeType::Arc:
        if (heightMode)
            writeHeightParts(false, QString());
        else
            writeLine();
        break;
    case TGIS_ShapeType::Polygon:
        writePolygon();
        break;
    default:
        throw EGIS_Exception(TGIS_LayerVGI::msgUnsupportedShape, L.Path());
    }
    start = false;
}

void VgiShapeWriter::KonverziaWGS(TGIS_Point3D& p) const {
    convert(p);
    // Every written point comes here: a coordinate beyond the header's whole numbers, or one that
    // is no number, is refused with the shape it belongs to.
    if (!gisFitsInt64(p.X))
        GisRaiseValueRange(L.Path(), key.UID, QStringLiteral("súradnica X"), p.X);
    if (!gisFitsInt64(p.Y))
        GisRaiseValueRange(L.Path(), key.UID, QStringLiteral("súradnica Y"), p.Y);
    if (std::isinf(p.Z) && p.Z > 0)
        GisRaiseValueRange(L.Path(), key.UID, QStringLiteral("výška Z"), p.Z);
}

void VgiShapeWriter::convert(TGIS_Point3D& p) const {
    switch (conversion) {
    case 1:
        JTSK2WGS(p.X, p.Y);
        break;
    case 2:
        JTSK2RAD(p.X, p.Y);
        break;
    case 3:
        WGS2JTSK(p.X, p.Y);
        break;
    case 4:
        RAD2JTSK(p.X, p.Y);
        break;
    default:
        break;
    }
}

void VgiShapeWriter::emitLine(const QString& line) {
    if (holding && start && !wroteAny)
        held.push_back(vgiCleanControls(line));
    else
        file.WriteLine(vgiCleanControls(line));
}

void VgiShapeWriter::emitBytes(char* line, size_t size, bool keepCommas) {
    // Without branches, so that the compiler can take several bytes a step.
    const char comma = keepCommas ? ',' : '.';
    for (char* c = line; c != line + size; ++c) {
        const char b = *c;
        *c = uint8_t(b) < 32 ? ' ' : b == ',' ? comma : b;
    }
    if (holding && start && !wroteAny)
        held.push_back(QString::fromLatin1(line, qsizetype(size)));
    else
        file.WriteAsciiLine(line, qsizetype(size));
}

void VgiShapeWriter::releaseHeld() {
    for (const QString& l : held)
        file.WriteLine(l);
    held.clear();
    wroteAny = true;
}

void VgiShapeWriter::vgi_write(const QString& line) {
    if (QtPrivate::isAscii(QStringView(line))) {
        thread_local std::string ascii;
        ascii.assign(size_t(line.size()), ' ');
        for (qsizetype i = 0; i < line.size(); ++i)
            ascii[size_t(i)] = char(line[i].unicode());
        vgiSqueezeAscii(ascii);
        file.WriteAsciiLine(ascii.data(), qsizetype(ascii.size()));
        return;
    }
    file.WriteLine(TGIS_LayerVGI::txtOdstranMedzery(vgiCleanControls(line)));
}

double VgiShapeWriter::hladajBod(const TGIS_Point3D& p, int32_t& ck, int32_t& cn, int32_t& cb) const {
    ck = cn = cb = 0;
    if (!pointLayer)
        return 0;
    const TGIS_Extent box{p.X - 0.08, p.Y - 0.08, p.X + 0.08, p.Y + 0.08};
    for (TGIS_Shape* s : pointLayer->Loop(box)) {
        const double z = s->GetField(QStringLiteral("P_Z")).toFloat();
        if (z > 0) {
            ck = int32_t(s->GetField(QStringLiteral("P_CISLO")).toInt64() % 100);
            cn = int32_t(s->GetField(QStringLiteral("P_CAST")).toInt64() % 10000);
            cb = int32_t(s->GetField(QStringLiteral("P_DIEL")).toInt64() % 10000);
            return z;
        }
    }
    return 0;
}

void VgiShapeWriter::UrciBod(TGIS_Point3D& p, const QString& symbol, double zDef, QString& suffix) const {
    int32_t ck = 0, cn = 0, cb = 0;
    if (p.Z == 0 && zDef == 0 && pointLayer)
        p.Z = hladajBod(p, ck, cn, cb);
    if (p.Z == 0)
        p.Z = zDef;
    if (cb <= 0) { // both point-number items need cb
        if (symbol.isEmpty())
            suffix.clear();
        else
            suffix = symbol + QLatin1Char(' ');
        return;
    }
    const QString b =
        ((ck > 0 || cn > 0) && cb > 0)
            ? QStringLiteral("B=%1%2").arg(cn, 2, 10, QLatin1Char('0')).arg(ck, 4, 10, QLatin1Char('0'))
            : QString();
    const QString c = cb > 0 ? QStringLiteral("C=%1").arg(cb, 4, 10, QLatin1Char('0')) : QString();
    if (!b.isEmpty() && !c.isEmpty())
        suffix = b + QLatin1Char(' ') + c + QLatin1Char(' ');
    else
        suffix = b.isEmpty() ? c : b;
    if (!symbol.isEmpty())
        suffix = symbol + QLatin1Char(' ') + suffix;
}

std::vector<std::vector<TGIS_Point3D>> VgiShapeWriter::UrciBody(double zDef) const {
    std::vector<std::vector<TGIS_Point3D>> parts = shape.Parts().toVectors();
    for (auto& part : parts) {
        for (TGIS_Point3D& p : part) {
            int32_t ck, cn, cb;
            const double found = hladajBod(p, ck, cn, cb);
            p.Z = zDef != 0 ? zDef : found;
        }
    }
    return parts;
}

namespace {

// A decimal separator that the record's bytes can take (one that counts as a blank takes the texts).
bool asciiSeparator(QChar sep) {
    return sep.unicode() > 32 && sep.unicode() < 128;
}

bool asciiText(const QString& t) {
    return t.isEmpty() || QtPrivate::isAscii(QStringView(t));
}

// The squeezed coordinate record of an ASCII prefix and suffix as bytes in line; false (nothing
// to write) when a number does not fit a line buffer.
template <class Out, class Prefix>
bool coordinateRecord(Out& line, const Prefix& prefix, const TGIS_Point3D& p, const QString& suffix,
                      QChar zSep) {
    VgiSqueezed<Out> out(line);
    out.text(prefix);
    if (!appendCoordinate(out.word(), std::fabs(p.X), '.'))
        return false;
    out.blank();
    if (!appendCoordinate(out.word(), std::fabs(p.Y), '.'))
        return false;
    if (p.Z > 0) {
        out.blank();
        if (!appendCoordinate(out.word() += "Z=", p.Z, char(zSep.unicode())))
            return false;
    }
    out.blank();
    out.text(suffix);
    return true;
}

} // namespace

void VgiShapeWriter::ZapisRiadok(QLatin1String prefix, const TGIS_Point3D& p, const QString& suffix) {
    const QChar zSep = vgiDecimalSeparator();
    if (asciiSeparator(zSep) && asciiText(suffix)) {
        VgiLineBuffer out;
        if (size_t(prefix.size() + suffix.size()) <= VgiLineBuffer::kTexts &&
            coordinateRecord(out, prefix, p, suffix, zSep)) {
            file.WriteAsciiLine(out.data(), qsizetype(out.size()));
            return;
        }
        thread_local std::string line;
        coordinateRecord(line, prefix, p, suffix, zSep);
        file.WriteAsciiLine(line.data(), qsizetype(line.size()));
        return;
    }
    ZapisRiadok(QString(prefix), p, suffix);
}

void VgiShapeWriter::ZapisRiadok(const QString& prefix, const TGIS_Point3D& p, const QString& suffix) {
    // The common case: the record in ASCII bytes, written without building texts.
    const QChar zSep = vgiDecimalSeparator();
    if (asciiSeparator(zSep) && asciiText(prefix) && asciiText(suffix)) {
        thread_local std::string line;
        coordinateRecord(line, prefix, p, suffix, zSep);
        file.WriteAsciiLine(line.data(), qsizetype(line.size()));
        return;
    }
    const QString x = vgiFixed(std::fabs(p.X), 2), y = vgiFixed(std::fabs(p.Y), 2);
    if (p.Z <= 0)
        vgi_write(prefix + x + QLatin1Char(' ') + y + QLatin1Char(' ') + suffix);
    else
        vgi_write(prefix + x + QLatin1Char(' ') + y + QStringLiteral(" Z=") +
                  vgiFixed(p.Z, 2, vgiDecimalSeparator()) + QLatin1Char(' ') + suffix);
}

void VgiShapeWriter::writePoint() {
    const QString prefix = start ? QStringLiteral("&L ") : QStringLiteral("   ");
    TGIS_Point3D p = shape.GetPoint3D(0, 0);
    QString suffix;
    if (!heightMode) {
        KonverziaWGS(p);
        ZapisRiadok(prefix + QStringLiteral(" P "), p, suffix);
        return;
    }
    UrciBod(p, QStringLiteral("S=1"), zDefault, suffix);
    KonverziaWGS(p);
    if (p.Z > 0)
        ZapisRiadok(prefix + QStringLiteral(" P "), p, suffix);
}

void VgiShapeWriter::writeMultiPoint() {
    const int32_t n = shape.GetPartSize(0);
    for (int32_t i = 0; i < n; ++i) {
        TGIS_Point3D p = shape.GetPoint3D(0, i);
        QString suffix;
        UrciBod(p, heightMode ? QStringLiteral("S=1") : QString(), zDefault, suffix);
        KonverziaWGS(p);
        ZapisRiadok(i == 0 ? QStringLiteral("&L P ") : QStringLiteral(" P "), p, suffix);
    }
}

QString VgiShapeWriter::lineKey(double firstHeight, double& m) const {
    const int32_t h = key.Hladina;
    m = 0;
    if (vgiIs(h, lay.getLayerVYSKY)) {
        m = std::ceil(firstHeight);
        if (m == 0)
            m = std::ceil(key.Z);
        if (m < 1)
            return key.Cislo == 1   ? QStringLiteral(" K=2")
                   : key.Cislo == 2 ? QStringLiteral(" K=8")
                                    : QStringLiteral(" K=1");
        return std::fmod(m, 5) == 0 && lay.CommonVrstevniceZosilnene ? QStringLiteral(" K=2")
                                                                     : QStringLiteral(" K=1");
    }
    return networkKey();
}

QString VgiShapeWriter::networkKey() const {
    const std::pair<int32_t, const char*> keys[] = {{lay.getLayerZAPMER, " K=1"},
                                                    {lay.getLayerPOLOHOPIS, " K=1"},
                                                    {lay.getLayerVODOVOD, " K=83"},
                                                    {lay.getLayerPLYN, " K=141"},
                                                    {lay.getLayerKANALIZACIA, " K=265"},
                                                    {lay.getLayerTELEKOMUNIKACIE, " K=236"},
                                                    {lay.getLayerELEKTRICKEVEDENIE, " K=204"},
                                                    {lay.getLayerSIETE, " K=261"}};
    for (const auto& [g, k] : keys)
        if (vgiIs(key.Hladina, g))
            return QLatin1String(k);
    return {};
}

void VgiShapeWriter::writeLine() {
    TGIS_Point3D p = shape.GetPoint3D(0, 0);
    QString suffix;
    UrciBod(p, QString(), zDefault, suffix);
    double m = 0;
    const QString k = lineKey(p.Z, m);
    suffix += k;
    if (p.Z == 0)
        p.Z = m;
    KonverziaWGS(p);
    ZapisRiadok(QLatin1String("&L P "), p, suffix);
    for (int32_t part = 0; part < shape.GetNumParts(); ++part) {
        const int32_t n = shape.GetPartSize(part);
        for (int32_t i = part == 0 ? 1 : 0; i < n; ++i) {
            TGIS_Point3D v = shape.GetPoint3D(part, i);
            if (v.Z == 0)
                v.Z = m;
            UrciBod(v, QString(), zDefault, suffix);
            KonverziaWGS(v);
            ZapisRiadok(part > 0 && i == 0 ? QLatin1String(" NL ") : QLatin1String(" L "), v, suffix);
        }
    }
}

void VgiShapeWriter::writeHeightParts(bool closed, const QString& keySuffix) {
    const auto parts = UrciBody(zDefault);
    QString prefix = start ? QStringLiteral("&L P ") : QStringLiteral(" NL ");
    double lastHeight = 0;
    bool written = false;
    auto writeVertex = [&](TGIS_Point3D v, const QString& s) {
        if (!written && start)
            releaseHeld();
        KonverziaWGS(v);
        ZapisRiadok(prefix + QLatin1Char(' '), v, closed ? keySuffix : s);
        written = true;
        prefix = QStringLiteral(" L ");
        lastHeight = v.Z;
    };
    for (size_t part = 0; part < parts.size(); ++part) {
        if (part > 0)
            prefix = QStringLiteral(" NL ");
        const auto& pts = parts[part];
        const size_t n = pts.size();
        const size_t pairs = closed ? n : (n > 0 ? n - 1 : 0);
        for (size_t i = 0; i < pairs; ++i) {
            TGIS_Point3D a = pts[i], b = pts[(i + 1) % n];
            QString s1, s2;
            UrciBod(a, QString(), zDefault, s1);
            UrciBod(b, QString(), zDefault, s2);
            if (a.Z > 0 && (b.Z > 0 || lastHeight > 0)) {
                writeVertex(a, s1);
                // The end vertex of a line follows its last qualifying pair.
                if (!closed && i + 2 == n && b.Z > 0)
                    writeVertex(b, s2);
            } else if (written) {
                prefix = QStringLiteral(" NL ");
                lastHeight = 0;
            }
        }
    }
}
