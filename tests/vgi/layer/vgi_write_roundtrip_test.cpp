// Read and save: a file in the writer's own form comes back byte for byte, the backup holds the
// previous file; any valid file keeps its objects' geometry, texts, symbols and free attributes.
// The ring structure of areas is checked against polygons that OGR builds.
#include "tests/vgi/layer/vgi_write_fixture.h"

#include <map>
#include <tuple>

namespace {

class VgiRoundTrip : public VgiWriteTest {
protected:
    // Opens the file and saves it in place.
    void resave(const QString& path) { open(path)->SaveData(); }
};

TEST_F(VgiRoundTrip, CanonicalFileIsSavedByteForByte) {
    const QString path = tempPath(QStringLiteral("canonical.vgi"));
    ASSERT_TRUE(QFile::copy(fixture("canonical.vgi"), path));
    const QByteArray f0 = readBytes(path);
    resave(path);
    const QByteArray f1 = readBytes(path);
    EXPECT_EQ(QString::fromLatin1(f1), QString::fromLatin1(f0));
    EXPECT_EQ(readBytes(tempPath(QStringLiteral("canonical.~vgi"))), f0);
    resave(path);
    EXPECT_EQ(readBytes(path), f1);
    EXPECT_EQ(readBytes(tempPath(QStringLiteral("canonical.~vgi"))), f1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("~tmp")));
    // The Slovak texts of the fixture survive in code page 1250.
    EXPECT_TRUE(
        linesOf(path).contains(QString::fromUtf8("&T 400250.00 1200050.00 'Šťastná č. 7' D=5 F=1 H=1.6")));
    EXPECT_TRUE(linesOf(path).contains(QString::fromUtf8("&A POPIS=záhrada pri potoku")));
}

// What one object identity holds, in a form that compares across a save.
using Identity = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>;
struct Content {
    std::vector<std::vector<TGIS_Point3D>> parts;
    double area = 0;
    QString text;
    QString symbol;
    QStringList attributes;
};

std::map<Identity, std::vector<Content>> contentOf(const TGIS_LayerVector& layer) {
    std::map<Identity, std::vector<Content>> m;
    for (int32_t uid = 1; uid <= layer.GetLastUid(); ++uid) {
        TGIS_Shape* s = layer.GetShape(uid);
        if (!s || s->IsDeleted())
            continue;
        auto f = [s](const char* n) { return s->GetField(QLatin1String(n)).toInt64(); };
        Content c;
        c.parts = s->Parts().toVectors();
        c.area = s->Area();
        c.text = TGIS_LayerVGI::txtOdstranMedzery(s->GetField(QStringLiteral("P_TEXT")).toString());
        c.symbol = s->GetField(QStringLiteral("P_SYMBOL")).toString();
        // The main attribute is made again from the object's numbers, and commas become periods.
        const QString main = vgi::layerRowOf(int32_t(f("P_HLADINA"))).Atribut;
        for (const TVastorAtribut& a : s->EntityAtributes)
            if (a.NazovVGI.compare(main, Qt::CaseInsensitive) != 0)
                c.attributes << QString(a.NazovVGI + QLatin1Char('=') + a.Obsah)
                                    .replace(QLatin1Char(','), QLatin1Char('.'));
        c.attributes.sort();
        m[{f("P_HLADINA"), f("P_KOD"), f("P_CISLO"), f("P_CAST"), f("P_DIEL"), f("P_TYPE")}].push_back(c);
    }
    return m;
}

bool samePoints(const std::vector<std::vector<TGIS_Point3D>>& a,
                const std::vector<std::vector<TGIS_Point3D>>& b, double tolerance) {
    std::vector<TGIS_Point3D> pa, pb;
    for (const auto& p : a)
        pa.insert(pa.end(), p.begin(), p.end());
    for (const auto& p : b)
        pb.insert(pb.end(), p.begin(), p.end());
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (std::fabs(pa[i].X - pb[i].X) > tolerance || std::fabs(pa[i].Y - pb[i].Y) > tolerance)
            return false;
    return true;
}

class VgiRoundTripContent : public VgiRoundTrip, public ::testing::WithParamInterface<const char*> {
protected:
    // Each reading starts with fresh per-layer counters (the reader numbers pieces from them).
    static std::map<Identity, std::vector<Content>> read(const QString& path) {
        vgi::gisFileVgiLayers().VKMDataCount.fill(0);
        vgi::gisFileVgiLayers().VKMDataCheck.fill(0);
        return contentOf(*open(path));
    }
};

