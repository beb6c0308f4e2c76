// The DXF export: group lines of the header, geometry, rings, colours and extended data, the
// cadastral layer names, texts, symbols and circles, failures that keep the old file, and the
// written files read by GDAL, ezdxf and our own reader.
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_dxf_writer.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "platform/core/format_settings.h"
#include "tests/giskit/giskit_test_util.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_parcel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

bool haveTool(const QString& program) {
    // findExecutable searches PATH; an empty result means the tool is absent.
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // An unreadable file yields an empty array, so the checks that follow fail instead of the test
    // stopping here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString md5(const QString& path) {
    // md5sum prints the digest, a space and the path, and section keeps the digest alone.
    // Comparing digests tells whether a file's bytes changed.
    return runProcess(QStringLiteral("md5sum"), {path}).out.section(QLatin1Char(' '), 0, 0);
}

// Layer numbers of the test registry.
enum : int32_t {
    // These numbers also serve as indexes into VKMDataDef, which fillLayers fills.
    kKladpar = 1,
    kLinie = 2,
    kCenova = 3,
    kProjP = 4,
    kProjC = 5,
    kMerZmeny = 6,
    kOmerne = 7,
    kSpm = 8,
    kPlain = 9,
};

struct Row {
    int32_t number;
    const char* name;
    bool closed;
    double vgiH;
    const char* operat;
};

void fillLayers() {
    // Each row gives a layer's number, name, closedness, vgiH and OperatZEQ. Closedness decides
    // whether inner rings get a hole layer, as RingOrderByDepthAndArea expects.
    static const Row rows[] = {
        {kKladpar, "KLADPAR", true, 2.5, "KN"}, {kLinie, "LINIE", false, 0, "LI"},
        {kCenova, "CENOVAMAPA", true, 0, "CM"}, {kProjP, "KLADPROJP", false, 1.5, "PP"},
        {kProjC, "KLADPROJC", false, 3, "PC"},  {kMerZmeny, "KLADMERZMENY", false, 1, "MZ"},
        {kOmerne, "OMERNE", false, 1, "OM"},    {kSpm, "SPM", true, 0, "SP"},
        {kPlain, "POLOHOPIS", false, 0, "PO"},
    };
    auto& reg = vgi::gisFileVgiLayers();
    reg.clear();
    // The registry is resized to 10 so that the numbers 1 to 9 index directly. Slot 0 stays empty,
    // and VKMDataDef_Size counts the nine filled rows.
    reg.VKMDataDef.resize(10);
    for (const Row& r : rows) {
        vgi::TVKMpopis& row = reg.VKMDataDef[size_t(r.number)];
        row.Hladina = r.number;
        row.Nazov = QLatin1String(r.name);
        row.OperatZEQ = QLatin1String(r.operat);
        row.uzavretost = r.closed;
        row.vgiH = r.vgiH;
    }
    reg.VKMDataDef_Size = 9;
    // The getLayer members point the export at the special layers by number.
    reg.getLayerKLADPAR = kKladpar;
    reg.getLayerLINIE = kLinie;
    reg.getLayerCENOVAMAPA = kCenova;
    reg.getLayerKLADPROJP = kProjP;
    reg.getLayerKLADPROJC = kProjC;
    reg.getLayerKLADMERZMENY = kMerZmeny;
    reg.getLayerOMERNE = kOmerne;
    reg.getLayerSPM = kSpm;
    reg.getLayerPOLOHOPIS = kPlain;
}

// The P_ values of a shape (and any other fields by name).
void setValues(TGIS_Shape* s, std::initializer_list<std::pair<const char*, TGIS_Variant>> values) {
    for (const auto& v : values)
        s->SetField(QLatin1String(v.first), v.second);
}

TGIS_Shape* addShape3D(TGIS_LayerVector& layer, TGIS_ShapeType type,
                       std::initializer_list<std::initializer_list<TGIS_Point3D>> parts) {
    // Each inner list becomes one part, with its points added in order between Lock and Unlock.
    TGIS_Shape* s = layer.CreateShape(type);
    s->Lock(TGIS_Lock::Projection);
    for (const auto& part : parts) {
        s->AddPart();
        for (const auto& p : part)
            s->AddPoint3D(p);
    }
    s->Unlock();
    return s;
}

// The value lines after every occurrence of a group code line.
QStringList DxfExportValues(const QStringList& lines, const QString& code) {
    // Lines are taken as code/value pairs from index 0, so a value that looks like a code is never
    // matched as one. With {" 10", "5", " 20", "6"} and " 20", the result is {"6"}. The list must
    // start at a code line, as entities() leaves it.
    QStringList out;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == code)
            out << lines[i + 1];
    return out;
}

class DxfExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry and the system code page are process-wide. Both are set up for each test
        // and restored in TearDown, so the cases do not leak into each other.
        fillLayers();
        savedCodePage_ = zeq::formatSettings().systemCodePage;
        zeq::formatSettings().systemCodePage = 1250;
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        vgi::gisFileVgiLayers().clear();
        zeq::formatSettings().systemCodePage = savedCodePage_;
    }

    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    // Exports src into a new DXF file and returns its lines.
    QStringList exportLines(TGIS_LayerVector& src, const std::function<void(TGIS_LayerDXF&)>& options = {},
                            const char* name = "out.dxf", TGIS_ShapeType type = TGIS_ShapeType::Unknown) {
        // The layer's code page is set to 1250 before options run, so a case may override it. The
        // file is split on CRLF, so the list ends with an empty element after the last line break.
        TGIS_LayerDXF dxf;
        dxf.setPath(path(name));
        dxf.setCodePage(1250);
        if (options)
            options(dxf);
        dxf.ImportLayerEx(&src, GisWholeWorld(), type, QString(), nullptr, QString(), false);
        lastPath_ = dxf.Path();
        return QString::fromLatin1(readAll(lastPath_)).split(QStringLiteral("\r\n"));
    }

    // The lines after "ENTITIES" up to the final "ENDSEC".
    static QStringList entities(const QStringList& lines) {
        const qsizetype from = lines.indexOf(QStringLiteral("ENTITIES"));
        const qsizetype to = lines.lastIndexOf(QStringLiteral("ENDSEC"));
        EXPECT_GE(from, 0);
        return from < 0 || to < from ? QStringList() : lines.mid(from + 1, to - from - 2);
    }

    // The value lines after every occurrence of a group code line.
    static QStringList valuesOf(const QStringList& lines, const QString& code) {
        return DxfExportValues(lines, code);
    }

    QTemporaryDir dir_;
    QString lastPath_;
    int savedCodePage_ = 0;
};

// A point that writes a POINT entity: its layer labels by P_TEXT.
TGIS_Shape* labelledPoint(TGIS_LayerVector& src, double x, double y, double z = 0) {
    // Setting the layer's label field is what makes the export write the point. Points of no kind
    // and without a label are skipped, as HeaderAndTablesByCodePage and
    // PointHeightAndSkippedShapes show.
    src.Params.Labels.Field = QStringLiteral("P_TEXT");
    TGIS_Shape* s = addShape3D(src, TGIS_ShapeType::Point, {{TGIS_Point3D{x, y, z, 0}}});
    setValues(s, {{"P_HLADINA", kPlain}, {"P_TEXT", "b"}});
    return s;
}

