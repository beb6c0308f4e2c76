// The KML layer: point texts under each conversion code, the placemark description and its
// attribute filter, the emptied entity list, and files read back by xmllint, GDAL and cs2cs; a
// failed export leaves the old file alone.
#include "formats/gis_layer_kml.h"
#include "formats/gis_wgs_konverzia.h"
#include "giskit/gis_utils.h"
#include "tests/giskit/giskit_test_util.h"
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_module.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Looks the program up on the search path; an empty result means it is missing, and the tests then
// skip or leave out the check that needs it.
bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// True only when Python can import GDAL's ogr module, which every GDAL read-back below depends on.
bool haveOgr() {
    return runPython(QStringLiteral("from osgeo import ogr")).exitCode == 0;
}

// An unreadable or missing file gives an empty array, so a comparison with expected contents fails
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT in a void helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Exports src to path and checks the written file with xmllint.
void exportKml(TGIS_LayerKML& kml, TGIS_LayerVector& src, const QString& path) {
    // ImportLayer writes to the layer's path, so the path must be set first; the whole-world
    // extent lets every shape through, and the final false leaves shapes uncut, unlike the
    // truncated SHP export.
    kml.setPath(path);
    kml.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    if (haveTool(QStringLiteral("xmllint"))) {
        // With --noout, xmllint only parses; a nonzero exit means the file is not well-formed XML,
        // and its message goes into the failure.
        const ProcessResult r = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
}

// writeData of one shape as text.
QString dataOf(TGIS_LayerKML& kml, const TGIS_Shape& shp) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buf);
    // The Placemark element is opened and closed here around writeData so that its output forms a
    // complete fragment; no document start is written, so the expected strings hold no XML
    // declaration.
    xml.writeStartElement(QStringLiteral("Placemark"));
    kml.writeData(xml, shp);
    xml.writeEndElement();
    return QString::fromUtf8(bytes);
}

class KmlLayer : public ::testing::Test {
protected:
    // Each test begins with the conversion module started.
    void SetUp() override { vgiConversionModuleStart(); }
    void TearDown() override { vgiConversionModuleStart(); }
};

} // namespace

TEST_F(KmlLayer, OptionDefaults) {
    // A fresh layer with no path shows the defaults of the export options and the EPSG code it
    // writes.
    TGIS_LayerKML kml;
    EXPECT_EQ(kml.MinimalnaVymera(), 0.5);
    EXPECT_EQ(kml.FForceExportVyber, 0);
    EXPECT_TRUE(kml.ExportAll());
    EXPECT_FALSE(kml.SortShapes());
    EXPECT_EQ(kml.WGSkonverzia(), 0);
    EXPECT_EQ(kml.EPSG, 4326);
}

