// The DXF layer's export: the driver with its temporary file and backup, the header and tables,
// the geometry of one shape (points, lines, polygon rings ordered by depth and area), colours,
// extended data and the coordinate step.
#include "formats/gis_kml_file.h"
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_dxf_writer.h"
#include "formats/gis_wgs_konverzia.h"
#include "giskit/gis_file_commit.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_topology.h"
#include "giskit/gis_utils.h"
#include "giskit/gis_value_range.h"
#include "platform/core/code_page.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_shape_data.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Capacity of the writer's output buffer (1 MiB); a single piece larger than this bypasses the
// buffer and goes straight to the device.
constexpr qsizetype kFlushSize = 1 << 20;
// Highest decimal count accepted for coordinate rounding; both roundingScale and ImportLayerEx
// test against it.
constexpr int32_t kMaxPresnost = 20;
// ImportLayerEx offers a busy event once per this many exported items.
constexpr int kBusyEvery = 5000;

// The code page's name in "$DWGCODEPAGE"; empty for code pages that have none.
QString codePageName(int cp) {
    // Only the listed code pages get a name; for any other number the header carries no
    // "$DWGCODEPAGE" entry at all.
    if (cp == 874 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || (cp >= 1250 && cp <= 1258))
        return QStringLiteral("ANSI_%1").arg(cp);
    return {};
}

// 10^decimals, the scale of rounding at that many decimals; more than kMaxPresnost raises.
double roundingScale(int32_t decimals) {
    if (decimals > kMaxPresnost)
        throw EGIS_Exception(QStringLiteral("neplatný počet desatinných miest %s"),
                             QString::number(decimals));
    // For decimals 3 the scale is 1000; a negative count gives a fraction, but KonverziaWGS only
    // asks for counts of zero or more.
    return std::pow(10.0, decimals);
}

// |v| rounded half to even at the decimals of scale.
double roundAbs(double v, double scale) {
    const double a = std::fabs(v);
    const double scaled = a * scale;
    // A huge value times a large scale can overflow to infinity; then the unrounded magnitude is
    // returned rather than infinity or NaN.
    if (!std::isfinite(scaled))
        return a;
    // Under the default rounding mode nearbyint rounds halves to even: v = -1.25 with scale 10
    // gives 12.5, then 12, then 1.2.
    return std::nearbyint(scaled) / scale;
}

// A ring counts as lying in another when their common part's area is within this of its own.
constexpr double kInsideTolerance = 0.005;

// False when a ring of extent a and area area cannot lie in a ring of extent b: their common part
// lies in the overlap of the extents, so its area is at most the overlap's, and an overlap smaller
// than area by more than kInsideTolerance (and a margin for rounding) settles it without the
// intersection.
bool mayLieIn(const TGIS_Extent& a, const TGIS_Extent& b, double area) {
    const double w = std::min(a.XMax, b.XMax) - std::max(a.XMin, b.XMin);
    const double h = std::min(a.YMax, b.YMax) - std::max(a.YMin, b.YMin);
    // Disjoint extents give no overlap. Example: a = [0,10]x[0,10], b = [5,20]x[0,10], area 100:
    // overlap 5 * 10 = 50, and 50 + 0.005 + 0.0011 < 100, so false and the intersection is
    // skipped.
    const double overlap = w > 0 && h > 0 ? w * h : 0.0;
    const double margin = 1e-3 + 1e-6 * area;
    return !(overlap + kInsideTolerance + margin < area);
}

// Some vertex's Z differs from the first Z of its part (the vertex flag of lines and polygons).
bool zVaries(const TGIS_Shape& shape) {
    for (const auto& part : shape.Parts())
        for (const auto& p : part)
            if (p.Z != part.front().Z)
                return true;
    return false;
}

} // namespace

TGIS_DxfWriter::TGIS_DxfWriter(TGIS_LayerDXF& layer, QIODevice& out, int codePage)
    : layer_(layer), out_(out), codePage_(codePage), buffer_(new char[kFlushSize]) {
    // The write cursor starts at the buffer's start, and end_ marks its limit; flush moves pos_
    // back to the start.
    pos_ = buffer_.get();
    end_ = pos_ + kFlushSize;
}