TEST_F(DxfExport, HeaderAndTablesByCodePage) {
    struct Case {
        int layerCodePage;
        const char* named; // "" for no $DWGCODEPAGE
    } const cases[] = {{1250, "ANSI_1250"}, {65001, "ANSI_1250"}, {437, ""}, {1257, "ANSI_1257"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerCodePage);
        TGIS_LayerVector src;
        addShape(src, TGIS_ShapeType::Point, {{{10.5, 20}}});
        addShape(src, TGIS_ShapeType::Point, {{{30, 40.25}}});
        const QStringList lines = exportLines(src, [&](TGIS_LayerDXF& d) { d.setCodePage(c.layerCodePage); });
        QStringList expected{"  0", "SECTION", "  2", "HEADER"};
        if (*c.named)
            expected << "  9"
                     << "$DWGCODEPAGE"
                     << "  3" << c.named;
        // The extents are the points' coordinates unchanged, 10.5,20 to 30,40.25, while entity
        // coordinates come out negated.
        expected << "  9"
                 << "$EXTMIN"
                 << " 10"
                 << "10.5"
                 << " 20"
                 << "20"
                 << "  9"
                 << "$EXTMAX"
                 << " 10"
                 << "30"
                 << " 20"
                 << "40.25"
                 << "  0"
                 << "ENDSEC";
        // The TABLES section's code line is "   2" with three spaces, unlike the other "  2"
        // lines. The list pins the bytes as written.
        expected << "  0"
                 << "SECTION"
                 << "   2"
                 << "TABLES"
                 << "  0"
                 << "TABLE"
                 << "   2"
                 << "APPID"
                 << " 70"
                 << "     1"
                 << "  0"
                 << "APPID"
                 << "  2"
                 << "ADE"
                 << " 70"
                 << "    64"
                 << "  0"
                 << "ENDTAB";
        expected << "  0"
                 << "TABLE"
                 << "  2"
                 << "STYLE"
                 << " 70"
                 << "     2"
                 << "  0"
                 << "STYLE"
                 << "  2"
                 << "STANDARD"
                 << " 70"
                 << "     0"
                 << " 40"
                 << "0.0"
                 << " 41"
                 << "1.0"
                 << " 50"
                 << "0.0"
                 << " 71"
                 << "     0"
                 << " 42"
                 << "2.5"
                 << "  3"
                 << "txt"
                 << "  4"
                 << ""
                 << "  0"
                 << "STYLE"
                 << "  2"
                 << ""
                 << " 70"
                 << "     1"
                 << " 40"
                 << "0.0"
                 << " 41"
                 << "1.0"
                 << " 50"
                 << "18.0"
                 << " 71"
                 << "     0"
                 << " 42"
                 << "3.0"
                 << "  3"
                 << "Register.shx"
                 << "  4"
                 << ""
                 << "  0"
                 << "ENDTAB";
        expected << "  0"
                 << "TABLE"
                 << "  2"
                 << "VIEW"
                 << " 70"
                 << "     0"
                 << "  0"
                 << "ENDTAB"
                 << "  0"
                 << "TABLE"
                 << "  2"
                 << "UCS"
                 << " 70"
                 << "     0"
                 << "  0"
                 << "ENDTAB";
        // A second STYLE table follows, with handles (group 5) and unpadded numbers.
        expected << "  0"
                 << "TABLE"
                 << "  2"
                 << "STYLE"
                 << "  5"
                 << "22"
                 << "  0"
                 << "STYLE"
                 << "  5"
                 << "2"
                 << "  2"
                 << "STANDARD"
                 << " 70"
                 << "0"
                 << " 40"
                 << "0"
                 << " 41"
                 << "1"
                 << " 50"
                 << "0"
                 << " 71"
                 << "0"
                 << " 42"
                 << "2.5"
                 << "  3"
                 << "arial.ttf"
                 << "  0"
                 << "ENDTAB"
                 << "  0"
                 << "ENDSEC"
                 << "  0"
                 << "SECTION"
                 << "  2"
                 << "ENTITIES";
        // Only the prefix is compared here; the rest of the file is checked on the next line.
        EXPECT_EQ(lines.mid(0, expected.size()), expected);
        // Points without kind and label write nothing; the file ends with the trailer.
        EXPECT_EQ(lines.mid(expected.size()), (QStringList{"  0", "ENDSEC", "  0", "EOF", ""}));
    }
}

TEST_F(DxfExport, Utf8LayerWritesUtf8UnderSystemName) {
    TGIS_LayerVector src;
    TGIS_Shape* s = labelledPoint(src, 1, 2);
    src.AddField(QStringLiteral("DXF_LABEL"), TGIS_FieldType::String, 20, 0);
    s->SetField(QStringLiteral("DXF_LABEL"), TGIS_Variant(QStringLiteral("čš")));
    struct Case {
        int cp;
        QByteArray bytes;
    } const cases[] = {{65001, "\xc4\x8d\xc5\xa1"}, {1250, "\xe8\x9a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        exportLines(src, [&](TGIS_LayerDXF& d) { d.setCodePage(c.cp); });
        // The leading "\r\n1\r\n" anchors the search on group code 1.
        EXPECT_TRUE(readAll(lastPath_).contains("\r\n1\r\n" + c.bytes + "\r\n"));
    }
}

TEST_F(DxfExport, RoundingAndNegation) {
    struct Case {
        int presnost;
        // Coordinates come out negated, whatever their sign, and rounded to presnost decimals,
        // while -1 keeps the full value. Ties go to even: 0.125 becomes 0.12 and 2.5 becomes 2,
        // but 3.5 becomes 4. A zero prints as "0" with no minus sign.
        double x, y;
        const char *wx, *wy;
    } const cases[] = {
        {2, -345678.126, -1234567.994, "-345678.13", "-1234567.99"},
        {2, 345678.126, 1234567.994, "-345678.13", "-1234567.99"},
        {-1, -345678.126, -1234567.994, "-345678.126", "-1234567.994"},
        {2, 0.125, 0.135, "-0.12", "-0.14"}, // half to even (0.135 is stored a little above)
        {0, 2.5, 3.5, "-2", "-4"},
        {2, 0, 0, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wx);
        TGIS_LayerVector src;
        labelledPoint(src, c.x, c.y);
        const QStringList e =
            entities(exportLines(src, [&](TGIS_LayerDXF& d) { d.setPresnost(c.presnost); }));
        EXPECT_EQ(valuesOf(e, " 10"), QStringList{c.wx});
        EXPECT_EQ(valuesOf(e, " 20"), QStringList{c.wy});
    }
}

// Outer ring 10x10, a hole 2x2 inside it and an island 1x1 inside the hole.
TGIS_Shape* ringedPolygon(TGIS_LayerVector& src, int32_t hladina) {
    // By containment the depths are 0, 1 and 2: the outer ring, the hole in it, and the island in
    // the hole.
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Polygon,
                             {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                              {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}},
                              {{4.5, 4.5}, {5.5, 4.5}, {5.5, 5.5}, {4.5, 5.5}, {4.5, 4.5}}});
    setValues(s, {{"P_HLADINA", hladina}, {"P_CISLO", 123}, {"P_CAST", 4}, {"P_KU", 803}});
    return s;
}

// For each POLYLINE: its layer and its first vertex's X.
QList<std::pair<QString, QString>> polylines(const QStringList& e) {
    QList<std::pair<QString, QString>> out;
    for (qsizetype i = 0; i + 1 < e.size(); i += 2) {
        // Only pairs whose code line is "  0" are checked for POLYLINE, stepping two lines at a
        // time.
        if (e[i] != QLatin1String("  0") || e[i + 1] != QLatin1String("POLYLINE"))
            continue;
        const qsizetype v = e.indexOf(QStringLiteral("VERTEX"), i);
        const qsizetype x = e.indexOf(QStringLiteral(" 10"), v);
        // e[i + 3] is the value of the first code after POLYLINE, which the ring tests read as its
        // layer. The X is the value of the first " 10" after the next VERTEX, so the polyline's
        // own zero point is skipped.
        out.append({e[i + 3], e[x + 1]});
    }
    return out;
}