// The coordinate text of one point under each conversion code.
TEST_F(KmlLayer, PointToString) {
    // What the conversions themselves give, to check the KML order and sign rule against.
    double lat = -400000.5, lon = -1200000.25;
    // The conversion functions change their arguments in place; these results are the reference
    // the KML text is checked against.
    JTSK2RAD(lat, lon);
    double dmsLat = -400000.5, dmsLon = -1200000.25;
    JTSK2WGS(dmsLat, dmsLon);
    double rx = 19.3591615, ry = 49.0029463;
    RAD2JTSK(rx, ry);
    // Makes sure the conversion really changed the value, so the cases below cannot pass with both
    // sides leaving it as it was.
    ASSERT_NE(lat, -400000.5);

    // Expected numbers of converted points are formatted by this function, so the test expects the
    // layer to print values the same way.
    const auto f = [](double v) { return DotFloatToStr(v); };
    struct Case {
        const char* what;
        int32_t code;
        TGIS_Point3D point;
        // 0 writes the Z value as the third number and 1 writes M: with Z 5 and M 7 the text ends
        // in ",5" or ",7".
        int32_t zCoordinate;
        QString expected;
        // How many points of this single call ImportReport counts as unconverted.
        int64_t unconverted;
    } const cases[] = {
        {"no conversion", 0, {-400000.5, -1200000.25, 5, 7}, 0, "-400000.5,-1200000.25,5", 0},
        {"M in place of Z", 0, {-400000.5, -1200000.25, 5, 7}, 1, "-400000.5,-1200000.25,7", 0},
        {"an unknown code converts nothing",
         9,
         {-400000.5, -1200000.25, 5, 0},
         0,
         "-400000.5,-1200000.25,5",
         0},
        {"decimal degrees, longitude first",
         2,
         {-400000.5, -1200000.25, 5, 0},
         0,
         f(lon) + "," + f(lat) + ",5",
         0},
        {"packed degrees, longitude first",
         1,
         {-400000.5, -1200000.25, 5, 0},
         0,
         f(dmsLon) + "," + f(dmsLat) + ",5",
         0},
        // Outside the grid the values stay, exchanged and made positive.
        {"unconverted point keeps the rule",
         2,
         {-900000.5, -1900000.25, 5, 0},
         0,
         "1900000.25,900000.5,5",
         1},
        {"to S-JTSK, negative, order kept",
         3,
         {19.5, 48.5, 0, 0},
         0,
         "-19.5,-48.5,0", // (19.5, 48.5, 0) taken as geocentric lies off the grid
         1},
        {"angles to S-JTSK",
         4,
         {19.3591615, 49.0029463, 1, 0},
         0,
         f(-std::fabs(rx)) + "," + f(-std::fabs(ry)) + ",1",
         0},
        {"X exactly 0", 0, {0, -1200000.25, 5, 0}, 0, "", 0},
        {"Y exactly 0", 0, {-400000.5, 0, 5, 0}, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layer for each case, so UnconvertedPoints starts at zero and counts only this
        // case's point.
        TGIS_LayerKML kml;
        kml.setWGSkonverzia(c.code);
        kml.ZCoordinate = c.zCoordinate;
        // Code 2 writes the second converted value first, then the first, then the untouched Z;
        // code 3 keeps the order and makes both values negative; an X or Y of exactly 0 gives an
        // empty string.
        EXPECT_EQ(kml.pointToString(c.point), c.expected);
        EXPECT_EQ(kml.ImportReport.UnconvertedPoints, c.unconverted);
    }
}

// The name and description of a placemark, with and without ExportAll.
TEST_F(KmlLayer, WriteDataDescription) {
    TGIS_LayerVector src;
    for (const char* name : {"POPIS_1", "NAZOV", "name", "BLANK", "LEAD"})
        src.AddField(QString::fromLatin1(name), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{-400000.5, -1200000.25}}});
    s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("text")));
    s->SetField(QStringLiteral("POPIS_1"), TGIS_Variant(QStringLiteral("popis")));
    s->SetField(QStringLiteral("NAZOV"), TGIS_Variant(QStringLiteral("nazov")));
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(803171));
    s->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("parcela 12")));
    // A value of spaces only never shows in the description, not even with ExportAll.
    s->SetField(QStringLiteral("BLANK"), TGIS_Variant(QStringLiteral("   ")));
    // With ExportAll this value keeps its two leading spaces: "LEAD=  dva".
    s->SetField(QStringLiteral("LEAD"), TGIS_Variant(QStringLiteral("  dva")));

    struct Case {
        const char* what;
        bool exportAll;
        QString nameField;
        QString expected;
    } const cases[] = {
        {"text fields only", false, "",
         "<Placemark><name>parcela "
         "12</name>\r\n<description><![CDATA[\r\nP_TEXT=text<BR>\r\nPOPIS_1=popis<BR>"
         "\r\nNAZOV=nazov<BR>]]></description>\r\n</Placemark>"},
        {"every field but name", true, "",
         "<Placemark><name>parcela 12</name>\r\n<description><![CDATA[\r\nP_KU=803171<BR>\r\nP_TEXT=text<BR>"
         "\r\nPOPIS_1=popis<BR>\r\nNAZOV=nazov<BR>\r\nLEAD=  dva<BR>]]></description>\r\n</Placemark>"},
        {"name field heads the description", false, "NAZOV",
         "<Placemark><name>nazov</"
         "name>\r\n<description><![CDATA[nazov<BR>\r\nP_TEXT=text<BR>\r\nPOPIS_1=popis<BR>"
         "\r\nNAZOV=nazov<BR>]]></description>\r\n</Placemark>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIS_LayerKML kml;
        kml.setExportAll(c.exportAll);
        // Without ExportAll only P_TEXT, POPIS_1 and NAZOV are listed, each as a line break,
        // "NAME=value" and "<BR>"; ExportAll adds P_KU and LEAD but still leaves out name and
        // BLANK; a NameField puts that field's value into the name element and, with no leading
        // line break, at the head of the description.
        kml.NameField = c.nameField;
        EXPECT_EQ(dataOf(kml, *s), c.expected);
    }
}