bool TGIS_DxfWriter::reserveAfterFlush(size_t size) {
    // After a flush the whole buffer is free, so false means the request is larger than kFlushSize
    // itself.
    flush();
    return size <= size_t(end_ - pos_);
}

void TGIS_DxfWriter::put(const char* data, size_t size) {
    if (!reserve(size)) {
        // Larger than the whole buffer: straight to the device.
        errno = 0;
        if (out_.write(data, qint64(size)) != qint64(size))
            GisRaiseFileWrite(layer_.Path(), errno);
        return;
    }
    std::memcpy(pos_, data, size);
    pos_ += size;
}

// Returns the position after the copied bytes, or nullptr at the first non-ASCII character or line
// break; bytes copied before that point stay past pos_ and are overwritten later.
char* TGIS_DxfWriter::copyPlain(QStringView text, char* to) {
    // Plain ASCII without line breaks (most values) is the same in every code page the kit writes.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == '\r' || u == '\n')
            return nullptr;
        *to++ = char(u);
    }
    return to;
}

void TGIS_DxfWriter::value(const QString& text) {
    if (reserve(size_t(text.size()) + 2)) {
        // Fast path: the text is copied straight into the reserved room, and endLine finishes the
        // line there.
        if (char* end = copyPlain(text, pos_)) {
            endLine(end);
            return;
        }
    } else {
        // Longer than the whole buffer: a plain text still goes as it stands.
        QByteArray plain(text.size(), Qt::Uninitialized);
        if (copyPlain(text, plain.data())) {
            put(plain.constData(), size_t(plain.size()));
            put("\r\n", 2);
            return;
        }
    }
    // A DXF value fills one line, so line breaks become spaces before the text is encoded into the
    // file's code page.
    QString clean = text;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    qsizetype unencodable = 0;
    const QByteArray bytes = zeq::CodePage::encode(clean, codePage_, unencodable);
    // Characters the code page cannot hold are counted in the import report instead of raising.
    layer_.ImportReport.UnencodableChars += unencodable;
    put(bytes.constData(), size_t(bytes.size()));
    put("\r\n", 2);
}

// Writes at most kNumberRoom bytes into out (the fallback is cut to that), with no terminator; the
// caller adds the line end.
size_t TGIS_DxfWriter::formatNumber(double v, char* out) {
    // A value that is the nearest double to a decimal N / 10^d of at most 15 digits, at least
    // 0.0001, reads in 15 significant digits as that decimal: its digits are N's, without
    // trailing zeros.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr uint64_t kIntPow10[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
    // Both +0 and -0 are written as "0".
    if (v == 0.0) {
        out[0] = '0';
        return 1;
    }
    const double a = std::fabs(v);
    if (std::isfinite(a) && a >= 1e-4 && a < 1e15) {
        // Tries 0 to 9 decimals and stops at the first d at which the rounded scaled value divided
        // by 10^d gives back exactly a.
        for (int d = 0; d < 10; ++d) {
            const double scaled = a * kPow10[d];
            if (scaled >= 1e15)
                break;
            const double rounded = std::nearbyint(scaled);
            // Example 2.5: at d = 0, nearbyint gives 2 and 2 / 1 != 2.5, so the loop goes on; at d
            // = 1 it gives 25, and 25 / 10 == 2.5 is accepted.
            if (rounded / kPow10[d] != a)
                continue;
            const uint64_t whole = uint64_t(rounded);
            // A whole below 10^(d - 4) means the decimal is under 0.0001, so the fast path stops
            // and the general form below is used.
            if (d > 4 && whole < kIntPow10[d - 4])
                break; // below 0.0001: the scientific form
            char digits[24];
            char* end = std::to_chars(digits, digits + sizeof(digits), whole).ptr;
            size_t len = size_t(end - digits);
            size_t decimals = size_t(d);
            // Trailing zeros of the digits drop whole decimals: whole 2500 at d = 3 becomes "25"
            // with 1 decimal, written as "2.5".
            while (decimals > 0 && digits[len - 1] == '0') {
                --len;
                --decimals;
            }
            char* o = out;
            if (v < 0)
                *o++ = '-';
            // When every digit is a decimal, leading zeros are padded in: 0.25 (digits "25", 2
            // decimals) is written as "0.25", 0.05 as "0.05".
            if (len <= decimals) {
                *o++ = '0';
                *o++ = '.';
                for (size_t i = len; i < decimals; ++i)
                    *o++ = '0';
                std::memcpy(o, digits, len);
                o += len;
            } else {
                const size_t intLen = len - decimals;
                std::memcpy(o, digits, intLen);
                o += intLen;
                if (decimals > 0) {
                    *o++ = '.';
                    std::memcpy(o, digits + intLen, decimals);
                    o += decimals;
                }
            }
            return size_t(o - out);
        }
    }
    // NaN, infinities, tiny and huge magnitudes and values with no short decimal take
    // DotFloatToStr's text, cut to kNumberRoom bytes.
    const QByteArray text = DotFloatToStr(v).toLatin1();
    const size_t n = std::min(size_t(text.size()), kNumberRoom);
    std::memcpy(out, text.constData(), n);
    return n;
}