TEST_F(DxfExport, RingOrderByDepthAndArea) {
    TVastorObjektAtributy o;
    o.Hladina = kKladpar;
    o.Cislo = 123;
    o.Cast = 4;
    o.Kataster = 803;
    // gisLayerName with last argument 0 or 1 gives the plain name and the hole name for the same
    // attributes; the test needs only that they differ.
    const QString plain = vgi::gisLayerName(o, 1, 0);
    const QString hole = vgi::gisLayerName(o, 1, 1);
    ASSERT_NE(plain, hole);
    o.Hladina = kPlain;
    const QString unclosed = vgi::gisLayerName(o, 1, 0);

    TGIS_LayerVector closed;
    ringedPolygon(closed, kKladpar);
    const QStringList e = entities(exportLines(closed));
    using L = QList<std::pair<QString, QString>>;
    // On the closed KLADPAR layer, the outer ring and the island (depths 0 and 2) come first under
    // the plain name. The hole (depth 1) comes last under the hole name, its first X of -4 being
    // the negated 4.
    EXPECT_EQ(polylines(e), (L{{plain, "0"}, {plain, "-4.5"}, {hole, "-4"}}));
    // Every VERTEX of the hole is on the hole's layer too.
    const qsizetype third = e.lastIndexOf(QStringLiteral("POLYLINE"));
    // The slice after the hole's POLYLINE holds its own layer line and those of its five VERTEX
    // entities, six in all.
    EXPECT_EQ(valuesOf(e.mid(third + 1), "  8"), QStringList(6, hole));

    TGIS_LayerVector open;
    ringedPolygon(open, kPlain);
    // On POLOHOPIS, which is not closed, the rings keep their given order and all share one name.
    EXPECT_EQ(polylines(entities(exportLines(open))),
              (L{{unclosed, "0"}, {unclosed, "-4"}, {unclosed, "-4.5"}}));

    // Equal depth: the larger ring first.
    TGIS_LayerVector two;
    TGIS_Shape* s = addShape(two, TGIS_ShapeType::Polygon,
                             {{{20, 0}, {25, 0}, {25, 1}, {20, 1}}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}});
    setValues(s, {{"P_HLADINA", kKladpar}});
    const L rings = polylines(entities(exportLines(two)));
    ASSERT_EQ(rings.size(), 2);
    EXPECT_EQ(rings[0].second, "0");
    EXPECT_EQ(rings[1].second, "-20");
}

// Rings of a closed layer whose extents overlap little, much or not at all: the depth decides
// the order and the hole's layer as the intersection of the rings does.
TEST_F(DxfExport, RingDepthWithOverlappingExtents) {
    using Ring = std::vector<std::pair<double, double>>;
    const auto box = [](double x0, double y0, double x1, double y1) {
        return Ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    };
    // Each case lists the rings in the order they are added. Expected gives, in write order,
    // whether each ring goes under the hole's name and its first negated X. A ring counts as
    // inside only when it lies within the other ring within a tolerance: 0.001 out still counts,
    // 0.01 out does not. Merely overlapping extents, as with the crossing bars or the square in
    // the L's notch, give no hole. Equal areas keep the listed order, as the side-by-side case
    // shows.
    struct Case {
        const char* what;
        std::vector<Ring> rings;
        std::vector<std::pair<bool, const char*>> expected; // hole's layer?, first X
    } const cases[] = {
        {"hole listed first", {box(2, 2, 4, 4), box(0, 0, 10, 10)}, {{false, "0"}, {true, "-2"}}},
        // Out of the outer ring by 0.002 only: inside within the tolerance.
        {"hole out by a sliver", {box(2, 2, 4, 10.001), box(0, 0, 10, 10)}, {{false, "0"}, {true, "-2"}}},
        {"out by more than the tolerance",
         {box(2, 2, 4, 10.01), box(0, 0, 10, 10)},
         {{false, "0"}, {false, "-2"}}},
        {"tiny ring apart", {box(20, 0, 20.05, 0.05), box(0, 0, 10, 10)}, {{false, "0"}, {false, "-20"}}},
        {"crossing bars", {box(0, 0, 10, 2), box(0, 0, 2, 10)}, {{false, "0"}, {false, "0"}}},
        {"side by side", {box(10, 0, 20, 10), box(0, 0, 10, 10)}, {{false, "-10"}, {false, "0"}}},
        {"in the notch of an L",
         {box(7, 7, 9, 9), Ring{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}, {0, 0}}},
         {{false, "0"}, {false, "-7"}}},
        {"island in a hole",
         {box(4.5, 4.5, 5.5, 5.5), box(4, 4, 6, 6), box(0, 0, 10, 10)},
         {{false, "0"}, {false, "-4.5"}, {true, "-4"}}},
    };
    TVastorObjektAtributy o;
    o.Hladina = kKladpar;
    o.Cislo = 123;
    const QString plain = vgi::gisLayerName(o, 1, 0), hole = vgi::gisLayerName(o, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerVector src;
        // The shape is built by hand from 2D points, one part per ring.
        TGIS_Shape* s = src.CreateShape(TGIS_ShapeType::Polygon);
        s->Lock(TGIS_Lock::Projection);
        for (const Ring& r : c.rings) {
            s->AddPart();
            for (const auto& p : r)
                s->AddPoint(TGIS_Point{p.first, p.second});
        }
        s->Unlock();
        setValues(s, {{"P_HLADINA", kKladpar}, {"P_CISLO", 123}});
        QList<std::pair<QString, QString>> expected;
        for (const auto& [isHole, x] : c.expected)
            expected.append({isHole ? hole : plain, QString::fromLatin1(x)});
        // ADE output is off, so the entities hold only geometry and layer lines.
        EXPECT_EQ(polylines(entities(exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); }))),
                  expected);
    }
}

// Several shapes in one file: the entities of each are on that shape's own layers.
TEST_F(DxfExport, EachShapeOnItsOwnLayers) {
    TGIS_LayerVector src;
    ringedPolygon(src, kKladpar);
    // The second copy of the ringed polygon is renumbered to 77 and given a text, so its names
    // differ from the first one's.
    setValues(ringedPolygon(src, kKladpar), {{"P_CISLO", 77}, {"P_TEXT", "kn77"}});
    TVastorObjektAtributy o;
    o.Hladina = kKladpar;
    o.Cislo = 123;
    o.Cast = 4;
    o.Kataster = 803;
    const QString first = vgi::gisLayerName(o, 1, 0), firstHole = vgi::gisLayerName(o, 1, 1);
    o.Cislo = 77;
    const QString second = vgi::gisLayerName(o, 1, 0), secondHole = vgi::gisLayerName(o, 1, 1);
    ASSERT_NE(first, second);
    const QStringList e = entities(exportLines(src));
    const QStringList layers = valuesOf(e, "  8");
    // POLYLINE and five VERTEX lines per ring, three rings per shape.
    QStringList expected;
    for (const QString& name : {first, first, firstHole, second, second, secondHole})
        expected << QStringList(6, name);
    EXPECT_EQ(layers, expected);

    // The SPM renaming applies to each shape's own text.
    const QStringList spm = valuesOf(entities(exportLines(src,
                                                          [](TGIS_LayerDXF& d) {
                                                              // With the text layer and SPM forced, the second
                                                              // shape's text kn77 gives SM77, the same rule
                                                              // LayerNames checks with kn12. The layer lines still
                                                              // number 36: two shapes, three rings, six lines per
                                                              // ring.
                                                              d.setForceExportTextLayer(true);
                                                              d.setForceSPM(true);
                                                          })),
                                     "  8");
    ASSERT_EQ(spm.size(), 36);
    EXPECT_EQ(spm.last(), QStringLiteral("SM77"));
}