// Without anything to describe, the shape's field "description" stands in; without a name no name
// element is written.
TEST_F(KmlLayer, WriteDataFallsBackToDescriptionField) {
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("description"), TGIS_FieldType::String, 40, 0);
    src.AddField(QStringLiteral("name"), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{-400000.5, -1200000.25}}});
    s->SetField(QStringLiteral("description"), TGIS_Variant(QStringLiteral("z poľa")));
    // A name of spaces only makes the placemark have no name element at all.
    s->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("  ")));
    TGIS_LayerKML kml;
    kml.setExportAll(false);
    // With no field to list, the description is the raw value of the "description" field, without
    // the leading line break or a "<BR>".
    EXPECT_EQ(dataOf(kml, *s),
              QStringLiteral("<Placemark><description><![CDATA[z poľa]]></description>\r\n</Placemark>"));
}

// A KML export clears what a VGI export left in the object list and marks it sorted.
TEST_F(KmlLayer, ExportEmptiesLayerList) {
    // Starts the VGI module so that its shared state holds an object list.
    vgi::moduleStart();
    vgi::GisFileVgiState& st = vgi::gisFileVgi();
    ASSERT_NE(st.LayerList, nullptr);
    vgi::TVastorObjektEntity e;
    e.Kataster = 803171;
    e.Hladina = 1;
    e.Cislo = 12;
    // Marked unsorted and given two identical entities, so the checks below show that the export
    // itself empties the list and sets the flag.
    st.LayerList->Sorted = false;
    st.LayerList->Entities.push_back(e);
    st.LayerList->Entities.push_back(e);

    QTemporaryDir dir;
    TGIS_LayerVector src;
    addShape(src, TGIS_ShapeType::Point, {{{-400000.5, -1200000.25}}});
    TGIS_LayerKML kml;
    exportKml(kml, src, dir.filePath(QStringLiteral("a.kml")));
    EXPECT_EQ(st.LayerList->GetNumOfEntities(), 0);
    EXPECT_TRUE(st.LayerList->Sorted);
}

namespace {

// Every placemark as GDAL reads it: name, description and geometry (type, validity, inner rings).
const char* const kOgrDump = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
for feat in lyr:
    g = feat.GetGeometryRef()
    holes = 0
    polys = [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())] if g.GetGeometryName() == "MULTIPOLYGON" else [g]
    for p in polys:
        if p.GetGeometryName() == "POLYGON":
            holes += p.GetGeometryCount() - 1
    print("FEAT|%s|%s|%s|%d|%d" % (feat.GetField("Name"), g.GetGeometryName(), "valid" if g.IsValid() else "invalid",
          holes, g.GetGeometryCount()))
    print("DESC|%s" % (feat.GetField("Description") or "").replace("\n", "\\n"))
)PY";