void TGIS_DxfWriter::number(double v) {
    // The result of reserve is not checked here; formatNumber then writes straight at pos_ and the
    // line end follows in place.
    reserve(kNumberRoom + 2);
    const size_t n = formatNumber(v, pos_);
    pos_[n] = '\r';
    pos_[n + 1] = '\n';
    pos_ += n + 2;
}

void TGIS_DxfWriter::flush() {
    const qint64 size = pos_ - buffer_.get();
    if (size == 0)
        return;
    errno = 0;
    const qint64 n = out_.write(buffer_.get(), size);
    // A short write raises through GisRaiseFileWrite, and the buffer is then left unflushed.
    if (n != size)
        GisRaiseFileWrite(layer_.Path(), errno);
    pos_ = buffer_.get();
}

void TGIS_DxfWriter::KonverziaWGS(TGIS_Point3D& p) {
    // A point the conversion leaves untouched still gets written, but is counted in the import
    // report.
    if (::KonverziaWGS(layer_.FWGSkonverzia, p.X, p.Y) == TWGSvysledok::Unconverted)
        ++layer_.ImportReport.UnconvertedPoints;
    if (layer_.FPresnost >= 0) {
        // The scale is computed again only when FPresnost changes, so a run of points at one
        // precision calls pow once.
        if (layer_.FPresnost != scaleDecimals_) {
            scale_ = roundingScale(layer_.FPresnost);
            scaleDecimals_ = layer_.FPresnost;
        }
        // X and Y are written as negated magnitudes, rounded to FPresnost decimals; a negative
        // FPresnost skips the rounding.
        p.X = -roundAbs(p.X, scale_);
        p.Y = -roundAbs(p.Y, scale_);
    } else {
        p.X = -std::fabs(p.X);
        p.Y = -std::fabs(p.Y);
    }
    // Written as "0", never "-0".
    p.X += 0.0;
    p.Y += 0.0;
}

void TGIS_DxfWriter::point(TGIS_Point3D p) {
    // A value that is no number has no DXF text a reader takes back (named as the shape holds it).
    for (const auto& [what, v] :
         {std::pair{"súradnica X", p.X}, std::pair{"súradnica Y", p.Y}, std::pair{"výška Z", p.Z}})
        if (!std::isfinite(v))
            GisRaiseValueRange(layer_.Path(), shape_ ? shape_->Uid() : 0, QString::fromUtf8(what), v);
    KonverziaWGS(p);
    // Group codes 10, 20 and 30 carry X, Y and Z; Z is written without conversion or rounding.
    line(" 10");
    number(p.X);
    line(" 20");
    number(p.Y);
    line(" 30");
    number(p.Z);
}

QString TGIS_DxfWriter::fieldText(const QString& name) const {
    const TGIS_LayerVector* src = shape_->Layer();
    // An empty result stands for a missing layer, an unknown field, a null or an unassigned value,
    // so callers test for empty only.
    if (!src || src->FindField(name) < 0)
        return {};
    const TGIS_Variant v = shape_->GetField(name);
    return v.isNull() || v.isUnassigned() ? QString() : v.toString();
}