TEST_F(DxfExport, LinesPolygonsAndZFlag) {
    struct Case {
        const char* what;
        TGIS_ShapeType type;
        double z2; // Z of the second vertex
        const char* header70;
        const char* vertex70;
        int polylines;
    } const cases[] = {
        {"line, flat", TGIS_ShapeType::Arc, 5, " 0", " 0", 2},
        {"line, Z varies", TGIS_ShapeType::Arc, 6, " 0", "    8", 2},
        {"polygon, flat", TGIS_ShapeType::Polygon, 5, " 1", " 1", 1},
        {"polygon, Z varies", TGIS_ShapeType::Polygon, 6, " 1", "    9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerVector src;
        TGIS_Shape* s =
            c.type == TGIS_ShapeType::Arc
                ? addShape3D(src, c.type, {{{0, 0, 5, 0}, {1, 1, c.z2, 0}}, {{2, 2, 1, 0}, {3, 3, 1, 0}}})
                : addShape3D(src, c.type, {{{0, 0, 5, 0}, {4, 0, c.z2, 0}, {4, 4, 5, 0}}});
        setValues(s, {{"P_HLADINA", kLinie}});
        const QStringList e =
            entities(exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); }));
        EXPECT_EQ(e.count(QStringLiteral("POLYLINE")), c.polylines);
        EXPECT_EQ(e.count(QStringLiteral("SEQEND")), c.polylines);
        const QStringList seventy = valuesOf(e, " 70");
        ASSERT_FALSE(seventy.isEmpty());
        EXPECT_EQ(seventy.front(), c.header70);
        EXPECT_EQ(seventy[1], c.vertex70);
        // The polyline header: 66 1, a zero point and the flag.
        const qsizetype at = e.indexOf(QStringLiteral("POLYLINE"));
        // The checked header lines start five lines after POLYLINE, past two code/value pairs.
        EXPECT_EQ(e.mid(at + 5, 10),
                  (QStringList{" 66", " 1", " 10", "0", " 20", "0", " 30", "0", " 70", c.header70}));
    }
}

TEST_F(DxfExport, PointHeightAndSkippedShapes) {
    TGIS_LayerVector src;
    TGIS_Shape* p = labelledPoint(src, 1, 2, 0);
    // P_HEIGHT becomes the point's Z in group 30.
    p->SetField(QStringLiteral("P_HEIGHT"), TGIS_Variant(12.5));
    // A point of no kind without any label, an empty line and a multipoint.
    src.Params.Labels.Field.clear();
    TGIS_Shape* bare = addShape(src, TGIS_ShapeType::Point, {{{7, 7}}});
    (void)bare;
    src.CreateShape(TGIS_ShapeType::Arc);
    setValues(src.CreateShape(TGIS_ShapeType::Point), {{"P_TYPE", 2}, {"P_TEXT", "no point"}});
    TGIS_Shape* mp = addShape(src, TGIS_ShapeType::MultiPoint, {{{1, 1}, {2, 2}}});
    setValues(mp, {{"P_HLADINA", kPlain}});
    src.Params.Labels.Field = QStringLiteral("P_TEXT");
    // The label field is set again on the layer and on p, and cleared on bare, after all shapes
    // exist. The expectations show p written and bare left out.
    p->Params().Labels.Field = QStringLiteral("P_TEXT");
    bare->Params().Labels.Field.clear();

    const QStringList e = entities(exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); }));
    // The three POINTs are the labelled point and the multipoint's two vertices. The empty line
    // and the kind-2 point without coordinates write no POLYLINE or TEXT.
    EXPECT_EQ(valuesOf(e, "  0"), (QStringList{"POINT", "POINT", "POINT"}));
    EXPECT_EQ(valuesOf(e, " 30"), (QStringList{"12.5", "0", "0"}));
    EXPECT_EQ(e.count(QStringLiteral("POLYLINE")), 0);
    EXPECT_EQ(e.count(QStringLiteral("TEXT")), 0);
    // The unlabelled point left no colour group behind.
    EXPECT_EQ(e.count(QStringLiteral(" 62")), 3);

    // A "Polygon" request skips the rest.
    TGIS_LayerVector mixed;
    labelledPoint(mixed, 1, 2);
    setValues(addShape(mixed, TGIS_ShapeType::Polygon, {{{0, 0}, {1, 0}, {1, 1}}}), {{"P_HLADINA", kLinie}});
    setValues(addShape(mixed, TGIS_ShapeType::Arc, {{{0, 0}, {1, 0}}}), {{"P_HLADINA", kLinie}});
    // Asking for Polygon keeps only the polygon and leaves out the point and the line.
    const QStringList only = entities(exportLines(mixed, {}, "poly.dxf", TGIS_ShapeType::Polygon));
    EXPECT_EQ(valuesOf(only, "  0").filter(QRegularExpression("^(POINT|POLYLINE)$")),
              QStringList{"POLYLINE"});
}

TEST_F(DxfExport, ColourAndExtendedData) {
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("DXF_ELEVATION"), TGIS_FieldType::Float, 10, 2);
    src.AddField(QStringLiteral("DXF_COLOR"), TGIS_FieldType::String, 10, 0);
    src.AddField(QStringLiteral("NOTE"), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* a = labelledPoint(src, 1, 2);
    // The marker colour (250,5,3) maps to ACI 1, and a DXF_COLOR text of 42 is used as the colour
    // number, one group 62 per point.
    a->Params().Marker.Color = TGIS_Color::FromRGB(250, 5, 3); // close to ACI 1 (red)
    // CR and LF in a value each turn into one space in the extended data. So "x", CRLF, "  0",
    // CRLF, "POINT" becomes "x    0  POINT", and the embedded pair cannot start an entity.
    setValues(a, {{"NOTE", "x\r\n  0\r\nPOINT"}, {"DXF_ELEVATION", 3.5}});
    TGIS_Shape* b = labelledPoint(src, 3, 4);
    setValues(b, {{"DXF_COLOR", "42"}});

    const QStringList e = entities(exportLines(src));
    EXPECT_EQ(valuesOf(e, " 62"), (QStringList{"1", "42"}));
    const QStringList items = valuesOf(e, "1000");
    EXPECT_TRUE(items.contains(QStringLiteral("NOTE=x    0  POINT")));
    EXPECT_TRUE(items.contains(QStringLiteral("P_HLADINA=9")));
    // DXF_ fields steer the writer and do not appear among the 1000 items, while P_HLADINA does,
    // as 9.
    EXPECT_TRUE(items.filter(QStringLiteral("DXF_")).isEmpty());
    // The ADE block's frame.
    const qsizetype at = e.indexOf(QStringLiteral("1001"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(e.mid(at, 10),
              (QStringList{"1001", "ADE", "1002", "{", "1011", "0", "1021", "0", "1031", "0"}));
    EXPECT_EQ(valuesOf(e, "  0"), (QStringList{"POINT", "POINT"}));

    // With ADE turned off, no extended data block (group 1001) is written.
    EXPECT_EQ(entities(exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); })).count("1001"),
              0);
}