QStringList ogrDump(const QString& path) {
    // The script prints two lines per feature. The hole count adds each polygon's rings beyond the
    // first, and the last number is GDAL's part count, 0 for a point: the square with a hole and
    // an island in it comes back as "1|2", two polygons, the square with its one hole and the
    // island.
    const ProcessResult r = runPython(QString::fromLatin1(kOgrDump), {path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline; the exit code is only an
    // EXPECT, so the lines are still returned for comparison.
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A parcel layer: a square of 100 m with a hole and an island in the hole, a parcel of two
// separate rings, a line of two parts and a point.
void fillParcels(TGIS_LayerVector& src) {
    src.AddField(QStringLiteral("name"), TGIS_FieldType::String, 40, 0);
    src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 40, 0);
    // The rings are listed open: the 100 m outer square, a 20 m hole, and a 10 m island inside the
    // hole.
    TGIS_Shape* a =
        addShape(src, TGIS_ShapeType::Polygon,
                 {{{-400000, -1200000}, {-399900, -1200000}, {-399900, -1199900}, {-400000, -1199900}},
                  {{-399960, -1199960}, {-399940, -1199960}, {-399940, -1199940}, {-399960, -1199940}},
                  {{-399955, -1199955}, {-399945, -1199955}, {-399945, -1199945}, {-399955, -1199945}}});
    // "&" and "<" would be markup in XML; the readers must get them back unchanged.
    a->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("a & b < c")));
    // Holds the sequence that ends a CDATA section, yet GDAL must read the text back whole.
    a->SetField(QStringLiteral("POPIS"), TGIS_Variant(QStringLiteral("a]]>b")));
    TGIS_Shape* b =
        addShape(src, TGIS_ShapeType::Polygon,
                 {{{-399800, -1200000}, {-399790, -1200000}, {-399790, -1199990}, {-399800, -1199990}},
                  {{-399700, -1200000}, {-399690, -1200000}, {-399690, -1199990}, {-399700, -1199990}}});
    b->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("dve časti")));
    // U+0001 and U+FFFF are characters XML 1.0 cannot contain; the expected readings show them
    // dropped, giving "riadokďalej".
    b->SetField(QStringLiteral("POPIS"), TGIS_Variant(QString(QStringLiteral("riadok")) + QChar(0x01) +
                                                      QChar(0xFFFF) + QStringLiteral("ďalej")));
    TGIS_Shape* c =
        addShape(src, TGIS_ShapeType::Arc,
                 {{{-399600, -1200000}, {-399500, -1199900}}, {{-399400, -1200000}, {-399300, -1199900}}});
    c->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("cesta")));
    // The same point as in PointToString; with code 2 its longitude starts 19.3591.
    TGIS_Shape* d = addShape(src, TGIS_ShapeType::Point, {{{-400000.5, -1200000.25}}});
    d->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("bod")));
}

} // namespace

// GDAL reads the placemarks with their names, description lines, geometry types and holes; texts
// that XML would take as markup come back unchanged, characters XML cannot hold are dropped.
TEST_F(KmlLayer, ReadBackByGdal) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillParcels(src);
    TGIS_LayerKML kml;
    // Code 2 writes decimal degrees, longitude first.
    kml.setWGSkonverzia(2);
    exportKml(kml, src, dir.filePath(QStringLiteral("parcely.kml")));
    // Every point of the layer lies where the conversion succeeds.
    EXPECT_EQ(kml.ImportReport.UnconvertedPoints, 0);
    // Only the KML remains: no temporary file, and no backup, since nothing was there before.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("parcely.kml")});

    // The script escapes line breaks, so the "\\n" in a DESC line is the break that opens each
    // description; a shape with no text field to list gets an empty DESC line.
    EXPECT_EQ(ogrDump(kml.Path()), (QStringList{
                                       "FEAT|a & b < c|MULTIPOLYGON|valid|1|2",
                                       "DESC|\\nPOPIS=a]]>b<BR>",
                                       "FEAT|dve časti|MULTIPOLYGON|valid|0|2",
                                       "DESC|\\nPOPIS=riadokďalej<BR>",
                                       "FEAT|cesta|MULTILINESTRING|valid|0|2",
                                       "DESC|",
                                       "FEAT|bod|POINT|valid|0|0",
                                       "DESC|",
                                   }));

    // The command-line reader shows the same.
    if (haveTool(QStringLiteral("ogrinfo"))) {
        // -ro opens the file read-only and -al lists every layer with all of its features.
        const ProcessResult info = runProcess(QStringLiteral("ogrinfo"), {"-ro", "-al", kml.Path()});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        for (const char* line :
             {"Feature Count: 4", "Name (String) = a & b < c", "POPIS=a]]>b<BR>", "Name (String) = dve časti",
              "MULTIPOLYGON Z (((19.", "MULTILINESTRING Z ((19.", "POINT Z (19.3591"})
            EXPECT_TRUE(info.out.contains(QString::fromUtf8(line))) << line;
    }
}

