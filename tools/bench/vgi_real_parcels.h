#pragma once
// The benchmarks' second kind of data: parcels as cadastral files hold them. Where the first kind
// (vgi_bench_common.h) is the kit's best case (10 m squares, integer coordinates, one free
// attribute, pure ASCII), these parcels have 6 to 16 vertices with centimetre coordinates, every
// seventh a hole, two to four free attributes of which two only some parcels carry, Slovak
// diacritics on a few per cent of the lines (code page 1250, as the reader takes a file by
// default), and every tenth parcel is followed by a line of 10 to 20 vertices with a symbol.
//
// The anchor's CSV (WKT and every column) is written from what our reader makes of the file, so
// GDAL reads the same shapes with the same columns whatever the reader fills.
#include "platform/core/code_page.h"
#include "tools/bench/vgi_bench_common.h"

#include <charconv>
#include <cmath>
#include <random>

// Which kinds of data a run measures: "--data grid", "--data real" or both (the default).
struct BenchDataKinds {
    bool grid = true, real = true;
};

inline BenchDataKinds dataKindsOption(int argc, char** argv) {
    BenchDataKinds k;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--data") == 0) {
            k.grid = std::strcmp(argv[i + 1], "real") != 0;
            k.real = std::strcmp(argv[i + 1], "grid") != 0;
        }
    return k;
}

namespace realparcels {

// Centimetres as the VGI file writes metres: "400012.07".
inline void appendMetres(QByteArray& out, long long cm) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%lld.%02lld", cm / 100, cm % 100);
    out.append(buf, n);
}

inline void appendNumber(QByteArray& out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(r.ptr - buf));
}

// A star-shaped ring of n vertices around (cx, cy), radius between r0 and r1 centimetres, in
// counter-clockwise order, its first point not repeated.
inline std::vector<std::pair<long long, long long>> ring(std::mt19937& rng, long long cx, long long cy, int n,
                                                         int r0, int r1) {
    std::uniform_int_distribution<int> radius(r0, r1);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<std::pair<long long, long long>> pts;
    for (int k = 0; k < n; ++k) {
        const double a = (k + 0.5 + jitter(rng)) * 2 * M_PI / n;
        const int r = radius(rng);
        pts.emplace_back(cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a)));
    }
    return pts;
}

// Attribute values and texts: the accented ones are what makes a line hold bytes above 127.
inline const char* const kRemarks[] = {"záhrada pri potoku",
                                       "orná pôda",
                                       "ostatná plocha pri ceste",
                                       "zastavaná plocha a nádvorie",
                                       "trvalý trávny porast",
                                       "vinica",
                                       "les",
                                       "lúka"};
inline const char* const kStreams[] = {"Šúrovec", "potok Čierna voda", "Malý Dunaj", "kanál", "Žitava"};
inline const char* const kPlaces[] = {"Horná Ves", "pri kaplnke", "Dolné lúky", "Široké", "Stará hora"};

} // namespace realparcels