// Extended data of every kind of value, plain and in the file's code page, byte for byte.
TEST_F(DxfExport, ExtendedDataOfEveryValueKind) {
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("AREA"), TGIS_FieldType::Float, 12, 3);
    src.AddField(QStringLiteral("FLAG"), TGIS_FieldType::Boolean, 1, 0);
    src.AddField(QStringLiteral("WHEN"), TGIS_FieldType::Date, 20, 0);
    src.AddField(QStringLiteral("NOTE"), TGIS_FieldType::String, 40, 0);
    src.AddField(QString::fromUtf8("POZNÁMKA"), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* a = labelledPoint(src, 1, 2);
    // Each kind of value has its own text: a float as its shortest decimal (1234.125, -0.1),
    // booleans as 1 and 0, a date-time as YYYY-MM-DDTHH:MM:SS, and an unset field as nothing after
    // "=". Field names are encoded like values, POZNÁMKA included.
    setValues(
        a, {{"AREA", 1234.125}, {"FLAG", true}, {"WHEN", QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30))}});
    a->SetField(QStringLiteral("NOTE"), TGIS_Variant(QString::fromUtf8("ľa")));
    a->SetField(QString::fromUtf8("POZNÁMKA"), TGIS_Variant(QStringLiteral("ok")));
    TGIS_Shape* b = labelledPoint(src, 3, 4);
    setValues(b, {{"AREA", -0.1}, {"FLAG", false}, {"NOTE", "plain"}});

    exportLines(src);
    // The check runs on raw bytes because the values are stored in the file's code page.
    const QByteArray bytes = readAll(lastPath_);
    for (const char* line :
         {"1000\r\nAREA=1234.125\r\n", "1000\r\nFLAG=1\r\n", "1000\r\nWHEN=2024-05-01T10:20:30\r\n",
          "1000\r\nNOTE=\xbe"
          "a\r\n",
          "1000\r\nPOZN\xc1MKA=ok\r\n", "1000\r\nAREA=-0.1\r\n", "1000\r\nFLAG=0\r\n", "1000\r\nWHEN=\r\n",
          "1000\r\nNOTE=plain\r\n", "1000\r\nPOZN\xc1MKA=\r\n"})
        EXPECT_TRUE(bytes.contains(line)) << line;
}

// Values longer than the writer's buffer are written whole, plain ones and encoded ones.
TEST_F(DxfExport, ValuesLongerThanTheBuffer) {
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("NOTE"), TGIS_FieldType::String, 254, 0);
    src.AddField(QStringLiteral("MORE"), TGIS_FieldType::String, 254, 0);
    // Fields declared 254 wide still carry 1.5 million characters into the extended data. The
    // plain value keeps its backslash unchanged, and in the other each č becomes one code-page
    // byte.
    const QString plain = QString(1500000, QLatin1Char('x')) + QStringLiteral("\\end");
    const QString encoded = QString(1500000, QChar(0x010D)) + QStringLiteral("end"); // "č"
    TGIS_Shape* s = labelledPoint(src, 1, 2);
    s->SetField(QStringLiteral("NOTE"), TGIS_Variant(plain));
    s->SetField(QStringLiteral("MORE"), TGIS_Variant(encoded));
    exportLines(src);
    const QByteArray bytes = readAll(lastPath_);
    EXPECT_TRUE(bytes.contains("1000\r\nNOTE=" + plain.toLatin1() +
                               "\r\n1000\r\nMORE=" + QByteArray(1500000, '\xe8') + "end\r\n"));
    EXPECT_TRUE(bytes.endsWith("  0\r\nEOF\r\n"));
}

TEST_F(DxfExport, FailuresKeepTheOldFile) {
    const QString target = path("a.dxf");
    // The export writes first under target~tmp and moves the old file to a.~dxf. After any
    // failure, the target's digest must be unchanged and no temporary file or link may be left.
    const QString temp = target + QStringLiteral("~tmp");
    const QString backup = path("a.~dxf");
    TGIS_LayerVector src;
    labelledPoint(src, 1, 2);
    labelledPoint(src, 3, 4);

    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void(TGIS_LayerDXF&)> options;
        bool stop = false;
    } const cases[] = {
        {"precision 21", [] {}, [](TGIS_LayerDXF& d) { d.setPresnost(21); }},
        // The old file cannot move to its backup name: a folder with a file in it stands there.
        {"backup rename fails",
         [&] {
             QDir(dir_.path()).mkpath(QStringLiteral("a.~dxf"));
             writeFile(backup + QStringLiteral("/keep"), "k");
         },
         {}},
        {"stopped", [] {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, "old drawing\n");
        const QString before = md5(target);
        // A non-empty digest guards against md5sum failing, since two empty digests would compare
        // equal.
        ASSERT_FALSE(before.isEmpty());
        // prepare runs after the old file is written, so the blocking folder exists when the
        // export tries to move the old file away.
        c.prepare();
        TGIS_LayerDXF dxf;
        dxf.setPath(target);
        if (c.options)
            c.options(dxf);
        if (c.stop) {
            // BusyEvent asks to abort at the first progress call with pos >= 0. A stop is reported
            // through ImportReport.Stopped rather than thrown.
            dxf.BusyEvent = [](TGIS_Layer*, int64_t pos, int64_t, bool& abort) { abort = pos >= 0; };
            dxf.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
            EXPECT_TRUE(dxf.ImportReport.Stopped);
        } else {
            EXPECT_THROW(dxf.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false),
                         EGIS_Exception);
        }
        EXPECT_EQ(md5(target), before);
        EXPECT_FALSE(QFileInfo::exists(temp));
        // isSymLink is checked on its own because exists() follows links and reports false for a
        // dangling one.
        EXPECT_FALSE(QFileInfo(temp).isSymLink());
        // Both a backup folder and a backup file are removed, so the next case starts clean.
        QDir(backup).removeRecursively();
        QFile::remove(backup);
    }

    // A link planted at the temporary name is not written through: the export takes a free name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), temp));
    {
        TGIS_LayerDXF dxf;
        dxf.setPath(target);
        dxf.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        EXPECT_EQ(QFileInfo(temp).symLinkTarget(), QStringLiteral("/dev/full"));
        EXPECT_TRUE(readAll(target).endsWith("  0\r\nEOF\r\n"));
        EXPECT_EQ(dxf.Items(), 2); // read back on first use
        QFile::remove(temp);
    }

    // A folder that cannot exist (a path under a regular file): the layer cannot be saved there.
    TGIS_LayerDXF under;
    under.setPath(target + QStringLiteral("/b.dxf"));
    try {
        under.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        ADD_FAILURE() << "no error";
    } catch (const EGIS_Exception& e) {
        // Only the first ten characters of the formatted save-error text are compared.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            GisFormatText(GIS_RS_ERR_LAYERSAVERROR, QString()).left(10)));
    }

    // A good export keeps the old file as its backup and the layer reads what it wrote.
    writeFile(target, "old drawing\n");
    const QString before = md5(target);
    TGIS_LayerDXF good;
    good.setPath(target);
    good.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    // After a good export, the old bytes live on under the backup name.
    EXPECT_EQ(md5(backup), before);
    EXPECT_EQ(good.Items(), 2);
}