// The written file reopens as a layer: the KML layer after its export holds what the file holds.
TEST_F(KmlLayer, ExportedFileReopens) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillParcels(src);
    TGIS_LayerKML kml;
    // Default code 0, so coordinates are written unchanged and can be compared exactly when read
    // back.
    exportKml(kml, src, dir.filePath(QStringLiteral("parcely.kml")));

    TGIS_LayerKML back;
    back.setPath(kml.Path());
    back.Open();
    ASSERT_EQ(back.Items(), 4);
    struct Expect {
        TGIS_ShapeType type;
        int parts;
        QString name;
    } const expected[] = {{TGIS_ShapeType::Polygon, 3, "a & b < c"},
                          {TGIS_ShapeType::Polygon, 2, "dve časti"},
                          {TGIS_ShapeType::Arc, 2, "cesta"},
                          {TGIS_ShapeType::Point, 1, "bod"}};
    const std::vector<TGIS_Shape*> shapes = back.Loop();
    // Bounded by both sizes so that a short read never indexes past either array; the item count
    // is asserted above.
    for (size_t i = 0; i < shapes.size() && i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i]->ShapeType(), expected[i].type);
        EXPECT_EQ(shapes[i]->GetNumParts(), expected[i].parts);
        EXPECT_EQ(shapes[i]->GetField(QStringLiteral("name")).toString(), expected[i].name);
    }
    // Unconverted coordinates come back as written; rings are closed.
    EXPECT_EQ(shapes[3]->GetPoint3D(0, 0).X, -400000.5);
    EXPECT_EQ(shapes[3]->GetPoint3D(0, 0).Y, -1200000.25);
    // 4 listed points plus the repeated first one make the closed outer ring.
    EXPECT_EQ(shapes[0]->GetPartSize(0), 5);
    // The "\r\n" written before POPIS comes back as "\n", because XML parsers normalise line ends.
    EXPECT_EQ(shapes[0]->GetField(QStringLiteral("description")).toString(),
              QStringLiteral("\nPOPIS=a]]>b<BR>"));
    // After the export, the exporting layer itself holds the four shapes.
    EXPECT_EQ(kml.Items(), 4);
}

// Malformed files give a clear error that names the file and leave the layer empty.
TEST_F(KmlLayer, ReaderRefusesBadFiles) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray text;
    } const cases[] = {
        {"unclosed element", "<kml><Document><Placemark><name>a</name>"},
        {"coordinates that are no numbers",
         "<kml><Placemark><Point><coordinates>1,x,0</coordinates></Point></Placemark></kml>"},
        {"a lone number", "<kml><Placemark><Point><coordinates>17</coordinates></Point></Placemark></kml>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same file; writeFile truncates it first.
        const QString path = dir.filePath(QStringLiteral("bad.kml"));
        writeFile(path, c.text);
        TGIS_LayerKML kml;
        kml.setPath(path);
        // Open must throw; ADD_FAILURE marks the case failed if it returns normally, and the
        // caught message must name the file.
        try {
            kml.Open();
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
        }
        // Nothing read before the error is kept.
        EXPECT_EQ(kml.Items(), 0);
    }
}

// 100 random S-JTSK points inside Slovakia exported with code 2 agree with PROJ within 2 m.
TEST_F(KmlLayer, DecimalDegreesAgreeWithProj) {
    if (!haveTool(QStringLiteral("cs2cs")))
        GTEST_SKIP() << "cs2cs is not installed";
    // A fixed seed gives the same points on every run.
    QRandomGenerator rng(20261216);
    TGIS_LayerVector src;
    QString input;
    std::vector<TGIS_Point3D> points;
    for (int i = 0; i < 100; ++i) {
        // X runs from -560000 up to -260000 and Y from -1320000 up to -1180000.
        const TGIS_Point3D p{-560000 + rng.bounded(300000.0), -1320000 + rng.bounded(140000.0), 0, 0};
        points.push_back(p);
        addShape(src, TGIS_ShapeType::Point, {{{p.X, p.Y}}});
        // Three decimals and one point per line, the input cs2cs reads from standard input.
        input += QStringLiteral("%1 %2\n").arg(p.X, 0, 'f', 3).arg(p.Y, 0, 'f', 3);
    }
    QTemporaryDir dir;
    TGIS_LayerKML kml;
    kml.setWGSkonverzia(2);
    exportKml(kml, src, dir.filePath(QStringLiteral("body.kml")));
    EXPECT_EQ(kml.ImportReport.UnconvertedPoints, 0);

    QProcess proj;
    // -f sets the printed number format; the points go from EPSG:5514 to EPSG:4326.
    proj.start(QStringLiteral("cs2cs"), {"-f", "%.9f", "EPSG:5514", "EPSG:4326"});
    ASSERT_TRUE(proj.waitForStarted());
    proj.write(input.toLatin1());
    proj.closeWriteChannel();
    ASSERT_TRUE(proj.waitForFinished());
    // For EPSG:4326, cs2cs prints latitude before longitude, and the parsing below takes it that
    // way, while the KML holds longitude first.
    const QStringList lines =
        QString::fromLatin1(proj.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 100);

    TGIS_LayerKML back;
    back.setPath(kml.Path());
    back.Open();
    const std::vector<TGIS_Shape*> shapes = back.Loop();
    ASSERT_EQ(shapes.size(), 100u);
    double worst = 0;
    for (int i = 0; i < 100; ++i) {
        const QStringList v = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(v.size(), 2);
        const double lat = v[0].toDouble(), lon = v[1].toDouble();
        const TGIS_Point3D p = shapes[size_t(i)]->GetPoint3D(0, 0); // longitude, latitude
        // A degree of latitude is taken as 111320 m and a degree of longitude as that times
        // cos(lat); at 48.5° that is about 73760 m.
        const double dy = (p.Y - lat) * 111320.0;
        const double dx = (p.X - lon) * 111320.0 * std::cos(lat * M_PI / 180.0);
        worst = std::max(worst, std::hypot(dx, dy));
    }
    // The largest distance over the 100 points must stay under 2 m.
    EXPECT_LT(worst, 2.0);
}