// Writes `parcels` parcels of this kind as a VGI file in dir (its csv is empty until
// writeLayerCsv), with the number of shapes our reader should make of them.
inline VgiParcels writeRealVgiParcels(const QString& dir, int parcels) {
    using namespace realparcels;
    VgiParcels g;
    g.vgi = dir + QStringLiteral("/real_%1.vgi").arg(parcels);
    g.csv = dir + QStringLiteral("/real_%1.csv").arg(parcels);
    std::mt19937 rng(42);
    const auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    zeq::CodePageEncoder cp1250(1250);
    qsizetype lost = 0;
    const auto encoded = [&](const char* utf8) { return cp1250.encode(QString::fromUtf8(utf8), lost); };
    const int columns = 500;
    const long long x0 = 40000000, y0 = 120000000; // centimetres
    const long long x1 = x0 + columns * 2000, y1 = y0 + ((parcels + columns - 1) / columns + 1) * 2000;
    QByteArray v;
    v += "&V KU000001 YX cm 622500 1109000 4\r\n&R ";
    appendMetres(v, x0);
    v += ' ';
    appendMetres(v, y0);
    v += ' ';
    appendMetres(v, x1);
    v += ' ';
    appendMetres(v, y1);
    v += " 1000\r\n";
    const auto point = [&](const char* head, long long x, long long y) {
        v += head;
        appendMetres(v, x);
        v += ' ';
        appendMetres(v, y);
    };
    int object = 0;
    for (int i = 0; i < parcels; ++i) {
        // Centre of the parcel's 20 m cell, a few centimetres off.
        const long long cx = x0 + (i % columns) * 2000 + 1000 + static_cast<long long>(rng() % 37);
        const long long cy = y0 + (i / columns) * 2000 + 1000 + static_cast<long long>(rng() % 41);
        const int vertices = 6 + int(rng() % 11);
        const auto outer = ring(rng, cx, cy, vertices, 700, 950);
        const int number = i + 1, sub = chance(35) ? 1 + int(rng() % 12) : 0;
        const QByteArray parcis = QByteArray::number(number) + (sub ? "/" + QByteArray::number(sub) : "");
        v += "&O KLADPAR " + QByteArray::number(++object) + "\r\n";
        v += "&A PARCIS=" + parcis + "\r\n";
        v += "&A DRUH=" + QByteArray::number(2 + int(rng() % 12)) + "\r\n";
        if (chance(70))
            v += "&A LV=" + QByteArray::number(1 + int(rng() % 4000)) + "\r\n";
        if (chance(40))
            v += "&A POZN=\"" + encoded(kRemarks[rng() % std::size(kRemarks)]) + "\"\r\n";
        point("&L P ", outer[0].first, outer[0].second);
        v += "\r\n";
        point("L ", outer[1].first, outer[1].second);
        v += "\r\n";
        if (i % 7 == 0) {
            // The hole drawn from the boundary's second vertex, which the next part starts again.
            const auto hole = ring(rng, cx, cy, 5 + int(rng() % 3), 150, 250);
            for (size_t k = 0; k <= hole.size(); ++k) {
                point(k ? "L " : "NL ", hole[k % hole.size()].first, hole[k % hole.size()].second);
                v += "\r\n";
            }
            point("NL ", outer[1].first, outer[1].second);
            v += "\r\n";
        }
        for (size_t k = 2; k <= outer.size(); ++k) {
            point("L ", outer[k % outer.size()].first, outer[k % outer.size()].second);
            v += "\r\n";
        }
        point("&T ", cx, cy);
        v += " '" + (chance(20) ? encoded(kPlaces[rng() % std::size(kPlaces)]) : parcis) +
             "' D=5 F=1 H=1.6\r\n";
        g.shapes += 2; // the parcel and its text
        if (i % 10 == 0) {
            v += "&O LINIE " + QByteArray::number(++object) + "\r\n";
            if (chance(40))
                v += "&A NAZOV=\"" + encoded(kStreams[rng() % std::size(kStreams)]) + "\"\r\n";
            const int n = 10 + int(rng() % 11);
            long long x = cx - 900, y = cy + 950;
            point("&L P ", x, y);
            v += " S=12\r\n";
            for (int k = 1; k < n; ++k) {
                x += 80 + static_cast<long long>(rng() % 120);
                y += static_cast<long long>(rng() % 61) - 30;
                point("L ", x, y);
                v += "\r\n";
            }
            g.shapes += 2; // the line and its symbol
        }
    }
    v += "&K\r\n";
    QFile f(g.vgi);
    if (!f.open(QIODevice::WriteOnly) || f.write(v) != v.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(g.vgi));
    g.bytes = v.size();
    return g;
}

// Lines of a file and those holding a byte above 127.
inline std::pair<long, long> accentedLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray all = f.readAll();
    long lines = 0, accented = 0;
    bool high = false;
    for (const char c : all) {
        if (c == '\n') {
            ++lines;
            accented += high;
            high = false;
        } else if (uint8_t(c) > 127) {
            high = true;
        }
    }
    return {lines, accented};
}