TEST_P(VgiRoundTripContent, ObjectsKeepWhatTheyHold) {
    const QString name = QString::fromLatin1(GetParam());
    const QString path = tempPath(name);
    ASSERT_TRUE(QFile::copy(fixture(GetParam()), path));
    const auto before = read(path);
    resave(path);
    const auto after = read(path);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [id, shapes] : before) {
        SCOPED_TRACE(std::get<0>(id) * 1000000 + std::get<2>(id));
        ASSERT_EQ(after.count(id), 1u);
        const auto& other = after.at(id);
        ASSERT_EQ(other.size(), shapes.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            EXPECT_NEAR(other[i].area, shapes[i].area, 0.005);
            EXPECT_TRUE(samePoints(other[i].parts, shapes[i].parts, 0.005));
            EXPECT_EQ(other[i].text, shapes[i].text);
            EXPECT_EQ(other[i].symbol, shapes[i].symbol);
            EXPECT_EQ(other[i].attributes, shapes[i].attributes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VgiRoundTripContent,
                         ::testing::Values("ex1_parcel_hole.vgi", "ex2_lines.vgi", "canonical.vgi",
                                           "dec_quoted_comma.vgi", "dec_hole_without_outer.vgi"),
                         [](const auto& info) {
                             std::string s = info.param;
                             return s.substr(0, s.find('.'));
                         });

// The OGR oracle on the ring structure of the areas of a VGI file against a GeoJSON MultiPolygon.
ToolRun ringsByOgr(const QString& vgi, const QString& geojson) {
    return runTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-B"), QStringLiteral(ZEQ_SOURCE_DIR "/tests/oracle/vgi_rings.py"), vgi, geojson});
}

// Areas with holes and islands: every area of the file is one polygon that OGR also builds.
TEST_F(VgiRoundTrip, RingStructureAgreesWithOgr) {
    TGIS_LayerVector src;
    addShape(src,
             {TGIS_ShapeType::Polygon,
              3,
              9,
              0,
              0,
              {square(-60, -60, 20), square(-100, -100, 100), square(-310, -100, 10), square(-80, -80, 60)}});
    const QString path = exportTo(src, QStringLiteral("rings.vgi"));
    const QString expected = writeFile(QStringLiteral("rings.geojson"),
                                       R"({"type":"MultiPolygon","coordinates":[
            [[[0,0],[100,0],[100,100],[0,100],[0,0]],[[20,20],[80,20],[80,80],[20,80],[20,20]]],
            [[[40,40],[60,40],[60,60],[40,60],[40,40]]],
            [[[300,90],[310,90],[310,100],[300,100],[300,90]]]]})");
    const ToolRun r = ringsByOgr(path, expected);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The larger outer ring opens the object; the island and the small area follow as objects of
    // their own with the same attributes.
    QStringList objects;
    for (const QString& l : linesOf(path))
        if (l.startsWith(QLatin1String("&O")) || l.startsWith(QLatin1String("&A")))
            objects << l;
    EXPECT_EQ(objects, (QStringList{QStringLiteral("&O KLADPAR 1"), QStringLiteral("&A PARCIS=9.000"),
                                    QStringLiteral("&O KLADPAR 2"), QStringLiteral("&A PARCIS=9.000"),
                                    QStringLiteral("&O KLADPAR 3"), QStringLiteral("&A PARCIS=9.000")}));
    EXPECT_EQ(linesOf(path).value(4), QStringLiteral("&L P 100.00 100.00 K=1"));
}

// Rings whose extents overlap without one lying in the other: an L-shaped area with a hole, a
// square in its notch, and a square that shares an edge with it; each outer ring is an area of
// its own, as OGR builds them.
TEST_F(VgiRoundTrip, RingsWithOverlappingExtentsAgreeWithOgr) {
    auto ring = [](std::initializer_list<std::pair<double, double>> pts) {
        std::vector<TGIS_Point3D> r;
        for (const auto& [x, y] : pts)
            r.push_back(TGIS_Point3D{-x, -y, 0, 0});
        r.push_back(r.front());
        return r;
    };
    TGIS_LayerVector src;
    addShape(src,
             {TGIS_ShapeType::Polygon,
              3,
              9,
              0,
              0,
              {ring({{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}}),
               ring({{60, 60}, {90, 60}, {90, 90}, {60, 90}}), ring({{10, 10}, {30, 10}, {30, 30}, {10, 30}}),
               ring({{100, 0}, {120, 0}, {120, 40}, {100, 40}})}});
    const QString path = exportTo(src, QStringLiteral("notch.vgi"));
    const QString expected = writeFile(QStringLiteral("notch.geojson"),
                                       R"({"type":"MultiPolygon","coordinates":[
            [[[0,0],[100,0],[100,40],[40,40],[40,100],[0,100],[0,0]],[[10,10],[30,10],[30,30],[10,30],[10,10]]],
            [[[60,60],[90,60],[90,90],[60,90],[60,60]]],
            [[[100,0],[120,0],[120,40],[100,40],[100,0]]]]})");
    const ToolRun r = ringsByOgr(path, expected);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
}

} // namespace