void TGIS_DxfWriter::write_color(TGIS_Color color, const QString& text) {
    line(" 62");
    // A DXF_COLOR value other than empty or "0" is written as it stands in place of the matched
    // index.
    if (!text.isEmpty() && text != QLatin1String("0")) {
        value(text);
        return;
    }
    int index = 0;
    for (int i = 0; i < 256; ++i) {
        const TGIS_Color& c = GIS_DXF_COLOR[i];
        // The first palette entry whose R, G and B each differ by less than 10 wins: differences
        // 9, 3 and 0 match, 10 in any channel does not.
        if (std::abs(int(c.R()) - int(color.R())) < 10 && std::abs(int(c.G()) - int(color.G())) < 10 &&
            std::abs(int(c.B()) - int(color.B())) < 10) {
            index = i;
            break;
        }
    }
    // When no palette entry is close enough, index 0 is written.
    number(index);
}

void TGIS_DxfWriter::write_ade() {
    const TGIS_LayerVector* src = shape_->Layer();
    // A source without fields writes no extended data at all, not even an empty "ADE" block.
    if (!src || src->Fields() == 0)
        return;
    line("1001");
    line("ADE");
    line("1002");
    line("{");
    line("1011");
    line("0");
    line("1021");
    line("0");
    line("1031");
    line("0");
    // The field list is rebuilt only when the source layer pointer changes, so consecutive shapes
    // of one layer reuse it.
    if (src != adeLayer_) {
        // The fields written and their export names, once per source layer.
        adeLayer_ = src;
        adeFields_.clear();
        for (int i = 0; i < src->Fields(); ++i) {
            const TGIS_FieldInfo& f = src->FieldInfo(i);
            if (f.Deleted)
                continue;
            const int own = layer_.FindField(f.Name);
            // The export name is this layer's NewName for a field of the same name, else the
            // source field's NewName, else its Name.
            const QString name = own >= 0 && !layer_.FieldInfo(own).NewName.isEmpty()
                                     ? layer_.FieldInfo(own).NewName
                                 : f.NewName.isEmpty() ? f.Name
                                                       : f.NewName;
            // Fields named "DXF_..." are left out; DXF_COLOR and DXF_LABEL are read by fieldText
            // instead.
            if (name.startsWith(QLatin1String("DXF_"), Qt::CaseInsensitive))
                continue;
            AdeField a{i, name + QLatin1Char('='), {}};
            QByteArray plain(a.prefix.size(), Qt::Uninitialized);
            // plainPrefix stays empty for a prefix with non-ASCII characters, which sends every
            // value of that field through value().
            if (copyPlain(a.prefix, plain.data()))
                a.plainPrefix = plain;
            adeFields_.push_back(std::move(a));
        }
    }
    for (const AdeField& f : adeFields_) {
        const TGIS_Variant v = shape_->fieldValue(f.index);
        line("1000");
        // The fast path writes the line itself; when it declines, value() writes the same
        // "name=value" text encoded.
        if (!f.plainPrefix.isEmpty() && plainAdeValue(f.plainPrefix, v))
            continue;
        // A null or unassigned field writes only "name=" with nothing after it.
        value(v.isNull() || v.isUnassigned() ? f.prefix : f.prefix + v.toString());
    }
    line("1002");
    line("}");
}