// The layer's shapes as CSV with WKT (and its .csvt): every saved field in the layer's order with
// its kind, as GDAL then reads them. Returns the number of shapes written.
inline long writeLayerCsv(const TGIS_LayerVector& layer, const QString& csvPath) {
    using realparcels::appendNumber;
    std::vector<int> fields;
    QByteArray head = "WKT", types = "WKT";
    for (int i = 0; i < layer.Fields(); ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        if (f.Deleted || !f.Saved || f.Temporary || f.Binary)
            continue;
        fields.push_back(i);
        head += ',' + f.NewName.toUtf8();
        switch (f.FieldType) {
        case TGIS_FieldType::String:
            types += ",String";
            break;
        case TGIS_FieldType::Number:
            types += f.Decimal == 0 ? ",Integer64" : ",Real";
            break;
        case TGIS_FieldType::Float:
            types += ",Real";
            break;
        case TGIS_FieldType::Boolean:
            types += ",Integer(Boolean)";
            break;
        case TGIS_FieldType::Date:
            types += ",Date";
            break;
        }
    }
    QByteArray c = head + '\n';
    long written = 0;
    for (int32_t uid = 1; uid <= layer.GetLastUid(); ++uid) {
        const TGIS_Shape* s = layer.GetShape(uid);
        if (!s || s->IsDeleted())
            continue;
        const auto& parts = s->Parts();
        const auto coords = [&](const auto& part) {
            c += '(';
            bool first = true;
            for (const auto& p : part) {
                if (!std::exchange(first, false))
                    c += ',';
                appendNumber(c, p.X);
                c += ' ';
                appendNumber(c, p.Y);
            }
            c += ')';
        };
        c += '"';
        switch (s->ShapeType()) {
        case TGIS_ShapeType::Point:
            c += "POINT";
            coords(parts.front());
            break;
        case TGIS_ShapeType::Arc:
            c += parts.size() > 1 ? "MULTILINESTRING(" : "LINESTRING";
            for (size_t k = 0; k < parts.size(); ++k) {
                if (k)
                    c += ',';
                coords(parts[k]);
            }
            c += parts.size() > 1 ? ")" : "";
            break;
        default:
            c += s->ShapeType() == TGIS_ShapeType::Polygon ? "POLYGON(" : "MULTIPOINT(";
            for (size_t k = 0; k < parts.size(); ++k) {
                if (k)
                    c += ',';
                coords(parts[k]);
            }
            c += ')';
            break;
        }
        c += '"';
        for (const int i : fields) {
            c += ',';
            const TGIS_Variant value = s->fieldValue(i);
            if (value.isNull() || value.isUnassigned())
                continue;
            switch (value.kind()) {
            case TGIS_Variant::Kind::Boolean:
                c += value.toBool() ? '1' : '0';
                break;
            case TGIS_Variant::Kind::Float:
                appendNumber(c, value.toFloat());
                break;
            case TGIS_Variant::Kind::String:
                c += '"' + value.toString().toUtf8().replace('"', "\"\"") + '"';
                break;
            default:
                c += value.toString().toUtf8();
                break;
            }
        }
        c += '\n';
        ++written;
    }
    const QString csvtPath = csvPath.chopped(4) + QStringLiteral(".csvt");
    for (const auto& [path, data] : {std::pair{csvPath, c}, std::pair{csvtPath, types + '\n'}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    return written;
}

// The generated parcels of the second kind with their anchor CSV, read through our reader (the
// modules must be started).
inline VgiParcels writeRealParcels(const QString& dir, int parcels) {
    VgiParcels g = writeRealVgiParcels(dir, parcels);
    TGIS_LayerVGI layer;
    layer.setPath(g.vgi);
    layer.Open();
    writeLayerCsv(layer, g.csv);
    return g;
}

// The parcels of the kind asked for.
inline VgiParcels writeParcelsOfKind(bool real, const QString& dir, int parcels) {
    return real ? writeRealParcels(dir, parcels) : writeVgiParcels(dir, parcels);
}

inline const char* kindName(bool real) {
    return real ? "real" : "grid";
}