// A failed export leaves the old file byte-identical, no temporary file and no backup of it.
TEST_F(KmlLayer, FailedExportKeepsOldFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.kml"));
    const QByteArray old = "<kml>old</kml>\n";
    TGIS_LayerVector src;
    fillParcels(src);

    struct Case {
        const char* what;
        std::function<QString()> prepare; // the export's target
        bool stop = false;                // a busy event asks to stop
    } const cases[] = {
        {"missing folder", [&] { return dir.filePath(QStringLiteral("nie/je/a.kml")); }},
        {"target is a folder",
         [&] {
             // The directory named d.kml stays for the later cases; mkpath also succeeds when it
             // already exists.
             QDir(dir.path()).mkpath(QStringLiteral("d.kml"));
             return dir.filePath(QStringLiteral("d.kml"));
         }},
        {"stopped", [&] { return target; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same old target file.
        writeFile(target, old);
        const QString path = c.prepare();
        TGIS_LayerKML kml;
        kml.setPath(path);
        if (c.stop) {
            // Asks to stop at the first progress report with a position of 0 or more.
            kml.BusyEvent = [](TGIS_Layer*, int64_t pos, int64_t, bool& abort) { abort = pos >= 0; };
            kml.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
            // A stop is reported in ImportReport rather than thrown.
            EXPECT_TRUE(kml.ImportReport.Stopped);
        } else {
            EXPECT_THROW(kml.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false),
                         EGIS_Exception);
        }
        // The target is unchanged, with no temporary file beside the target or beside the export's
        // own path, and no backup named a.~kml.
        EXPECT_EQ(readAll(target), old);
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("~tmp")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("~tmp")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.~kml"))));
    }

    // Straight onto the full device the export fails too. The target is a link to the device, so
    // that a faulty export can only replace the link, never the device itself.
    const QString device = dir.filePath(QStringLiteral("full.kml"));
    // Opening /dev/full works, but every write to it fails with no space left, so the export fails
    // while writing.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), device));
    TGIS_LayerKML kml;
    kml.setPath(device);
    EXPECT_THROW(kml.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false),
                 EGIS_Exception);
    // The link still points at the device, so the failed export did not replace it.
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/full"));
    EXPECT_FALSE(QFileInfo::exists(device + QStringLiteral("~tmp")));

    // A link planted at the temporary name is not written through: the export takes a free name.
    const QString planted = target + QStringLiteral("~tmp");
    // The temporary name is already taken by a link to the full device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), planted));
    TGIS_LayerKML beside;
    exportKml(beside, src, target);
    // The link is left as it was, while the target still receives the placemarks.
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), QStringLiteral("/dev/full"));
    EXPECT_TRUE(readAll(target).contains("<Placemark>"));
    QFile::remove(planted);
    // Puts the old content back for the backup check below.
    writeFile(target, old);

    // A successful export keeps the old file as the backup.
    TGIS_LayerKML good;
    exportKml(good, src, target);
    // The backup puts a tilde before the extension, a.kml becoming a.~kml, and holds the previous
    // bytes.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a.~kml"))), old);
    EXPECT_NE(readAll(target), old);
}