bool TGIS_DxfWriter::plainAdeValue(const QByteArray& prefix, const TGIS_Variant& v) {
    const size_t n = size_t(prefix.size());
    char* end = nullptr;
    switch (v.kind()) {
    case TGIS_Variant::Kind::Null:
    case TGIS_Variant::Kind::Unassigned:
        reserve(n + 2);
        end = pos_ + n;
        break;
    case TGIS_Variant::Kind::Integer:
        reserve(n + kNumberRoom + 2);
        // The digits go right after the room left for the prefix; the prefix itself is copied in
        // front of them at the end.
        end = std::to_chars(pos_ + n, end_, v.toInt64()).ptr;
        break;
    case TGIS_Variant::Kind::Float:
        reserve(n + kNumberRoom + 2);
        end = pos_ + n + formatNumber(v.toFloat(), pos_ + n);
        break;
    case TGIS_Variant::Kind::String: {
        const QString text = v.toString();
        // A string too long for the buffer or holding non-ASCII characters or line breaks returns
        // false, and the caller falls back to value().
        if (!reserve(n + size_t(text.size()) + 2))
            return false;
        end = copyPlain(text, pos_ + n);
        if (!end)
            return false;
        break;
    }
    default:
        return false;
    }
    // Copying the prefix last works because every case has already reserved room for prefix, value
    // and line end.
    std::memcpy(pos_, prefix.constData(), n);
    endLine(end);
    return true;
}

TGIS_Point3D TGIS_DxfWriter::anchor(bool custom) const {
    if (custom) {
        const TGIS_Point c = shape_->Centroid();
        return TGIS_Point3D{c.X, c.Y, 0, 0};
    }
    // Without custom the anchor is the shape's first vertex, with its own Z.
    return shape_->GetPoint3D(0, 0);
}

void TGIS_DxfWriter::writeGeometry(TGIS_Shape& shape) {
    // A shape without points writes nothing (no empty polyline, no stray groups).
    if (shape.GetNumPoints() == 0)
        return;
    const TGIS_ShapeType type = shape.ShapeType();
    // Shape types other than these four write nothing.
    if (type != TGIS_ShapeType::Point && type != TGIS_ShapeType::MultiPoint && type != TGIS_ShapeType::Arc &&
        type != TGIS_ShapeType::Polygon)
        return;
    shape_ = &shape;
    // Both cached layer-name flags are cleared so that nothing from the previous shape is reused.
    layerNames_[0].known = layerNames_[1].known = false;

    shape.Lock(TGIS_Lock::Extent);
    struct Unlock {
        TGIS_Shape& s;
        ~Unlock() { s.Unlock(); }
    } unlock{shape};
    vgi::GetShapeData(objekt_);
    vgi::GetShapeData(objekt_, shape, QString(), true);
    const TGIS_ParamsSection& params = shape.Params();
    const int kind = int(objekt_.TypObjektu);
    const QString colorText = fieldText(QStringLiteral("DXF_COLOR"));

    // TypObjektu 2 to 5 select a dedicated writer even for a line or polygon shape; a Point shape
    // of any other kind takes the default branch.
    if (type == TGIS_ShapeType::Point || (kind >= 2 && kind <= 5)) {
        switch (kind) {
        case 2:
            write_text_zeq(false);
            break;
        case 3:
            write_znacka_zeq(false);
            break;
        case 4:
            write_thm_zeq(false);
            break;
        case 5:
            write_circle_zeq();
            break;
        default:
            // A DXF_LABEL value makes the point a text; otherwise a labelled point becomes a POINT
            // entity; an unlabelled one writes nothing.
            if (!fieldText(QStringLiteral("DXF_LABEL")).isEmpty()) {
                write_text(false);
            } else if (!params.Labels.Field.isEmpty()) {
                line("  0");
                line("POINT");
                write_layer(0);
                TGIS_Point3D p = shape.GetPoint3D(0, 0);
                // A Z of 0 is read as missing and replaced by the object's Vyska.
                if (p.Z == 0)
                    p.Z = objekt_.Vyska;
                point(p);
                write_color(params.Marker.Color, colorText);
                if (layer_.FForceExportAde)
                    write_ade();
                return;
            } else {
                // No entity of its own: nothing, so no group attaches to the previous entity.
                return;
            }
        }
        write_layer(0);
        write_color(params.Marker.Color, colorText);
        if (layer_.FForceExportAde)
            write_ade();
        return;
    }

    if (type == TGIS_ShapeType::MultiPoint) {
        // Only the first part of a multipoint is written, one POINT entity per vertex, each with
        // its own layer, colour and extended data.
        for (const TGIS_Point3D& v : shape.Parts().front()) {
            line("  0");
            line("POINT");
            write_layer(0);
            write_color(params.Marker.Color, colorText);
            TGIS_Point3D p = v;
            if (p.Z == 0)
                p.Z = objekt_.Vyska;
            point(p);
            if (layer_.FForceExportAde)
                write_ade();
        }
        return;
    }

    if (type == TGIS_ShapeType::Arc) {
        // One flag for the whole shape: a single vertex whose Z differs from its part's first Z
        // switches the vertex flag for every part.
        const bool zFlag = zVaries(shape);
        for (const auto& part : shape.Parts()) {
            if (part.empty())
                continue;
            // Each non-empty part becomes its own POLYLINE with VERTEX entities and a closing
            // SEQEND; vertex Z is written as stored, without Vyska.
            line("  0");
            line("POLYLINE");
            write_layer(0);
            write_color(params.Line.Color, colorText);
            for (const char* l : {" 66", " 1", " 10", "0", " 20", "0", " 30", "0", " 70", " 0"})
                line(l);
            if (layer_.FForceExportAde)
                write_ade();
            for (const TGIS_Point3D& v : part) {
                line("  0");
                line("VERTEX");
                write_layer(0);
                line(" 70");
                line(zFlag ? "    8" : " 0");
                point(v);
            }
            line("  0");
            line("SEQEND");
        }
        return;
    }

    writeRings();
    const QString label = params.Labels.Field.isEmpty() ? QString() : fieldText(params.Labels.Field);
    if (!label.isEmpty())
        write_text(true);
}