// An export of every entity kind the writer knows, for the outside readers.
void fillDrawing(TGIS_LayerVector& src) {
    // The drawing holds one ringed polygon (three polylines), a two-part line (two polylines),
    // points of P_TYPE 2 to 5 for a text, a symbol, a kind-4 point and a circle, and a label whose
    // value holds CRLF and entity-like lines.
    src.AddField(QStringLiteral("DXF_LABEL"), TGIS_FieldType::String, 40, 0);
    ringedPolygon(src, kKladpar);
    TGIS_Shape* line = addShape(src, TGIS_ShapeType::Arc, {{{0, 0}, {5, 5}}, {{6, 6}, {7, 8}}});
    setValues(line, {{"P_HLADINA", kLinie}, {"P_TEXT", "čiara"}});
    TGIS_Shape* text = addShape(src, TGIS_ShapeType::Point, {{{12, 13}}});
    setValues(text, {{"P_HLADINA", kPlain}, {"P_TYPE", 2}, {"P_TEXT", "Šľ 25°"}, {"P_ANGLE", 45}});
    TGIS_Shape* sym = addShape(src, TGIS_ShapeType::Point, {{{20, 30}}});
    setValues(sym, {{"P_HLADINA", kKladpar}, {"P_TYPE", 3}, {"P_SYMBOL", 45}, {"P_ANGLE", 30}});
    TGIS_Shape* thm = addShape(src, TGIS_ShapeType::Point, {{{21, 31}}});
    setValues(thm, {{"P_HLADINA", kKladpar}, {"P_TYPE", 4}});
    TGIS_Shape* circle = addShape(src, TGIS_ShapeType::Point, {{{40, 50}}});
    setValues(circle, {{"P_HLADINA", kKladpar}, {"P_TYPE", 5}});
    TGIS_Shape* label = addShape(src, TGIS_ShapeType::Point, {{{60, 70}}});
    setValues(label, {{"P_HLADINA", kPlain}, {"DXF_LABEL", "a\r\n  0\r\nPOINT\r\n 10\r\n1"}});
}

// The script prints one summary line per entity with the fields the assertions look at.
// "unrecoverable" is True only when the auditor logged an error with code 900 or above. The last
// part re-reads the raw tags in the given encoding and collects every group-0 value after
// ENTITIES, so an entity line slipped in through a value would show in "starts".
const char* const kEzdxf = R"PY(
import io, sys, ezdxf
from ezdxf import recover
from ezdxf.lldxf.tagger import ascii_tags_loader
doc, auditor = recover.readfile(sys.argv[1])
print("unrecoverable", auditor.has_errors and any(e.code >= 900 for e in auditor.errors))
print("encoding", doc.encoding)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "POLYLINE":
        print(t, e.dxf.layer, e.is_closed, len(list(e.vertices)))
    elif t == "SHAPE":
        print(t, e.dxf.name, e.dxf.size, e.dxf.rotation, tuple(e.dxf.insert))
    elif t == "CIRCLE":
        print(t, tuple(e.dxf.center), e.dxf.radius)
    elif t == "TEXT":
        print(t, e.dxf.text, e.dxf.halign, e.dxf.valign)
    else:
        print(t)
    if e.has_xdata("ADE"):
        x = e.get_xdata("ADE")
        print("xdata", x[0], x[1], [v for c, v in x if c == 1000][:3])
# Entity starts after ENTITIES: every group 0 value is an entity name; no stray group 0 elsewhere.
with open(sys.argv[1], encoding=sys.argv[2]) as f:
    tags = list(ascii_tags_loader(io.StringIO(f.read())))
inside = False
names = []
for t in tags:
    if t.code == 2 and t.value == "ENTITIES":
        inside = True
    elif inside and t.code == 0:
        names.append(t.value)
print("starts", " ".join(names))
)PY";

TEST_F(DxfExport, OutsideReadersAgree) {
    // The test is skipped rather than failed when either outside reader is absent.
    if (runPython(QStringLiteral("import ezdxf")).exitCode != 0 || !haveTool(QStringLiteral("ogrinfo")))
        GTEST_SKIP() << "ezdxf or ogrinfo missing";
    TGIS_LayerVector src;
    fillDrawing(src);
    exportLines(src);
    // cp1250 is the encoding the script uses to reopen the file for the raw tag scan.
    const ProcessResult ez = runPython(QString::fromUtf8(kEzdxf), {lastPath_, QStringLiteral("cp1250")});
    ASSERT_EQ(ez.exitCode, 0) << ez.err.toStdString();
    const QStringList out = ez.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(out.contains(QStringLiteral("unrecoverable False"))) << ez.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("encoding cp1250")));
    // Three of the five polylines are closed with five vertices each; these are the rings. The
    // other two are the line's parts.
    EXPECT_EQ(out.filter(QRegularExpression("^POLYLINE .* True 5$")).size(), 3) << ez.out.toStdString();
    EXPECT_EQ(out.filter(QRegularExpression("^POLYLINE ")).size(), 5);
    // The SHAPE name joins the symbol number and a name, 45 for the symbol and 1 for the kind-4
    // point. Symbol and circle positions come back with negated coordinates.
    EXPECT_TRUE(out.contains(QStringLiteral("SHAPE 45-BUDOVA MUROVANA 0.025 30.0 (-20.0, -30.0, 0.0)")))
        << ez.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SHAPE 1-BODTHM 2.5 0.0 (-21.0, -31.0, 0.0)")));
    EXPECT_TRUE(out.contains(QStringLiteral("CIRCLE (-40.0, -46.3, 0.0) 5.0")));
    // The text object left-justified at the middle (72 0, 73 1 from its default position).
    EXPECT_EQ(out.filter(QRegularExpression("^TEXT .* 25° 0 1$")).size(), 1) << ez.out.toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("xdata (1002, '{') (0.0, 0.0, 0.0) ['P_KU=803', 'P_HLADINA=1', 'P_KOD=']")));
    // The label with line breaks stays one TEXT: no extra POINT.
    EXPECT_TRUE(out.contains(QStringLiteral("starts POLYLINE VERTEX VERTEX VERTEX VERTEX VERTEX SEQEND "
                                            "POLYLINE VERTEX VERTEX VERTEX VERTEX VERTEX "
                                            "SEQEND POLYLINE VERTEX VERTEX VERTEX VERTEX VERTEX SEQEND "
                                            "POLYLINE VERTEX VERTEX SEQEND POLYLINE VERTEX "
                                            "VERTEX SEQEND TEXT SHAPE SHAPE CIRCLE TEXT ENDSEC EOF")))
        << ez.out.toStdString();

    // ogrinfo runs read-only over all layers. Raw code values make the extended data visible as
    // "1000 ..." lines, and the debug output on stderr carries the header's code page.
    const ProcessResult ogr =
        runProcess(QStringLiteral("ogrinfo"), {"-ro", "-al", "--config", "DXF_INCLUDE_RAW_CODE_VALUES",
                                               "TRUE", "--debug", "on", lastPath_});
    ASSERT_EQ(ogr.exitCode, 0) << ogr.err.toStdString();
    EXPECT_TRUE(ogr.err.contains(QStringLiteral("$DWGCODEPAGE='ANSI_1250'"))) << ogr.err.toStdString();
    EXPECT_TRUE(ogr.out.contains(QStringLiteral("1000 P_KU=803")));
    // Texts come back from code page 1250 as the same Unicode, degree sign included.
    EXPECT_TRUE(ogr.out.contains(QStringLiteral("Šľ 25°")));
    EXPECT_TRUE(ogr.out.contains(QStringLiteral("čiara")));
    // Every entity but the two SHAPEs is a feature; the label's line breaks added none.
    EXPECT_EQ(ogr.out.count(QStringLiteral("OGRFeature(entities):")), 8);
    // The eight features are the five polylines, the two TEXTs and the CIRCLE.
    EXPECT_TRUE(ogr.out.contains(QStringLiteral("Layer (String) = KNV-80300123-4")));
}