namespace {

// The style and the optional elements of each placemark as GDAL reads them.
const char* const kOgrStyles = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
table = ds.GetStyleTable()
for f in lyr:
    ref = f.GetStyleString() or ""
    style = table.Find(ref[1:]) if ref.startswith("@") and table else ref
    print("%s|%s|%s|%s|%s" % (f.GetField("Name"), style, f.GetField("altitudeMode"), f.GetField("tessellate"),
          f.GetField("extrude")))
)PY";

} // namespace

// One style per colour combination, each placemark pointing at its own; the optional elements
// when the layer asks for them.
TEST_F(KmlLayer, StylesAndOptionalElements) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("name"), TGIS_FieldType::String, 40, 0);
    // red and red2 share colour and width and so share one style; green needs another, which makes
    // two Style elements in all.
    TGIS_Shape* red = addShape(src, TGIS_ShapeType::Arc, {{{-400000, -1200000}, {-399900, -1199900}}});
    red->Params().Line.Color = TGIS_Color::FromRGB(255, 0, 0);
    red->Params().Line.Width = 3;
    red->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("red")));
    TGIS_Shape* green = addShape(src, TGIS_ShapeType::Polygon,
                                 {{{-400000, -1200000}, {-399900, -1200000}, {-399900, -1199900}}});
    // GDAL reports the outline colour as green's pen at width 1, and the area colour as its brush.
    green->Params().Area.Color = TGIS_Color::FromRGB(0, 128, 0);
    green->Params().Area.OutlineColor = TGIS_Color::FromRGB(0, 0, 255);
    green->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("green")));
    TGIS_Shape* red2 = addShape(src, TGIS_ShapeType::Arc, {{{-399000, -1200000}, {-398900, -1199900}}});
    red2->Params().Line.Color = TGIS_Color::FromRGB(255, 0, 0);
    red2->Params().Line.Width = 3;
    red2->SetField(QStringLiteral("name"), TGIS_Variant(QStringLiteral("red again")));

    struct Case {
        const char* what;
        bool options;
        QStringList expected;
    } const cases[] = {
        {"plain",
         false,
         {"red|PEN(c:#FF0000FF,w:3.000000px);BRUSH(fc:#FFFFFFFF);SYMBOL(c:#000000FF)|None|-1|0",
          "green|PEN(c:#0000FFFF,w:1.000000px);BRUSH(fc:#008000FF);SYMBOL(c:#000000FF)|None|-1|0",
          "red again|PEN(c:#FF0000FF,w:3.000000px);BRUSH(fc:#FFFFFFFF);SYMBOL(c:#000000FF)|None|-1|0"}},
        {"optional elements",
         true,
         {"red|PEN(c:#FF0000FF,w:3.000000px);BRUSH(fc:#FFFFFFFF);SYMBOL(c:#000000FF)|absolute|1|1",
          "green|PEN(c:#0000FFFF,w:1.000000px);BRUSH(fc:#008000FF);SYMBOL(c:#000000FF)|absolute|1|1",
          "red again|PEN(c:#FF0000FF,w:3.000000px);BRUSH(fc:#FFFFFFFF);SYMBOL(c:#000000FF)|absolute|1|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TGIS_LayerKML kml;
        kml.setWGSkonverzia(2);
        // The chained assignment sets all three flags to the case's value.
        kml.Extrude = kml.Tessellate = kml.LookAt = c.options;
        kml.AltitudeMode = c.options ? QStringLiteral("absolute") : QString();
        exportKml(kml, src, dir.filePath(QStringLiteral("styly.kml")));
        const QByteArray text = readAll(kml.Path());
        EXPECT_EQ(text.count("<Style id="), 2);
        // One LookAt for each of the three placemarks when the options are on.
        EXPECT_EQ(text.count("<LookAt>"), c.options ? 3 : 0);
        // A line's brush is read as white; with the options off, GDAL reports altitudeMode None,
        // tessellate -1 and extrude 0.
        const ProcessResult r = runPython(QString::fromLatin1(kOgrStyles), {kml.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Compared as one joined string, so a mismatch shows every line.
        EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts).join('\n').toStdString(),
                  c.expected.join('\n').toStdString());
    }
}