void TGIS_DxfWriter::writeRings() {
    TGIS_Shape& shape = *shape_;
    const TGIS_ParamsSection& params = shape.Params();
    const QString colorText = fieldText(QStringLiteral("DXF_COLOR"));
    // Only on a layer whose row is closed are rings nested and sorted; otherwise depth stays 0 and
    // rings go in part order.
    const bool closedLayer = vgi::layerRowOf(objekt_.Hladina).uzavretost;

    const bool zFlag = zVaries(shape);

    // The rings with points, in part order.
    std::vector<int32_t>& parts = ringParts_;
    parts.clear();
    // Parts without points are dropped here, so indices into depth, order and area count non-empty
    // rings only.
    for (int32_t p = 0; p < shape.GetNumParts(); ++p)
        if (shape.GetPartSize(p) > 0)
            parts.push_back(p);
    const size_t n = parts.size();

    auto& polys = layer_.shpSpolygon;
    auto& depth = layer_.shpSvnorenie;
    auto& order = layer_.shpSporadie;
    // The work arrays live on the layer and are reused from shape to shape; they grow and never
    // shrink, and always hold at least one entry.
    if (depth.size() < std::max<size_t>(n, 1)) {
        depth.resize(n + 1, 0);
        order.resize(n + 1, 0);
    }
    std::vector<double>& area = ringAreas_;
    area.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        depth[i] = 0;
        order[i] = int32_t(i);
    }
    if (n >= 2) {
        // Ring shapes are created once in the helper layer and reused; Reset clears each before
        // its points are copied in.
        while (polys.size() < n)
            polys.push_back(layer_.shpSLayer->CreateShape(TGIS_ShapeType::Polygon, TGIS_DimensionType::XYZ));
        for (size_t i = 0; i < n; ++i) {
            TGIS_Shape* ring = polys[i];
            ring->Reset();
            ring->AddPart();
            for (const TGIS_Point3D& v : shape.Parts()[size_t(parts[i])])
                ring->AddPoint(TGIS_Point{v.X, v.Y});
            // A single ring skips all of this and keeps depth 0 and area 0.
            area[i] = ring->Area2();
        }
        if (closedLayer) {
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j) {
                    // Every ordered pair is tested, which is quadratic in the ring count; the
                    // extent test avoids most intersections.
                    if (i == j || !mayLieIn(polys[i]->Extent(), polys[j]->Extent(), area[i]))
                        continue;
                    const auto common = TGIS_Topology::Intersection(*polys[j], *polys[i]);
                    // Depth counts the rings that contain ring i. Example: outer square of area
                    // 100, a hole of area 4 inside it, an island of area 1 inside the hole: depths
                    // 0, 1 and 2.
                    if (common && std::fabs(common->Area2() - area[i]) < kInsideTolerance)
                        ++depth[i];
                }
            // Even depths (outer rings, islands) before odd (holes); smaller depth first; larger
            // area first; otherwise part order.
            std::stable_sort(order.begin(), order.begin() + std::ptrdiff_t(n), [&](int32_t a, int32_t b) {
                const int pa = depth[size_t(a)] % 2, pb = depth[size_t(b)] % 2;
                if (pa != pb)
                    return pa < pb;
                if (depth[size_t(a)] != depth[size_t(b)])
                    return depth[size_t(a)] < depth[size_t(b)];
                return area[size_t(a)] > area[size_t(b)];
            });
        }
    }

    for (size_t k = 0; k < n; ++k) {
        const size_t r = size_t(order[k]);
        const bool odd = depth[r] % 2 == 1;
        line("  0");
        line("POLYLINE");
        // Odd-depth rings (holes) go to the second layer name on a closed layer; when not closed,
        // depth is 0 and every ring takes the first.
        write_layer(closedLayer && odd ? 1 : 0);
        write_color(params.Area.OutlineColor, colorText);
        for (const char* l : {" 66", " 1", " 10", "0", " 20", "0", " 30", "0", " 70", " 1"})
            line(l);
        if (layer_.FForceExportAde)
            write_ade();
        // Vertices come from the shape's own part, so the copied ring shapes only decide the
        // order.
        for (const TGIS_Point3D& v : shape.Parts()[size_t(parts[r])]) {
            line("  0");
            line("VERTEX");
            write_layer(odd ? 1 : 0);
            line(" 70");
            line(zFlag ? "    9" : " 1");
            TGIS_Point3D p = v;
            if (p.Z == 0)
                p.Z = objekt_.Vyska;
            point(p);
        }
        line("  0");
        line("SEQEND");
    }
}