TEST_F(DxfExport, ReopenedFileHasTheSameValues) {
    TGIS_LayerVector src;
    fillDrawing(src);
    TGIS_LayerDXF dxf;
    dxf.setPath(path("again.dxf"));
    dxf.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    ASSERT_TRUE(dxf.IsOpened());
    // Each written polyline, text, symbol and circle becomes one shape carrying its source's P_ values.
    const char* const names[] = {"P_KU", "P_HLADINA", "P_CISLO", "P_CAST", "P_TEXT"};
    std::vector<QStringList> wrote, read;
    // wrote and read each hold one row of P_ field texts per shape.
    for (TGIS_Shape* s : src.Loop()) {
        QStringList v;
        for (const char* n : names)
            v << s->GetField(QLatin1String(n)).toString();
        wrote.push_back(v);
    }
    for (TGIS_Shape* s : dxf.Loop()) {
        QStringList v;
        for (const char* n : names)
            v << s->GetField(QLatin1String(n)).toString();
        read.push_back(v);
    }
    // The three rings of the polygon come back as one polygon with holes cut out or as rings.
    ASSERT_FALSE(read.empty());
    for (const QStringList& r : read)
        EXPECT_NE(std::find(wrote.begin(), wrote.end(), r), wrote.end()) << r.join('|').toStdString();
}

// The script prints each POLYLINE's layer followed by its vertices' layers, on one line.
const char* const kEzdxfLayers = R"PY(
import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace().query("POLYLINE"):
    print(" ".join([e.dxf.layer] + [v.dxf.layer for v in e.vertices]))
)PY";

TEST_F(DxfExport, ExportCountersAdvanceWithEveryLayerName) {
    if (runPython(QStringLiteral("import ezdxf")).exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // Two parcels of one ring (a POLYLINE and five VERTEX entities each), without piece numbers.
    const auto parcels = [](TGIS_LayerVector& src) {
        for (int k = 0; k < 2; ++k) {
            TGIS_Shape* s =
                addShape(src, TGIS_ShapeType::Polygon,
                         {{{0.0 + k, 0}, {10.0 + k, 0}, {10.0 + k, 10}, {0.0 + k, 10}, {0.0 + k, 0}}});
            setValues(s, {{"P_HLADINA", kKladpar}, {"P_CISLO", 123}, {"P_CAST", 4}, {"P_KU", 803}});
        }
    };
    // names(0, n) repeats the base name n times; any other start appends -start up to -(start + n
    // - 1).
    const auto names = [](int from, int count) {
        QStringList r;
        for (int i = from; i < from + count; ++i)
            r << QStringLiteral("KN-80300123-4") + (from > 0 ? QStringLiteral("-%1").arg(i) : QString());
        return r.join(QLatin1Char(' '));
    };
    struct Case {
        const char* what;
        bool counters;
        QStringList expected;
    } const cases[] = {
        {"counters off", false, {names(0, 6), names(0, 6)}},
        {"next free piece per name", true, {names(1, 6), names(7, 6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gisInitFileVgi resets the global VGI state before and after each export, so neither the
        // counter setting nor numbers already handed out reach the next case.
        vgi::gisInitFileVgi();
        vgi::gisFileVgi().MaxCisloDieluExport = c.counters;
        TGIS_LayerVector src;
        parcels(src);
        exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); });
        vgi::gisInitFileVgi();
        const ProcessResult r = runPython(QString::fromLatin1(kEzdxfLayers), {lastPath_});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.expected);
    }
}

// The value after the first occurrence of a group code line in an entity's lines.
QString valueAfter(const QStringList& e, const char* code) {
    const QStringList v = DxfExportValues(e, code);
    return v.isEmpty() ? QStringLiteral("<none>") : v.front();
}

TEST_F(DxfExport, LayerNames) {
    // A forced text layer names the entity from P_TEXT with spaces and '/' dropped, so "Ab
    // c-d_e/1" becomes "Abc-d_e1". A text of "//" leaves nothing, and the name falls back to
    // gisLayerName. On CENOVAMAPA the name is CX followed by P_IDH, P_CISLO and P_CAST, giving
    // CX-17-250-3, with CXV for the hole. SPM turns kn12 into SM12; without it the text is kept.
    struct Case {
        const char* what;
        int32_t hladina;
        const char* text;
        bool textLayer;
        bool spm;
        bool hole;            // a polygon with a hole: the hole's name
        const char* expected; // "" for what gisLayerName gives
    } const cases[] = {
        {"default", kKladpar, "x", false, false, false, ""},
        {"text layer", kPlain, "Ab c-d_e/1", true, false, false, "Abc-d_e1"},
        {"text layer, nothing left", kPlain, "//", true, false, false, ""},
        {"price map", kCenova, "", true, false, false, "CX-17-250-3"},
        {"price map hole", kCenova, "", true, false, true, "CXV-17-250-3"},
        {"price map without text layer", kCenova, "", false, false, false, ""},
        {"SPM", kKladpar, "kn12", true, true, false, "SM12"},
        {"no SPM", kKladpar, "kn12", true, false, false, "kn12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerVector src;
        // P_IDH is added so the price-map name can take 17.
        src.AddField(QStringLiteral("P_IDH"), TGIS_FieldType::Number, 10, 0);
        TGIS_Shape* s =
            c.hole ? addShape(src, TGIS_ShapeType::Polygon,
                              {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}})
                   : labelledPoint(src, 1, 2);
        setValues(
            s,
            {{"P_HLADINA", c.hladina}, {"P_TEXT", c.text}, {"P_IDH", 17}, {"P_CISLO", 250}, {"P_CAST", 3}});
        const QStringList e = entities(exportLines(src, [&](TGIS_LayerDXF& d) {
            d.setForceExportTextLayer(c.textLayer);
            d.setForceSPM(c.spm);
            d.setForceExportAde(false);
        }));
        TVastorObjektAtributy o;
        o.Hladina = c.hladina;
        o.Text = QString::fromUtf8(c.text);
        o.Cislo = 250;
        o.Cast = 3;
        const QString expected =
            *c.expected ? QString::fromUtf8(c.expected) : vgi::gisLayerName(o, 1, c.hole ? 1 : 0);
        // The last layer line is the one checked: the text's, or that of the hole ring, which is
        // written last.
        EXPECT_EQ(valuesOf(e, "  8").last(), expected);
    }
}