void TGIS_LayerDXF::ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                  const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                  bool _truncated) {
    if (!_layer)
        return;
    // The target must be a path in an existing folder.
    const QFileInfo target(FPath);
    // An empty path, a folder, or a path whose parent folder does not exist is refused before any
    // output is opened.
    if (FPath.isEmpty() || target.isDir() || !QFileInfo(target.absolutePath()).isDir())
        throw EGIS_Exception(GIS_RS_ERR_LAYERSAVERROR, FPath);
    if (FPresnost > kMaxPresnost)
        (void)roundingScale(FPresnost); // raises before anything is written
    // Saving a layer into itself skips ImportStructure and, after the commit, the read-back.
    const bool self = _layer == this;
    const TGIS_BusySave busy(*_layer, Name);

    if (!self)
        ImportStructure(*_layer);
    PrepareExportFieldNames(32);
    ImportReport = {};

    const TGIS_Extent ext = GisCommonExtent(_layer->Extent(), _extent);

    // The file is written in the layer's code page; a UTF-8 layer names the system's code page in
    // the header.
    const int fileCodePage = CodePage();
    // A UTF-8 file names the system code page instead, since codePageName has no name for UTF-8.
    const int namedCodePage = fileCodePage == 65001 ? GisSystemCodePage() : fileCodePage;
    const QString cpName = codePageName(namedCodePage);

    TKmlOutputFile out(FPath);
    out.open();
    TGIS_DxfWriter w(*this, *out.device(), fileCodePage);

    for (const char* l : {"  0", "SECTION", "  2", "HEADER"})
        w.line(l);
    if (!cpName.isEmpty()) {
        w.line("  9");
        w.line("$DWGCODEPAGE");
        w.line("  3");
        w.value(cpName);
    }
    // The extents in the source's own coordinates (no conversion, no negation).
    const auto extent = [&w](const char* name, double x, double y) {
        w.line("  9");
        w.line(name);
        w.line(" 10");
        w.number(x);
        w.line(" 20");
        w.number(y);
    };
    extent("$EXTMIN", ext.XMin, ext.YMin);
    extent("$EXTMAX", ext.XMax, ext.YMax);
    w.line("  0");
    w.line("ENDSEC");
    static const char* const kTables[] = {
        "  0", "SECTION",      "   2", "TABLES", "  0", "TABLE",  "   2", "APPID",    " 70", "     1",
        "  0", "APPID",        "  2",  "ADE",    " 70", "    64", "  0",  "ENDTAB",   "  0", "TABLE",
        "  2", "STYLE",        " 70",  "     2", "  0", "STYLE",  "  2",  "STANDARD", " 70", "     0",
        " 40", "0.0",          " 41",  "1.0",    " 50", "0.0",    " 71",  "     0",   " 42", "2.5",
        "  3", "txt",          "  4",  "",       "  0", "STYLE",  "  2",  "",         " 70", "     1",
        " 40", "0.0",          " 41",  "1.0",    " 50", "18.0",   " 71",  "     0",   " 42", "3.0",
        "  3", "Register.shx", "  4",  "",       "  0", "ENDTAB", "  0",  "TABLE",    "  2", "VIEW",
        " 70", "     0",       "  0",  "ENDTAB", "  0", "TABLE",  "  2",  "UCS",      " 70", "     0",
        "  0", "ENDTAB"};
    for (const char* l : kTables)
        w.line(l);

    // Ring helpers from an earlier export are dropped and a fresh helper layer is made before any
    // entity is written.
    shpSpolygon.clear();
    shpSporadie.clear();
    shpSvnorenie.clear();
    shpSLayer = std::make_unique<TGIS_LayerVector>();

    static const char* const kStyle[] = {
        "  0", "TABLE", "  2", "STYLE", "  5", "22",  "  0", "STYLE", "  5", "2",   "  2", "STANDARD", " 70",
        "0",   " 40",   "0",   " 41",   "1",   " 50", "0",   " 71",   "0",   " 42", "2.5", "  3"};
    for (const char* l : kStyle)
        w.line(l);
    const QString font = Params.Labels.Font.Name;
    // The second STYLE table names the label font, "arial" when none is set, with ".ttf" added.
    w.value((font.isEmpty() ? QStringLiteral("arial") : font) + QStringLiteral(".ttf"));
    for (const char* l : {"  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"})
        w.line(l);

    const ExportItems items = exportItems(*_layer, _extent, _type, _scope, _shape, _de9im, _truncated);
    const int32_t lastUid = _layer->GetLastUid();
    int64_t count = 0;
    for (const auto& it : items) {
        w.writeGeometry(*it.second.shape);
        ++ImportReport.Imported;
        // count is 0 at the first check and is raised after it, so events come after the 2nd,
        // 5002nd, 10002nd item and so on.
        if (count % kBusyEvery == 1 && RaiseBusyEvent(this, it.first->Uid(), lastUid)) {
            ImportReport.Stopped = true;
            // Returning here skips the commit; ImportReport.Imported already counts every written
            // shape.
            return; // the output removes its temporary file; the target stays as it was
        }
        ++count;
    }
    for (const char* l : {"  0", "ENDSEC", "  0", "EOF"})
        w.line(l);
    // The last bytes must reach the device before the commit step and the commit.
    w.flush();
    // The last moment to stop: after the commit the new file is what the target holds.
    GisCommitStep("written", FPath);
    if (RaiseBusyEvent(this, -1, -1)) {
        ImportReport.Stopped = true;
        return;
    }
    // Only after the commit does the report mark the file as written and the layer as unmodified.
    out.commit();
    ImportReport.Written = true;
    FIsModified = false;

    if (!self && !opened_) {
        // The layer now stands for the written file, read when it is used.
        readBackLater([this] {
            QFile file(FPath);
            if (!file.open(QIODevice::ReadOnly))
                throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
            readDxf(file.readAll());
        });
    }
}

void TGIS_LayerDXF::SaveData() {
    // Saving exports the layer into itself with the whole-world extent, every shape type and no
    // scope, shape or DE-9IM filter.
    ImportLayerEx(this, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), nullptr, QString(), false);
}