TEST_F(DxfExport, TextsSymbolsAndCircles) {
    // Points sit at (1,-2), so X is written as -1. Middle right is the layer's label position,
    // which gives 72 0, 73 0 and an alignment point at 11.
    const TGIS_LabelPositions middleRight{TGIS_LabelPosition::MiddleRight};
    // Codes are matched exactly as the writer's lines stand, leading spaces included. The cases
    // expect the following. P_P5 21 moves the text to 72 2, 73 1 at height 1.00, and the
    // measured-changes layer reads it differently. P_HEIGHT gives the height on OMERNE. On the
    // project layer, DXF_LABEL_HEIGHT comes before P_HEIGHT, P_P4 0 gives 73 3, and staking out
    // changes the values. Unknown symbol numbers fall back to 1-BODTHM. °, ± and ⌀ in a label
    // become %%D, %%P and %%C.
    struct Case {
        const char* what;
        int32_t kind;
        int32_t hladina;
        std::vector<std::pair<const char*, TGIS_Variant>> values;
        bool vytycenie;
        std::vector<std::pair<const char*, const char*>> expected; // first value after each code
    } const cases[] = {
        {"text, P5 21", 2, kPlain, {{"P_P5", 21}}, false, {{"72", "2"}, {"73", "1"}, {"40", "1.00"}}},
        {"text, middle-right", 2, kPlain, {}, false, {{"72", "0"}, {"73", "0"}, {" 11", "-1"}}},
        {"text, measured changes", 2, kMerZmeny, {{"P_P5", 21}}, false, {{"72", "1"}, {"73", "2"}}},
        {"text, surveyed layer height", 2, kOmerne, {{"P_HEIGHT", 3.25}}, false, {{"40", "3.25"}}},
        {"project text",
         2,
         kProjP,
         {{"P_P4", 1}, {"DXF_LABEL_HEIGHT", 4}, {"P_HEIGHT", 9}},
         false,
         {{"72", "1"}, {"73", "8"}, {"40", "4"}, {"50", "45"}}},
        {"project text, P_P4 0", 2, kProjP, {{"P_HEIGHT", 9}}, false, {{"73", "3"}, {"40", "9"}}},
        {"project text, doubled row height", 2, kProjP, {{"DXF_LABEL_HEIGHT", 0}}, false, {{"40", "3"}}},
        {"project text staked out",
         2,
         kProjP,
         {{"P_P4", 1}, {"P_P5", 21}},
         true,
         {{"72", "2"}, {"73", "1"}, {"40", "1.5"}}},
        {"unknown symbol",
         3,
         kPlain,
         {{"P_SYMBOL", 9999}, {"P_HEIGHT", 50}},
         false,
         {{"  2", "1-BODTHM"}, {"40", "0.5"}}},
        {"symbol on project layer",
         3,
         kProjC,
         {{"P_SYMBOL", 45}},
         false,
         {{"  2", "45-BUDOVA MUROVANA"}, {"40", "0.01"}}},
        {"symbol without heights",
         3,
         kPlain,
         {{"P_SYMBOL", 1}},
         false,
         {{"  2", "1-BODTRIGSIETE"}, {"40", "0.01"}}},
        {"surveyed point", 4, kPlain, {}, false, {{"  2", "1-BODTHM"}, {"40", "1.00"}, {"50", "45"}}},
        {"circle", 5, kProjC, {}, false, {{" 10", "-1"}, {" 20", "-5.7"}, {" 40", "6"}}},
        {"label",
         0,
         kPlain,
         {{"DXF_LABEL", "25°±⌀"}, {"P_P5", 6}},
         false,
         {{"1", "25%%D%%P%%C"}, {"40", "0.5"}, {"50", "0"}, {"72", "0"}, {"73", "0"}, {" 11", "<none>"}}},
        {"label, angle and height",
         0,
         kPlain,
         {{"DXF_LABEL", "a"}, {"DXF_LABEL_ANGLE", 12.5}, {"DXF_LABEL_HEIGHT", 2}, {"P_P5", 2}},
         false,
         {{"40", "2"}, {"50", "12.5"}, {"72", "1"}, {"73", "1"}, {" 11", "-1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerVector src;
        // Each case gets a fresh layer with the three DXF_ label fields present, so any case can
        // set them.
        src.AddField(QStringLiteral("DXF_LABEL"), TGIS_FieldType::String, 40, 0);
        src.AddField(QStringLiteral("DXF_LABEL_HEIGHT"), TGIS_FieldType::Float, 10, 2);
        src.AddField(QStringLiteral("DXF_LABEL_ANGLE"), TGIS_FieldType::Float, 10, 2);
        src.Params.Labels.Position = middleRight;
        TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, -2}}});
        setValues(s, {{"P_HLADINA", c.hladina}, {"P_TYPE", c.kind}, {"P_TEXT", "t"}, {"P_ANGLE", 45}});
        for (const auto& v : c.values)
            s->SetField(QLatin1String(v.first), v.second);
        const QStringList e = entities(exportLines(src, [&](TGIS_LayerDXF& d) {
            // setForceVytycenie turns on the staked-out handling that the last project-text case
            // needs.
            d.setForceVytycenie(c.vytycenie);
            d.setForceExportAde(false);
        }));
        ASSERT_FALSE(e.isEmpty());
        for (const auto& x : c.expected)
            EXPECT_EQ(valueAfter(e, x.first), QString::fromUtf8(x.second)) << x.first;
    }
}

// The writer's own number formatting gives DotFloatToStr's text for every kind of value: short
// decimals of every precision, the borders of the fixed and scientific forms, values that are no
// short decimal, and rounded coordinates in bulk.
TEST(DxfNumberText, SameAsDotFloatToStr) {
    // The fixed list covers signed zeros, thirds, the edges near 0.0001 and 1e15, the smallest
    // denormal, NaN and infinities.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  2.5,
                                  0.1,
                                  0.3,
                                  1.0 / 3,
                                  -2.0 / 3,
                                  0.0001,
                                  0.00012,
                                  0.00009999,
                                  0.00001,
                                  1.5e-7,
                                  123456789012345.0,
                                  999999999999999.0,
                                  1e15,
                                  1.5e15,
                                  1e300,
                                  -600000.25,
                                  -1200000.12,
                                  5e-324,
                                  0.1 + 0.2,
                                  1234567.123456789,
                                  12345678901.2345,
                                  100,
                                  1000000,
                                  0.000123456789,
                                  std::nan(""),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> coordinate(-1.3e6, 1.3e6);
    // Each of the 20000 draws adds three values: the coordinate itself, the coordinate rounded to
    // i % 12 decimals, and the coordinate divided by a million and then rounded. So 60000 random
    // values are compared.
    for (int i = 0; i < 20000; ++i) {
        const double v = coordinate(random);
        const int decimals = i % 12;
        const double scale = std::pow(10.0, decimals);
        values.push_back(v);
        values.push_back(std::nearbyint(v * scale) / scale);
        values.push_back(std::nearbyint(v / 1e6 * scale) / scale);
    }
    for (const double v : values) {
        // The writer formats into a fixed buffer of kNumberRoom bytes and returns the length, so
        // the text is built from exactly n bytes rather than up to a terminator.
        char out[TGIS_DxfWriter::kNumberRoom];
        const size_t n = TGIS_DxfWriter::formatNumber(v, out);
        ASSERT_EQ(QString::fromLatin1(out, qsizetype(n)), DotFloatToStr(v)) << "value " << v;
    }
}

} // namespace

TEST_F(DxfExport, MultiPointVerticesWithoutHeightTakeTheObjectsHeight) {
    TGIS_LayerVector src;
    // The vertices with Z 0 take the shape's P_HEIGHT of 7.5, and the one with Z 3 keeps its own
    // value.
    TGIS_Shape* mp = addShape3D(src, TGIS_ShapeType::MultiPoint, {{{1, 1, 0}, {2, 2, 3}, {3, 3, 0}}});
    setValues(mp, {{"P_HLADINA", kPlain}, {"P_HEIGHT", 7.5}});
    const QStringList e = entities(exportLines(src, [](TGIS_LayerDXF& d) { d.setForceExportAde(false); }));
    EXPECT_EQ(valuesOf(e, "  0"), (QStringList{"POINT", "POINT", "POINT"}));
    EXPECT_EQ(valuesOf(e, " 30"), (QStringList{"7.5", "3", "7.5"}));
    // GDAL reads the same heights back.
    if (runPython(QStringLiteral("from osgeo import ogr")).exitCode != 0)
        GTEST_SKIP() << "python3-gdal missing";
    const ProcessResult r =
        runPython(QStringLiteral("import sys\nfrom osgeo import ogr\nds = ogr.Open(sys.argv[1])\n"
                                 "print(' '.join('%g' % f.GetGeometryRef().GetZ() for f in "
                                 "ds.GetLayer(0)))"),
                  {lastPath_});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("7.5 3 7.5"));
}
